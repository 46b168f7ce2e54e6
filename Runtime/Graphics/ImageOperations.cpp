/*
 * Reads, writes and converts pixels held in CPU memory. Reads of DXT and ETC2 images go through
 * HandleDecompression, which unpacks the blocks around the wanted rectangle into a temporary
 * buffer that the reader frees; other readable formats are addressed directly and decoded by
 * ReadPixel. Writes go through WritePixel and exist for uncompressed formats alone. The in-place
 * conversions at the end work on raw bytes described by channel masks, or on images of four floats
 * per pixel with alpha first. The gamma and RGBM encoders among them split the rows into jobs and
 * wait for these before returning.
 */
#include "Runtime/Graphics/ImageOperations.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "prcore/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const char* const kReadUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, "
    "Alpha8 or one of supported compressed formats.";
const char* const kWriteUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// The compressed formats the getters can read. BlockMultiple knows further block formats, but the
// getters report an error for those.
bool IsDecodedBlockFormat(TextureFormat format)
{
    return IsDXTCompressedFormat(format) || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
}

// Edge of a block in pixels. The 1 for other formats turns the rounding in HandleDecompression
// into a no-op.
int BlockMultiple(TextureFormat format)
{
    if ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
        (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8) ||
        (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8))
        return 4;
    return 1;
}

// Repeat reduces modulo the size with negatives brought into range first; clamp pins to the edges.
int WrapCoordinate(int c, int size, TextureWrapMode wrap)
{
    if (c >= 0 && c < size)
        return c;
    if (wrap == kTexWrapRepeat)
    {
        // An empty image would otherwise divide by zero below.
        if (size == 0)
            return 0;
        // 64 bits keep the shift from overflowing for a large negative c. With size 4, c = -5
        // gives -5 / 4 = -1, so 2 * 4 is added and 3 % 4 = 3; c = -8 becomes 4 and wraps to 0.
        long long value = c;
        if (value < 0)
            value += (1 - value / size) * (long long)size;
        return (int)(value % size);
    }
    if (size < 1 || c < 0)
        return 0;
    return size - 1;
}

// Maps 0..1 to 0..levels, rounding to nearest: 0.5 with 255 levels is 127.5 + 0.5 = 128.
int Quantize(float c, int levels)
{
    // Written as a negated comparison so that NaN also ends up as 0 and never reaches the integer
    // conversion.
    if (!(c >= 0.0f))
        return 0;
    if (c > 1.0f)
        return levels;
    return (int)(c * levels + 0.5f);
}

// Assembles the value byte by byte, low byte first, so it depends neither on the host's byte order
// nor on the alignment of p. Write16 is its counterpart.
UInt16 Read16(const UInt8* p)
{
    return (UInt16)(p[0] | (p[1] << 8));
}
void Write16(UInt8* p, unsigned v)
{
    p[0] = (UInt8)v;
    p[1] = (UInt8)(v >> 8);
}

// One uncompressed pixel; false for formats the getters do not read.
bool ReadPixel(const UInt8* p, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        out = ColorRGBA32(255, 255, 255, p[0]);
        return true;
    case kTexFormatARGB4444:
    {
        const unsigned v = Read16(p);
        out = ColorRGBA32((UInt8)(((v >> 8) & 15) * 17), (UInt8)(((v >> 4) & 15) << 4),
                          (UInt8)((v & 15) * 17), (UInt8)((v >> 12) << 4));
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const unsigned v = Read16(p);
        out = ColorRGBA32((UInt8)((v >> 12) << 4), (UInt8)(((v >> 8) & 15) * 17),
                          (UInt8)(((v >> 4) & 15) << 4), (UInt8)((v & 15) * 17));
        return true;
    }
    case kTexFormatRGB24:
        out = ColorRGBA32(p[0], p[1], p[2], 255);
        return true;
    case kTexFormatRGBA32:
        out = ColorRGBA32(p[0], p[1], p[2], p[3]);
        return true;
    case kTexFormatARGB32:
        out = ColorRGBA32(p[1], p[2], p[3], p[0]);
        return true;
    case kTexFormatRGB565:
    {
        const unsigned v = Read16(p);
        // The top bits of each channel are repeated in its low bits so that the full range is
        // reached: red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132.
        const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        out = ColorRGBA32((UInt8)((r << 3) | (r >> 2)), (UInt8)((g << 2) | (g >> 4)),
                          (UInt8)((b << 3) | (b >> 2)), 255);
        return true;
    }
    case kTexFormatBGRA32:
        out = ColorRGBA32(p[2], p[1], p[0], p[3]);
        return true;
    default:
        return false;
    }
}

