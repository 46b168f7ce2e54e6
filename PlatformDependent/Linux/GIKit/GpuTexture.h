#pragma once

// The kit's view of the textures it writes into: the host allocates them, the kit writes texels
// through a CPU-visible pointer and asks the host to upload.

namespace Enlighten
{
typedef int TextureFormat;

// A rectangle of one face or slice the kit changed.
struct TextureSubSection
{
    int x = 0, y = 0, width = 0, height = 0;
};

class IGpuTextureUpdater
{
  public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() {}
    virtual void* GetCpuAccessiblePointer(int face) = 0;
    virtual int GetRowPitch() = 0;
    virtual int GetSlicePitch() = 0;
    virtual int GetNumMipLevels() = 0;
    virtual void Update() = 0;
    virtual void Update(const TextureSubSection& section) = 0;
    // Hosts that may upload off the main thread replace these.
    virtual void UpdateOnWorkerThread() {}
    virtual void UpdateOnWorkerThread(const TextureSubSection&) {}
    virtual bool IsFormat(TextureFormat format) = 0;
};

class IGpuTexture
{
  public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() {}
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
  public:
    virtual ~IGpuTextureAllocator() {}
    virtual IGpuTexture* CreateRenderable(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* Create(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* CreateCubeMap(int resolution, TextureFormat format) = 0;
    virtual IGpuTexture* Create3D(int width, int height, int depth, TextureFormat format) = 0;
};
} // namespace Enlighten
