/*
 * Keeps shader sources as C++ string constants: ShaderLab text with GLSL 1.20 programs quoted
 * inside it, assembled at compile time by joining adjacent literals. The longer programs are
 * macros with gaps, filled by a filter, a set of defines or a rotation, and the shared fade
 * function is pasted in from the header. For screen-space shadows the collector turns camera depth
 * into a shadow term in the red channel, and a blur then averages that red channel. Text put into
 * a gap uses the surrounding program's local names, such as c, s and r, so those must be renamed
 * on both sides together.
 */
#include "Runtime/Shaders/BuiltinShaderSources.h"

// Two main functions can share one text because the #ifdef blocks let through the stage whose name
// is defined. The newline escapes are part of the GLSL: a preprocessor directive runs to the end
// of its line, so dropping one would swallow the code after it. The shader reads no property,
// texture or custom uniform, so a material that lacks its data can still draw with it. The second
// SubShader gives the same magenta (1,0,1,1) without a program, for hardware that cannot run the
// first.
const char kBuiltinErrorShaderText[] =
    "Shader \"Hidden/InternalErrorShader\" {\n"
    "  SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "  SubShader { Pass { Color (1,0,1,1) } }\n"
    "  Fallback Off\n"
    "}\n";

// The order of the passes is the interface, since a caller picks one by number. For example,
// clearing colour and stencil but not depth is 1 + 4 = pass 5: ColorMask RGBA, ZWrite Off and the
// Stencil block. Moving or inserting a pass would make callers clear the wrong targets. ZTest
// Always keeps old depth values from rejecting the clear, and the depth written is that of the
// drawn geometry. Cull Off makes the winding of that geometry irrelevant. The stencil passes
// replace the stored value with Ref 0.
const char kBuiltinClearShaderText[] =
    "Shader \"Hidden/Internal-Clear\" {\n"
    "  SubShader { Tags { \"ForceNoShadowCasting\"=\"True\" }\n"
    "  Pass { ZTest Always Cull Off ColorMask 0 ZWrite Off\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask RGBA ZWrite Off\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask 0 ZWrite On\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask RGBA ZWrite On\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask 0 ZWrite Off Stencil { Ref 0 Comp Always Pass Replace }\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask RGBA ZWrite Off Stencil { Ref 0 Comp Always Pass Replace }\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask 0 ZWrite On Stencil { Ref 0 Comp Always Pass Replace }\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  Pass { ZTest Always Cull Off ColorMask RGBA ZWrite On Stencil { Ref 0 Comp Always Pass Replace }\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color } }\n"
    "  }\n"
    "  Fallback Off\n"
    "}\n";

// With no Blend command the source replaces the target, alpha included, and "combine texture"
// ignores vertex colour and lighting. ZTest Always and ZWrite Off let the copy cover the target
// without being stopped by its depth or changing it. The source has to be bound as _MainTex;
// otherwise the white default is copied.
const char kBuiltinBlitCopyShaderText[] =
    "Shader \"Hidden/BlitCopy\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Lighting Off\n"
    "    SetTexture [_MainTex] { combine texture } } }\n"
    "  Fallback Off\n"
    "}\n";

