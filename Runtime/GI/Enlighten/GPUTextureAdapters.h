#pragma once

// The engine's side of the kit's GPU textures: only cube maps, engine Cubemaps whose in-memory
// faces the kit writes and the engine uploads. System output goes into atlases instead.

#include "PlatformDependent/Linux/GIKit/GpuTexture.h"

class OrvexGPUCubeMapTextureUpdater : public Enlighten::IGpuTextureUpdater
{
  public:
    // Makes the cube map's pixels private and takes the face pointers once.
    OrvexGPUCubeMapTextureUpdater(int cubeMapInstanceID, Enlighten::TextureFormat format);
    // Destroys the engine cube map.
    ~OrvexGPUCubeMapTextureUpdater() override;

    void Release() override { delete this; }
    void* GetCpuAccessiblePointer(int face) override;
    int GetRowPitch() override { return m_RowPitch; }
    int GetSlicePitch() override { return -1; }
    int GetNumMipLevels() override { return m_MipLevels; }
    // Uploads the in-memory faces, keeping them readable and the mip levels as they are.
    void Update() override;
    void Update(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat format) override { return format == m_Format; }

    int GetCubeMapInstanceID() const { return m_CubeMap; }

  private:
    int m_CubeMap;
    void* m_Faces[6];
    int m_RowPitch;
    int m_MipLevels;
    Enlighten::TextureFormat m_Format;
};

class OrvexGPUTexture : public Enlighten::IGpuTexture
{
  public:
    explicit OrvexGPUTexture(OrvexGPUCubeMapTextureUpdater* updater)
        : m_Updater(updater)
    {
    }
    ~OrvexGPUTexture() override;
    void Release() override { delete this; }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

  private:
    OrvexGPUCubeMapTextureUpdater* m_Updater;
};

class OrvexGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
  public:
    Enlighten::IGpuTexture* CreateRenderable(int, int, Enlighten::TextureFormat) override { return nullptr; }
    Enlighten::IGpuTexture* Create(int, int, Enlighten::TextureFormat) override { return nullptr; }
    // An RGBA32 cube map with mip maps, decoded as RGBM; null after logging when it cannot be made.
    Enlighten::IGpuTexture* CreateCubeMap(int resolution, Enlighten::TextureFormat format) override;
    Enlighten::IGpuTexture* Create3D(int, int, int, Enlighten::TextureFormat) override { return nullptr; }
};
