#pragma once

// Pixel reads and writes on raw image data with the texture wrap rule and transparent decoding of
// DXT and ETC2 blocks, bilinear sampling, in-place swizzles and colour conversions (the sRGB and
// RGBM conversions of float images run on jobs).

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstddef>

struct ImageReference;
namespace prcore
{
struct PixelFormat;
}

// Reads one pixel; out-of-range coordinates go through the wrap rule. Opaque white, with an
// error, for formats it cannot read.
ColorRGBA32 GetImagePixel(const UInt8* data, int width, int height, TextureFormat format,
                          TextureWrapMode wrap, int x, int y);
// Writes one pixel quantised to the format (nothing, with an error, for formats it cannot write).
void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrap, const ColorRGBAf& color);
ColorRGBAf GetImagePixelBilinear(const UInt8* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrap, float u, float v);

// A rectangle inside the image read row by row into colors (blockWidth entries per row); false,
// with the reason logged and nothing written, otherwise.
template <class T>
bool GetImagePixelBlock(const UInt8* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, T* colors);
bool SetImagePixelBlock(UInt8* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors);

// The 4 x 4 blocks covering a rectangle decoded to RGBA32 (buffer from kMemTempAlloc, freed by
// the caller). Pixel (px, py) of the image is at (px - originX) + (py - originY) x bufferWidth.
struct DecompressedBlocks
{
    UInt32* buffer;
    int blockSize;
    int bufferWidth;
    int originX, originY;
};
DecompressedBlocks HandleDecompression(const UInt8* data, int width, int height, TextureFormat format, int x,
                                       int y, int rectWidth, int rectHeight);

void SwizzleARGB32ToBGRA32(UInt8* data, size_t bytes);
void SwizzleRGBA32ToBGRA32(UInt8* data, size_t bytes);
void SwizzleBGRAToRGBA32(UInt8* data, size_t bytes);
void SwizzleRGB24ToBGR24(UInt8* data, size_t bytes);
void SwizzleRGBAToARGBFloat(float* data, size_t bytes);

void Premultiply(ImageReference& image);
// 32-bit pixels described by the format: colour = min(255, floor(c x 8 x a / 510)), alpha 255.
void DecodeRGBM(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format);
void SetAlphaChannel(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format,
                     UInt8 alpha);
void SetAlphaToRedChannel(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format);
// The piecewise-linear gamma layout to sRGB, alpha kept.
void XenonToNormalSRGBTexture(int width, int height, UInt8* data, int pitch,
                              const prcore::PixelFormat& format);

// Images of 16-byte float pixels, alpha first (ARGB float); the first three run as jobs and
// return when all are done.
void SRGB_GammaToLinear(ImageReference& image);
void SRGB_LinearToGamma(ImageReference& image);
void ConvertImageToRGBM(ImageReference& image);
void ConvertImageToDoubleLDR(ImageReference& image);

// The row split of the jobbed conversions: min(height, 64) jobs of height / count rows, the first
// also taking the remainder.
int GetImageJobCount(int height);
void GetImageJobRows(int height, int job, int& firstRow, int& endRow);
