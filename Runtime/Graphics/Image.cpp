#include "Runtime/Graphics/Image.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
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
void WriteU16(UInt8* p, UInt16 v)
{
    p[0] = (UInt8)v;
    p[1] = (UInt8)(v >> 8);
}

// One pixel to and from R, G, B, A bytes.
void ReadPixel(const UInt8* p, TextureFormat format, UInt8* rgba)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        rgba[0] = rgba[1] = rgba[2] = 255;
        rgba[3] = p[0];
        break;
    case kTexFormatARGB4444:
    {
        const UInt16 v = ReadU16(p);
        rgba[0] = Expand4((v >> 8) & 15);
        rgba[1] = Expand4((v >> 4) & 15);
        rgba[2] = Expand4(v & 15);
        rgba[3] = Expand4(v >> 12);
        break;
    }
    case kTexFormatRGBA4444:
    {
        const UInt16 v = ReadU16(p);
        rgba[0] = Expand4(v >> 12);
        rgba[1] = Expand4((v >> 8) & 15);
        rgba[2] = Expand4((v >> 4) & 15);
        rgba[3] = Expand4(v & 15);
        break;
    }
    case kTexFormatRGB565:
    {
        const UInt16 v = ReadU16(p);
        rgba[0] = Expand5(v >> 11);
        rgba[1] = Expand6((v >> 5) & 63);
        rgba[2] = Expand5(v & 31);
        rgba[3] = 255;
        break;
    }
    case kTexFormatRGB24:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255;
        break;
    case kTexFormatBGR24:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = 255;
        break;
    case kTexFormatRGBA32:
        memcpy(rgba, p, 4);
        break;
    case kTexFormatARGB32:
        rgba[0] = p[1], rgba[1] = p[2], rgba[2] = p[3], rgba[3] = p[0];
        break;
    case kTexFormatBGRA32:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        break;
    default:
        break;
    }
}

void WritePixel(UInt8* p, TextureFormat format, const UInt8* rgba)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = rgba[3];
        break;
    case kTexFormatARGB4444:
        WriteU16(p, (UInt16)(((rgba[3] >> 4) << 12) | ((rgba[0] >> 4) << 8) | ((rgba[1] >> 4) << 4) |
                             (rgba[2] >> 4)));
        break;
    case kTexFormatRGBA4444:
        WriteU16(p, (UInt16)(((rgba[0] >> 4) << 12) | ((rgba[1] >> 4) << 8) | ((rgba[2] >> 4) << 4) |
                             (rgba[3] >> 4)));
        break;
    case kTexFormatRGB565:
        WriteU16(p, (UInt16)(((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3)));
        break;
    case kTexFormatRGB24:
        p[0] = rgba[0], p[1] = rgba[1], p[2] = rgba[2];
        break;
    case kTexFormatBGR24:
        p[0] = rgba[2], p[1] = rgba[1], p[2] = rgba[0];
        break;
    case kTexFormatRGBA32:
        memcpy(p, rgba, 4);
        break;
    case kTexFormatARGB32:
        p[0] = rgba[3], p[1] = rgba[0], p[2] = rgba[1], p[3] = rgba[2];
        break;
    case kTexFormatBGRA32:
        p[0] = rgba[2], p[1] = rgba[1], p[2] = rgba[0], p[3] = rgba[3];
        break;
    default:
        break;
    }
}

const size_t kImageSlackBytes = 16; // the largest pixel: converters may touch one past the end

// Level i of a chain; shifts of 31 or more leave a side of 1.
int MipSide(int side, unsigned level)
{
    return level >= 31 ? 1 : std::max(side >> level, 1);
}

UInt64 BlocksOf(int side, int block)
{
    return ((UInt64)side + (UInt64)block - 1) / (UInt64)block;
}

// The converter's single-channel byte from a float: NaN and negatives give 0, values above 1 give
// 255.
UInt8 FloatToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    return (UInt8)(int)(v * 255.0f + 0.5f);
}

