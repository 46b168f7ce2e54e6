#pragma once

// The CPU copy of a texture's pixels: one or more images (cube faces, or one image), each with an
// optional full mip chain, in one buffer. Reference counted so that the device can finish an
// upload on the rendering thread while the texture goes on; only data held once may be written.

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ImageReference;

// Made with ORVEX_NEW under kMemTexture; the release of the last reference frees it.
class SharedTextureData : public ThreadSharedObject
{
  public:
    // The buffer (under dataLabel) holds imageSize x imageCount bytes and one pixel of slack (none
    // for compressed formats); initialize fills it with 0xCD.
    SharedTextureData(MemLabelId dataLabel, int width, int height, TextureFormat format, int imageSize,
                      int imageCount, bool hasMipMap, bool initialize);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool HasMipMap() const { return m_HasMipMap; }
    size_t GetDataSize() const { return m_Data.size(); }
    MemLabelId GetDataLabel() const { return m_Data.get_memory_label(); }
    const UInt8* GetData() const { return m_Data.data(); }
    UInt8* GetData() { return m_Data.data(); }

    int CalculateMipMapCount() const;
    // A view of one level of one image; false for compressed formats, an empty buffer or an
    // image or level that does not exist.
    bool GetImageReference(ImageReference* out, int imageIndex, int mipLevel);
    ImageReference GetImageReference(int imageIndex, int mipLevel);

    // Writes one level of one image of dst from this data: compressed blocks copied (compressedCopy
    // and a compressed dst), else converted, scaled or padded.
    void ExtractMipLevel(SharedTextureData* dst, int imageIndex, int mipLevel, bool compressedCopy,
                         bool scale);
    // The source level nearest dstWidth x dstHeight copied into dst's blocks, the rest zeroed.
    void ExtractCompressedImage(UInt8* dst, int dstWidth, int dstHeight, int imageIndex) const;
    // The source level nearest dst's size, bilinearly scaled into dst or copied with its last
    // column and row repeated to dst's edges.
    bool ExtractImage(ImageReference* dst, bool scale, int imageIndex) const;

  protected:
    ~SharedTextureData() override {}

  private:
    const UInt8* GetLevelData(int imageIndex, int mipLevel, size_t* levelBytes) const;

    dynamic_array<UInt8> m_Data;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    int m_ImageSize; // one image with its whole chain when it has one
    int m_ImageCount;
    bool m_HasMipMap;
};

// The source level whose size is nearest the destination's, from the axis that needs most halving.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
