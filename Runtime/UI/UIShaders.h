#pragma once

// The canvas's built-in shaders, "UI/Default" (stored as "UI/UI-Default.shader") and
// "UI/Default Font" ("UI/UI-DefaultFont.shader"): _MainTex times the vertex colour, the font form
// taking only the texture's alpha; blended, unculled, without depth writes, depth-tested by the
// global orvex_GUIZTestMode, colour-masked by _ColorMask and stencilled from the _Stencil
// properties that masks change.
extern const char kUIDefaultShaderText[];
extern const char kUIDefaultFontShaderText[];