float ReadFloat(const UInt8* p)
{
    float v;
    memcpy(&v, p, sizeof(v));
    return v;
}
void WriteFloat(UInt8* p, float v)
{
    memcpy(p, &v, sizeof(v));
}
float ReadHalf(const UInt8* p)
{
    return HalfToFloat(ReadU16(p));
}
void WriteHalf(UInt8* p, float v)
{
    WriteU16(p, g_FloatToHalf.Convert(v));
}

// Float and half formats: the number of components and whether they are halves; 0 components
// for the byte formats. ARGB float keeps alpha first.
int FloatComponents(TextureFormat format, bool& half)
{
    half = format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf;
    switch (format)
    {
    case kTexFormatRHalf:
    case kTexFormatRFloat:
        return 1;
    case kTexFormatRGHalf:
    case kTexFormatRGFloat:
        return 2;
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatARGBFloat:
        return 4;
    default:
        return 0;
    }
}

// One row as float r, g, b, a; channels a format lacks read as 1. scratch holds width RGBA32
// pixels.
void ReadRowAsFloat(const UInt8* row, TextureFormat format, int width, float* out, UInt8* scratch)
{
    bool half;
    const int components = FloatComponents(format, half);
    if (components == 0)
    {
        BlitImage(row, 0, format, scratch, 0, kTexFormatRGBA32, width, 1);
        for (int i = 0; i < width * 4; ++i)
            out[i] = scratch[i] / 255.0f;
        return;
    }
    const int size = half ? 2 : 4;
    for (int x = 0; x < width; ++x, row += components * size, out += 4)
    {
        float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int i = 0; i < components; ++i)
            c[i] = half ? ReadHalf(row + i * size) : ReadFloat(row + i * size);
        if (format == kTexFormatARGBFloat)
            out[0] = c[1], out[1] = c[2], out[2] = c[3], out[3] = c[0];
        else
            memcpy(out, c, sizeof(c));
    }
}

void WriteRowFromFloat(const float* in, TextureFormat format, int width, UInt8* row, UInt8* scratch)
{
    bool half;
    const int components = FloatComponents(format, half);
    if (components == 0)
    {
        for (int i = 0; i < width * 4; ++i)
            scratch[i] = FloatToByte(in[i]);
        BlitImage(scratch, 0, kTexFormatRGBA32, row, 0, format, width, 1);
        return;
    }
    const int size = half ? 2 : 4;
    for (int x = 0; x < width; ++x, row += components * size, in += 4)
    {
        float c[4] = {in[0], in[1], in[2], in[3]};
        if (format == kTexFormatARGBFloat)
            c[0] = in[3], c[1] = in[0], c[2] = in[1], c[3] = in[2];
        for (int i = 0; i < components; ++i)
        {
            if (half)
                WriteHalf(row + i * size, c[i]);
            else
                WriteFloat(row + i * size, c[i]);
        }
    }
}

// Unscaled converting copy of the top-left width x height pixels.
void ConvertPixels(const ImageReference& src, const ImageReference& dst, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const TextureFormat from = src.GetFormat(), to = dst.GetFormat();
    if (CanBlitTextureFormat(from) && CanBlitTextureFormat(to))
    {
        BlitImage(src.GetImageData(), src.GetRowBytes(), from, dst.GetImageData(), dst.GetRowBytes(), to,
                  width, height);
        return;
    }
    if (from == to)
    {
        const size_t rowBytes = (size_t)width * GetBytesFromTextureFormat(from);
        for (int y = 0; y < height; ++y)
            memmove(dst.GetRowPtr(y), src.GetRowPtr(y), rowBytes);
        return;
    }
    dynamic_array<float> floats(kMemTempAlloc);
    dynamic_array<UInt8> scratch(kMemTempAlloc);
    floats.resize_uninitialized((size_t)width * 4);
    scratch.resize_uninitialized((size_t)width * 4);
    for (int y = 0; y < height; ++y)
    {
        ReadRowAsFloat(src.GetRowPtr(y), from, width, floats.data(), scratch.data());
        WriteRowFromFloat(floats.data(), to, width, dst.GetRowPtr(y), scratch.data());
    }
}

