#include "Runtime/Graphics/Image.h"

#include "prcore/surface.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
struct BlockFormat
{
    int blockWidth, blockHeight, blockBytes;
};

// Block layout of the compressed formats; false for uncompressed ones.
bool GetBlockFormat(TextureFormat format, BlockFormat& out)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        out = BlockFormat{4, 4, 8};
        return true;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        out = BlockFormat{4, 4, 16};
        return true;
    default:
        break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        static const int kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
        const int size = kAstcBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
        out = BlockFormat{size, size, 16};
        return true;
    }
    return false;
}

int SaturateToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : (int)value;
}

UInt8 Expand4(int v)
{
    return (UInt8)(v * 17);
}
UInt8 Expand5(int v)
{
    return (UInt8)((v << 3) | (v >> 2));
}
UInt8 Expand6(int v)
{
    return (UInt8)((v << 2) | (v >> 4));
}

UInt16 ReadU16(const UInt8* p)
{
    return (UInt16)(p[0] | (p[1] << 8));
}

// The four colours of a DXT colour block; the 3-colour mode (with transparent black) only for
// DXT1.
void DecodeColorEndpoints(const UInt8* block, bool allowThreeColor, UInt8 (*colors)[4])
{
    const UInt16 c0 = ReadU16(block), c1 = ReadU16(block + 2);
    const int r0 = Expand5(c0 >> 11), g0 = Expand6((c0 >> 5) & 63), b0 = Expand5(c0 & 31);
    const int r1 = Expand5(c1 >> 11), g1 = Expand6((c1 >> 5) & 63), b1 = Expand5(c1 & 31);
    const UInt8 first[4] = {(UInt8)r0, (UInt8)g0, (UInt8)b0, 255};
    const UInt8 second[4] = {(UInt8)r1, (UInt8)g1, (UInt8)b1, 255};
    memcpy(colors[0], first, 4);
    memcpy(colors[1], second, 4);
    if (c0 > c1 || !allowThreeColor)
    {
        const UInt8 third[4] = {(UInt8)((2 * r0 + r1) / 3), (UInt8)((2 * g0 + g1) / 3),
                                (UInt8)((2 * b0 + b1) / 3), 255};
        const UInt8 fourth[4] = {(UInt8)((r0 + 2 * r1) / 3), (UInt8)((g0 + 2 * g1) / 3),
                                 (UInt8)((b0 + 2 * b1) / 3), 255};
        memcpy(colors[2], third, 4);
        memcpy(colors[3], fourth, 4);
    }
    else
    {
        const UInt8 third[4] = {(UInt8)((r0 + r1) / 2), (UInt8)((g0 + g1) / 2), (UInt8)((b0 + b1) / 2), 255};
        memcpy(colors[2], third, 4);
        memset(colors[3], 0, 4);
    }
}

void DecodeDXTBlock(TextureFormat format, const UInt8* block, UInt8 (*out)[4])
{
    const UInt8* colorBlock = format == kTexFormatDXT1 ? block : block + 8;
    UInt8 colors[4][4];
    DecodeColorEndpoints(colorBlock, format == kTexFormatDXT1, colors);
    const UInt32 bits = (UInt32)colorBlock[4] | ((UInt32)colorBlock[5] << 8) | ((UInt32)colorBlock[6] << 16) |
                        ((UInt32)colorBlock[7] << 24);
    for (int i = 0; i < 16; ++i)
        memcpy(out[i], colors[(bits >> (2 * i)) & 3], 4);

    if (format == kTexFormatDXT3)
    {
        for (int i = 0; i < 16; ++i)
            out[i][3] = Expand4((block[i / 2] >> ((i & 1) * 4)) & 15);
    }
    else if (format == kTexFormatDXT5)
    {
        const int a0 = block[0], a1 = block[1];
        int alphas[8] = {a0, a1};
        if (a0 > a1)
            for (int i = 2; i < 8; ++i)
                alphas[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        else
        {
            for (int i = 2; i < 6; ++i)
                alphas[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
            alphas[6] = 0;
            alphas[7] = 255;
        }
        UInt64 indices = 0;
        for (int i = 0; i < 6; ++i)
            indices |= (UInt64)block[2 + i] << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i][3] = (UInt8)alphas[(indices >> (3 * i)) & 7];
    }
}
} // namespace

int CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    BlockFormat block;
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        const bool twoBits = format <= kTexFormatPVRTC_RGBA2;
        const long long w = std::max(width, twoBits ? 16 : 8), h = std::max(height, 8);
        return SaturateToInt(w * h * (twoBits ? 2 : 4) / 8);
    }
    if (GetBlockFormat(format, block))
    {
        const long long blocksX = (width + block.blockWidth - 1) / block.blockWidth;
        const long long blocksY = (height + block.blockHeight - 1) / block.blockHeight;
        return SaturateToInt(blocksX * blocksY * block.blockBytes);
    }
    return SaturateToInt((long long)width * height * GetBytesFromTextureFormat(format));
}

Image::Image(int width, int height, TextureFormat format)
    : ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format, nullptr)
    , m_Data(kMemTempAlloc)
{
    m_Data.resize_initialized((size_t)CalculateImageSize(width, height, format), 0);
    m_Pixels = m_Data.data();
}

bool CanBlitTextureFormat(TextureFormat format)
{
    return GetPixelFormat(format).type != 0;
}

bool BlitImage(const UInt8* source, int sourceRowBytes, TextureFormat sourceFormat, UInt8* dest,
               int destRowBytes, TextureFormat destFormat, int width, int height)
{
    if (!CanBlitTextureFormat(sourceFormat) || !CanBlitTextureFormat(destFormat))
        return false;
    if (width <= 0 || height <= 0 || source == nullptr || dest == nullptr)
        return true;
    const prcore::Surface from((unsigned long)width, (unsigned long)height, (unsigned long)sourceRowBytes,
                               GetPixelFormat(sourceFormat), const_cast<UInt8*>(source));
    prcore::Surface to((unsigned long)width, (unsigned long)height, (unsigned long)destRowBytes,
                       GetPixelFormat(destFormat), dest);
    to.BlitImage(from, prcore::Surface::kBlitCopy);
    return true;
}

void DecodeRGBM(int width, int height, UInt8* pixels, int rowBytes, TextureFormat format)
{
    // Byte positions of the colour channels and of alpha.
    const bool alphaFirst = format == kTexFormatARGB32;
    const int alpha = alphaFirst ? 0 : 3;
    const int firstColor = alphaFirst ? 1 : 0;
    for (int y = 0; y < height; ++y)
    {
        UInt8* p = pixels + (size_t)y * rowBytes;
        for (int x = 0; x < width; ++x, p += 4)
        {
            const int a = p[alpha];
            for (int c = firstColor; c < firstColor + 3; ++c)
                p[c] = (UInt8)std::min(255, p[c] * a * 4 / 255);
            p[alpha] = 255;
        }
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
                                   int destWidth, int destHeight, UInt32* dest)
{
    if (!IsDXTCompressedFormat(format))
        return false;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    UInt8* out = reinterpret_cast<UInt8*>(dest);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            UInt8 pixels[16][4];
            DecodeDXTBlock(format, source + ((size_t)by * blocksX + bx) * blockBytes, pixels);
            for (int i = 0; i < 16; ++i)
            {
                const int x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x < destWidth && y < destHeight)
                    memcpy(out + ((size_t)y * destWidth + x) * 4, pixels[i], 4);
            }
        }
    return true;
}

bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const UInt8* source, int destWidth, int destHeight,
                                               UInt32* dest)
{
    return DecompressNativeTextureFormat(format, width, height, source, destWidth, destHeight, dest);
}
