/*
 * Computes the byte sizes of images and mip chains and converts, clips, pads and shrinks pixel
 * data. ImageReference describes pixels it does not own, while Image adds a buffer from Allocate
 * that it frees itself. Pixel conversion runs through prcore surfaces wrapped around the same
 * memory, with GetBlitterPixelFormat translating the texture format; a format it does not map
 * cannot be blitted. Block-compressed data has its own copy functions, which move whole blocks
 * without decoding them. Failures are mostly silent: an image with null pixels turns the
 * operations on it into no-ops.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Color.h"
#include "prcore/surface.h"

#include <algorithm>
#include <cstring>

namespace
{
const size_t kImageSlackBytes = 16; // the largest pixel: converters may touch one past the end

// Level i of a chain; shifts of 31 or more leave a side of 1.
int MipSide(int side, unsigned level)
{
    // Shifting an int by 32 or more is undefined, hence the early answer. A side of 100 gives 12
    // at level 3; at level 7 the shift gives 0, which is raised to 1.
    return level >= 31 ? 1 : std::max(side >> level, 1);
}

UInt64 BlocksOf(int side, int block)
{
    // Rounds up, so a side of 5 needs 2 blocks of 4. The sum is formed in 64 bits so that a side
    // near the int limit cannot overflow.
    return ((UInt64)side + (UInt64)block - 1) / (UInt64)block;
}

bool HasBlitterFormat(TextureFormat format)
{
    return GetBlitterPixelFormat(format).type != 0;
}

// The reference's pixels as a blitter surface; only for references with data.
prcore::Surface MakeSurface(const ImageReference& image)
{
    // The surface works directly on the image's memory, so writing to it changes the image.
    return prcore::Surface((unsigned long)image.GetWidth(), (unsigned long)image.GetHeight(),
                           (unsigned long)image.GetRowBytes(), GetBlitterPixelFormat(image.GetFormat()),
                           image.GetImageData());
}
} // namespace

size_t CalculateImageSize(int width, int height, TextureFormat format)
{
    // An empty or negative size costs nothing; past this point the sides can be widened to
    // unsigned without wrapping.
    if (width <= 0 || height <= 0)
        return 0;
    const UInt64 w = (UInt64)width, h = (UInt64)height;
    switch ((int)format)
    {
    // Partly filled blocks count in full: a 5x5 DXT1 image takes 2 * 2 blocks of 8 bytes, 32 in
    // all.
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatASTC_RGB_4x4:
    case kTexFormatASTC_RGBA_4x4:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 16;
    // Small levels are charged at a minimum size, here 16x8 at 2 bits per pixel and below 8x8 at 4
    // bits. A 1x1 level therefore takes 32 bytes in either case.
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max<UInt64>(w, 16) * 2 * std::max<UInt64>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max<UInt64>(w, 8) * 4 * std::max<UInt64>(h, 8) + 7) / 8;
    // Sides under 4 count as 4, so a 1x1 level takes 8 bytes here and 16 in the next group.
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
        // The remainder gives an RGB format and its RGBA counterpart the same block side, which
        // relies on the enumerators following the order of the table. Offset 8 gives index 2, a
        // 6x6 block; 100x100 pixels then take 17 * 17 * 16 = 4624 bytes.
        const int block = kAstcBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
        return BlocksOf(width, block) * BlocksOf(height, block) * 16;
    }
    return h * w * (UInt64)GetBytesFromTextureFormat(format);
}

size_t CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format)
{
    // Counts 24-bit pixels as 32-bit ones: a 64x64 RGB24 image is reported as 16384 bytes instead
    // of 12288.
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        format = kTexFormatARGB32;
    return CalculateImageSize(width, height, format);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(std::max(width, height), depth);
    if (largest <= 0)
        return 0;
    // The position of the highest set bit gives the number of halvings down to 1: 256 has 9 levels
    // and 100 has 7 (100, 50, 25, 12, 6, 3, 1). The builtin is undefined for 0, which the test
    // above keeps out.
    return 32 - __builtin_clz((unsigned)largest);
}

size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    if (width <= 0 || height <= 0)
        return 0;
    size_t offset = 0;
    // Adds up the levels before the requested one, so level 0 starts at 0. For a 4x4 RGBA32 image
    // level 2 starts at 64 + 16 = 80.
    for (int i = 0; i < level; ++i)
        offset += CalculateImageSize(MipSide(width, (unsigned)i), MipSide(height, (unsigned)i), format);
    return offset;
}

size_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    // The offset just past the last level is the size of the whole chain; a 4x4 RGBA32 image gives
    // 64 + 16 + 4 = 84 bytes.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

size_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, unsigned level)
{
    return CalculateImageSize(MipSide(width, level), MipSide(height, level), format);
}

bool IsImageFormat(TextureFormat format)
{
    // Two runs of the enumeration qualify, so a format's numeric value decides whether it can be
    // held as an image.
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
           (format >= kTexFormatRGBA4444 && format <= 21);
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsImageFormat(format);
}

prcore::PixelFormat GetBlitterPixelFormat(TextureFormat format)
{
    using prcore::PixelFormat;
    // The integer formats pass bit masks in the order red, green, blue, alpha, read from a
    // little-endian pixel: ARGB32 has alpha in the low byte, which is the first in memory. The
    // half and float formats pass one bit for each component's place instead, so ARGBFloat gives
    // alpha the 1 and red the 2.
    switch ((int)format)
    {
    case kTexFormatAlpha8:
    {
        PixelFormat alpha8(0x88000008, 0, 0, 0, 0xff);
        alpha8.positions[prcore::kChannelRed] = 0;
        alpha8.positions[prcore::kChannelGreen] = 0;
        return alpha8;
    }
    case kTexFormatARGB4444:
        return PixelFormat(0x90000010, 0x0f00, 0x00f0, 0x000f, 0xf000);
    case kTexFormatRGB24:
        return PixelFormat(0x90000018, 0xff, 0xff00, 0xff0000, 0);
    case kTexFormatRGBA32:
        return PixelFormat(0x90000020, 0xff, 0xff00, 0xff0000, 0xff000000);
    case kTexFormatARGB32:
        return PixelFormat(0x90000020, 0xff00, 0xff0000, 0xff000000, 0xff);
    case kTexFormatARGBFloat:
        return PixelFormat(0x30000080, 2, 4, 8, 1);
    case kTexFormatRGB565:
        return PixelFormat(0x90000010, 0xf800, 0x07e0, 0x001f, 0);
    case kTexFormatBGR24:
        return PixelFormat(0x90000018, 0xff0000, 0xff00, 0xff, 0);
    case kTexFormatRGBA4444:
        return PixelFormat(0x90000010, 0xf000, 0x0f00, 0x00f0, 0x000f);
    case kTexFormatBGRA32:
        return PixelFormat(0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000);
    case kTexFormatRHalf:
        return PixelFormat(0x50000010, 1, 0, 0, 0);
    case kTexFormatRGHalf:
        return PixelFormat(0x50000020, 1, 2, 0, 0);
    case kTexFormatRGBAHalf:
        return PixelFormat(0x50000040, 1, 2, 4, 8);
    case kTexFormatRFloat:
        return PixelFormat(0x30000020, 1, 0, 0, 0);
    case kTexFormatRGFloat:
        return PixelFormat(0x30000040, 1, 2, 0, 0);
    case kTexFormatRGBAFloat:
        return PixelFormat(0x30000080, 1, 2, 4, 8);
    default:
        return PixelFormat();
    }
}

// With null data, an empty size or an unsuitable format the pixel pointer becomes null, but the
// size, pitch and format are kept as given. The memory stays the caller's and must outlive the
// reference.
ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format)
    , m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Image(data != nullptr && CheckImageFormatValid(width, height, format) ? static_cast<UInt8*>(data)
                                                                              : nullptr)
{
}

// Describes a layout without pixels; the Image constructors fill in the buffer afterwards.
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
    if (m_Image == nullptr || src.m_Image == nullptr || !HasBlitterFormat(m_Format) ||
        !HasBlitterFormat(src.m_Format))
        return;
    // The cast requires both BlitMode enumerations to keep the same values. The same holds for the
    // clear modes in ClearImage.
    MakeSurface(*this).BlitImage(MakeSurface(src), (prcore::Surface::BlitMode)mode);
}

void ImageReference::BlitImage(int x, int y, const ImageReference& src)
{
    if (m_Image == nullptr || src.m_Image == nullptr || !HasBlitterFormat(m_Format) ||
        !HasBlitterFormat(src.m_Format))
        return;
    MakeSurface(*this).BlitImage(x, y, MakeSurface(src));
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // The origin is clamped before the width is added, so x = -5 with width 20 selects columns 0
    // to 19.
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    // 64-bit sums keep a very large width from overflowing. In an image 100 wide, x = 90 with
    // width 30 leaves 10 columns; a rectangle wholly to the right leaves 0, and the constructor
    // then drops the pixel pointer.
    const long long w = std::max(0LL, std::min((long long)m_Width, (long long)x + width) - x);
    const long long h = std::max(0LL, std::min((long long)m_Height, (long long)y + height) - y);
    // The result shares this image's pixels and keeps its full row pitch, so writing through it
    // changes this image.
    return ImageReference((int)w, (int)h, m_RowBytes, m_Format,
                          GetRowPtr(y) + (size_t)x * GetBytesFromTextureFormat(m_Format));
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (m_Image == nullptr)
        return;
    // The blitter's colour starts with blue, so the channels are reordered here.
    const prcore::color32 bgra = {color.b, color.g, color.r, color.a};
    MakeSurface(*this).ClearImage(bgra, (prcore::Surface::ClearMode)mode);
}

void ImageReference::FlipImageY()
{
    if (m_Image == nullptr)
        return;
    MakeSurface(*this).FlipImageY();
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
    // Two images without pixels are equal if their layout matches; one with and one without are
    // not.
    if (m_Image == nullptr || other.m_Image == nullptr)
        return m_Image == other.m_Image;
    // Compares whole rows by pitch, so padding bytes at the row ends count too.
    return memcmp(m_Image, other.m_Image, (size_t)std::max(m_Height, 0) * (size_t)std::max(m_RowBytes, 0)) ==
           0;
}

// Returns uninitialised memory, or null for a size or format that cannot be an image. The buffer
// must go back through Free, which uses the same memory label.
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
    // Blitting instead of one large copy lets the source have its own pitch, while this image uses
    // the pitch computed for its width. Null data leaves the pixels uninitialised.
    if (m_Image != nullptr && data != nullptr)
        BlitImage(ImageReference(width, height, rowBytes, format, const_cast<void*>(data)), kBlitCopy);
}

Image::~Image()
{
    Free(m_Image);
}

// Changes the layout without converting pixels, so the contents must be treated as undefined
// afterwards.
void Image::SetImage(int width, int height, TextureFormat format, bool shrinkAllowed)
{
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // Computed from the current fields, so it has to precede their update. It measures the image
    // now described, not the buffer: after shrinking in place, growing back allocates again.
    const size_t oldSize = (size_t)std::max(m_Height, 0) * (size_t)std::max(m_RowBytes, 0) +
                           (size_t)GetBytesFromTextureFormat(m_Format);
    const size_t newSize =
        (size_t)GetBytesFromTextureFormat(format) + (size_t)rowBytes * (size_t)std::max(height, 0);
    // A larger buffer is reused unless shrinking is allowed, and one of equal size is always
    // reused if the new layout is valid. Going from 64x64 to 32x32 RGBA32 keeps the buffer by
    // default and replaces it when shrinkAllowed is set.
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
    // Resizing could free the very pixels that are about to be copied, so an image given itself,
    // or a reference to its own buffer, is left as it is.
    if (&src == static_cast<const ImageReference*>(this) ||
        (src.GetImageData() != nullptr && src.GetImageData() == m_Image))
        return;
    SetImage(src.GetWidth(), src.GetHeight(), src.GetFormat(), shrinkAllowed);
    BlitImage(src, kBlitCopy);
}

void Image::ReformatImage(const ImageReference& src, int width, int height, TextureFormat format,
                          BlitMode mode)
{
    // The new buffer is filled before the old one is freed, because src may refer to this image's
    // own pixels, as in the overload below. If the new layout is invalid, the image ends up
    // without pixels.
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

// Repeats the last used column and row into the unused area. With 100 of 128 columns used, columns
// 100 to 127 receive the pixel of column 99.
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
    // Runs after the columns are padded, so the copied row already carries its right-hand part and
    // the corner is filled as well.
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), rowBytes);
}

// Writes the smaller levels directly behind the base level, without padding between rows, slices
// or levels. The caller's buffer must have room for the whole chain.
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
        // Each side halves on its own and stops at 1, so a 8x2x1 image continues as 4x1x1.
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
            // Allocated once, at the first level that needs it. Later slices are never larger, so
            // the buffer serves them too.
            if (slice == nullptr)
                slice = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, destSlice + bpp));
            // Each destination slice is the mean of source slices 2j and 2j + 1, both first scaled
            // down in width and height. With an odd depth of 5, two slices result and the last
            // source slice is not used.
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
                // The byte average rounds down: 255 and 254 give 254.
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
    // Formats not listed in the switch are copied as 16-byte blocks, and all formats as 4x4 pixel
    // blocks.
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
    // A 6x6 DXT1 image copied into 16x16 has source rows of 16 bytes and destination rows of 32,
    // with 2 block rows against 4. The differing pitch is why the copy goes row by row.
    const size_t srcRow = blockBytes * BlocksOf(srcWidth, 4), dstRow = blockBytes * BlocksOf(dstWidth, 4);
    const size_t srcRows = BlocksOf(srcHeight, 4), dstRows = BlocksOf(dstHeight, 4);
    for (size_t row = 0; row < srcRows; ++row)
    {
        memcpy(dst + row * dstRow, src + row * srcRow, srcRow);
        if (clearRest)
            memset(dst + row * dstRow + srcRow, 0, dstRow - srcRow);
    }
    // Clears the block rows below the image; the loop has already cleared the part to its right.
    // Without clearRest both areas keep their old contents.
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
            // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour. All ones set both
            // alpha endpoints to 255 and every index to 7, which also decodes to 255, so the block
            // is opaque.
            memset(out, 0xFF, 8);
            memcpy(out + 8, src + (by * blocksX + bx) * 8, 8);
        }
}

bool CanBlitTextureFormat(TextureFormat format)
{
    return HasBlitterFormat(format);
}

bool BlitImage(const UInt8* source, int sourceRowBytes, TextureFormat sourceFormat, UInt8* dest,
               int destRowBytes, TextureFormat destFormat, int width, int height)
{
    // False means only that a format cannot be converted. An empty area or a null pointer returns
    // true with nothing written.
    if (!CanBlitTextureFormat(sourceFormat) || !CanBlitTextureFormat(destFormat))
        return false;
    if (width <= 0 || height <= 0 || source == nullptr || dest == nullptr)
        return true;
    // The constructor is given a writable pointer, hence the cast; this surface serves only as the
    // source. Each side keeps its own pitch.
    const prcore::Surface from((unsigned long)width, (unsigned long)height, (unsigned long)sourceRowBytes,
                               GetBlitterPixelFormat(sourceFormat), const_cast<UInt8*>(source));
    prcore::Surface to((unsigned long)width, (unsigned long)height, (unsigned long)destRowBytes,
                       GetBlitterPixelFormat(destFormat), dest);
    to.BlitImage(from, prcore::Surface::kBlitCopy);
    return true;
}