// 16.16 stepping of a scaling axis: nearest samples at destination pixel centres; bilinear
// minification centred, magnification with the end pixels on the end pixels.
struct ScaleAxis
{
    UInt64 step, start;
};
ScaleAxis NearestAxis(int source, int dest)
{
    const UInt64 step = ((UInt64)source << 16) / (UInt64)dest;
    return ScaleAxis{step, step >> 1};
}
ScaleAxis BilinearAxis(int source, int dest)
{
    if (dest < source)
    {
        const UInt64 step = ((UInt64)source << 16) / (UInt64)dest;
        return ScaleAxis{step, (step >> 1) - 0x8000};
    }
    return ScaleAxis{(((UInt64)source << 16) - 0x10000) / (UInt64)std::max(dest - 1, 1), 0};
}

// Same format, nearest sample.
void ScaleNearest(const ImageReference& src, const ImageReference& dst)
{
    const size_t bpp = (size_t)GetBytesFromTextureFormat(src.GetFormat());
    const ScaleAxis u = NearestAxis(src.GetWidth(), dst.GetWidth());
    const ScaleAxis v = NearestAxis(src.GetHeight(), dst.GetHeight());
    UInt64 vy = v.start;
    for (int y = 0; y < dst.GetHeight(); ++y, vy += v.step)
    {
        const UInt8* in = src.GetRowPtr((int)std::min<UInt64>(vy >> 16, (UInt64)src.GetHeight() - 1));
        UInt8* out = dst.GetRowPtr(y);
        UInt64 ux = u.start;
        for (int x = 0; x < dst.GetWidth(); ++x, ux += u.step)
            memcpy(out + x * bpp, in + std::min<UInt64>(ux >> 16, (UInt64)src.GetWidth() - 1) * bpp, bpp);
    }
}

// Halving in both directions samples exactly between pixel pairs: each step averages two values,
// truncating, as the general filter does with weights of one half.
void HalveRGBA32(const ImageReference& src, const ImageReference& dst)
{
    const int width = dst.GetWidth() * 4;
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        const UInt8* top = src.GetRowPtr(2 * y);
        const UInt8* bottom = src.GetRowPtr(2 * y + 1);
        UInt8* out = dst.GetRowPtr(y);
        for (int i = 0; i < width; ++i)
        {
            const int x = (i & ~3) * 2 + (i & 3);
            const unsigned a = ((unsigned)top[x] + top[x + 4]) >> 1;
            const unsigned b = ((unsigned)bottom[x] + bottom[x + 4]) >> 1;
            out[i] = (UInt8)((a + b) >> 1);
        }
    }
}

// Bilinear filtering of 8-bit channels with 8-bit weights, horizontally on both rows and then
// vertically, truncating after each step.
void ScaleBilinearRGBA32(const ImageReference& src, const ImageReference& dst)
{
    if (src.GetWidth() == 2 * dst.GetWidth() && src.GetHeight() == 2 * dst.GetHeight())
    {
        HalveRGBA32(src, dst);
        return;
    }
    const ScaleAxis u = BilinearAxis(src.GetWidth(), dst.GetWidth());
    const ScaleAxis v = BilinearAxis(src.GetHeight(), dst.GetHeight());
    const int lastColumn = src.GetWidth() - 1, lastRow = src.GetHeight() - 1;
    UInt64 vy = v.start;
    for (int y = 0; y < dst.GetHeight(); ++y, vy += v.step)
    {
        const int row = std::min((int)(vy >> 16), lastRow);
        const UInt8* top = src.GetRowPtr(row);
        const UInt8* bottom = src.GetRowPtr(std::min(row + 1, lastRow));
        const unsigned wv = (unsigned)(vy & 0xFFFF) >> 8;
        UInt8* out = dst.GetRowPtr(y);
        UInt64 ux = u.start;
        for (int x = 0; x < dst.GetWidth(); ++x, ux += u.step)
        {
            const int left = std::min((int)(ux >> 16), lastColumn);
            const int right = std::min(left + 1, lastColumn);
            const unsigned wu = (unsigned)(ux >> 8) & 0xFF;
            for (int c = 0; c < 4; ++c)
            {
                const unsigned t = (top[left * 4 + c] * (256 - wu) + top[right * 4 + c] * wu) >> 8;
                const unsigned b = (bottom[left * 4 + c] * (256 - wu) + bottom[right * 4 + c] * wu) >> 8;
                out[x * 4 + c] = (UInt8)((t * (256 - wv) + b * wv) >> 8);
            }
        }
    }
}