// Formats of the rectangle reads besides the decoded block formats.
bool IsBlockReadFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
        return true;
    default:
        return false;
    }
}

// Stores one colour. Integer formats clamp to 0..1 through Quantize, while half and float formats
// keep values outside that range. For a format it does not know it returns false without touching
// p, which SetImagePixelBlock uses to test a format. BGRA32 can be read by ReadPixel but has no
// case here.
bool WritePixel(UInt8* p, TextureFormat format, const ColorRGBAf& c)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = (UInt8)Quantize(c.a, 255);
        return true;
    case kTexFormatARGB4444:
        // Alpha sits in the top four bits, then red, green and blue: opaque red gives 15 << 12 |
        // 15 << 8 = 0xFF00.
        Write16(p, (unsigned)(Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15) |
                              Quantize(c.a, 15) << 12));
        return true;
    case kTexFormatRGBA4444:
        Write16(p, (unsigned)(Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 |
                              Quantize(c.a, 15)));
        return true;
    case kTexFormatRGB24:
        p[0] = (UInt8)Quantize(c.r, 255), p[1] = (UInt8)Quantize(c.g, 255), p[2] = (UInt8)Quantize(c.b, 255);
        return true;
    case kTexFormatRGBA32:
        p[0] = (UInt8)Quantize(c.r, 255), p[1] = (UInt8)Quantize(c.g, 255), p[2] = (UInt8)Quantize(c.b, 255);
        p[3] = (UInt8)Quantize(c.a, 255);
        return true;
    case kTexFormatARGB32:
        p[0] = (UInt8)Quantize(c.a, 255), p[1] = (UInt8)Quantize(c.r, 255), p[2] = (UInt8)Quantize(c.g, 255);
        p[3] = (UInt8)Quantize(c.b, 255);
        return true;
    case kTexFormatRGB565:
        Write16(p, (unsigned)(Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31)));
        return true;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    {
        // One- and two-channel formats take just the leading floats of the colour; the rest is
        // dropped.
        const int count = format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4;
        for (int i = 0; i < count; ++i)
            Write16(p + 2 * i, g_FloatToHalf.Convert(c.GetPtr()[i]));
        return true;
    }
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    {
        const int count = format == kTexFormatRFloat ? 1 : format == kTexFormatRGFloat ? 2 : 4;
        memcpy(p, c.GetPtr(), sizeof(float) * count);
        return true;
    }
    default:
        return false;
    }
}

