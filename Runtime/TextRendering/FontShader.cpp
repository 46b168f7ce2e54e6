/*
 * Holds the source of the built-in text shader as one string constant.
 */
#include "Runtime/TextRendering/FontShader.h"

// The combine takes colour from the vertices alone and multiplies only alpha by the texture, so
// the texture's own colours do not show.
const char kBuiltinFontShaderText[] =
    "Shader \"GUI/Text Shader\" {\n"
    "  Properties { _MainTex (\"Font Texture\", 2D) = \"white\" {} }\n"
    "  SubShader {\n"
    "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
    "    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Pass {\n"
    "      BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "      SetTexture [_MainTex] { combine primary, texture * primary }\n"
    "    }\n"
    "  }\n"
    "}\n";