void ScaleBilinearFloat4(const ImageReference& src, const ImageReference& dst)
{
    const ScaleAxis u = BilinearAxis(src.GetWidth(), dst.GetWidth());
    const ScaleAxis v = BilinearAxis(src.GetHeight(), dst.GetHeight());
    const int lastColumn = src.GetWidth() - 1, lastRow = src.GetHeight() - 1;
    UInt64 vy = v.start;
    for (int y = 0; y < dst.GetHeight(); ++y, vy += v.step)
    {
        const int row = std::min((int)(vy >> 16), lastRow);
        const float* top = reinterpret_cast<const float*>(src.GetRowPtr(row));
        const float* bottom = reinterpret_cast<const float*>(src.GetRowPtr(std::min(row + 1, lastRow)));
        const float fv = (float)(vy & 0xFFFF) / 65536.0f;
        float* out = reinterpret_cast<float*>(dst.GetRowPtr(y));
        UInt64 ux = u.start;
        for (int x = 0; x < dst.GetWidth(); ++x, ux += u.step)
        {
            const int left = std::min((int)(ux >> 16), lastColumn);
            const int right = std::min(left + 1, lastColumn);
            const float fu = (float)(ux & 0xFFFF) / 65536.0f;
            for (int c = 0; c < 4; ++c)
            {
                const float t = top[left * 4 + c] + (top[right * 4 + c] - top[left * 4 + c]) * fu;
                const float b = bottom[left * 4 + c] + (bottom[right * 4 + c] - bottom[left * 4 + c]) * fu;
                out[x * 4 + c] = t + (b - t) * fv;
            }
        }
    }
}

// The blitter's clear: the colour arrives as blue, green, red, alpha bytes.
void ClearPixels(const ImageReference& image, const UInt8* bgra, int mode)
{
    const TextureFormat format = image.GetFormat();
    if (!CanBlitTextureFormat(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const UInt8 color[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
    const UInt8 colorChannels[4] = {255, 255, 255, 0};
    const UInt8 alphaChannel[4] = {0, 0, 0, 255};
    UInt8 value[4] = {}, colorMask[4] = {}, alphaMask[4] = {};
    BlitImage(color, 0, kTexFormatRGBA32, value, 0, format, 1, 1);
    BlitImage(colorChannels, 0, kTexFormatRGBA32, colorMask, 0, format, 1, 1);
    BlitImage(alphaChannel, 0, kTexFormatRGBA32, alphaMask, 0, format, 1, 1);
    const int bpp = GetBytesFromTextureFormat(format);
    UInt8 mask[4];
    for (int i = 0; i < 4; ++i)
        mask[i] = (UInt8)(((mode & ImageReference::kClearColor) ? colorMask[i] : 0) |
                          ((mode & ImageReference::kClearAlpha) ? alphaMask[i] : 0));
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        UInt8* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += bpp)
            for (int i = 0; i < bpp; ++i)
                p[i] = (UInt8)((p[i] & ~mask[i]) | (value[i] & mask[i]));
    }
}
} // namespace

size_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const UInt64 w = (UInt64)width, h = (UInt64)height;
    switch ((int)format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatASTC_RGB_4x4:
    case kTexFormatASTC_RGBA_4x4:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max<UInt64>(w, 16) * 2 * std::max<UInt64>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max<UInt64>(w, 8) * 4 * std::max<UInt64>(h, 8) + 7) / 8;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return (std::max<UInt64>(w, 4) * 4 * std::max<UInt64>(h, 4) + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return (std::max<UInt64>(w, 4) * 8 * std::max<UInt64>(h, 4) + 7) / 8;
    case 21:
        return w * h * 2;
    default:
        break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        static const int kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
        const int block = kAstcBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
        return BlocksOf(width, block) * BlocksOf(height, block) * 16;
    }
    return h * w * (UInt64)GetBytesFromTextureFormat(format);
}

size_t CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format)
{
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        format = kTexFormatARGB32;
    return CalculateImageSize(width, height, format);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(std::max(width, height), depth);
    if (largest <= 0)
        return 0;
    return 32 - __builtin_clz((unsigned)largest);
}

