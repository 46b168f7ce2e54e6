/*
 * Keeps the GLSL shaders as plain text and pairs each text with its name in the table at the end.
 * Each program carries both stages in one string, split by VERTEX and FRAGMENT, and they share the
 * varyings declared above that split. The mapping shader's eight variants are assembled by the
 * preprocessor: adjacent string literals join, so a position, a channel and an output snippet drop
 * into one template. RGBM texels written by the mapping output can be shown again by the two
 * texture shaders, which undo the same factor of 8, so the three must change together.
 */
#include "Runtime/GI/GIShaderSources.h"

// The mapping pass's eight programs differ only in the lightmap UVs that place the chart (the
// dynamic set, or the static one under POSITION_UV1), in the second texture's channel
// (TEXTURE1_ALPHA) and in the output: albedo boosted and capped below 1, or under RGBM_ON emission
// RGBM-encoded in the range 8 the kit decodes the emissive texels with.
#define GI_MAPPING_POSITION_UV2                                                                              \
    "vec2 p = gl_MultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;"
// The scale sits in xy and the offset in zw: with an ST of (0.5, 0.5, 0.25, 0) the coordinate (1,
// 1) lands at (0.75, 0.5). Both position snippets must declare a vec2 called p, because the
// template's main reads that name straight after them.
#define GI_MAPPING_POSITION_UV1 "vec2 p = gl_MultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;"
// Works on the vec3 c that the template has just computed. Negative values are cleared first
// because GLSL leaves pow undefined for a negative base. An exponent below 1 brightens: with 0.5 a
// channel of 0.25 becomes 0.5, while the default of 1 changes nothing. The cap comes after the
// power, so a boosted 1.0 still ends at the default limit of 0.97.
#define GI_MAPPING_OUTPUT_ALBEDO                                                                             \
    "c = min(pow(max(c, vec3(0.0)), vec3(_OneOverOutputBoost)), vec3(_MaxOutputValue)); gl_FragColor = "     \
    "vec4(c, 1.0);"
// Scales the range 0 to 8 down to 0 to 1, then takes the largest channel as the multiplier m.
// Rounding m up to a whole step of 1/255 lets an 8-bit alpha hold it exactly and keeps c / m at or
// below 1; the floor of 0.02 prevents a division by zero for black. A colour of (2, 1, 0) becomes
// (0.25, 0.125, 0), m is 64/255, and the stored rgb is about (0.996, 0.498, 0). A colour of (16,
// 8, 0) gives m = 2, stored as 1, and decodes to (8, 4, 0), so clipping keeps the ratio between
// the channels.
#define GI_MAPPING_OUTPUT_RGBM                                                                               \
    "c = max(c, vec3(0.0)) * 0.125; float m = ceil(max(0.02, max(c.r, max(c.g, c.b))) * 255.0) / 255.0; "    \
    "gl_FragColor = vec4(min(c / m, vec3(1.0)), min(m, 1.0));"
// All three arguments must be string literals, since they are joined to their neighbours. The
// channel follows the dot of the second texture lookup: "rgb" multiplies per channel, while "a"
// yields one float that scales all three alike. The \n after each directive has to stay, because a
// GLSL directive runs to the end of its line. The vertex stage ignores the mesh position and
// places the vertex at (p, 0, 1), so the triangles are drawn flat in lightmap space. Both uv0 and
// uv1 start from texture coordinate set 0, each with its own scale and offset.
#define GI_MAPPING_PROGRAM(position, channel, output)                                                        \
    "!!GLSL#version 120\n"                                                                                   \
    "varying vec2 uv0;\n"                                                                                    \
    "varying vec2 uv1;\n"                                                                                    \
    "#ifdef VERTEX\n"                                                                                        \
    "uniform vec4 orvex_LightmapST;\n"                                                                       \
    "uniform vec4 orvex_DynamicLightmapST;\n"                                                                \
    "uniform vec4 _Texture0_ST;\n"                                                                           \
    "uniform vec4 _Texture1_ST;\n"                                                                           \
    "void main() { " position " gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 0.0, 1.0); uv0 = "      \
    "gl_MultiTexCoord0.xy * _Texture0_ST.xy + _Texture0_ST.zw; uv1 = gl_MultiTexCoord0.xy * "                \
    "_Texture1_ST.xy + _Texture1_ST.zw; }\n"                                                                 \
    "#endif\n"                                                                                               \
    "#ifdef FRAGMENT\n"                                                                                      \
    "uniform sampler2D _Texture0;\n"                                                                         \
    "uniform sampler2D _Texture1;\n"                                                                         \
    "uniform vec4 _Color;\n"                                                                                 \
    "uniform float _OneOverOutputBoost;\n"                                                                   \
    "uniform float _MaxOutputValue;\n"                                                                       \
    "void main() { vec3 c = _Color.rgb * texture2D(_Texture0, uv0).rgb * texture2D(_Texture1, uv1)." channel \
    "; " output " }\n"                                                                                       \
    "#endif\n"

