#pragma once

// Cube-map work done on the GPU: the filtered mip chain of a rendered probe and the blend of two
// cube maps. Both draw one full-screen quad per face and level. Main thread only.

class RenderTexture;
class Texture;

// Filters the mip chain of src (level 0 holds the rendered faces) with the help of tmp, a texture of
// the same size and format: each level the blur of the one above, then the final levels sampled
// from the whole chain. firstLevel..lastLevel limit the levels written (all bits set: no limit),
// continuing carries on a chain begun by an earlier call, finish writes the final levels once the
// chain is complete. Does nothing without both textures and the copy and blur shaders.
bool CubemapGPUConvolution(RenderTexture* src, RenderTexture* tmp, bool continuing, int faceMask,
                           unsigned firstLevel, unsigned lastLevel, bool finish);

// Every level and face of dst becomes a blended with b by blend (clamped to 0..1). False when the
// blend shader or dst is missing (nothing is drawn); the last face drawn stays the active target.
bool CubemapGPUBlend(Texture* a, Texture* b, float blend, RenderTexture* dst);

// The source level pass 3 samples for level i of a chain of width W whose last level is N.
float CubemapConvolutionSourceLevel(int width, int level, float x);