size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    if (width <= 0 || height <= 0)
        return 0;
    size_t offset = 0;
    for (int i = 0; i < level; ++i)
        offset += CalculateImageSize(MipSide(width, (unsigned)i), MipSide(height, (unsigned)i), format);
    return offset;
}

size_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

size_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, unsigned level)
{
    return CalculateImageSize(MipSide(width, level), MipSide(height, level), format);
}

bool IsImageFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
           (format >= kTexFormatRGBA4444 && format <= 21);
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsImageFormat(format);
}

BlitterPixelFormat GetBlitterPixelFormat(TextureFormat format)
{
    typedef BlitterPixelFormat P;
    const UInt32 kInteger = 0x90000000, kAlphaOnly = 0x88000000, kHalf = 0x50000000, kFloat = 0x30000000;
    switch (format)
    {
    case kTexFormatAlpha8:
        return P{kAlphaOnly | 8, 8, P::kKindInteger, true, 0, 0, 0, 0xFF};
    case kTexFormatARGB4444:
        return P{kInteger | 16, 16, P::kKindInteger, false, 0x0F00, 0x00F0, 0x000F, 0xF000};
    case kTexFormatRGB24:
        return P{kInteger | 24, 24, P::kKindInteger, false, 0x0000FF, 0x00FF00, 0xFF0000, 0};
    case kTexFormatRGBA32:
        return P{kInteger | 32, 32, P::kKindInteger, false, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    case kTexFormatARGB32:
        return P{kInteger | 32, 32, P::kKindInteger, false, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
    case kTexFormatARGBFloat:
        return P{kFloat | 128, 128, P::kKindFloat, false, 2, 4, 8, 1};
    case kTexFormatRGB565:
        return P{kInteger | 16, 16, P::kKindInteger, false, 0xF800, 0x07E0, 0x001F, 0};
    case kTexFormatBGR24:
        return P{kInteger | 24, 24, P::kKindInteger, false, 0xFF0000, 0x00FF00, 0x0000FF, 0};
    case kTexFormatRGBA4444:
        return P{kInteger | 16, 16, P::kKindInteger, false, 0xF000, 0x0F00, 0x00F0, 0x000F};
    case kTexFormatBGRA32:
        return P{kInteger | 32, 32, P::kKindInteger, false, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    case kTexFormatRHalf:
        return P{kHalf | 16, 16, P::kKindHalf, false, 1, 0, 0, 0};
    case kTexFormatRGHalf:
        return P{kHalf | 32, 32, P::kKindHalf, false, 1, 2, 0, 0};
    case kTexFormatRGBAHalf:
        return P{kHalf | 64, 64, P::kKindHalf, false, 1, 2, 4, 8};
    case kTexFormatRFloat:
        return P{kFloat | 32, 32, P::kKindFloat, false, 1, 0, 0, 0};
    case kTexFormatRGFloat:
        return P{kFloat | 64, 64, P::kKindFloat, false, 1, 2, 0, 0};
    case kTexFormatRGBAFloat:
        return P{kFloat | 128, 128, P::kKindFloat, false, 1, 2, 4, 8};
    default:
        return P{0, 0, P::kKindNone, false, 0, 0, 0, 0};
    }
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format)
    , m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Image(data != nullptr && CheckImageFormatValid(width, height, format) ? static_cast<UInt8*>(data)
                                                                              : nullptr)
{
}

ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format)
    , m_Width(width)
    , m_Height(height)
    , m_RowBytes(GetRowBytesFromWidthAndFormat(width, format))
    , m_Image(nullptr)
{
}

void ImageReference::BlitImage(const ImageReference& src, BlitMode mode)
{
    if (m_Image == nullptr || src.m_Image == nullptr || GetBlitterPixelFormat(m_Format).bits == 0 ||
        GetBlitterPixelFormat(src.m_Format).bits == 0)
        return;
    const bool sizeDiffers = m_Width != src.m_Width || m_Height != src.m_Height;
    if (!sizeDiffers || mode == kBlitCopy)
    {
        ConvertPixels(src, *this, std::min(m_Width, src.m_Width), std::min(m_Height, src.m_Height));
        return;
    }
    const bool bytes = CanBlitTextureFormat(m_Format) && CanBlitTextureFormat(src.m_Format);
    // Conversion and bilinear filtering of byte formats never combine: a bilinear request between
    // two of them scales by nearest sample.
    if (mode == kBlitBilinear && bytes && m_Format == src.m_Format)
    {
        Image sourceRGBA, destRGBA;
        ImageReference source = src, dest = *this;
        if (src.m_Format != kTexFormatRGBA32)
        {
            sourceRGBA.ReformatImage(src, src.m_Width, src.m_Height, kTexFormatRGBA32);
            source = sourceRGBA;
            destRGBA.SetImage(m_Width, m_Height, kTexFormatRGBA32, false);
            dest = destRGBA;
        }
        ScaleBilinearRGBA32(source, dest);
        if (dest.m_Image != m_Image)
            ConvertPixels(dest, *this, m_Width, m_Height);
        return;
    }
    if (mode == kBlitBilinear && !bytes)
    {
        Image source(src.m_Width, src.m_Height, kTexFormatRGBAFloat),
            dest(m_Width, m_Height, kTexFormatRGBAFloat);
        ConvertPixels(src, source, src.m_Width, src.m_Height);
        ScaleBilinearFloat4(source, dest);
        ConvertPixels(dest, *this, m_Width, m_Height);
        return;
    }
    if (src.m_Format == m_Format)
    {
        ScaleNearest(src, *this);
        return;
    }
    Image scaled(m_Width, m_Height, src.m_Format);
    ScaleNearest(src, scaled);
    ConvertPixels(scaled, *this, m_Width, m_Height);
}

void ImageReference::BlitImage(int x, int y, const ImageReference& src)
{
    if (m_Image == nullptr || src.m_Image == nullptr || GetBlitterPixelFormat(m_Format).bits == 0 ||
        GetBlitterPixelFormat(src.m_Format).bits == 0)
        return;
    const long long sx = x < 0 ? -(long long)x : 0, sy = y < 0 ? -(long long)y : 0;
    const long long dx = std::max(x, 0), dy = std::max(y, 0);
    const long long width = std::min(src.m_Width - sx, m_Width - dx);
    const long long height = std::min(src.m_Height - sy, m_Height - dy);
    if (width <= 0 || height <= 0)
        return;
    const int srcBytes = GetBytesFromTextureFormat(src.m_Format),
              dstBytes = GetBytesFromTextureFormat(m_Format);
    const ImageReference from((int)width, (int)height, src.m_RowBytes, src.m_Format,
                              src.GetRowPtr((int)sy) + sx * srcBytes);
    const ImageReference to((int)width, (int)height, m_RowBytes, m_Format,
                            GetRowPtr((int)dy) + dx * dstBytes);
    ConvertPixels(from, to, (int)width, (int)height);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    const long long w = std::max(0LL, std::min((long long)m_Width, (long long)x + width) - x);
    const long long h = std::max(0LL, std::min((long long)m_Height, (long long)y + height) - y);
    return ImageReference((int)w, (int)h, m_RowBytes, m_Format,
                          GetRowPtr(y) + (size_t)x * GetBytesFromTextureFormat(m_Format));
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (m_Image == nullptr)
        return;
    const UInt8 bgra[4] = {color.b, color.g, color.r, color.a};
    ClearPixels(*this, bgra, mode);
}

void ImageReference::FlipImageY()
{
    if (m_Image == nullptr)
        return;
    const size_t rowBytes = (size_t)m_Width * GetBytesFromTextureFormat(m_Format);
    dynamic_array<UInt8> row(kMemTempAlloc);
    row.resize_uninitialized(rowBytes);
    for (int top = 0, bottom = m_Height - 1; top < bottom; ++top, --bottom)
    {
        memcpy(row.data(), GetRowPtr(top), rowBytes);
        memcpy(GetRowPtr(top), GetRowPtr(bottom), rowBytes);
        memcpy(GetRowPtr(bottom), row.data(), rowBytes);
    }
}

bool ImageReference::IsValidImage() const
{
    return m_Image != nullptr && CheckImageFormatValid(m_Width, m_Height, m_Format);
}

bool ImageReference::operator==(const ImageReference& other) const
{
    if (m_Width != other.m_Width || m_Height != other.m_Height || m_RowBytes != other.m_RowBytes ||
        m_Format != other.m_Format)
        return false;
    if (m_Image == nullptr || other.m_Image == nullptr)
        return m_Image == other.m_Image;
    return memcmp(m_Image, other.m_Image, (size_t)std::max(m_Height, 0) * (size_t)std::max(m_RowBytes, 0)) ==
           0;
}

UInt8* Image::Allocate(int width, int height, TextureFormat format)
{
    if (!CheckImageFormatValid(width, height, format))
        return nullptr;
    const size_t size =
        (size_t)height * (size_t)GetRowBytesFromWidthAndFormat(width, format) + kImageSlackBytes;
    return static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemNewDelete, size, 16));
}