// Excludes the two 4444 formats, which SetImagePixel does accept. It answers true for formats that
// cannot be written at all, so it has to be combined with the result of WritePixel.
bool IsBlockWriteFormat(TextureFormat format)
{
    return format != kTexFormatARGB4444 && format != kTexFormatRGBA4444;
}

ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Checks of a rectangle against the image, in 64 bits so that no sum of script values wraps; each
// failed check replaces the previous message.
bool CheckRectangle(int x, int y, int blockWidth, int blockHeight, int width, int height,
                    std::string& message)
{
    // An empty message means success, so a message left over from the caller has to go first. The
    // block sizes are not tested for being positive here; both callers do that beforehand.
    message.clear();
    if (x < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", y);
    if ((long long)x + blockWidth > width)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if ((long long)y + blockHeight > height)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (message.size() > 255)
        message.resize(255);
    return message.empty();
}

// Lets the one loop in GetImagePixelBlock fill arrays of either colour type. A further element
// type needs its own specialization as well as an explicit instantiation below.
template <class T> T FromBytes(const ColorRGBA32& c);
template <> ColorRGBA32 FromBytes<ColorRGBA32>(const ColorRGBA32& c)
{
    return c;
}
template <> ColorRGBAf FromBytes<ColorRGBAf>(const ColorRGBA32& c)
{
    return ToFloat(c);
}

// The byte position of an 8-bit channel mask in a 32-bit pixel; -1 for any other mask.
int ByteOfMask(UInt32 mask)
{
    for (int i = 0; i < 4; ++i)
        if (mask == 0xFFu << (8 * i))
            return i;
    return -1;
}

// The table of the 8-bit conversion is built in double precision.
double GammaDouble(double v)
{
    if (v <= 0.0)
        return 0.0;
    if (v <= 0.0031308)
        return 12.92 * v;
    // Beyond 1 the scale and offset are left out; the two forms meet at v = 1, where both give 1.
    const double p = pow(v, 0.41666);
    return v <= 1.0 ? 1.055 * p - 0.055 : p;
}

// Handles the rows from firstRow up to, but not including, endRow. It runs at the same time as
// other calls on the same image, so it must not write outside them.
typedef void ImageRowsFunc(ImageReference& image, int firstRow, int endRow);

struct ImageJob
{
    ImageReference* image;
    int firstRow, endRow;
    ImageRowsFunc* function;
};

// userData is the start of the job array and index picks the entry.
void RunImageJob(void* userData, unsigned int index)
{
    ImageJob& job = static_cast<ImageJob*>(userData)[index];
    job.function(*job.image, job.firstRow, job.endRow);
}

// Each job touches only its own rows; the caller waits for all of them.
void ProcessImageWithFunction(ImageReference& image, ImageRowsFunc* function)
{
    // The row functions step through four floats per pixel, so anything but 16 bytes per pixel is
    // left as it is, without an error. The channel order is not checked.
    if (image.GetImageData() == nullptr || image.GetHeight() <= 0 ||
        GetBytesFromTextureFormat(image.GetFormat()) != 16)
        return;
    const int count = GetImageJobCount(image.GetHeight());
    // Must hold as many entries as GetImageJobCount can return; raising the limit there alone
    // would overrun this array.
    ImageJob jobs[64];
    for (int i = 0; i < count; ++i)
    {
        jobs[i].image = &image;
        jobs[i].function = function;
        GetImageJobRows(image.GetHeight(), i, jobs[i].firstRow, jobs[i].endRow);
    }
    JobFence fence;
    ScheduleForEach(fence, RunImageJob, jobs, count, nullptr);
    // The jobs point into the array on this stack frame, so the function must not return before
    // they have finished.
    SyncFence(fence);
}

// Pixels are alpha, red, green, blue floats; the first is never touched by the colour curves.
template <float (*kCurve)(float)> void ApplyColorCurve(ImageReference& image, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y)
    {
        float* p = reinterpret_cast<float*>(image.GetRowPtr(y));
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            p[1] = kCurve(p[1]);
            p[2] = kCurve(p[2]);
            p[3] = kCurve(p[3]);
        }
    }
}

