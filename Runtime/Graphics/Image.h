#pragma once

// Image sizes, the pixel converter between the uncompressed formats, the RGBM decoder and the
// block decompressors the device needs to upload textures.

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bytes of one width x height image; compressed formats count whole blocks. 0 for formats
// without a known size.
int CalculateImageSize(int width, int height, TextureFormat format);

// Pixels of one uncompressed format in memory someone else owns.
struct ImageReference
{
    ImageReference(int width, int height, int rowBytes, TextureFormat format, UInt8* data)
        : m_Width(width)
        , m_Height(height)
        , m_Format(format)
        , m_RowBytes(rowBytes)
        , m_Pixels(data)
    {
    }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetImageData() { return m_Pixels; }

  protected:
    int m_Width, m_Height;
    TextureFormat m_Format;
    int m_RowBytes;
    UInt8* m_Pixels;
};

// An owned pixel buffer of one uncompressed format.
class Image : public ImageReference
{
  public:
    Image(int width, int height, TextureFormat format);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

  private:
    dynamic_array<UInt8> m_Data;
};

// Whether BlitImage can read and write the format: those with a blitter pixel layout.
bool CanBlitTextureFormat(TextureFormat format);
// Converts width x height pixels between two formats that CanBlitTextureFormat takes through the
// blitter; false, writing nothing, for any other.
bool BlitImage(const UInt8* source, int sourceRowBytes, TextureFormat sourceFormat, UInt8* dest,
               int destRowBytes, TextureFormat destFormat, int width, int height);

// RGBM-encoded 32-bit pixels (RGBA32 or ARGB32) decoded in place: each colour channel becomes
// channel x alpha x 4 / 255, at most 255; alpha becomes 255.
void DecodeRGBM(int width, int height, UInt8* pixels, int rowBytes, TextureFormat format);

// Decodes a DXT1/3/5 image into RGBA32 rows of destWidth pixels (the destination holds at least
// destWidth x destHeight pixels, each at least the image rounded up to whole blocks); false and
// nothing written for other formats.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source,
                                   int destWidth, int destHeight, UInt32* dest);
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const UInt8* source, int destWidth, int destHeight,
                                               UInt32* dest);