// clang-format off
const char kGIMaterialMappingShaderText[] =
    "Shader \"Hidden/GIMaterialMapping\" {\n"
    "  Properties { _Color (\"Color\", Color) = (1,1,1,1) _Texture0 (\"Texture0\", 2D) = \"white\" {} "
    "_Texture1 (\"Texture1\", 2D) = \"white\" {} _OneOverOutputBoost (\"Boost\", Float) = 1 _MaxOutputValue "
    "(\"Max\", Float) = 0.97 }\n"
    "  SubShader { Pass { ZTest Always ZWrite Off Cull Off Program \"vp\" { "
    "SubProgram { \"" GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV2, "rgb", GI_MAPPING_OUTPUT_ALBEDO) "\" } "
    "SubProgram { Keywords { \"POSITION_UV1\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV1, "rgb", GI_MAPPING_OUTPUT_ALBEDO) "\" } "
    "SubProgram { Keywords { \"TEXTURE1_ALPHA\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV2, "a", GI_MAPPING_OUTPUT_ALBEDO) "\" } "
    "SubProgram { Keywords { \"POSITION_UV1\" \"TEXTURE1_ALPHA\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV1, "a", GI_MAPPING_OUTPUT_ALBEDO) "\" } "
    "SubProgram { Keywords { \"RGBM_ON\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV2, "rgb", GI_MAPPING_OUTPUT_RGBM) "\" } "
    "SubProgram { Keywords { \"POSITION_UV1\" \"RGBM_ON\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV1, "rgb", GI_MAPPING_OUTPUT_RGBM) "\" } "
    "SubProgram { Keywords { \"TEXTURE1_ALPHA\" \"RGBM_ON\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV2, "a", GI_MAPPING_OUTPUT_RGBM) "\" } "
    "SubProgram { Keywords { \"POSITION_UV1\" \"TEXTURE1_ALPHA\" \"RGBM_ON\" } \""
        GI_MAPPING_PROGRAM(GI_MAPPING_POSITION_UV1, "a", GI_MAPPING_OUTPUT_RGBM) "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";
// clang-format on

#undef GI_MAPPING_PROGRAM
#undef GI_MAPPING_OUTPUT_ALBEDO
#undef GI_MAPPING_OUTPUT_RGBM
#undef GI_MAPPING_POSITION_UV1
#undef GI_MAPPING_POSITION_UV2

// The coordinate is used as it comes, without scale or offset, and ZTest Always draws the quad or
// mesh whatever the depth buffer holds. _DecodeRGBM is a float used as a switch, on above 0.5.
// Decoding multiplies rgb by alpha and 8, so a texel of (1, 0.5, 0) with alpha 0.25 shows as (2,
// 1, 0). The output alpha is fixed at 1, so the stored multiplier never reaches the target's
// alpha.
const char kGIDebugTextureUV0ShaderText[] =
    "Shader \"Hidden/GIDebug/TextureUV0\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} _DecodeRGBM (\"Decode\", Float) = 0 }\n"
    "  SubShader { Pass { ZTest Always ZWrite Off Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version "
    "120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform float _DecodeRGBM;\n"
    "void main() { vec4 t = texture2D(_MainTex, uv); vec3 c = _DecodeRGBM > 0.5 ? t.rgb * t.a * 8.0 : t.rgb; "
    "gl_FragColor = vec4(c, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// Wraps the texture onto the geometry at its real position. _StaticUV1 above 0.5 picks set 1 with
