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
