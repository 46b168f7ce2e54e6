/*
 * Holds the sample's shaders as source text in string constants. Apart from the tint shader's
 * fixed-function fallback, their programs are GLSL 1.20 with both stages in one source, divided by
 * VERTEX and FRAGMENT, so whoever compiles a program must define one of the two for each stage.
 * Families of similar shaders come from macros that paste string literals together and are
 * undefined after their last use. A preprocessor line inside the GLSL needs its newline in the
 * literal, or the next piece of text joins it. Uniforms and shader names are matched by their
 * text, so a renaming has to reach both sides.
 */
#pragma once

// The sample's tint and lit shaders, which the shader warm-up benchmark compiles too.

// The sample's own shader: a GLSL subshader drawing _MainTex tinted by _Color, and a
// fixed-function fallback doing the same.
inline const char kSampleTintShader[] =
    "Shader \"Orvex/Sample Tint\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,1) }\n"
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _MainTex_ST;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } }\n"
    "}\n";

// The crate's and the floor's shader: _MainTex lit in the forward base pass by the main light,
// the SH lighting and the four vertex lights; its "SHADOWS_SCREEN" variant multiplies the main
// light's term by the screen-space shadow. The shadow-caster pass writes depth, pushed back by the
// light's bias; a deferred G-buffer pass and a vertex-lit pass follow.
#define SAMPLE_LIT_PROGRAM(DEFINES)                                                                         \
    "!!GLSL#version 120\n" DEFINES                                                                            \
    "varying vec2 uv;\n"                                                                                      \
    "varying vec3 n;\n"                                                                                       \
    "varying vec3 wp;\n"                                                                                      \
    "varying vec4 sp;\n"                                                                                      \
    "#ifdef VERTEX\n"                                                                                         \
    "uniform vec4 _MainTex_ST;\n"                                                                             \
    "uniform mat4 _Object2World;\n"                                                                           \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                   \
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;"                                           \
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; sp = gl_Position; }\n" \
    "#endif\n"                                                                                                \
    "#ifdef FRAGMENT\n"                                                                                       \
    "uniform sampler2D _MainTex;\n"                                                                           \
    "uniform sampler2D _ShadowMapTexture;\n"                                                                  \
    "uniform vec4 _WorldSpaceLightPos0;\n"                                                                    \
    "uniform vec4 _LightColor0;\n"                                                                            \
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"                             \
    "uniform vec4 orvex_SHBr; uniform vec4 orvex_SHBg; uniform vec4 orvex_SHBb; uniform vec4 orvex_SHC;\n"     \
    "uniform vec4 orvex_4LightPosX0; uniform vec4 orvex_4LightPosY0; uniform vec4 orvex_4LightPosZ0;\n"       \
    "uniform vec4 orvex_4LightAtten0;\n"                                                                      \
    "uniform vec4 orvex_LightColor0; uniform vec4 orvex_LightColor1;\n"                                       \
    "uniform vec4 orvex_LightColor2; uniform vec4 orvex_LightColor3;\n"                                       \
    "void main() {\n"                                                                                         \
    "  vec3 N = normalize(n);\n"                                                                              \
    "  vec4 N1 = vec4(N, 1.0);\n"                                                                             \
    "  vec3 sh = vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"                     \
    "  vec4 b = N.xyzz * N.yzzx;\n"                                                                           \
    "  sh += vec3(dot(orvex_SHBr, b), dot(orvex_SHBg, b), dot(orvex_SHBb, b));\n"                            \
    "  sh += orvex_SHC.rgb * (N.x * N.x - N.y * N.y);\n"                                                      \
    "  float shadow = 1.0;\n"                                                                                 \
    "#ifdef SHADOWS_SCREEN\n"                                                                                 \
    "  shadow = texture2D(_ShadowMapTexture, sp.xy / sp.w * 0.5 + 0.5).r;\n"                                  \
    "#endif\n"                                                                                                \
    "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz)) * shadow + sh;\n"          \
    "  vec4 tx = orvex_4LightPosX0 - wp.x; vec4 ty = orvex_4LightPosY0 - wp.y;"                              \
    " vec4 tz = orvex_4LightPosZ0 - wp.z;\n"                                                                  \
    "  vec4 lenSq = max(tx * tx + ty * ty + tz * tz, vec4(1e-6));\n"                                          \
    "  vec4 ndotl = max(vec4(0.0), (tx * N.x + ty * N.y + tz * N.z) * inversesqrt(lenSq));\n"                \
    "  vec4 diff = ndotl / (1.0 + lenSq * orvex_4LightAtten0);\n"                                             \
    "  light += orvex_LightColor0.rgb * diff.x + orvex_LightColor1.rgb * diff.y"                              \
    " + orvex_LightColor2.rgb * diff.z + orvex_LightColor3.rgb * diff.w;\n"                                   \
    "  vec4 albedo = texture2D(_MainTex, uv);\n"                                                              \
    "  gl_FragColor = vec4(albedo.rgb * light, albedo.a);\n"                                                  \
    "}\n"                                                                                                     \
    "#endif\n"

// NAME must be a string literal, since it is joined to its neighbours. The forward pass holds the
// lit program twice, the second time with SHADOWS_SCREEN defined right after the #version line,
// which GLSL wants first. The shadow pass multiplies its bias by w, so after the perspective
// divide the depth moves by the same amount at any distance. The deferred pass stores normals as N
// * 0.5 + 0.5, so (0, 1, 0) becomes (0.5, 1, 0.5). Its lighting is exp2(-x), where multiplying
// adds light: 0.5 * 0.5 = 0.25 stands for 1 + 1. Notes between the literals need block comments,
// because the joined lines form one.
#define SAMPLE_LIT_SHADER(NAME)                                                                                          \
    "Shader \"" NAME "\" {\n"                                                                                            \
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"                                                          \
    "  SubShader {\n"                                                                                                    \
    "    Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" {"                                                 \
    " SubProgram { \"" SAMPLE_LIT_PROGRAM("") "\" }"                                                                     \
    " SubProgram { Keywords { \"SHADOWS_SCREEN\" } \"" SAMPLE_LIT_PROGRAM("#define SHADOWS_SCREEN 1\n") "\" } } }\n"     \
    "    Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"            \
    "#ifdef VERTEX\n"                                                                                                    \
    "uniform vec4 orvex_LightShadowBias;\n"                                                                              \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                              \
    " gl_Position.z += orvex_LightShadowBias.x * gl_Position.w; }\n"                                                     \
    "#endif\n"                                                                                                           \
    "#ifdef FRAGMENT\n"                                                                                                  \
    "void main() { gl_FragColor = vec4(0.0); }\n"                                                                        \
    "#endif\n"                                                                                                           \
    "\" } } }\n"                                                                                                         \
    /* Deferred shading: albedo, the world normal and the ambient part in the lighting target, which */                  \
    /* the lights multiply into as exp2(-light). */                                                                      \
    "  Pass { Tags { \"LightMode\"=\"Deferred\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                  \
    "varying vec2 uv;\n"                                                                                                 \
    "varying vec3 n;\n"                                                                                                  \
    "#ifdef VERTEX\n"                                                                                                    \
    "uniform vec4 _MainTex_ST;\n"                                                                                        \
    "uniform mat4 _Object2World;\n"                                                                                      \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                              \
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"  \
    "#endif\n"                                                                                                           \
    "#ifdef FRAGMENT\n"                                                                                                  \
    "uniform sampler2D _MainTex;\n"                                                                                      \
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"                                       \
    "uniform vec4 orvex_SHBr; uniform vec4 orvex_SHBg; uniform vec4 orvex_SHBb; uniform vec4 orvex_SHC;\n"               \
    "void main() {\n"                                                                                                    \
    "  vec3 N = normalize(n);\n"                                                                                         \
    "  vec4 N1 = vec4(N, 1.0);\n"                                                                                        \
    "  vec3 sh = vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"                                 \
    "  vec4 b = N.xyzz * N.yzzx;\n"                                                                                      \
    "  sh += vec3(dot(orvex_SHBr, b), dot(orvex_SHBg, b), dot(orvex_SHBb, b));\n"                                        \
    "  sh += orvex_SHC.rgb * (N.x * N.x - N.y * N.y);\n"                                                                 \
    "  vec4 albedo = texture2D(_MainTex, uv);\n"                                                                         \
    "  gl_FragData[0] = vec4(albedo.rgb, 1.0);\n"                                                                        \
    "  gl_FragData[1] = vec4(0.0);\n"                                                                                    \
    "  gl_FragData[2] = vec4(N * 0.5 + 0.5, 1.0);\n"                                                                     \
    "  gl_FragData[3] = vec4(exp2(-albedo.rgb * sh), 1.0);\n"                                                            \
    "}\n"                                                                                                                \
    "#endif\n"                                                                                                           \
    "\" } } }\n"                                                                                                         \
    /* Vertex lit: the first fixed-function light and twice the light model's ambient. */                                \
    "  Pass { Tags { \"LightMode\"=\"Vertex\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                    \
    "varying vec2 uv;\n"                                                                                                 \
    "varying vec3 n;\n"                                                                                                  \
    "#ifdef VERTEX\n"                                                                                                    \
    "uniform vec4 _MainTex_ST;\n"                                                                                        \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                              \
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; n = gl_NormalMatrix * gl_Normal; }\n"                 \
    "#endif\n"                                                                                                           \
    "#ifdef FRAGMENT\n"                                                                                                  \
    "uniform sampler2D _MainTex;\n"                                                                                      \
    "void main() {\n"                                                                                                    \
    "  float ndotl = max(0.0, dot(normalize(n), normalize(gl_LightSource[0].position.xyz)));\n"                          \
    "  vec3 light = gl_LightSource[0].diffuse.rgb * ndotl + 2.0 * gl_LightModel.ambient.rgb;\n"                          \
    "  vec4 albedo = texture2D(_MainTex, uv);\n"                                                                         \
    "  gl_FragColor = vec4(albedo.rgb * light, albedo.a);\n"                                                             \
    "}\n"                                                                                                                \
    "#endif\n"                                                                                                           \
    "\" } } } }\n"                                                                                                       \
    "}\n"

// In the forward pass the SH terms use N with w = 1 for the constant and linear part, and the
// products (xy, yz, zz, zx) with x * x - y * y for the quadratic part. The four vertex lights are
// worked out per pixel, one light in each vector component, and fade by 1 / (1 + d * d * atten):
// at distance 2 with 0.25 that is 1 / (1 + 1) = 0.5. The floor of 1e-6 under the squared length
// avoids dividing by zero at the light's own position. The shadow dims the main light only, so
// shadowed places keep the SH and vertex light.
inline const char kSampleLitShader[] = SAMPLE_LIT_SHADER("Orvex/Sample Lit");
// The default material's shader, "Standard": the same lighting over a white _MainTex.
inline const char kStandardShader[] = SAMPLE_LIT_SHADER("Standard");
#undef SAMPLE_LIT_SHADER
#undef SAMPLE_LIT_PROGRAM

// "Sprites-Default.shader": a sprite's texture times its vertex colour and _Color, blended over
// what lies behind, both faces drawn.
inline const char kSpritesDefaultShader[] =
    "Shader \"Sprites/Default\" {\n"
    "  Properties { _MainTex (\"Sprite Texture\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,1) }\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\" }\n"
    "    Cull Off Lighting Off ZWrite Off Blend One OneMinusSrcAlpha\n"
    "    Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "varying vec4 tint;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy;"
    " tint = gl_Color * _Color; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "void main() { vec4 c = texture2D(_MainTex, uv) * tint; gl_FragColor = vec4(c.rgb * c.a, c.a); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";

// The terrain's shaders, unlit: the first pass and the add pass sum the four layers weighted by
// the control map's channels (the add pass blended on top), the base map's shader shows _MainTex.
#define SAMPLE_TERRAIN_SPLAT_SHADER(NAME, STATE)                                                                   \
    "Shader \"" NAME "\" {\n"                                                                                      \
    "  Properties { _Control (\"Control\", 2D) = \"white\" {} _Splat0 (\"Layer 0\", 2D) = \"white\" {}"            \
    " _Splat1 (\"Layer 1\", 2D) = \"white\" {} _Splat2 (\"Layer 2\", 2D) = \"white\" {}"                           \
    " _Splat3 (\"Layer 3\", 2D) = \"white\" {} _MainTex (\"Base\", 2D) = \"white\" {} }\n"                       \
    "  SubShader { Tags { \"SplatCount\"=\"4\" } " STATE " Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n" \
    "varying vec2 uv;\n"                                                                                             \
    "#ifdef VERTEX\n"                                                                                                \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"          \
    "#endif\n"                                                                                                       \
    "#ifdef FRAGMENT\n"                                                                                              \
    "uniform sampler2D _Control; uniform sampler2D _Splat0; uniform sampler2D _Splat1;\n"                           \
    "uniform sampler2D _Splat2; uniform sampler2D _Splat3;\n"                                                        \
    "uniform vec4 _Splat0_ST; uniform vec4 _Splat1_ST; uniform vec4 _Splat2_ST; uniform vec4 _Splat3_ST;\n"         \
    "void main() { vec4 w = texture2D(_Control, uv);\n"                                                              \
    "  vec3 c = texture2D(_Splat0, uv * _Splat0_ST.xy + _Splat0_ST.zw).rgb * w.r"                                    \
    " + texture2D(_Splat1, uv * _Splat1_ST.xy + _Splat1_ST.zw).rgb * w.g"                                             \
    " + texture2D(_Splat2, uv * _Splat2_ST.xy + _Splat2_ST.zw).rgb * w.b"                                             \
    " + texture2D(_Splat3, uv * _Splat3_ST.xy + _Splat3_ST.zw).rgb * w.a;\n"                                          \
    "  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0); }\n"                                                           \
    "#endif\n"                                                                                                       \
    "\" } } } }\n"                                                                                                   \
    "}\n"
// The control map is read with the mesh's plain uv, while each layer has its own tiling and offset
// in its _ST uniform, so layers can repeat many times over the terrain. The weights are used as
// they are, without being scaled to a sum of 1: (0.5, 0.5, 0, 0) mixes the first two layers
// evenly, and (0.5, 0, 0, 0) gives the first layer at half brightness. A sum above 1 is clamped.
// Alpha is written as 1 and carries no weight. The _MainTex property is declared, but the program
// does not sample it.
inline const char kSampleTerrainFirstPassShader[] = SAMPLE_TERRAIN_SPLAT_SHADER("Nature/Terrain/Diffuse", "");
// Blend One One adds the result to the colour already in the target, so this pass makes sense only
// over a terrain drawn with the first pass at the same depth. Where its four weights are 0 it adds
// black and changes nothing. If the first pass left 0.6 and this one yields 0.25, the pixel ends
// at 0.85. Both shaders come from one macro and differ in name and blend state alone, so a change
// to the layer formula reaches both, which keeps the passes consistent where their layers meet.
// The vertex code is also the same, so both produce equal depths.
inline const char kSampleTerrainAddPassShader[] =
    SAMPLE_TERRAIN_SPLAT_SHADER("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Blend One One");
#undef SAMPLE_TERRAIN_SPLAT_SHADER
// The terrain's detail shaders, unlit: the vertex colour only (the atlas and the wind unused).
#define SAMPLE_TERRAIN_DETAIL_SHADER(NAME)                                                                       \
    "Shader \"" NAME "\" {\n"                                                                                     \
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                                 \
    "varying vec4 tint;\n"                                                                                         \
    "#ifdef VERTEX\n"                                                                                              \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; tint = gl_Color; }\n"                 \
    "#endif\n"                                                                                                     \
    "#ifdef FRAGMENT\n"                                                                                            \
    "void main() { gl_FragColor = vec4(tint.rgb, 1.0); }\n"                                                       \
    "#endif\n"                                                                                                     \
    "\" } } } }\n"                                                                                                 \
    "}\n"
// The three detail shaders share one text and differ in name only. The program has no properties
// and no uniforms of its own: the position goes through the fixed-function matrix, and the colour
// comes from the mesh through gl_Color. A mesh that brings no vertex colours is therefore drawn in
// whatever current colour the GL state holds. The colour's alpha is dropped and 1 is written, so a
// billboard appears as a full quad, with no cut-out shape.
inline const char kSampleDetailBillboardShader[] =
    SAMPLE_TERRAIN_DETAIL_SHADER("Hidden/TerrainEngine/Details/BillboardWavingDoublePass");
inline const char kSampleDetailVertexLitShader[] = SAMPLE_TERRAIN_DETAIL_SHADER("Hidden/TerrainEngine/Details/Vertexlit");
// The vertices are transformed just as the mesh gives them, so this detail does not move. The
// macro is undefined right after this line; a further detail shader made from it has to stand
// above that.
inline const char kSampleDetailWavingShader[] = SAMPLE_TERRAIN_DETAIL_SHADER("Hidden/TerrainEngine/Details/WavingDoublePass");
#undef SAMPLE_TERRAIN_DETAIL_SHADER
// The sample tree: unlit in its _Color, scaled by the tree renderer's instance scale; its imposters
// draw with "Orvex/Sample Tree Imposter".
inline const char kSampleTreeShader[] =
    "Shader \"Orvex/Sample Tree\" {\n"
    "  Properties { _Color (\"Main\", Color) = (1,1,1,1) }\n"
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _TreeInstanceScale;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xyz * _TreeInstanceScale.xyz, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_FragColor = vec4(_Color.rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Dependency \"BillboardShader\" = \"Orvex/Sample Tree Imposter\"\n"
    "}\n";
// "Wind Tree"'s box shows the wind its tree writes: colour (_Wind.x, _Wind.w, _Wind.z), unlit.
inline const char kSampleWindForceShader[] =
    "Shader \"Orvex/Sample Wind Force\" {\n"
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Wind;\n"
    "void main() { gl_FragColor = vec4(_Wind.x, _Wind.w, _Wind.z, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";
// The tree shader names this one as its "BillboardShader" dependency, so the name in the first
// line and the one in kSampleTreeShader have to be changed together. It draws in the same flat
// _Color as the tree, written with alpha 1. Unlike the tree's program it does not read
// _TreeInstanceScale: the vertices are used as they come, so any scaling must already be in the
// mesh or the matrix. Cull Off shows the flat imposter from both sides, whichever way its
// triangles are wound.
inline const char kSampleTreeImposterShader[] =
    "Shader \"Orvex/Sample Tree Imposter\" {\n"
    "  Properties { _Color (\"Main\", Color) = (1,1,1,1) }\n"
    "  SubShader { Pass { Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_FragColor = vec4(_Color.rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";
// Far trees: each quad's corners spread from the tree's position along the imposter camera's
// right and up, textured from the atlas, alpha-tested at 0.5.
inline const char kSampleTreeBillboardShader[] =
    "Shader \"Hidden/TerrainEngine/BillboardTree\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _TreeBillboardCameraRight;\n"
    "uniform vec4 _TreeBillboardCameraUp;\n"
    "void main() {\n"
    "  vec3 at = gl_Vertex.xyz + _TreeBillboardCameraRight.xyz * gl_MultiTexCoord1.x + _TreeBillboardCameraUp.xyz * gl_MultiTexCoord1.y;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * vec4(at, 1.0);\n"
    "  uv = vec2(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "void main() { vec4 c = texture2D(_MainTex, uv); if (c.a < 0.5) discard; gl_FragColor = vec4(c.rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";
// The program reads no light and no normal: the result is the texture's colour at full brightness,
// whatever lights the scene has. The texture's alpha is replaced by 1, so transparent texels come
// out solid. The uv is scaled by _MainTex_ST.xy first and then shifted by its zw: with (2, 2,
// 0.25, 0) the point (0.5, 0.5) reads the texture at (1.25, 1). This happens in the vertex stage,
// which is enough because the mapping is linear and interpolation keeps it exact.
inline const char kSampleLegacyDiffuseShader[] =
    "Shader \"Legacy Shaders/Diffuse\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _MainTex_ST;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";
