#pragma once

// The partially resident 2D texture: the device reserves the whole texture (up to 16384 x 16384
// with a chain) and the game commits, fills and releases it tile by tile. No pixels are kept in
// main memory; every tile goes straight to the device. Main thread only.

#include "Runtime/Graphics/Texture.h"

struct ColorRGBA32;
struct ImageReference;

class SparseTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(SparseTexture, Texture, 171)
    // The largest width or height InitTexture takes.
    static const int kMaxSize = 16384;

    SparseTexture(MemLabelId label, ObjectCreationMode mode);
    ~SparseTexture() override;

    void MainThreadCleanup() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    // After the name: sides, level count, format, colour space and settings. A read texture has
    // no device texture until InitTexture.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Creates the device texture; mipCount -1 is the full chain, 0 or less one level. Refusals
    // are logged (without the object) and leave the texture as it was.
    bool InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear);
    // Raw bytes in the texture's format into one tile; null data releases the tile.
    void UploadTile(int tileX, int tileY, int mipLevel, const UInt8* data, int dataSize);
    // 32-bit colours converted to the texture's format; null colours release the tile.
    void UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int count);
    // The validation both uploads share; silent false without device support.
    bool TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const;
    // The pixels one upload at the level covers: the tile, cut to the level's size.
    void GetUploadTileSize(int mipLevel, int& width, int& height) const;

    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    // No pixels are held in main memory.
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Nothing: after a device reset the texture stays uncreated until InitTexture runs again.
    void UploadToGfxDevice() override {}

    TextureFormat GetTextureFormat() const { return m_Format; }
    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_IsCreated; }

  private:
    void DeleteGfxTexture();

    int m_Width, m_Height;
    int m_MipCount;
    int m_TileWidth, m_TileHeight; // as the device reported them
    TextureFormat m_Format;
    bool m_IsCreated;
};

// Makes the class's registration the real one (instead of the stand-in); before the classes are
// registered.
void InstallSparseTextureClass();