// Scales colours so that 8 becomes 1, stores the largest channel as a multiplier in alpha and
// divides the channels by it.
void EncodeRGBMRows(ImageReference& image, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y)
    {
        float* p = reinterpret_cast<float*>(image.GetRowPtr(y));
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            const float r = p[1] * 0.125f, g = p[2] * 0.125f, b = p[3] * 0.125f;
            // Rounding up to a step of 1/255 keeps m at least as large as each channel, so the
            // quotients do not exceed 1. The floor of 0.02, which becomes 6/255, avoids dividing
            // by zero for black. Colour (2, 1, 0.5) scales to (0.25, 0.125, 0.0625); 63.75 rounds
            // up to 64, m is 64/255 and red is stored as about 0.996.
            const float m = ceilf(std::max(std::max(0.02f, b), std::max(r, g)) * 255.0f) / 255.0f;
            // Only the stored multiplier is clamped; the divisions still use the full m. Red 16
            // gives m = 2, stored as alpha 1 and red 1, so it saturates at 8.
            p[0] = std::min(1.0f, m);
            p[1] = std::min(1.0f, r / m);
            p[2] = std::min(1.0f, g / m);
            p[3] = std::min(1.0f, b / m);
        }
    }
}
} // namespace

// Decodes the whole blocks that cover the rectangle. The buffer's first pixel is (originX,
// originY), not the requested corner, and a row is bufferWidth pixels long, so callers subtract
// the origin when indexing. The caller must free the buffer with ORVEX_FREE under kMemTempAlloc.
// The rectangle has to lie inside the image already.
DecompressedBlocks HandleDecompression(const UInt8* data, int width, int height, TextureFormat format, int x,
                                       int y, int rectWidth, int rectHeight)
{
    const int m = BlockMultiple(format);
    // The sizes grow by the part of the block left of and below the corner before x and y are
    // moved, since that needs their old values. For x = 3 and width 2 with blocks of 4, the width
    // becomes 5, x becomes 0 and the width is rounded up to 8.
    rectWidth += x % m;
    rectHeight += y % m;
    x -= x % m;
    y -= y % m;
    rectWidth = (rectWidth + m - 1) / m * m;
    rectHeight = (rectHeight + m - 1) / m * m;
    DecompressedBlocks result = {nullptr, m, rectWidth, x, y};
    result.buffer = static_cast<UInt32*>(
        ORVEX_MALLOC(kMemTempAlloc, (size_t)rectWidth * (size_t)rectHeight * sizeof(UInt32)));
    // Block rows are whole blocks wide, also for sizes the format's size formula does not round.
    const int rowWidth = (std::max(width, m) + m - 1) / m * m;
    for (int row = 0; row < rectHeight / m; ++row)
    {
        // Blocks of one row lie next to each other in the data, but the next row starts a full
        // image width later. So each pass decodes a single row of blocks, skipping first the block
        // rows before it and then the blocks to its left.
        const int blockRow = y / m + row;
        const UInt8* source =
            data + CalculateImageSize(rowWidth, blockRow * m, format) + CalculateImageSize(x, m, format);
        DecompressNativeTextureFormat(format, rectWidth, m, source, rectWidth, m,
                                      result.buffer + (size_t)row * m * rectWidth);
    }
    return result;
}

// Reads one pixel after wrapping the coordinates. For block formats each call allocates a buffer
// and decodes a whole block, so GetImagePixelBlock is much cheaper for rectangles. An unreadable
// format logs an error and yields white.
ColorRGBA32 GetImagePixel(const UInt8* data, int width, int height, TextureFormat format,
                          TextureWrapMode wrap, int x, int y)
{
    x = WrapCoordinate(x, width, wrap);
    y = WrapCoordinate(y, height, wrap);
    if (IsDecodedBlockFormat(format))
    {
        const DecompressedBlocks blocks = HandleDecompression(data, width, height, format, x, y, 1, 1);
        UInt32 word;
        // The pixel is copied out because the buffer is freed before its bytes are used.
        memcpy(&word,
               blocks.buffer + (x - blocks.originX) + (size_t)(y - blocks.originY) * blocks.bufferWidth, 4);
        ORVEX_FREE(kMemTempAlloc, blocks.buffer);
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&word);
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    ColorRGBA32 color;
    const UInt8* p = data + (size_t)y * GetRowBytesFromWidthAndFormat(width, format) +
                     (size_t)x * GetBytesFromTextureFormat(format);
    if (!ReadPixel(p, format, color))
    {
        ErrorString(kReadUnsupported);
        return ColorRGBA32(0xFFFFFFFFu);
    }
    return color;
}

