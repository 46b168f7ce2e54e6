#pragma once

// Images: a non-owning view of pixels, an owning image, the sizes of images and mip chains of every
// texture format, and the whole-image operations (converting copies, clip, clear, flip, border
// padding, mip maps, copies of compressed blocks). Rows are stored bottom row first.

#include "Runtime/Graphics/TextureFormat.h"
#include "prcore/surface.h"

#include <cstddef>

struct ColorRGBA32;

// Sizes are computed in 64 bits: a texture's sides come from files and scripts, and callers that
// store a size in 32 bits refuse what does not fit instead of wrapping.
// Bytes of one width x height image; compressed formats count whole blocks (PVRTC and ETC with
// their minimum sizes). 0 for non-positive sides and formats without a known size.
size_t CalculateImageSize(int width, int height, TextureFormat format);
// As CalculateImageSize, with 24-bit pixels counted as the 32 bits they take on the device.
size_t CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format);
// floor(log2(largest side)) + 1; 0 when every side is 0.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of the levels before level in a chain whose level i is max(side >> i, 1).
size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
// Bytes of a whole 2D chain.
size_t CalculateImageMipMapSize(int width, int height, TextureFormat format);
size_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, unsigned level);
// Positive sides and a format whose pixels an image can hold (1 to 8, 13 to 21).
bool CheckImageFormatValid(int width, int height, TextureFormat format);
bool IsImageFormat(TextureFormat format);

// The blitter's layout of a texture format, the one conversion every surface the engine builds
// takes its format from. Masks are within the little-endian pixel word; for half and float formats
// bit k says the channel is component k. All zero for formats the blitter cannot read or write.
prcore::PixelFormat GetBlitterPixelFormat(TextureFormat format);

// Pixels of an image format in memory someone else owns; copying a reference never copies pixels.
// A reference holds data only for a non-null pointer, positive sides and an image format.
struct ImageReference
{
    enum BlitMode
    {
        kBlitCopy = 0,     // the common area, converted, not scaled
        kBlitScale = 1,    // scaled to the destination by nearest sample
        kBlitBilinear = 2, // scaled with bilinear filtering
    };
    // A bit set: colour channels, alpha, or both.
    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearColorAlpha = 3,
    };

    ImageReference()
        : m_Format((TextureFormat)0)
        , m_Width(0)
        , m_Height(0)
        , m_RowBytes(0)
        , m_Image(nullptr)
    {
    }
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);
    // No pixels: the size and format of an image, with tight rows.
    ImageReference(int width, int height, TextureFormat format);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetImageData() const { return m_Image; }
    UInt8* GetRowPtr(int y) const { return m_Image + (size_t)y * m_RowBytes; }

    // Converting copy of src into this image (nothing when either has no data).
    void BlitImage(const ImageReference& src, BlitMode mode = kBlitCopy);
    // Unscaled converting copy of src with its first pixel at (x, y) of this image, cut to it.
    void BlitImage(int x, int y, const ImageReference& src);
    // The rectangle moved onto the image (not cut) and then limited by the image's far edges.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearColorAlpha);
    void FlipImageY();

    bool NeedsReformat(int width, int height, TextureFormat format) const
    {
        return width != m_Width || height != m_Height || format != m_Format;
    }
    bool IsValidImage() const;
    bool operator==(const ImageReference& other) const;
    bool operator!=(const ImageReference& other) const { return !(*this == other); }

  protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    UInt8* m_Image;
};

// An image that owns its pixels: 16-byte aligned under kMemNewDelete, tight rows, with 16 bytes
// of slack past the last row so that converters may touch one whole pixel beyond it. Invalid
// sizes or formats own no buffer.
class Image : public ImageReference
{
  public:
    Image() {}
    Image(int width, int height, TextureFormat format);
    // A copy of the caller's pixels (rows rowBytes apart) when data is given.
    Image(int width, int height, int rowBytes, TextureFormat format, const void* data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New size and format; the buffer is kept when it is large enough and shrinking is not
    // allowed, or when its size is exactly right. Pixels are not cleared.
    void SetImage(int width, int height, TextureFormat format, bool shrinkAllowed);
    void SetImage(const ImageReference& src, bool shrinkAllowed = false);
    void ReformatImage(const ImageReference& src, int width, int height, TextureFormat format,
                       BlitMode mode = kBlitCopy);
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

  private:
    static UInt8* Allocate(int width, int height, TextureFormat format);
    static void Free(UInt8* buffer);
};

// Repeats column usedWidth - 1 to the right edge in the first usedHeight rows, then row
// usedHeight - 1 into every row below, so that filtering at the used area's edge sees its pixels.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
// Fills levels 1 and up of a tightly packed chain of an uncompressed format from level 0.
void CreateMipMap(UInt8* data, int width, int height, int depth, TextureFormat format);
// Copies a compressed image block row by block row into a block image at least as large; with
// clearRest the blocks it does not cover are zeroed.
void BlitCopyCompressedImage(TextureFormat format, const UInt8* src, int srcWidth, int srcHeight, UInt8* dst,
                             int dstWidth, int dstHeight, bool clearRest);
// DXT1 blocks as DXT5 blocks with an opaque alpha block.
void BlitCopyCompressedDXT1ToDXT5(const UInt8* src, int srcWidth, int srcHeight, UInt8* dst, int dstWidth,
                                  int dstHeight);

// Whether BlitImage can read and write the format: those with a blitter pixel layout.
bool CanBlitTextureFormat(TextureFormat format);
// Converts width x height pixels between two formats that CanBlitTextureFormat takes through the
// blitter; false, writing nothing, for any other.
bool BlitImage(const UInt8* source, int sourceRowBytes, TextureFormat sourceFormat, UInt8* dest,
               int destRowBytes, TextureFormat destFormat, int width, int height);
