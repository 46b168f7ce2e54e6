#pragma once

// Run-time DXT1/DXT5 compression of RGBA32 images (the loaders' and Texture2D::Compress' path).

#include "Runtime/Utilities/Types.h"

#include <cstddef>

// Compresses width x height tightly packed RGBA32 pixels (bytes R, G, B, A; row 0 first) into
// ceil(width/4) x ceil(height/4) blocks, tile row by tile row from pixel row 0: 16 bytes per block
// (alpha block, then colour block) with dxt5, else 8 (the colour block; alpha is ignored). Tiles
// at the right and top edges repeat their pixels to a full 4 x 4 block. highQuality dithers the
// colours before the end points are fitted. A destination of fewer bytes than the blocks take is
// refused with an error (false, nothing written).
bool FastCompressImage(int width, int height, const UInt8* source, UInt8* destination, size_t destinationSize,
                       bool dxt5, bool highQuality);

// levels levels of an RGBA32 chain of width x height (laid out as the image functions lay chains
// out) into the DXT5 or DXT1 chain of the same size; false, said, where the destination ends first.
bool FastCompressImageChain(int width, int height, int levels, const UInt8* source, UInt8* destination,
                            size_t destinationSize, bool dxt5, bool highQuality);

// The block compressor itself: one 4 x 4 block of RGBA32 pixels (64 bytes, row-major) into 8 or 16
// bytes.
void CompressDXTBlock(UInt8* destination, const UInt8* block, bool dxt5, bool dither);