void Image::Free(UInt8* buffer)
{
    if (buffer != nullptr)
        ORVEX_FREE(kMemNewDelete, buffer);
}

Image::Image(int width, int height, TextureFormat format)
    : ImageReference(width, height, format)
{
    m_Image = Allocate(width, height, format);
}

Image::Image(int width, int height, int rowBytes, TextureFormat format, const void* data)
    : ImageReference(width, height, format)
{
    m_Image = Allocate(width, height, format);
    if (m_Image != nullptr && data != nullptr)
        BlitImage(ImageReference(width, height, rowBytes, format, const_cast<void*>(data)), kBlitCopy);
}

Image::~Image()
{
    Free(m_Image);
}

void Image::SetImage(int width, int height, TextureFormat format, bool shrinkAllowed)
{
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const size_t oldSize = (size_t)std::max(m_Height, 0) * (size_t)std::max(m_RowBytes, 0) +
                           (size_t)GetBytesFromTextureFormat(m_Format);
    const size_t newSize =
        (size_t)GetBytesFromTextureFormat(format) + (size_t)rowBytes * (size_t)std::max(height, 0);
    const bool keep = m_Image != nullptr && CheckImageFormatValid(width, height, format) &&
                      ((oldSize >= newSize && !shrinkAllowed) || oldSize == newSize);
    if (!keep)
    {
        Free(m_Image);
        m_Image = Allocate(width, height, format);
    }
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
}