// Wraps the coordinates like GetImagePixel. An image without data is ignored silently, while an
// unwritable format logs an error and changes nothing.
void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrap, const ColorRGBAf& color)
{
    if (image.GetImageData() == nullptr)
        return;
    x = WrapCoordinate(x, image.GetWidth(), wrap);
    y = WrapCoordinate(y, image.GetHeight(), wrap);
    UInt8* p = image.GetRowPtr(y) + (size_t)x * GetBytesFromTextureFormat(image.GetFormat());
    if (!WritePixel(p, image.GetFormat(), color))
        ErrorString(kWriteUnsupported);
}

// Blends the four pixels around (width * u, height * v). There is no half-pixel offset, so u = 0
// falls exactly on column 0; with width 4, u = 0.625 gives 2.5, an equal mix of columns 2 and 3.
ColorRGBAf GetImagePixelBilinear(const UInt8* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrap, float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    const bool blocks = IsDecodedBlockFormat(format);
    // Formats are settled here because the result of ReadPixel is ignored in the loop below.
    // RGB565 and the 4444 formats are refused even though ReadPixel knows them.
    if (!blocks && (IsAnyCompressedTextureFormat(format) ||
                    !(format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                      format == kTexFormatARGB32 || format == kTexFormatBGRA32)))
    {
        ErrorString(kReadUnsupported);
        return white;
    }
    // Coordinates far outside any image are pinned before the integer conversion.
    const float limit = 1073741824.0f;
    const float x = std::min(std::max(width * u, -limit), limit),
                y = std::min(std::max(height * v, -limit), limit);
    // The cast truncates towards zero, so negative values are moved down first: -0.25 becomes
    // column -1 with a fraction of 0.75, not column 0 with a negative one.
    const int ix = x < 0.0f ? (int)(x - 0.99999994f) : (int)x;
    const int iy = y < 0.0f ? (int)(y - 0.99999994f) : (int)y;
    const float fx = x - ix, fy = y - iy;
    ColorRGBAf s[4];
    // With all four pixels inside the image, no wrapping is needed and one decompression serves
    // them all. At the edges each is wrapped and decoded separately.
    if (blocks && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
        GetImagePixelBlock<ColorRGBAf>(data, width, height, format, ix, iy, 2, 2, s);
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            // Bit 0 of i selects the column and bit 1 the row, the same order in which
            // GetImagePixelBlock fills s for a 2 x 2 rectangle.
            const int sx = WrapCoordinate(ix + (i & 1), width, wrap),
                      sy = WrapCoordinate(iy + (i >> 1), height, wrap);
            if (blocks)
                s[i] = ToFloat(GetImagePixel(data, width, height, format, wrap, sx, sy));
            else
            {
                ColorRGBA32 c;
                ReadPixel(data + (size_t)sy * GetRowBytesFromWidthAndFormat(width, format) +
                              (size_t)sx * GetBytesFromTextureFormat(format),
                          format, c);
                s[i] = ToFloat(c);
            }
        }
    }
    // The weights add up to 1: fx = 0.25 and fy = 0.5 give s[0] and s[2] 0.375 each, s[1] and s[3]
    // 0.125 each.
    return (s[3] * fx + s[2] * (1.0f - fx)) * fy + (s[1] * fx + s[0] * (1.0f - fx)) * (1.0f - fy);
}

