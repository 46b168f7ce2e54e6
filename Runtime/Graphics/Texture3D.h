#pragma once

// The volume texture: a stack of equally sized slices of one uncompressed format with an optional
// mip chain, kept in one buffer (level 0 first, within a level slice after slice, each slice row by
// row, x fastest) and mirrored into one device texture of dimension 3. Main thread only.

#include "Runtime/Graphics/Texture.h"

#include <cstddef>

struct ColorRGBAf;
struct ImageReference;

class Texture3D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture3D, Texture, 117)
    // The largest side InitTexture takes.
    static const int kMaxSize = 1024;

    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    void MainThreadCleanup() override;
    // Uploads, unless the texture has no pixels and the mode is 0 or 4.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The base's reset, then the default sampler settings.
    void Reset() override;
    int GetRuntimeMemorySize() const override { return (int)m_DataSize; }

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    // After the name: sides, format, mip flag, data size, settings and the pixels as typeless
    // data. A stored record whose sides, format or mip flag disagree with its byte count is
    // refused with an error and leaves no pixels.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Power-of-two sides of 1..kMaxSize and formats 1-9; replaces the pixels by a buffer filled
    // with 0xCD. Refusals are logged and change nothing; so does a failed allocation.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap);
    // Writes one whole level (w x h·d pixels) from count colours; nothing for a null or empty
    // array. No upload.
    void SetPixels(int count, const ColorRGBAf* colors, int mipLevel);
    // Reads one whole level into colours, which hold w x h x d entries; true for null colours.
    bool GetPixels(ColorRGBAf* colors, int mipLevel) const;
    // The script-side apply: the chain rebuilt when asked, then uploaded.
    void UpdateImageData(bool rebuildMipMaps);
    // Levels 1 and up from level 0, when the texture has a chain and pixels.
    void RebuildMipMap();
    // Creates or refreshes the device texture; nothing without 3D support or pixels.
    void UploadTexture(bool reupload);
    // The first slice of level 0, filtered into the destination; false without pixels.
    bool ExtractImage(ImageReference* destination, int imageIndex = 0) const override;
    // size bytes and one pixel of format, 32-byte aligned; 0xCD everywhere when initialize is set.
    // Null when the allocation fails.
    static UInt8* AllocateTextureData(size_t size, TextureFormat format, bool initialize);

    TextureDimension GetDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    // 1 without a chain, else down to 1 x 1 x 1.
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool IsTextureUploaded() const { return m_TextureUploaded; }

    UInt8* GetImageDataPointer() { return m_Data; }
    const UInt8* GetImageDataPointer() const { return m_Data; }
    // Bytes of all levels, without the spare pixel past them.
    size_t GetImageDataSize() const { return m_DataSize; }

  private:
    // Bytes of the levels below level (the level's offset).
    size_t LevelOffset(int level) const;
    void FreeData();
    void DeleteGfxTexture();

    int m_Width, m_Height, m_Depth;
    TextureFormat m_Format;
    UInt8* m_Data;     // owned, kMemTexture
    size_t m_DataSize; // at most INT_MAX, what the stored form and the device take
    bool m_TextureUploaded;
};

// Bytes of a width x height x depth chain of levels levels (sides halved down to 1), counted in 64
// bits; 0 for formats without a size.
UInt64 CalculateTexture3DSize(int width, int height, int depth, TextureFormat format, int levels);

// Makes the class's registration the real one (instead of the stand-in); before the classes are
// registered.
void InstallTexture3DClass();
