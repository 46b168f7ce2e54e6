/*
 * Holds the texts of three cube-map shaders, each joined by the preprocessor and literal
 * concatenation from its own properties and fragment code between a shared opening and closing.
 * The shared vertex stage passes texture coordinate 0 on as the direction, and the fragment code
 * looks up the cube at an explicit mip level. In the blur, weights fall from 1 at the centre to
 * exp(-4), about 0.018, at the corners, and dividing by their sum keeps a uniform colour
 * unchanged. The uniform names must match those the drawing code sets.
 */
#include "Runtime/GI/CubemapGPUShaders.h"

#define ORVEX_CUBE_PASS_BEGIN                                                                                  \
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off\n"                                                  \
    "    Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                                                \
    "#extension GL_ARB_shader_texture_lod : require\n"                                                        \
    "varying vec3 dir;\n"                                                                                      \
    "#ifdef VERTEX\n"                                                                                          \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; dir = gl_MultiTexCoord0.xyz; }\n" \
    "#endif\n"                                                                                                 \
    "#ifdef FRAGMENT\n"

// Closes in reverse order: the #ifdef, the program's quote, the braces of SubProgram, Program,
// Pass and SubShader, then that of the Shader.
#define ORVEX_CUBE_PASS_END                                                                                    \
    "#endif\n"                                                                                                 \
    "\" } } } }\n"                                                                                             \
    "  Fallback Off\n"                                                                                         \
    "}\n"

// The direction needs no normalizing, as a cube lookup ignores its length. A fractional _Level
// mixes two mips when the texture is filtered trilinearly.
const char kCubeCopyShaderText[] = "Shader \"Hidden/CubeCopy\" {\n"
                                   "  Properties { _MainTex (\"Cube\", Cube) = \"\" {} }\n" ORVEX_CUBE_PASS_BEGIN
                                   "uniform samplerCube _MainTex;\n"
                                   "uniform float _Level;\n"
                                   "void main() { gl_FragColor = textureCubeLod(_MainTex, dir, _Level); }\n"
                                   ORVEX_CUBE_PASS_END;

// Taps on a 7 x 7 grid in the plane across the direction, the outermost "_Radius" texels out.
const char kCubeBlurShaderText[] =
    "Shader \"Hidden/CubeBlur\" {\n"
    "  Properties { _MainTex (\"Cube\", Cube) = \"\" {} }\n" ORVEX_CUBE_PASS_BEGIN
    "uniform samplerCube _MainTex;\n"
    "uniform float _Level;\n"
    "uniform float _Texel;\n"
    "uniform float _Scale;\n"
    "uniform float _Radius;\n"
    "void main() {\n"
    "  vec3 n = normalize(dir);\n"
    "  vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"
    "  vec3 t = normalize(cross(up, n));\n"
    "  vec3 b = cross(n, t);\n"
    "  float stepSize = 2.0 * _Texel * _Scale * _Radius / 3.0;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  float total = 0.0;\n"
    "  for (int y = -3; y <= 3; ++y)\n"
    "    for (int x = -3; x <= 3; ++x) {\n"
    "      float w = exp(-float(x * x + y * y) / 4.5);\n"
    "      sum += w * textureCubeLod(_MainTex, n + (float(x) * t + float(y) * b) * stepSize, _Level);\n"
    "      total += w;\n"
    "    }\n"
    "  gl_FragColor = sum / total;\n"
    "}\n" ORVEX_CUBE_PASS_END;

// A _value of 0 gives _TexA and 1 gives _TexB; both are read at the same level, so their mip
// chains should correspond.
const char kCubeBlendShaderText[] =
    "Shader \"Hidden/CubeBlend\" {\n"
    "  Properties { _TexA (\"A\", Cube) = \"\" {} _TexB (\"B\", Cube) = \"\" {} }\n" ORVEX_CUBE_PASS_BEGIN
    "uniform samplerCube _TexA;\n"
    "uniform samplerCube _TexB;\n"
    "uniform float _Level;\n"
    "uniform float _value;\n"
    "void main() { gl_FragColor = mix(textureCubeLod(_TexA, dir, _Level), textureCubeLod(_TexB, dir, _Level), _value); }\n"
    ORVEX_CUBE_PASS_END;