// Copies a rectangle row by row, without gaps, into colors, which must have room for blockWidth *
// blockHeight entries. Nothing wraps: a rectangle reaching outside the image is an error. All
// checks come before the first store, so colors is untouched when it returns false.
template <class T>
bool GetImagePixelBlock(const UInt8* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, T* colors)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    std::string message;
    if (!CheckRectangle(x, y, blockWidth, blockHeight, width, height, message))
    {
        ErrorString(message);
        return false;
    }
    if (IsDecodedBlockFormat(format))
    {
        const DecompressedBlocks blocks =
            HandleDecompression(data, width, height, format, x, y, blockWidth, blockHeight);
        for (int row = 0; row < blockHeight; ++row)
            for (int column = 0; column < blockWidth; ++column)
            {
                const UInt8* p =
                    reinterpret_cast<const UInt8*>(blocks.buffer + (x + column - blocks.originX) +
                                                   (size_t)(y + row - blocks.originY) * blocks.bufferWidth);
                *colors++ = FromBytes<T>(ColorRGBA32(p[0], p[1], p[2], p[3]));
            }
        ORVEX_FREE(kMemTempAlloc, blocks.buffer);
        return true;
    }
    if (!IsBlockReadFormat(format))
    {
        ErrorString(kReadUnsupported);
        return false;
    }
    const size_t rowBytes = (size_t)GetRowBytesFromWidthAndFormat(width, format);
    const size_t bpp = (size_t)GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        const UInt8* p = data + (size_t)(y + row) * rowBytes + (size_t)x * bpp;
        for (int column = 0; column < blockWidth; ++column, p += bpp)
        {
            ColorRGBA32 c;
            // The result can be ignored: each format that passes IsBlockReadFormat has a case in
            // ReadPixel.
            ReadPixel(p, format, c);
            *colors++ = FromBytes<T>(c);
        }
    }
    return true;
}
// The template body is in this source file, so other source files can link only against the
// instantiations listed here.
template bool GetImagePixelBlock<ColorRGBAf>(const UInt8*, int, int, TextureFormat, int, int, int, int,
                                             ColorRGBAf*);
template bool GetImagePixelBlock<ColorRGBA32>(const UInt8*, int, int, TextureFormat, int, int, int, int,
                                              ColorRGBA32*);

// Writes a rectangle from colours packed row by row. Everything that can fail is tested before the
// first pixel is stored, so false means the image is unchanged.
bool SetImagePixelBlock(UInt8* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors)
{
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorString(kWriteUnsupported);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // arraySize counts colours, not bytes, and surplus ones are ignored. The product is formed in
    // 64 bits so that large sizes cannot wrap and pass the test.
    if ((long long)arraySize < (long long)blockWidth * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    std::string message;
    if (!CheckRectangle(x, y, blockWidth, blockHeight, width, height, message))
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    ColorRGBAf probe;
    // A trial write shows whether WritePixel supports the format. 16 bytes hold its largest pixel,
    // four floats.
    UInt8 scratch[16];
    if (!IsBlockWriteFormat(format) || !WritePixel(scratch, format, probe))
    {
        ErrorString(kWriteUnsupported);
        return false;
    }
    const size_t rowBytes = (size_t)GetRowBytesFromWidthAndFormat(width, format);
    const size_t bpp = (size_t)GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        UInt8* p = data + (size_t)(y + row) * rowBytes + (size_t)x * bpp;
        for (int column = 0; column < blockWidth; ++column, p += bpp)
            WritePixel(p, format, *colors++);
    }
    return true;
}

// Reverses the four bytes of each pixel, so a second call restores the original order. A trailing
// group of fewer than four bytes is left alone.
void SwizzleARGB32ToBGRA32(UInt8* data, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

void SwizzleRGBA32ToBGRA32(UInt8* data, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4)
        std::swap(data[i], data[i + 2]);
}

void SwizzleBGRAToRGBA32(UInt8* data, size_t bytes)
{
    // Exchanging bytes 0 and 2 is its own inverse, so both directions share one loop.
    SwizzleRGBA32ToBGRA32(data, bytes);
}