void Image::SetImage(const ImageReference& src, bool shrinkAllowed)
{
    if (&src == static_cast<const ImageReference*>(this) ||
        (src.GetImageData() != nullptr && src.GetImageData() == m_Image))
        return;
    SetImage(src.GetWidth(), src.GetHeight(), src.GetFormat(), shrinkAllowed);
    BlitImage(src, kBlitCopy);
}

void Image::ReformatImage(const ImageReference& src, int width, int height, TextureFormat format,
                          BlitMode mode)
{
    UInt8* buffer = Allocate(width, height, format);
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    ImageReference(width, height, rowBytes, format, buffer).BlitImage(src, mode);
    Free(m_Image);
    m_Image = buffer;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (NeedsReformat(width, height, format))
        ReformatImage(ImageReference(*this), width, height, format, mode);
}

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    if (image.GetImageData() == nullptr || usedWidth <= 0 || usedHeight <= 0)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    const size_t bpp = (size_t)GetBytesFromTextureFormat(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        UInt8* row = image.GetRowPtr(y);
        const UInt8* edge = row + (usedWidth - 1) * bpp;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            memcpy(row + x * bpp, edge, bpp);
    }
    const size_t rowBytes = (size_t)image.GetWidth() * bpp;
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), rowBytes);
}

void CreateMipMap(UInt8* data, int width, int height, int depth, TextureFormat format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (data == nullptr || bpp == 0 || !IsImageFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    UInt8* source = data;
    UInt8* slice = nullptr; // one destination slice and a pixel, for the 3D average
    for (int level = 1; level < levels; ++level)
    {
        const int w = std::max(width / 2, 1), h = std::max(height / 2, 1), d = std::max(depth / 2, 1);
        const size_t sourceSlice = (size_t)width * height * bpp, destSlice = (size_t)w * h * bpp;
        UInt8* dest = source + sourceSlice * depth;
        if (depth < 2)
        {
            ImageReference(w, h, w * bpp, format, dest)
                .BlitImage(ImageReference(width, height, width * bpp, format, source),
                           ImageReference::kBlitBilinear);
        }
        else
        {
            if (slice == nullptr)
                slice = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, destSlice + bpp));
            for (int j = 0; j < d; ++j)
            {
                UInt8* out = dest + destSlice * j;
                ImageReference(w, h, w * bpp, format, out)
                    .BlitImage(
                        ImageReference(width, height, width * bpp, format, source + sourceSlice * (2 * j)),
                        ImageReference::kBlitBilinear);
                ImageReference(w, h, w * bpp, format, slice)
                    .BlitImage(ImageReference(width, height, width * bpp, format,
                                              source + sourceSlice * (2 * j + 1)),
                               ImageReference::kBlitBilinear);
                for (size_t i = 0; i < destSlice; ++i)
                    out[i] = (UInt8)((out[i] + slice[i]) >> 1);
            }
        }
        source = dest;
        width = w;
        height = h;
        depth = d;
    }
    if (slice != nullptr)
        ORVEX_FREE(kMemTempAlloc, slice);
}

