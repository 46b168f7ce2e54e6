#pragma once

// Software decoding of DXT1/3/5 and ETC2 (RGB, RGB with punch-through alpha, RGBA) blocks into
// RGBA32 pixels (bytes R, G, B, A), block row 0 at destination row 0.

#include "Runtime/Graphics/TextureFormat.h"

// True when the format is one of the six decoded here. DXT writes whole blocks at a pitch of
// dstWidth pixels: a destination of fewer than 4 x the block counts on either side is refused with
// an error (false, nothing written). ETC2 writes only the pixels inside dstWidth x dstHeight.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
                                   int dstWidth, int dstHeight, UInt32* destination);
// The caller passes the level's own data and size; the level is not used.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const UInt8* source, int dstWidth, int dstHeight,
                                               UInt32* destination);

// Whole images of one DXT format; pitch in pixels.
void DecompressDXT1(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination);
void DecompressDXT3(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination);
void DecompressDXT5(int blocksX, int blocksY, int pitch, const UInt8* source, UInt32* destination);

void DecompressETC2_RGB8(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                         int dstHeight);
void DecompressETC2_RGB8_A1(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                            int dstHeight);
void DecompressETC2_RGBA8(UInt32* destination, const UInt8* source, int width, int height, int dstWidth,
                          int dstHeight);

// One 8-byte ETC2 colour block into 16 row-major RGB triples and, with punch-through, 16 alphas.
void DecompressETC2Block(const UInt8* block, UInt8* rgbOut, UInt8* alphaOut, bool punchThrough);
// One 8-byte EAC alpha block into 16 row-major alphas.
void DecompressEAC8Block(const UInt8* block, UInt8* alphaOut);

// The four colours of a DXT colour block as RGBA words (R in the lowest byte); the three-colour
// rule with transparent black applies only to DXT1 (colour 0 not above colour 1).
void GetColorBlockColors(const UInt8* block, bool dxt1, UInt32* colors);
void DecodeColorBlock(UInt32* destination, const UInt8* block, int pitch, const UInt32* colors);
// DXT5 alpha into the alpha byte of already written pixels; colourMask keeps R, G and B.
void DecodeAlpha3BitLinear(UInt32* destination, const UInt8* alphaBlock, int pitch, UInt32 colourMask);