// Expects pixels without gaps: row padding that is not a multiple of three bytes would shift the
// grouping for the rows after it.
void SwizzleRGB24ToBGR24(UInt8* data, size_t bytes)
{
    for (size_t i = 0; i + 3 <= bytes; i += 3)
        std::swap(data[i], data[i + 2]);
}

// The size is in bytes, although data points to floats. The result is the alpha-first layout that
// the float image functions below work on.
void SwizzleRGBAToARGBFloat(float* data, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes / sizeof(float); i += 4)
    {
        // Alpha is saved first and the colours move up from the last one, so that no value is
        // overwritten before it has been copied.
        const float a = data[i + 3];
        data[i + 3] = data[i + 2];
        data[i + 2] = data[i + 1];
        data[i + 1] = data[i];
        data[i] = a;
    }
}

// Multiplies the colours by alpha in place, rounding down: 200 with alpha 128 becomes 25600 / 255
// = 100. A second call would darken the image again.
void Premultiply(ImageReference& image)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32)
    {
        ErrorString("Unsupported");
        return;
    }
    if (image.GetImageData() == nullptr)
        return;
    const int alpha = format == kTexFormatARGB32 ? 0 : 3, first = format == kTexFormatARGB32 ? 1 : 0;
    // Counted from the row size rather than the width, so any padding at the end of rows is
    // processed too and the loop can run straight through.
    const size_t count = (size_t)image.GetHeight() * (size_t)std::max(image.GetRowBytes(), 0) / 4;
    UInt8* p = image.GetImageData();
    for (size_t i = 0; i < count; ++i, p += 4)
        for (int c = first; c < first + 3; ++c)
            p[c] = (UInt8)(p[c] * p[alpha] / 255);
}

// Expands 8-bit RGBM to colours at half intensity, the same scale as ConvertImageToDoubleLDR.
// Surfaces that are not 32-bit integer with four whole-byte channels are left unchanged without an
// error.
void DecodeRGBM(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format)
{
    const int r = ByteOfMask(format.redMask), g = ByteOfMask(format.greenMask),
              b = ByteOfMask(format.blueMask);
    const int a = ByteOfMask(format.alphaMask);
    if (data == nullptr || format.GetBits() != 32 || !format.IsInteger() || r < 0 || g < 0 || b < 0 || a < 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        UInt8* p = data + (size_t)y * pitch;
        for (int x = 0; x < width; ++x, p += 4)
        {
            // The range of 8, halved, turns the usual division by 255 into one by 510: red 100
            // with alpha 51 gives 100 * 8 * 51 / 510 = 80. Alpha is read before it is overwritten
            // with 255.
            const int alpha = p[a];
            p[r] = (UInt8)std::min(255, p[r] * 8 * alpha / 510);
            p[g] = (UInt8)std::min(255, p[g] * 8 * alpha / 510);
            p[b] = (UInt8)std::min(255, p[b] * 8 * alpha / 510);
            p[a] = 255;
        }
    }
}

void SetAlphaChannel(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format,
                     UInt8 alpha)
{
    // A format without a whole-byte alpha channel gives -1, and the surface stays as it is.
    const int a = ByteOfMask(format.alphaMask);
    if (data == nullptr || format.GetBits() != 32 || a < 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        UInt8* p = data + (size_t)y * pitch;
        for (int x = 0; x < width; ++x, p += 4)
            p[a] = alpha;
    }
}

void SetAlphaToRedChannel(int width, int height, UInt8* data, int pitch, const prcore::PixelFormat& format)
{
    const int a = ByteOfMask(format.alphaMask), r = ByteOfMask(format.redMask);
    if (data == nullptr || format.GetBits() != 32 || a < 0 || r < 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        UInt8* p = data + (size_t)y * pitch;
        for (int x = 0; x < width; ++x, p += 4)
            p[a] = p[r];
    }
}

