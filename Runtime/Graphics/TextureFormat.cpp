/*
 * Answers questions about a texture format from its numeric id: bytes per pixel, size limits,
 * alpha, half or float content, display names and colour space. The two tables are indexed
 * directly by id, so a lookup checks the range first, while the other tests compare ids by range
 * or switch. Nothing here keeps state, so calls may come in whatever order. A new id has to be
 * entered in the tables and in each range or switch that should cover it, since none of them is
 * derived from another.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <climits>

// An entry's position is its format id, so the zeros in the gaps must stay. Id 17, four half
// channels of 2 bytes, reads 8.
const int kTextureByteTable[60] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 0, 0, 0,
};

namespace
{
// Position is the id here too: dropping one of the "Unsupported" fillers would shift every later
// name.
const char* const kTextureFormatNames[60] = {
    "Unsupported",
    "Alpha 8",
    "ARGB 16 bit",
    "RGB 24 bit",
    "RGBA 32 bit",
    "ARGB 32 bit",
    "ARGB float",
    "RGB 16 bit",
    "BGR 24 bit",
    "Alpha 16 bit",
    "RGB Compressed DXT1",
    "RGBA Compressed DXT3",
    "RGBA Compressed DXT5",
    "RGBA 16 bit",
    "BGRA 32 bit",
    "R Half",
    "RG Half",
    "RGBA Half",
    "R FLoat",
    "RG Float",
    "RGBA Float",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "RGB Compressed PVRTC 2 bits",
    "RGBA Compressed PVRTC 2 bits",
    "RGB Compressed PVRTC 4 bits",
    "RGBA Compressed PVRTC 4 bits",
    "RGB Compressed ETC 4 bits",
    "RGB Compressed ATC 4 bits",
    "RGBA Compressed ATC 8 bits",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "11-bit R Compressed EAC 4 bit",
    "11-bit signed R Compressed EAC 4 bit",
    "11-bit RG Compressed EAC 8 bit",
    "11-bit signed RG Compressed EAC 8 bit",
    "RGB Compressed ETC2 4 bits",
    "RGB + 1-bit Alpha Compressed ETC2 4 bits",
    "RGBA Compressed ETC2 8 bits",
    "RGB Compressed ASTC 4x4 block",
    "RGB Compressed ASTC 5x5 block",
    "RGB Compressed ASTC 6x6 block",
    "RGB Compressed ASTC 8x8 block",
    "RGB Compressed ASTC 10x10 block",
    "RGB Compressed ASTC 12x12 block",
    "RGBA Compressed ASTC 4x4 block",
    "RGBA Compressed ASTC 5x5 block",
    "RGBA Compressed ASTC 6x6 block",
    "RGBA Compressed ASTC 8x8 block",
    "RGBA Compressed ASTC 10x10 block",
    "RGBA Compressed ASTC 12x12 block",
};

bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

// The families whose blocks are 4 x 4 texels: DXT, ETC, ATC, EAC and ETC2.
bool IsFourByFourBlockFormat(int format)
{
    // PVRTC (30 to 33) ends just below the second range and ASTC (48 and up) starts just above the
    // third, so neither counts here.
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47);
}
} // namespace

int GetBytesFromTextureFormat(TextureFormat format)
{
    if (format == kTexFormatBGRA32)
        return 4;
    // Ids come from asset files: anything outside the table has no size.
    if (format < 0 || format >= 60)
        return 0;
    return kTextureByteTable[format];
}

unsigned GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    if (width <= 0)
        return 0;
    // The product needs 64 bits: 300,000,000 pixels of 16 bytes make 4,800,000,000, which would
    // wrap to 505,032,704 in 32 bits but is held at INT_MAX here.
    const unsigned long long bytes = (unsigned long long)width * (unsigned)GetBytesFromTextureFormat(format);
    return bytes > INT_MAX ? INT_MAX : (unsigned)bytes;
}

int GetMaxBytesPerPixel(TextureFormat)
{
    return 16;
}

bool IsValidTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 22) || InRange(format, 30, 36) || InRange(format, 41, 59);
}

int GetTextureSizeAllowedMultiple(TextureFormat format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetMinimumTextureMipSizeForFormat(TextureFormat format)
{
    // A PVRTC image needs at least two blocks along a side. Blocks are 8 texels wide at 2 bits per
    // pixel and 4 at 4 bits, hence 16 and 8.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

bool IsAlphaOnlyTextureFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8;
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    // DXT1 (10) counts as having no alpha, although its three-colour blocks can hold transparent
    // texels. Ids without a case, unknown ones included, reach the default, where ASTC RGBA still
    // answers true.
    switch ((int)format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
        return true;
    default:
        return InRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || InRange(format, 18, 20);
}

TextureFormat ConvertToAlphaTextureFormat(TextureFormat format)
{
    // Compressed formats move to an alpha format of their own family, except ETC, which becomes
    // uncompressed 16-bit like RGB565. The result can need more storage: a DXT1 block takes 8
    // bytes, a DXT5 block 16. Ids without a case, such as ASTC RGB, come back unchanged.
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        return kTexFormatARGB32;
    case kTexFormatRGB565:
    case kTexFormatETC_RGB4:
        return kTexFormatARGB4444;
    case kTexFormatDXT1:
        return kTexFormatDXT5;
    case kTexFormatPVRTC_RGB2:
        return kTexFormatPVRTC_RGBA2;
    case kTexFormatPVRTC_RGB4:
        return kTexFormatPVRTC_RGBA4;
    case kTexFormatATC_RGB4:
        return kTexFormatATC_RGBA8;
    case kTexFormatETC2_RGB:
        return kTexFormatETC2_RGBA8;
    default:
        return format;
    }
}

const char* GetTextureFormatString(TextureFormat format)
{
    // The range test must come before the index, as a negative id or one above 59 would read
    // outside the table.
    return InRange(format, 1, 59) ? kTextureFormatNames[format] : "Unsupported";
}

const char* GetCompressionTypeString(TextureFormat format)
{
    if (InRange(format, 48, 59))
        return "ASTC";
    switch ((int)format)
    {
    case 10:
        return "DXT1";
    case 11:
        return "DXT3";
    case 12:
        return "DXT5";
    case 30:
    case 31:
    case 32:
    case 33:
        return "PVRTC";
    case 34:
        return "ETC1";
    case 35:
    case 36:
        return "ATC";
    case 41:
    case 42:
    case 43:
    case 44:
        return "EAC";
    case 45:
    case 46:
    case 47:
        return "ETC2";
    default:
        // Ids that are no format at all, such as 0 or 25, also end here, so this answer does not
        // prove that an id is valid.
        return "Uncompressed";
    }
}

bool IsDepthRTFormat(RenderTextureFormat format)
{
    return format == 1 || format == 3;
}

bool IsHalfRTFormat(RenderTextureFormat format)
{
    // Values 1 and 3 satisfy IsDepthRTFormat as well, so code that must tell the two kinds apart
    // has to test for depth too.
    return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}

const char* GetTextureColorSpaceString(TextureColorSpace space)
{
    switch (space)
    {
    case kTexColorSpaceLinear:
        return "Linear";
    case kTexColorSpaceSRGB:
        return "sRGB";
    case kTexColorSpaceSRGBXenon:
        return "sRGB (Xenon)";
    default:
        return "Unsupported";
    }
}

TextureColorSpace ColorSpaceToTextureColorSpace(int platform, ColorSpace colorSpace)
{
    if (colorSpace != 0)
        return kTexColorSpaceLinear;
    // The platform matters only for colour space 0; linear has returned above.
    return platform == 11 ? kTexColorSpaceSRGBXenon : kTexColorSpaceSRGB;
}

ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace space)
{
    // Both sRGB values fold into gamma, so converting back needs the platform again to choose
    // between them.
    return space == kTexColorSpaceLinear ? kLinearColorSpace : kGammaColorSpace;
}
