#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <climits>
#include <utility>

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_GLWidth(0)
    , m_GLHeight(0)
    , m_IsPowerOfTwo(true)
    , m_TextureUploaded(false)
    , m_UnscaledTextureUploaded(false)
    , m_IsReadable(true)
    , m_UnscaledTexID((UInt32)(GfxDevice::ms_TextureIDGenerator.fetch_add(1) + 1))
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
    m_TextureSettings.Reset();
    m_Width = m_Height = 0;
    m_GLWidth = m_GLHeight = 0;
    m_Format = kTexFormatRGBA32;
    m_ImageCount = 0;
    m_Flags = 0;
    m_NativeTexture = 0;
    m_Pixels.clear();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 32) == 0 && !m_Pixels.empty())
        UploadTexture(false);
}

namespace
{
int Texture2DNextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool Texture2DIsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

TextureColorSpace Texture2DDeviceColorSpace(TextureColorSpace stored)
{
    return GetActiveColorSpace() == kLinearColorSpace ? stored : kTexColorSpaceLinear;
}
} // namespace

void Texture2D::UpdateGLSizeAndPOTStatus()
{
    const int multiple = GetTextureSizeAllowedMultiple(m_Format);
    const bool compressedNeedPOT =
        gGraphicsCaps.compressedTexturesNeedPOT && IsAnyCompressedTextureFormat(m_Format) && gGraphicsCaps.npot < 2;
    const bool npotAllowed = IsNPOTTextureAllowed(HasMipMap());
    int* const gl[2] = {&m_GLWidth, &m_GLHeight};
    const int data[2] = {m_Width, m_Height};
    for (int i = 0; i < 2; ++i)
    {
        int side = (data[i] + multiple - 1) / multiple * multiple;
        if (compressedNeedPOT || !npotAllowed)
            side = Texture2DNextPowerOfTwo(side);
        *gl[i] = side;
    }
    SetTexelSize(1.0f / (float)m_GLWidth, 1.0f / (float)m_GLHeight);
    m_IsPowerOfTwo = Texture2DIsPowerOfTwo(m_Width) && Texture2DIsPowerOfTwo(m_Height);
    if (!m_IsPowerOfTwo && gGraphicsCaps.npot == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    return m_UnscaledTextureUploaded ? m_UnscaledTexID : GetTextureID();
}

int Texture2D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::ApplySettings()
{
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(),
                                Texture2DDeviceColorSpace(GetStoredColorSpace()), false);
    Super::ApplySettings();
}

void Texture2D::DeleteGfxTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(GetTextureID());
    if (m_UnscaledTextureUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = m_UnscaledTextureUploaded = false;
}

void Texture2D::MainThreadCleanup()
{
    DeleteGfxTexture();
    for (auto it = s_TextureIDMap.begin(); it != s_TextureIDMap.end();)
        it = it->first == m_UnscaledTexID ? s_TextureIDMap.erase(it) : std::next(it);
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        device->FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture2D::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (!m_Pixels.empty())
        UploadTexture(true);
}

void Texture2D::UploadTexture(bool recreate)
{
    if (m_Pixels.empty())
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    const int multiple = GetTextureSizeAllowedMultiple(m_Format);
    if (m_Width % multiple != 0 || m_Height % multiple != 0 || (!m_IsPowerOfTwo && !IsNPOTAllowed()))
    {
        // These need a scaled or padded copy for the device, which is not made yet: said, not hidden.
        WarningStringObject("Texture size needs a scaled or padded copy for this device; not uploaded", this);
        return;
    }
    SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
    const TextureColorSpace space = Texture2DDeviceColorSpace(GetStoredColorSpace());
    unsigned flags = (recreate || !m_TextureUploaded) ? 3u : 1u;
    if (m_Flags & 8)
        flags |= 4u;
    if (m_IsReadable)
        flags |= 16u;
    // Image 0 with its chain; the device takes one image.
    const size_t imageBytes = m_Pixels.size() / (size_t)m_ImageCount;
    UploadTexture2DData(GetTextureID(), m_Pixels.data(), (unsigned long)imageBytes, m_Width, m_Height,
                        CountMipmaps(), m_Format, flags, GetUsageMode(), space, GetMasterTextureLimit());
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), space, !m_IsPowerOfTwo);
    m_TextureUploaded = true;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            intptr_t nativeTexture)
{
    if ((unsigned)width > (unsigned)kMaxTextureSize || (unsigned)height > (unsigned)kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    if (width < 1 || height < 1 || imageCount < 1)
        return false;
    const size_t imageSize =
        (flags & 1) ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    if (imageSize == 0 || imageSize * (size_t)imageCount > (size_t)INT_MAX)
        return false;
    if ((flags & 32) == 0)
        DeleteGfxTexture();
    m_Pixels.clear();
    if (flags & 16)
        m_Pixels.resize_uninitialized((size_t)imageSize * (size_t)imageCount);
    else
        m_Pixels.resize_initialized((size_t)imageSize * (size_t)imageCount, 0);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_ImageCount = imageCount;
    m_Flags = flags;
    m_NativeTexture = nativeTexture;
    SetMipMapFlag((flags & 1) != 0);
    UpdateGLSizeAndPOTStatus();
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
