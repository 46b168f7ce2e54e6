#pragma once

// The 3D texture: width x height x depth pixels of one format in one tightly packed buffer (x
// fastest, then y, then z), uploaded as a device volume. The least the built-in textures need.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture3D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture3D, Texture, 117)
    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    void Reset() override;
    // Allocates the pixels (unfilled); false, changing nothing, for sides outside 1..2048, formats
    // without a known size or more than 2^31 bytes. Without mip maps only.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    // Uploads the pixels; mip maps are not made.
    void UpdateImageData(bool rebuildMipMaps);

    TextureDimension GetDimension() const override { return kTexDim3D; }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    void MainThreadCleanup() override;
    UInt8* GetImageDataPointer() { return m_Data.empty() ? nullptr : m_Data.data(); }
    size_t GetImageDataSize() const { return m_Data.size(); }

  private:
    int m_Width, m_Height, m_Depth;
    TextureFormat m_Format;
    bool m_TextureUploaded;
    dynamic_array<UInt8> m_Data;
};

// Makes the class's registration the real one (instead of the stand-in); before the classes are
// registered.
void InstallTexture3DClass();
