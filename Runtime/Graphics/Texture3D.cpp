#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <utility>

namespace
{
const int kMaxTexture3DSize = 2048;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_Depth(0)
    , m_Format(kTexFormatRGBA32)
    , m_TextureUploaded(false)
    , m_Data(kMemTexture)
{
}

Texture3D::~Texture3D() {}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (width < 1 || height < 1 || depth < 1 || width > kMaxTexture3DSize || height > kMaxTexture3DSize ||
        depth > kMaxTexture3DSize || !IsValidTextureFormat(format))
        return false;
    const size_t slice = CalculateImageSize(width, height, format);
    if (slice == 0 || slice * (size_t)depth > (size_t)INT_MAX)
        return false;
    m_Data.resize_initialized(slice * (size_t)depth, 0);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    // Volumes are made without a chain; the flag stays off until mip levels are stored.
    (void)mipMaps;
    SetMipMapFlag(false);
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    return true;
}

void Texture3D::UpdateImageData(bool rebuildMipMaps)
{
    (void)rebuildMipMaps;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_Data.empty() || device == nullptr)
        return;
    device->UploadTexture3D(GetTextureID(), m_Data.data(), (int)m_Data.size(), m_Width, m_Height, m_Depth,
                            m_Format, 1, m_TextureUploaded ? 1u : 3u);
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    m_TextureUploaded = true;
    ApplySettings();
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(GetTextureID());
    m_TextureUploaded = false;
}

void Texture3D::UploadToGfxDevice()
{
    m_TextureUploaded = false;
    UpdateImageData(false);
}

void Texture3D::MainThreadCleanup()
{
    UnloadFromGfxDevice(true);
    Super::MainThreadCleanup();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Texture3D, "Texture3D", false)

namespace
{
void RegisterClass_Texture3DReal()
{
    RegisterInitializeClassCallback(Texture3D::GetClassIDStatic(), Texture3D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
} // namespace

void InstallTexture3DClass()
{
    g_RegisterClassTexture3D = RegisterClass_Texture3DReal;
}
