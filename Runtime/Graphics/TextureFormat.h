#pragma once

// Texture formats and the sampling enumerations the device takes. The format numbers are the
// stored ones and never change.

#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Utilities/Types.h"

enum RenderTextureFormat : int;

enum TextureFormat : int
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,  // to 53: 4x4, 5x5, 6x6, 8x8, 10x10, 12x12
    kTexFormatASTC_RGBA_4x4 = 54, // to 59
    kTexFormatASTC_RGBA_12x12 = 59,
};

enum TextureDimension : int
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

enum TextureFilterMode : int
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// 0 linear; 1 and 2 sRGB (2 also decompresses DXT on the CPU).
enum TextureColorSpace : int
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
    kTexColorSpaceSRGBXenon = 2,
};

enum TextureUsageMode : int
{
    kTexUsageNone = 0,
    kTexUsageLightmapDoubleLDR = 1,
    kTexUsageLightmapRGBM = 2,
    // The two normal-map modes.
    kTexUsageNormalmapDXT5nm = 3,
    kTexUsageNormalmapPlain = 4,
};

inline bool IsDXTCompressedFormat(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}
inline bool IsAnyCompressedTextureFormat(TextureFormat format)
{
    return IsDXTCompressedFormat(format) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12x12);
}

// Bytes per pixel of ids 0-59: 0 for block-compressed and invalid ids (but id 23, whose entry is
// 12).
extern const int kTextureByteTable[60];

// The entry of kTextureByteTable; 0 for ids outside the table.
int GetBytesFromTextureFormat(TextureFormat format);
// 0 for block-compressed formats; at most INT_MAX, which image rows hold.
unsigned GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
// An upper bound for one pixel of any format.
int GetMaxBytesPerPixel(TextureFormat format);
// Ids 1-22, 30-36 and 41-59.
bool IsValidTextureFormat(TextureFormat format);
// Texture sides must be a multiple of it.
int GetTextureSizeAllowedMultiple(TextureFormat format);
int GetMinimumTextureMipSizeForFormat(TextureFormat format);
bool IsAlphaOnlyTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// The format with alpha that stands in for one without; other formats unchanged.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format);
const char* GetTextureFormatString(TextureFormat format);
const char* GetCompressionTypeString(TextureFormat format);

bool IsDepthRTFormat(RenderTextureFormat format);
bool IsHalfRTFormat(RenderTextureFormat format);
const char* GetTextureColorSpaceString(TextureColorSpace space);
// Gamma textures of platform 11 use colour space 2.
TextureColorSpace ColorSpaceToTextureColorSpace(int platform, ColorSpace colorSpace);
ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace space);