// The fragment stage normalizes again because interpolation shortens normals. A normal facing the
// camera, (0,0,1), encodes to (0.5,0.5), and the divisor 1.7777 keeps normals up to about 121
// degrees from that axis within 0 to 1. View-space z is negative in front of the camera, hence the
// minus sign on the depth. Depth 0.5 gives d = (0.5, fract(127.5) = 0.5); subtracting 0.5/255
// leaves 127/255, which an 8-bit channel stores exactly, and x + y/255 restores 0.5. The clamp to
// 0.999 stops fract from turning the far plane's 1.0 into 0.
const char kBuiltinCameraDepthNormalsShaderText[] =
    "Shader \"Hidden/Camera-DepthNormalTexture\" {\n"
    "  SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 normalDepth;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _ProjectionParams;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " normalDepth = vec4(normalize(gl_NormalMatrix * gl_Normal), -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { vec3 n = normalize(normalDepth.xyz); vec2 e = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;"
    " vec2 d = fract(vec2(1.0, 255.0) * clamp(normalDepth.w, 0.0, 0.999)); d.x -= d.y / 255.0;"
    " gl_FragColor = vec4(e, d); }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// The collector: the camera depth back to a world position, the cascade it falls in, the map's
// depth test, the strength and the distance fade. The keywords become the program's defines.
#define ORVEX_COLLECT_PROGRAM(DEFINES, FILTER)                                                              \
    "!!GLSL#version 120\n" DEFINES                                                                             \
    "varying vec2 uv;\n"                                                                                       \
    "varying vec3 ray;\n"                                                                                      \
    "#ifdef VERTEX\n"                                                                                          \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy;"         \
    " ray = gl_Normal; }\n"                                                                                    \
    "#endif\n"                                                                                                 \
    "#ifdef FRAGMENT\n"                                                                                        \
    "uniform sampler2D _CameraDepthTexture;\n"                                                                 \
    "uniform vec4 _ZBufferParams;\n"                                                                           \
    "uniform mat4 _CameraToWorld;\n"                                                                           \
    "uniform mat4 _World2Shadow; uniform mat4 _World2Shadow1; uniform mat4 _World2Shadow2;"                    \
    " uniform mat4 _World2Shadow3;\n"                                                                          \
    "uniform vec4 _LightSplitsNear; uniform vec4 _LightSplitsFar;\n"                                           \
    "uniform vec4 orvex_ShadowSplitSpheres0; uniform vec4 orvex_ShadowSplitSpheres1;\n"                        \
    "uniform vec4 orvex_ShadowSplitSpheres2; uniform vec4 orvex_ShadowSplitSpheres3;\n"                        \
    "uniform vec4 orvex_ShadowSplitSqRadii;\n"                                                                 \
    ORVEX_SHADOW_FADE_GLSL                                                                                     \
    "uniform vec4 _ShadowMapTexture_TexelSize;\n"                                                              \
    "#ifdef SHADOWS_NATIVE\n"                                                                                  \
    "uniform sampler2DShadow _ShadowMapTexture;\n"                                                             \
    "float tap(vec3 c) { return shadow2D(_ShadowMapTexture, c).r; }\n"                                        \
    "#else\n"                                                                                                  \
    "uniform sampler2D _ShadowMapTexture;\n"                                                                   \
    "float tap(vec3 c) { return texture2D(_ShadowMapTexture, c.xy).r < c.z ? 0.0 : 1.0; }\n"                  \
    "#endif\n"                                                                                                 \
    "void main() {\n"                                                                                          \
    "  float d = texture2D(_CameraDepthTexture, uv).r;\n"                                                      \
    "  float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);\n"                                         \
    "  vec3 vpos = ray * (eye / ray.z);\n"                                                                     \
    "  vec4 wpos = _CameraToWorld * vec4(vpos, 1.0);\n"                                                        \
    "#ifdef SHADOWS_SPLIT_SPHERES\n"                                                                           \
    "  vec3 d0 = wpos.xyz - orvex_ShadowSplitSpheres0.xyz; vec3 d1 = wpos.xyz - orvex_ShadowSplitSpheres1.xyz;\n" \
    "  vec3 d2 = wpos.xyz - orvex_ShadowSplitSpheres2.xyz; vec3 d3 = wpos.xyz - orvex_ShadowSplitSpheres3.xyz;\n" \
    "  vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvex_ShadowSplitSqRadii));\n" \
    "  w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);\n"                                                              \
    "  w.zw = clamp(w.zw - w.xx, 0.0, 1.0); w.w = clamp(w.w - w.y, 0.0, 1.0);\n"                               \
    "#else\n"                                                                                                  \
    "  vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n" \
    "#endif\n"                                                                                                 \
    "  vec4 c = (_World2Shadow * wpos) * w.x + (_World2Shadow1 * wpos) * w.y + (_World2Shadow2 * wpos) * w.z"  \
    " + (_World2Shadow3 * wpos) * w.w;\n"                                                                      \
    FILTER                                                                                                     \
    "  if (dot(w, vec4(1.0)) < 0.5) s = 1.0;\n"                                                                \
    "  gl_FragColor = vec4(OrvexShadowFade(s, eye, wpos.xyz), 1.0, 1.0, 1.0);\n"                              \
    "}\n"                                                                                                      \
    "#endif\n"

// A filter has to declare s, because the collector's next lines overwrite it with 1.0 where no
// cascade matched and then fade it. It samples at c, the sum of the four cascade coordinates
// weighted by w, which is one cascade's coordinate as long as a single weight is 1. In the sphere
// variant the subtractions ensure this: a point inside spheres 1, 2 and 3 starts as (0,1,1,1) and
// ends as (0,1,0,0), so the lowest index wins. There is no divide by c.w, which suits the
// orthographic projection of a directional light.
#define ORVEX_COLLECT_HARD "  float s = tap(c.xyz);\n"
// Takes 25 taps from -2 to 2 texels on both axes and averages the results of the depth tests, not
// the depths, since averaged depths would give a false edge. If 10 taps are lit, s is 10 / 25 =
// 0.4. The offset leaves z alone, so the taps compare against the same receiver depth. The divisor
// must follow the loop bounds.
#define ORVEX_COLLECT_PCF                                                                                   \
    "  float s = 0.0;\n"                                                                                       \
    "  for (int y = -2; y <= 2; ++y) for (int x = -2; x <= 2; ++x)"                                            \
    " s += tap(c.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));\n"               \
    "  s /= 25.0;\n"

// Covers the four combinations of native depth comparison and split spheres, so a keyword set that
// includes SHADOWS_DEPTH finds an exact match. SHADOWS_DEPTH gets no define because the GLSL does
// not test it. The defines go in right after the #version line, which GLSL requires to come first,
// and they carry their own newlines. The program sits inside a quoted ShaderLab string, so its
// GLSL must not contain a double quote.
#define ORVEX_COLLECT_VARIANTS(FILTER)                                                                      \
    "SubProgram { Keywords { \"SHADOWS_DEPTH\" } \"" ORVEX_COLLECT_PROGRAM("", FILTER) "\" }\n"              \
    "SubProgram { Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\" } \""                                      \
    ORVEX_COLLECT_PROGRAM("#define SHADOWS_NATIVE 1\n", FILTER) "\" }\n"                                      \
    "SubProgram { Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_SPLIT_SPHERES\" } \""                               \
    ORVEX_COLLECT_PROGRAM("#define SHADOWS_SPLIT_SPHERES 1\n", FILTER) "\" }\n"                               \
    "SubProgram { Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\" \"SHADOWS_SPLIT_SPHERES\" } \""             \
    ORVEX_COLLECT_PROGRAM("#define SHADOWS_NATIVE 1\n#define SHADOWS_SPLIT_SPHERES 1\n", FILTER) "\" }\n"

// The quad drawn with this shader must carry a view ray in its vertex normals, which reach the
// fragment stage as ray. Scaling by eye / ray.z puts the point at the sampled depth: ray (1,0,2)
// with eye depth 10 becomes (5,0,10). Depth is therefore positive going forward here, and
// _CameraToWorld has to accept that convention. The white default makes an unbound map read 1.0,
// which the non-native test counts as lit for depths up to 1. The two SubShaders differ in their
// filter, and the tag is how the softer one is found.
const char kBuiltinCollectShadowsShaderText[] =
    "Shader \"Hidden/Internal-PrePassCollectShadows\" {\n"
    "  Properties { _ShadowMapTexture (\"\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" {\n" ORVEX_COLLECT_VARIANTS(
        ORVEX_COLLECT_HARD) "} } }\n"
    "  SubShader { Tags { \"ShadowmapFilter\"=\"PCF_5x5\" } Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" {\n"
    ORVEX_COLLECT_VARIANTS(ORVEX_COLLECT_PCF) "} } }\n"
    "  Fallback Off\n"
    "}\n";

// The disc blur of the collected term: the centre and eight offsets, averaged.
#define ORVEX_BLUR_PROGRAM(ROTATE)                                                                          \
    "!!GLSL#version 120\n"                                                                                     \
    "varying vec2 uv;\n"                                                                                       \
    "#ifdef VERTEX\n"                                                                                          \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"     \
    "#endif\n"                                                                                                 \
    "#ifdef FRAGMENT\n"                                                                                        \
    "uniform sampler2D _MainTex;\n"                                                                            \
    "uniform vec4 _BlurOffsets0; uniform vec4 _BlurOffsets1; uniform vec4 _BlurOffsets2;"                      \
    " uniform vec4 _BlurOffsets3;\n"                                                                           \
    "uniform vec4 _BlurOffsets4; uniform vec4 _BlurOffsets5; uniform vec4 _BlurOffsets6;"                      \
    " uniform vec4 _BlurOffsets7;\n"                                                                           \
    "void main() {\n"                                                                                          \
    "  mat2 r = mat2(1.0, 0.0, 0.0, 1.0);\n" ROTATE                                                            \
    "  float s = texture2D(_MainTex, uv).r;\n"                                                                 \
    "  s += texture2D(_MainTex, uv + r * _BlurOffsets0.xy).r; s += texture2D(_MainTex, uv + r * _BlurOffsets1.xy).r;\n" \
    "  s += texture2D(_MainTex, uv + r * _BlurOffsets2.xy).r; s += texture2D(_MainTex, uv + r * _BlurOffsets3.xy).r;\n" \
    "  s += texture2D(_MainTex, uv + r * _BlurOffsets4.xy).r; s += texture2D(_MainTex, uv + r * _BlurOffsets5.xy).r;\n" \
    "  s += texture2D(_MainTex, uv + r * _BlurOffsets6.xy).r; s += texture2D(_MainTex, uv + r * _BlurOffsets7.xy).r;\n" \
    "  gl_FragColor = vec4(s / 9.0, 1.0, 1.0, 1.0);\n"                                                         \
    "}\n"                                                                                                      \
    "#endif\n"

// Both blur shaders take this block, so their property names stay equal to the uniforms in
// ORVEX_BLUR_PROGRAM. The zero defaults are harmless: with no offsets set, the nine taps fall on
// the centre and the average returns the input. The program reads xy of a vector and ignores zw.
#define ORVEX_BLUR_PROPERTIES                                                                               \
    "  Properties { _MainTex (\"\", 2D) = \"white\" {} _BlurOffsets0 (\"\", Vector) = (0,0,0,0)"             \
    " _BlurOffsets1 (\"\", Vector) = (0,0,0,0) _BlurOffsets2 (\"\", Vector) = (0,0,0,0)"                      \
    " _BlurOffsets3 (\"\", Vector) = (0,0,0,0) _BlurOffsets4 (\"\", Vector) = (0,0,0,0)"                      \
    " _BlurOffsets5 (\"\", Vector) = (0,0,0,0) _BlurOffsets6 (\"\", Vector) = (0,0,0,0)"                      \
    " _BlurOffsets7 (\"\", Vector) = (0,0,0,0) }\n"

// The gap for the rotation is left unfilled, so r stays the identity and the offsets apply as
// given. The nine taps weigh the same: with the centre and five offsets lit, the result is 6 / 9,
// about 0.67. The rotated shader below fills the gap with a matrix that turns the offsets but
// keeps their length; at a quarter turn (1,0) becomes (0,1). Both write the term to red, the
// channel they read, so a result can be blurred again.
const char kBuiltinShadowBlurShaderText[] =
    "Shader \"Hidden/Shadow-ScreenBlur\" {\n" ORVEX_BLUR_PROPERTIES
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { \"" ORVEX_BLUR_PROGRAM(
        "") "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// The same disc turned by a per-pixel angle, which trades banding for noise.
const char kBuiltinShadowBlurRotatedShaderText[] =
    "Shader \"Hidden/Shadow-ScreenBlurRotated\" {\n" ORVEX_BLUR_PROPERTIES
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { \"" ORVEX_BLUR_PROGRAM(
        "  float a = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;\n"
        "  r = mat2(cos(a), sin(a), -sin(a), cos(a));\n") "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";
