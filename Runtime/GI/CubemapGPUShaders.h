#pragma once

// The texts of the built-in shaders the GPU cube-map work draws with. Each pass draws a face quad
// whose texture coordinate 0 is the direction into the cube.

// "Hidden/CubeCopy": "_MainTex" at mip level "_Level" along the direction.
extern const char kCubeCopyShaderText[];
// "Hidden/CubeBlur": a Gaussian blur of "_MainTex" at level "_Level" around the direction, over
// "_Radius" texels of "_Texel" (the size of a texel of the level written) times "_Scale".
extern const char kCubeBlurShaderText[];
// "Hidden/CubeBlend": "_TexA" and "_TexB" at level "_Level" interpolated by "_value".
extern const char kCubeBlendShaderText[];
