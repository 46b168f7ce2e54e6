#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <climits>
#include <utility>

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_Format(kTexFormatRGBA32)
    , m_ImageCount(0)
    , m_Flags(0)
    , m_NativeTexture(0)
    , m_Pixels(kMemTexture)
{
}

Texture2D::~Texture2D() {}

void Texture2D::Reset()
{
    Super::Reset();
    m_Width = m_Height = 0;
    m_Format = kTexFormatRGBA32;
    m_ImageCount = 0;
    m_Flags = 0;
    m_NativeTexture = 0;
    m_Pixels.clear();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            intptr_t nativeTexture)
{
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize || imageCount < 1)
        return false;
    const size_t imageSize = CalculateImageSize(width, height, format);
    if (imageSize == 0 || imageSize * (size_t)imageCount > (size_t)INT_MAX)
        return false;
    m_Pixels.clear();
    m_Pixels.resize_initialized((size_t)imageSize * (size_t)imageCount, 0);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_ImageCount = imageCount;
    m_Flags = flags;
    m_NativeTexture = nativeTexture;
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    return true;
}

bool Texture2D::IsNPOTAllowed() const
{
    if (gGraphicsCaps.npot == 0)
        return false;
    if (gGraphicsCaps.npot == 1 && gGraphicsCaps.compressedTexturesNeedPOT && IsAnyCompressedTextureFormat(m_Format))
        return false;
    return IsNPOTTextureAllowed(HasMipMap());
}

bool IsNPOTTextureAllowed(bool mipMaps)
{
    return mipMaps ? gGraphicsCaps.npot == 2 : gGraphicsCaps.npot > 0;
}

int GetBytesForOnePixel(TextureFormat format)
{
    return IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

void ConvertTextureEndianessRead(int format, unsigned char* data, int byteCount)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (int i = 0; i + 1 < byteCount; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (int i = 0; i + 3 < byteCount; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

int Texture2D::GetRowBytes() const
{
    return GetRowBytesFromWidthAndFormat(m_Width, m_Format);
}

UInt8* Texture2D::GetRawImageData(int image)
{
    if (image < 0 || image >= m_ImageCount || m_Pixels.empty())
        return nullptr;
    return m_Pixels.data() + (size_t)image * (m_Pixels.size() / (size_t)m_ImageCount);
}

bool Texture2D::ExtractImage(ImageReference* image, int mipLevel) const
{
    if (mipLevel != 0 || m_Pixels.empty() || image->GetWidth() != m_Width || image->GetHeight() != m_Height)
        return false;
    return BlitImage(m_Pixels.data(), GetRowBytes(), m_Format, image->GetImageData(), image->GetRowBytes(),
                     image->GetFormat(), m_Width, m_Height);
}

Texture2D* Texture2D::FindLive(int instanceID)
{
    // By the object's own type: a stand-in of a class derived from this one is no Texture2D.
    return instanceID != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID)) : nullptr;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Texture2D, "Texture2D", false)

Texture2D* CreateTexture2DFromCode(MemLabelId label)
{
    Texture2D* texture = ORVEX_NEW(Texture2D, label)(label, kObjectCreationNormal);
    if (texture == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

namespace
{
void RegisterClass_Texture2DReal()
{
    RegisterInitializeClassCallback(Texture2D::GetClassIDStatic(), Texture2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
} // namespace

void InstallTexture2DClass()
{
    g_RegisterClassTexture2D = RegisterClass_Texture2DReal;
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.reloadAllTextures = [](bool unload, bool load, bool forceUnload, bool keepTexEnvUsers)
    { Texture::ReloadAll(unload, load, forceUnload, keepTexEnvUsers); };
    SetGfxDeviceServiceHooks(&hooks);
}

namespace builtintex
{
Texture2D* GetBlackTexture()
{
    // Cursors and materials hold on to it for the life of the process, across registry resets,
    // so it stays out of the instance-ID map.
    static Texture2D* s_Black = []
    {
        Texture2D* black = ORVEX_NEW(Texture2D, kMemTexture)(kMemTexture, kObjectCreationNormal);
        Object::CalculateCachedClassID(black);
        black->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        return black;
    }();
    return s_Black;
}
} // namespace builtintex