// Re-encodes the colour channels from a four-segment curve to the gamma curve of GammaDouble;
// alpha is neither needed nor changed.
void XenonToNormalSRGBTexture(int width, int height, UInt8* data, int pitch,
                              const prcore::PixelFormat& format)
{
    const int r = ByteOfMask(format.redMask), g = ByteOfMask(format.greenMask),
              b = ByteOfMask(format.blueMask);
    if (data == nullptr || format.GetBits() != 32 || r < 0 || g < 0 || b < 0)
        return;
    // A result depends on the channel byte alone, so the costly curve is evaluated 256 times per
    // call instead of for each pixel.
    UInt8 table[256];
    for (int c = 0; c < 256; ++c)
    {
        double v = c / 255.0;
        // The segments undo the piecewise curve to linear values and meet at 0.0625, 0.125 and
        // 0.5, so the table has no jumps. Byte 128 is about 0.502, becomes 0.252 linear, then
        // about 0.539 after the gamma curve, and is stored as 137.
        if (v < 0.25)
            v = v * 0.25;
        else if (v < 0.375)
            v = (v - 0.25) * 0.5 + 0.0625;
        else if (v < 0.75)
            v = v - 0.375 + 0.125;
        else if (v < 1.0)
            v = (v - 0.75) * 2.0 + 0.5;
        else
            v = 1.0;
        // 1.055 - 0.055 falls just short of 1 even in double precision: without the nudge white
        // would become 254.
        table[c] = (UInt8)std::min(255, (int)(GammaDouble(v) * 255.0 + 1e-9));
    }
    for (int y = 0; y < height; ++y)
    {
        UInt8* p = data + (size_t)y * pitch;
        for (int x = 0; x < width; ++x, p += 4)
        {
            p[r] = table[p[r]];
            p[g] = table[p[g]];
            p[b] = table[p[b]];
        }
    }
}

// One job per row up to 64, and none for an empty image.
int GetImageJobCount(int height)
{
    return std::max(0, std::min(height, 64));
}

// The job index must be below GetImageJobCount(height). Job 0 takes the remainder and the others
// get equal shares: height 130 gives 64 jobs, with rows 0 to 3 for job 0 and two rows for each
// other job, ending at 130.
void GetImageJobRows(int height, int job, int& firstRow, int& endRow)
{
    const int count = GetImageJobCount(height);
    if (count == 0)
    {
        firstRow = endRow = 0;
        return;
    }
    const int rows = height / count;
    const int firstEnd = height - (count - 1) * rows;
    firstRow = job == 0 ? 0 : firstEnd + (job - 1) * rows;
    endRow = job == 0 ? firstEnd : firstRow + rows;
}

// Expects four floats per pixel with alpha first; data with alpha last has to go through
// SwizzleRGBAToARGBFloat beforehand, or alpha would be curved in place of red.
void SRGB_GammaToLinear(ImageReference& image)
{
    ProcessImageWithFunction(image, ApplyColorCurve<GammaToLinearSpace>);
}

void SRGB_LinearToGamma(ImageReference& image)
{
    ProcessImageWithFunction(image, ApplyColorCurve<LinearToGammaSpace>);
}

void ConvertImageToRGBM(ImageReference& image)
{
    ProcessImageWithFunction(image, EncodeRGBMRows);
}

// Halves the colours so that the range 0..2 fits into 0..1: 1.5 is stored as 0.75 and anything
// above 2 is cut to 1. Alpha is cleared. The rows are handled on the calling thread, without jobs.
void ConvertImageToDoubleLDR(ImageReference& image)
{
    if (image.GetImageData() == nullptr || GetBytesFromTextureFormat(image.GetFormat()) != 16)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        float* p = reinterpret_cast<float*>(image.GetRowPtr(y));
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            p[0] = 0.0f;
            p[1] = std::min(1.0f, 0.5f * p[1]);
            p[2] = std::min(1.0f, 0.5f * p[2]);
            p[3] = std::min(1.0f, 0.5f * p[3]);
        }
    }
}
