Shader "P" { SubShader {
Program "vp" { SubProgram { "first" } }
Program "vp" { SubProgram { "second" } }
Pass { Name "base" }
Pass { Program "fp" { SubProgram "d3d9 opengl" { "kept" } SubProgram "gles3 " { "x" } } }
} Fallback Off }
