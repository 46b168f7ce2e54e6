/*
 * Builds the source text of the two canvas shaders at compile time from one macro. Both share the
 * properties, render state and vertex stage, and differ in the name and the fragment statement
 * passed in. The text carries one GLSL source for both stages, split by the VERTEX and FRAGMENT
 * symbols, with uv and tint passing from the first to the second.
 */
#include "Runtime/UI/UIShaders.h"

#define ORVEX_UI_SHADER(name, fragment)                                                                      \
    "Shader \"" name "\" {\n"                                                                                \
    "  Properties {\n"                                                                                       \
    "    _MainTex (\"Texture\", 2D) = \"white\" {}\n"                                                        \
    "    _StencilComp (\"Stencil Comparison\", Float) = 8\n"                                                 \
    "    _Stencil (\"Stencil ID\", Float) = 0\n"                                                             \
    "    _StencilOp (\"Stencil Operation\", Float) = 0\n"                                                    \
    "    _StencilWriteMask (\"Stencil Write Mask\", Float) = 255\n"                                          \
    "    _StencilReadMask (\"Stencil Read Mask\", Float) = 255\n"                                            \
    "    _ColorMask (\"Color Mask\", Float) = 15\n"                                                          \
    "  }\n"                                                                                                  \
    "  SubShader {\n"                                                                                        \
    "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"   \
    "    Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask]"         \
    " WriteMask [_StencilWriteMask] }\n"                                                                     \
    "    Cull Off Lighting Off ZWrite Off ZTest [orvex_GUIZTestMode] Fog { Mode Off }\n"                     \
    "    Blend SrcAlpha OneMinusSrcAlpha\n"                                                                  \
    "    ColorMask [_ColorMask]\n"                                                                           \
    "    Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                                        \
    "varying vec2 uv;\n"                                                                                     \
    "varying vec4 tint;\n"                                                                                   \
    "#ifdef VERTEX\n"                                                                                        \
    "uniform vec4 _MainTex_ST;\n"                                                                            \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                  \
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; tint = gl_Color; }\n"                     \
    "#endif\n"                                                                                               \
    "#ifdef FRAGMENT\n"                                                                                      \
    "uniform sampler2D _MainTex;\n"                                                                          \
    "void main() { " fragment " }\n"                                                                         \
    "#endif\n"                                                                                               \
    "\" } } } }\n"                                                                                           \
    "  Fallback Off\n"                                                                                       \
    "}\n"

// The header's extern declaration gives this const array external linkage; otherwise it would be
// local to this unit. A texel (1, 0.5, 0, 1) with tint (0.5, 1, 1, 0.5) gives (0.5, 0.5, 0, 0.5).
const char kUIDefaultShaderText[] =
    ORVEX_UI_SHADER("UI/Default", "gl_FragColor = texture2D(_MainTex, uv) * tint;");
// The tint's colour passes unchanged and the texture only scales its alpha: tint alpha 0.8 with
// texel alpha 0.5 gives 0.4.
const char kUIDefaultFontShaderText[] =
    ORVEX_UI_SHADER("UI/Default Font", "gl_FragColor = vec4(tint.rgb, tint.a * texture2D(_MainTex, uv).a);");
#undef ORVEX_UI_SHADER