void BlitCopyCompressedImage(TextureFormat format, const UInt8* src, int srcWidth, int srcHeight, UInt8* dst,
                             int dstWidth, int dstHeight, bool clearRest)
{
    // A smaller destination would be written past its end.
    if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth < srcWidth ||
        dstHeight < srcHeight)
        return;
    size_t blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        blockBytes = 8;
        break;
    default:
        break;
    }
    const size_t srcRow = blockBytes * BlocksOf(srcWidth, 4), dstRow = blockBytes * BlocksOf(dstWidth, 4);
    const size_t srcRows = BlocksOf(srcHeight, 4), dstRows = BlocksOf(dstHeight, 4);
    for (size_t row = 0; row < srcRows; ++row)
    {
        memcpy(dst + row * dstRow, src + row * srcRow, srcRow);
        if (clearRest)
            memset(dst + row * dstRow + srcRow, 0, dstRow - srcRow);
    }
    if (clearRest)
        memset(dst + srcRows * dstRow, 0, (dstRows - srcRows) * dstRow);
}

void BlitCopyCompressedDXT1ToDXT5(const UInt8* src, int srcWidth, int srcHeight, UInt8* dst, int dstWidth,
                                  int dstHeight)
{
    if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth < srcWidth ||
        dstHeight < srcHeight)
        return;
    const size_t blocksX = BlocksOf(srcWidth, 4), blocksY = BlocksOf(srcHeight, 4);
    const size_t dstRow = BlocksOf(dstWidth, 4) * 16;
    for (size_t by = 0; by < blocksY; ++by)
        for (size_t bx = 0; bx < blocksX; ++bx)
        {
            UInt8* out = dst + by * dstRow + bx * 16;
            memset(out, 0xFF, 8);
            memcpy(out + 8, src + (by * blocksX + bx) * 8, 8);
        }
}

bool CanBlitTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
    case kTexFormatRGB565:
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
        return true;
    default:
        return false;
    }
}

bool BlitImage(const UInt8* source, int sourceRowBytes, TextureFormat sourceFormat, UInt8* dest,
               int destRowBytes, TextureFormat destFormat, int width, int height)
{
    if (!CanBlitTextureFormat(sourceFormat) || !CanBlitTextureFormat(destFormat))
        return false;
    const int sourceBytes = GetBytesFromTextureFormat(sourceFormat);
    const int destBytes = GetBytesFromTextureFormat(destFormat);
    for (int y = 0; y < height; ++y)
    {
        const UInt8* in = source + (size_t)y * sourceRowBytes;
        UInt8* out = dest + (size_t)y * destRowBytes;
        if (sourceFormat == destFormat)
        {
            memmove(out, in, (size_t)width * sourceBytes);
            continue;
        }
        for (int x = 0; x < width; ++x)
        {
            UInt8 rgba[4] = {0, 0, 0, 255};
            ReadPixel(in + x * sourceBytes, sourceFormat, rgba);
            WritePixel(out + x * destBytes, destFormat, rgba);
        }
    }
    return true;
}

