/*
 * Lets the kit write cube maps straight into engine texture memory. The allocator builds the
 * engine cube and wraps it in an updater, which the texture object then owns. The kit writes
 * through the updater's face pointers, and Update uploads what was written. Releasing the texture
 * releases the updater, whose destructor destroys the cube.
 */
#include "Runtime/GI/Enlighten/GPUTextureAdapters.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Texture2D* FindCubeMap(int instanceID)
{
    // ID 0 stands for no object, and an object of another type also gives null.
    return instanceID != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID)) : nullptr;
}
} // namespace

OrvexGPUCubeMapTextureUpdater::OrvexGPUCubeMapTextureUpdater(int cubeMapInstanceID, Enlighten::TextureFormat format)
    : m_CubeMap(cubeMapInstanceID)
    , m_RowPitch(0)
    , m_MipLevels(0)
    , m_Format(format)
{
    Texture2D* cube = FindCubeMap(m_CubeMap);
    for (int face = 0; face < 6; ++face)
    {
        m_Faces[face] = nullptr;
        if (cube == nullptr)
            continue;
        // Must precede taking the pointers, or the kit would write into pixels still shared with
        // other textures.
        cube->UnshareTextureData();
        const SharedTextureData* data = cube->GetSharedTextureData();
        UInt8* pixels = data != nullptr ? cube->GetRawImageData(0) : nullptr;
        // Faces lie back to back, one image size apart: at 1000 bytes each, face 2 starts at byte
        // 2000.
        if (pixels != nullptr)
            m_Faces[face] = pixels + (size_t)face * (size_t)data->GetImageSize();
    }
    if (cube != nullptr)
    {
        const TextureFormat storage =
            cube->GetSharedTextureData() != nullptr ? cube->GetTextureFormat() : kTexFormatARGB32;
        m_RowPitch = (int)GetRowBytesFromWidthAndFormat(cube->GetDataWidth(), storage);
        m_MipLevels = cube->CountDataMipmaps();
    }
}

OrvexGPUCubeMapTextureUpdater::~OrvexGPUCubeMapTextureUpdater()
{
    // Looked up again by ID, so a cube that is already gone is simply skipped.
    if (Texture2D* cube = FindCubeMap(m_CubeMap))
        DestroySingleObject(cube);
}

void* OrvexGPUCubeMapTextureUpdater::GetCpuAccessiblePointer(int face)
{
    return face >= 0 && face < 6 ? m_Faces[face] : nullptr;
}

void OrvexGPUCubeMapTextureUpdater::Update()
{
    if (Texture2D* cube = FindCubeMap(m_CubeMap))
        cube->Apply(false, false);
}

OrvexGPUTexture::~OrvexGPUTexture()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
}

Enlighten::IGpuTexture* OrvexGPUTextureAllocator::CreateCubeMap(int resolution, Enlighten::TextureFormat format)
{
    Texture* cube = BuildSystemTexture(resolution, kTexFormatRGBA32, true);
    if (cube == nullptr)
    {
        ErrorString("Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    cube->SetUsageMode(kTexUsageLightmapRGBM);
    return new OrvexGPUTexture(new OrvexGPUCubeMapTextureUpdater(cube->GetInstanceID(), format));
}
