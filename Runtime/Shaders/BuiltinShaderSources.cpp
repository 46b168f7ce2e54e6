#include "Runtime/Shaders/BuiltinShaderSources.h"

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

const char kBuiltinBlitCopyShaderText[] =
    "Shader \"Hidden/BlitCopy\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Lighting Off\n"
    "    SetTexture [_MainTex] { combine texture } } }\n"
    "  Fallback Off\n"
    "}\n";