// the static scale and offset; the default of 0 picks set 2 with the dynamic ones. Unlike the
// TextureUV0 shader it does not ask for ZTest Always, and ZWrite Off leaves the depth buffer as it
// was.
const char kGIDebugTextureUV1ShaderText[] =
    "Shader \"Hidden/GIDebug/TextureUV1\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} _StaticUV1 (\"Static\", Float) = 0 _DecodeRGBM "
    "(\"Decode\", Float) = 0 }\n"
    "  SubShader { Pass { ZWrite Off Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 orvex_LightmapST;\n"
    "uniform vec4 orvex_DynamicLightmapST;\n"
    "uniform float _StaticUV1;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = _StaticUV1 > 0.5 ? "
    "gl_MultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw : gl_MultiTexCoord2.xy * "
    "orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform float _DecodeRGBM;\n"
    "void main() { vec4 t = texture2D(_MainTex, uv); vec3 c = _DecodeRGBM > 0.5 ? t.rgb * t.a * 8.0 : t.rgb; "
    "gl_FragColor = vec4(c, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// The alpha of _Color sets the mix: (1, 0, 0) at alpha 0.25 over (0, 0, 1) gives (0.25, 0, 0.75).
// Alpha 1 replaces what is there and alpha 0 leaves it as it was.
const char kGIDebugUnlitColorShaderText[] =
    "Shader \"Unlit/Color\" {\n"
    "  Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
    "  SubShader { Pass { ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha Program \"vp\" { "
    "SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// The colour is interpolated across each triangle and written unchanged, alpha included. No Blend
// is set here, so that alpha does not mix the result with the background.
const char kGIDebugVertexColorsShaderText[] =
    "Shader \"Hidden/GIDebug/VertexColors\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZWrite Off Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 colour;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; colour = gl_Color; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = colour; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// Uses the same scale and offset arithmetic as the mapping programs and the TextureUV1 shader, so
// a chart drawn here covers the same place in the lightmap that they write or sample. A change to
// that arithmetic has to be made in all of them.
const char kGIDebugUVsAsPositionsShaderText[] =
    "Shader \"Hidden/GIDebug/UV1sAsPositions\" {\n"
    "  Properties { _Color (\"Color\", Color) = (1,1,1,1) _StaticUV1 (\"Static\", Float) = 0 }\n"
    "  SubShader { Pass { ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha Program \"vp\" { "
    "SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "uniform vec4 orvex_LightmapST;\n"
    "uniform vec4 orvex_DynamicLightmapST;\n"
    "uniform float _StaticUV1;\n"
    "void main() { vec2 p = _StaticUV1 > 0.5 ? gl_MultiTexCoord1.xy * orvex_LightmapST.xy + "
    "orvex_LightmapST.zw : gl_MultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw; "
    "gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 0.0, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

// Each name repeats the one in its text's Shader line, and the two must stay equal. The size is
// also fixed in the header's declaration: a seventh entry would not compile without changing both,
// and a removed one would leave a null name and text at the end.
const GIShaderSource kGIShaderSources[6] = {
    {"Hidden/GIMaterialMapping", kGIMaterialMappingShaderText},
    {"Hidden/GIDebug/TextureUV0", kGIDebugTextureUV0ShaderText},
    {"Hidden/GIDebug/TextureUV1", kGIDebugTextureUV1ShaderText},
    {"Unlit/Color", kGIDebugUnlitColorShaderText},
    {"Hidden/GIDebug/VertexColors", kGIDebugVertexColorsShaderText},
    {"Hidden/GIDebug/UV1sAsPositions", kGIDebugUVsAsPositionsShaderText},
};
