/*
 * Keeps a 2D texture's pixels in a reference-counted block and turns them into one or two device
 * textures. InitTexture or a reading Transfer allocates the block and works out the device size;
 * UploadTexture then makes a scaled and a padded version where the device cannot take the size as
 * it is, sends them under the main and the unscaled ID, and drops the block if the texture is not
 * readable. Methods that change existing pixels call UnshareTextureData first, since another
 * holder may share the block. The two uploaded flags record which device textures exist, and so
 * what DeleteGfxTexture removes and which ID GetUnscaledTextureID returns.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/LevelLoadingStandIns.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

bool Texture2D::s_ScreenReadAllowed = true;

// The unscaled ID is reserved here even if no second device texture is ever made. fetch_add
// returns the old counter, so a counter at 41 gives ID 42, and the atomic step keeps textures made
// on different threads from getting the same one.
Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_TextureDimension(kTexDim2D)
    , m_Width(0)
    , m_Height(0)
    , m_GLWidth(0)
    , m_GLHeight(0)
    , m_IsPowerOfTwo(true)
    , m_TextureUploaded(false)
    , m_UnscaledTextureUploaded(false)
    , m_IsReadable(true)
    , m_ReadAllowed(true)
    , m_IsUnreloadable(false)
    , m_UnscaledTexID((UInt32)(GfxDevice::ms_TextureIDGenerator.fetch_add(1) + 1))
    , m_Flags(0)
    , m_NativeTexture(0)
    , m_TexData(nullptr)
{
}

// Gives up only the reference on the pixel block; the device textures and the unscaled ID are let
// go in MainThreadCleanup, which has to run before this.
Texture2D::~Texture2D()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
}

void Texture2D::ThreadedCleanup()
{
    // Also sets the block pointer to null, so the destructor does not release the same reference
    // twice.
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

TextureFormat Texture2D::GetTextureFormat() const
{
    // Without a block there is no stored format to ask, so RGBA32 is reported; that includes a
    // non-readable texture once it has uploaded.
    return m_TexData != nullptr ? m_TexData->GetFormat() : kTexFormatRGBA32;
}

int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
}

MemLabelId Texture2D::GetTextureDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// The caller owns the added reference and must release it. The result is null when there are no
// pixels.
SharedTextureData* Texture2D::AcquireSharedTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->AddRef();
    return m_TexData;
}

// Copy on write: gives this texture a block of its own before its pixels change. A count of 1
// means nobody else holds the block, so it is kept; otherwise the other holders go on seeing the
// old pixels. Pointers into the block taken before this call may no longer belong to this texture.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = ORVEX_NEW(SharedTextureData, kMemTexture)(
        m_TexData->GetDataLabel(), m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
        m_TexData->GetImageSize(), m_TexData->GetImageCount(), m_TexData->HasMipMap(), false);
    memcpy(copy->GetData(), m_TexData->GetData(), std::min(copy->GetDataSize(), m_TexData->GetDataSize()));
    // Released only after the copy, because this reference is what keeps the source alive if the
    // other holders let go meanwhile.
    m_TexData->Release();
    m_TexData = copy;
}

// Drops the pixels and the device textures but keeps both IDs, so a later upload creates the
// textures again under the same IDs.
void Texture2D::DestroyTexture()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
    DeleteGfxTexture();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Bit 32 of the mode suppresses the upload. The null test keeps an empty texture from logging
    // the error that UploadTexture reports for missing pixels.
    if ((mode & 32) == 0 && m_TexData != nullptr)
        UploadTexture(false);
}

namespace
{
int Texture2DNextPowerOfTwo(int v)
{
    // Doubles until the value is reached: 5 gives 8, 8 stays 8, and zero or less gives 1.
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool Texture2DIsPowerOfTwo(int v)
{
    // v & (v - 1) clears the lowest set bit, which leaves nothing only for a power of two: 8 & 7
    // is 0, but 12 & 11 is 8. The first test is needed because 0 would pass the second.
    return v > 0 && (v & (v - 1)) == 0;
}

TextureColorSpace Texture2DDeviceColorSpace(TextureColorSpace stored)
{
    // The stored space counts only while linear is the active one; in any other case the device is
    // told linear whatever the texture says.
    return GetActiveColorSpace() == kLinearColorSpace ? stored : kTexColorSpaceLinear;
}
} // namespace

namespace
{
// The device's side for a data side: a whole number of blocks, then a power of two where the
// device takes no other for this format and mip setting.
int Texture2DGLSide(int side, TextureFormat format, bool mipMap)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    const bool compressedNeedPOT = gGraphicsCaps.compressedTexturesNeedPOT &&
                                   IsAnyCompressedTextureFormat(format) && gGraphicsCaps.npot < 2;
    // Rounds up to whole blocks first: a side of 10 with a multiple of 4 becomes (10 + 3) / 4 * 4
    // = 12. If the device then insists on a power of two, 12 becomes 16.
    side = (side + multiple - 1) / multiple * multiple;
    if (compressedNeedPOT || !IsNPOTTextureAllowed(mipMap))
        side = Texture2DNextPowerOfTwo(side);
    return side;
}

// Usage mode 6 uploads the padded copy as the main texture.
const int kTexture2DUsagePaddedOnly = 6;
} // namespace

// Must run after the block, the data size and the mip flag are set. The format comes from the
// block, and both the block multiple and the power-of-two rule depend on it and on the mip flag.
void Texture2D::UpdateGLSizeAndPOTStatus()
{
    const TextureFormat format = GetTextureFormat();
    m_GLWidth = Texture2DGLSide(m_Width, format, HasMipMap());
    m_GLHeight = Texture2DGLSide(m_Height, format, HasMipMap());
    SetTexelSize(1.0f / (float)m_GLWidth, 1.0f / (float)m_GLHeight);
    UpdatePOTStatus();
}

void Texture2D::UpdatePOTStatus()
{
    m_IsPowerOfTwo = Texture2DIsPowerOfTwo(m_Width) && Texture2DIsPowerOfTwo(m_Height);
    // At this support level sizes that are not powers of two are taken only without mips, and here
    // only with clamping. The setting itself is overwritten, so GetWrapMode reports clamp
    // afterwards.
    if (!m_IsPowerOfTwo && gGraphicsCaps.npot == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    // Where the data went up at its own size there is no second texture, and the main one already
    // is the unscaled one.
    return m_UnscaledTextureUploaded ? m_UnscaledTexID : GetTextureID();
}

int Texture2D::CountMipmaps() const
{
    // Counts from the device size, not the data size. A 100-pixel side uploaded as 128 takes seven
    // halvings to reach 1, while 100 itself takes six, so this can differ from CountDataMipmaps.
    return HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::ApplySettings()
{
    // The padded texture has its own ID and needs the settings sent separately; the base class
    // handles the main ID.
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(),
                                Texture2DDeviceColorSpace(GetStoredColorSpace()), false);
    Super::ApplySettings();
}

void Texture2D::DeleteGfxTexture()
{
    // The device can be null. Nothing is deleted then, but the flags are cleared all the same, so
    // the next upload creates the textures anew.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(GetTextureID());
    if (m_UnscaledTextureUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = m_UnscaledTextureUploaded = false;
}

// The order matters: deleting the device textures needs both IDs, so it comes first. Then the
// unscaled ID leaves the lookup map before it is freed, so that no lookup finds this object
// through it. The base class does the same for the main ID last.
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

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // Without its own pixels such a texture could not come back.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // A readable texture never goes back to the file here: if it has no pixels, UploadTexture logs
    // that and returns.
    if (m_TexData != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The pixels went with the first upload: read them again from the file, whose awake uploads
    // them, and keep the sampler settings set since.
    const TextureSettings settings = m_TextureSettings;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(*this);
    m_TextureSettings.m_FilterMode = settings.m_FilterMode;
    m_TextureSettings.m_Aniso = settings.m_Aniso;
    m_TextureSettings.m_MipBias = settings.m_MipBias;
    m_TextureSettings.m_WrapMode = settings.m_WrapMode;
    // The upload during the reload has already sent the file's sampler values, so the restored
    // ones must be sent again.
    ApplySettings();
}

// The sides are worked out for the format passed in instead of being copied from m_GLWidth and
// m_GLHeight, because the scaled version of a compressed texture has another format, with its own
// block multiple and size rules.
SharedTextureData* Texture2D::AllocateScaledOrPaddedData(TextureFormat format) const
{
    const bool mipMap = HasMipMap();
    const int width = Texture2DGLSide(m_Width, format, mipMap),
              height = Texture2DGLSide(m_Height, format, mipMap);
    const size_t imageSize =
        mipMap ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    return ORVEX_NEW(SharedTextureData, kMemTexture)(GetTextureDataLabel(), width, height, format,
                                                     (int)imageSize, GetImageCount(), mipMap, true);
}

// Hands back two blocks for upload, each with one reference that the caller must give up. Scaled
// has the image stretched to the device size; padded keeps the pixels at their own size inside the
// larger area. For 100 x 60 on a device that takes only powers of two, both are 128 x 64.
void Texture2D::CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded)
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = m_TexData != nullptr ? m_TexData->GetFormat() : kTexFormatARGB32;
    const int multiple = GetTextureSizeAllowedMultiple(format);
    const bool needCopies =
        m_Width % multiple != 0 || m_Height % multiple != 0 || (!m_IsPowerOfTwo && !IsNPOTAllowed());
    // With no copy needed both results are the texture's own block, referenced twice, so the
    // caller can release them separately. Without a block both are null.
    if (!needCopies || m_TexData == nullptr)
    {
        *scaled = AcquireSharedTextureData();
        *padded = AcquireSharedTextureData();
        if (m_Width > 0 && m_Height > 0)
            SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
        return;
    }
    const bool paddedOnly = GetUsageMode() == kTexture2DUsagePaddedOnly;
    SharedTextureData* scaledData = nullptr;
    // Stretching needs single pixels, which compressed blocks do not offer, so the scaled version
    // of a compressed texture becomes RGBA32. The padded version keeps the compressed format.
    if (!paddedOnly)
        scaledData =
            AllocateScaledOrPaddedData(IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    SharedTextureData* paddedData = AllocateScaledOrPaddedData(format);
    const int levels = CountMipmaps();
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        for (int level = 0; level < levels; ++level)
        {
            if (scaledData != nullptr)
                m_TexData->ExtractMipLevel(scaledData, image, level, true, true);
            m_TexData->ExtractMipLevel(paddedData, image, level, true, false);
        }
    // The padded block takes the scaled place and so goes up under the main ID. The original is
    // handed back as padded only to keep the rule of one reference per result; UploadTexture
    // releases it without sending it.
    if (paddedOnly)
    {
        *scaled = paddedData;
        *padded = AcquireSharedTextureData();
    }
    else
    {
        *scaled = scaledData;
        *padded = paddedData;
    }
}

namespace
{
// The device drops the reference once it no longer needs the pixels.
void Texture2DReleaseToDevice(SharedTextureData* data)
{
    if (data == nullptr)
        return;
    // With no device to pass the reference to, it is dropped at once, so the block does not leak.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->ReleaseSharedTextureData(data);
    else
        data->Release();
}
} // namespace

// Sends the pixels to the device, creating the device texture when recreate is set or none exists
// yet, and updating it otherwise. Afterwards a non-readable texture has no pixels left, so a
// second call without a reload only logs an error.
void Texture2D::UploadTexture(bool recreate)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    SharedTextureData* scaled = nullptr;
    SharedTextureData* padded = nullptr;
    CreateScaledAndPaddedData(&scaled, &padded);
    const bool paddedOnly = GetUsageMode() == kTexture2DUsagePaddedOnly;
    // The device size has to match the block really sent, and it must be set before CountMipmaps,
    // which reads it.
    if (paddedOnly)
    {
        m_GLWidth = scaled->GetWidth();
        m_GLHeight = scaled->GetHeight();
        SetTexelSize(1.0f / (float)m_GLWidth, 1.0f / (float)m_GLHeight);
    }
    const int levels = CountMipmaps();
    const int limit = GetMasterTextureLimit();
    const TextureColorSpace space = Texture2DDeviceColorSpace(GetStoredColorSpace());

    // Bit 2 is added when the device texture must be created, so a first upload starts from 3 and
    // a later one from 1. For a readable texture without bit 8 in m_Flags that makes 19 and then
    // 17.
    unsigned flags = (recreate || !m_TextureUploaded) ? 3u : 1u;
    if (m_Flags & 8)
        flags |= 4u;
    if (m_IsReadable)
        flags |= 16u;
    // Image 0 with its chain; the device takes one image.
    UploadTexture2DData(GetTextureID(), scaled->GetData(), (unsigned long)scaled->GetImageSize(),
                        scaled->GetWidth(), scaled->GetHeight(), levels, scaled->GetFormat(), flags,
                        GetUsageMode(), space, limit);
    // insert leaves an existing entry alone, so repeated uploads keep a single entry for the ID.
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    // Judged from the block that was sent, not from m_IsPowerOfTwo, which describes the data: 100
    // x 60 sent as 128 x 64 counts as a power of two here.
    const bool scaledNPOT =
        !Texture2DIsPowerOfTwo(scaled->GetWidth()) || !Texture2DIsPowerOfTwo(scaled->GetHeight());
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), scaled->HasMipMap(), space, scaledNPOT);
    m_TextureUploaded = true;
    // The reference now belongs to the device, so scaled must not be used below. If padded is the
    // same block, its own reference still holds it.
    Texture2DReleaseToDevice(scaled);

    // Equal sizes mean the main texture already shows the data unscaled, so no second texture is
    // made. At 100 x 60 against 128 x 64 they differ, and the padded block goes up under the
    // unscaled ID.
    if ((m_Width == m_GLWidth && m_Height == m_GLHeight) || paddedOnly)
        padded->Release();
    else
    {
        // Worked out before the flag is set just below; the other way round, the first upload
        // would count as an update of a texture that does not exist.
        unsigned paddedFlags = (recreate || !m_UnscaledTextureUploaded) ? 3u : 1u;
        if (m_Flags & 8)
            paddedFlags |= 4u;
        m_UnscaledTextureUploaded = true;
        UploadTexture2DData(m_UnscaledTexID, padded->GetData(), (unsigned long)padded->GetImageSize(),
                            padded->GetWidth(), padded->GetHeight(), levels, padded->GetFormat(), paddedFlags,
                            GetUsageMode(), space, limit);
        s_TextureIDMap.insert(std::make_pair(m_UnscaledTexID, static_cast<Texture*>(this)));
        const bool paddedNPOT =
            !Texture2DIsPowerOfTwo(padded->GetWidth()) || !Texture2DIsPowerOfTwo(padded->GetHeight());
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), padded->HasMipMap(), space, paddedNPOT);
        Texture2DReleaseToDevice(padded);
    }

    // The CPU copy of a texture scripts may not read goes once the device has it.
    if (!m_IsReadable)
    {
        // Only this texture's reference goes; the device and other holders keep the block as long
        // as they need it. From here on the pixel accessors fail, and UploadToGfxDevice has to
        // reload from the file.
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !HasMipMap())
        return;
    const TextureFormat format = m_TexData->GetFormat();
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // Has to come before any pointer is taken, since the new levels are written into the block and
    // must not show up in a texture that shares it.
    UnshareTextureData();
    // Each image carries its own chain, and the chains lie one after another. A 64 x 64 RGBA32
    // image with mips takes 21844 bytes, so image 2 starts at byte 43688.
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(m_TexData->GetData() + (size_t)image * (size_t)m_TexData->GetImageSize(), m_Width,
                     m_Height, 1, format);
}

// The rebuild must come first: it writes into the block, which the upload sends and, for a
// non-readable texture, then drops.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

// Sends the chain as it stands, so lower levels that a caller filled in itself are not overwritten
// from the top level.
void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

// Each check comes before InitTextureInternal, so a false result leaves the old pixels, sizes and
// device textures as they were.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            intptr_t nativeTexture)
{
    // The unsigned comparison also catches negative sizes: -1 becomes 4294967295. Zero passes here
    // and is turned away below without a message.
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
    const size_t imageSize = (flags & 1) ? CalculateImageMipMapSize(width, height, format)
                                         : CalculateImageSize(width, height, format);
    const size_t slack = (size_t)GetBytesForOnePixel(format);
    // The whole block plus one pixel of slack must fit an int, because sizes and counts are passed
    // and stored as 32-bit values. With images of 268435456 bytes, seven fit, but eight make
    // 2147483648, one more than INT_MAX.
    if (imageSize == 0 || imageSize * (size_t)imageCount + slack > (size_t)INT_MAX)
        return false;
    if (nativeTexture != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->RegisterNativeTexture(GetTextureID(), nativeTexture);
    m_NativeTexture = nativeTexture;
    InitTextureInternal(width, height, format, (int)imageSize, flags, imageCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int flags,
                                    int imageCount)
{
    // Bit 32 replaces only the pixels. The device texture stays and its uploaded flag stays set,
    // so the next UploadTexture(false) updates it instead of creating it.
    if (flags & 32)
        ReleaseTextureData();
    else
        DestroyTexture();
    m_TexData =
        ORVEX_NEW(SharedTextureData, kMemTexture)(GetTextureDataLabel(), width, height, format, imageSize,
                                                  imageCount, (flags & 1) != 0, (flags & 16) == 0);
    m_TextureDimension = kTexDim2D;
    m_Flags = flags;
    m_Width = width;
    m_Height = height;
    // Set before the size update, which reads the mip flag to decide whether the sides must be
    // powers of two.
    SetMipMapFlag((flags & 1) != 0);
    UpdateGLSizeAndPOTStatus();
}

void Texture2D::IntegrateLoadedImmediately()
{
    // A 2D texture uploads in its awake: the loading thread leaves nothing to integrate.
}

// Leaves the device textures, the sizes and the mip flag alone, unlike DestroyTexture, which also
// deletes from the device.
void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// Support level 0 allows no such size, 1 allows it only without mips, and 2 allows it with mips
// too. At level 1 a compressed texture is also refused where the device wants powers of two for
// compressed formats.
bool Texture2D::IsNPOTAllowed() const
{
    if (gGraphicsCaps.npot == 0)
        return false;
    if (gGraphicsCaps.npot == 1 && gGraphicsCaps.compressedTexturesNeedPOT &&
        IsAnyCompressedTextureFormat(GetTextureFormat()))
        return false;
    return IsNPOTTextureAllowed(HasMipMap());
}

bool IsNPOTTextureAllowed(bool mipMaps)
{
    return mipMaps ? gGraphicsCaps.npot == 2 : gGraphicsCaps.npot > 0;
}

int GetBytesForOnePixel(TextureFormat format)
{
    // A compressed pixel has no whole number of bytes, so the answer is 0; the size checks that
    // add this value then simply get no slack.
    return IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

// Reverses the bytes of each stored unit in place: 12 34 becomes 34 12 for the 16-bit formats, and
// 1 2 3 4 becomes 4 3 2 1 for floats. Other formats are left alone. Doing it twice restores the
// input, so the same function serves reading and writing. Bytes after the last whole unit stay as
// they are.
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

// Returns either data itself or a swapped copy in scratch, so the live pixels never change during
// a write. The result is valid only while scratch lives and is not modified.
UInt8* PixelsInStoredByteOrder(bool otherByteOrder, int format, UInt8* data, int byteCount,
                               dynamic_array<UInt8>& scratch)
{
    if (!otherByteOrder || data == nullptr || byteCount <= 0)
        return data;
    scratch.assign(data, data + byteCount);
    ConvertTextureEndianessRead(format, scratch.data(), byteCount);
    return scratch.data();
}

int Texture2D::GetRowBytes() const
{
    return GetRowBytesFromWidthAndFormat(m_Width, GetTextureFormat());
}

// The pointer is writable, hence the unsharing. It lasts only as long as the block: a new
// InitTexture, or the upload of a non-readable texture, gives the block up.
UInt8* Texture2D::GetRawImageData(int image)
{
    if (m_TexData == nullptr || image < 0 || image >= m_TexData->GetImageCount())
        return nullptr;
    UnshareTextureData();
    return m_TexData->GetData() + (size_t)image * (size_t)m_TexData->GetImageSize();
}

bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    return ExtractImageInternal(image, true, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    return m_TexData->ExtractImage(image, scale, imageIndex);
}

bool Texture2D::ExtractCompressedImageInternal(UInt8* dst, int width, int height, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture data can not be accessed", this);
        return false;
    }
    m_TexData->ExtractCompressedImage(dst, width, height, imageIndex);
    return true;
}

void Texture2D::ExtractMipLevel(SharedTextureData* dst, int imageIndex, int mipLevel, bool compressedCopy,
                                bool scale)
{
    if (m_TexData != nullptr)
        m_TexData->ExtractMipLevel(dst, imageIndex, mipLevel, compressedCopy, scale);
}

// The reference points straight into a block that may be shared, so it is for reading only;
// GetWriteImageReference is the way to write. Missing pixels give false without an error message.
bool Texture2D::GetImageReferenceInternal(ImageReference* image, int imageIndex, int mipLevel) const
{
    return m_TexData != nullptr && m_TexData->GetImageReference(image, imageIndex, mipLevel);
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    UnshareTextureData();
    return m_TexData->GetImageReference(image, imageIndex, mipLevel);
}

int Texture2D::CountDataMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// ID 0 gives null without a lookup, and an object of another class fails the cast and gives null
// too.
Texture2D* Texture2D::FindLive(int instanceID)
{
    // By the object's own type: a stand-in of a class derived from this one is no Texture2D.
    return instanceID != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID)) : nullptr;
}

namespace
{
// Type-tree flags of the stored fields.
const int kTexture2DNotEditable = 0x10;

// The streamed readers serve bytes from their range only: the count is cut to what the buffer
// and the range hold, and the rest of a longer count is skipped.
template <bool kSwap>
void Texture2DReadImageData(StreamedBinaryRead<kSwap>& transfer, UInt8* data, SInt64 capacity)
{
    SInt32 count = 0;
    transfer.TransferTypeless(&count, "image data", kHideInEditorMask);
    const SInt64 left = (SInt64)transfer.GetCachedReader().GetBytesLeft();
    // A negative count becomes 0, and a count beyond the buffer is cut. With count 100, 80 bytes
    // left and room for 64, stored is 80, taken is 64 and the last 16 are skipped. A null data
    // pointer takes nothing and skips everything.
    const SInt64 stored = std::min<SInt64>(std::max<SInt32>(count, 0), left);
    const SInt64 taken = data != nullptr ? std::min(stored, capacity) : 0;
    if (taken > 0)
        transfer.ReadDirect(data, (size_t)taken);
    if (stored > taken)
        transfer.TransferTypelessData((SInt32)(stored - taken), nullptr);
    else
        transfer.Align();
}

// The type-tree reader bounds the count by the stored node and reads from its position.
void Texture2DReadImageData(SafeBinaryRead& transfer, UInt8* data, SInt64 capacity)
{
    SInt32 count = 0;
    transfer.TransferTypeless(&count, "image data", kHideInEditorMask);
    if (data != nullptr)
        transfer.TransferTypelessData((SInt32)std::min<SInt64>(count, capacity), data);
}

// Catches the remaining transfer types. Transfer is one template, so its reading branch has to
// compile for the writers and the proxy as well, which have no pixels to read.
template <class TransferFunction> void Texture2DReadImageData(TransferFunction&, UInt8*, SInt64) {}
} // namespace

// One body writes and reads. The layout fields pass through locals, so sizes from a file reach the
// members only after they have been checked. Reading only fills the block; the upload follows in
// AwakeFromLoad.
template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    UnshareTextureData();
    // Missing from an older file, the layout fields read as 0.
    SInt32 width = 0, height = 0, completeImageSize = 0, format = 0, imageCount = 0;
    bool mipMap = false;
    // A texture without a block writes zeros for its layout, which the reading side accepts as an
    // empty texture, not a corrupt one.
    if (!transfer.IsReading() && m_TexData != nullptr)
    {
        width = m_TexData->GetWidth();
        height = m_TexData->GetHeight();
        completeImageSize = m_TexData->GetImageSize();
        format = m_TexData->GetFormat();
        imageCount = m_TexData->GetImageCount();
        mipMap = m_TexData->HasMipMap();
    }
    transfer.Transfer(width, "m_Width", kTexture2DNotEditable);
    transfer.Transfer(height, "m_Height", kTexture2DNotEditable);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", kTexture2DNotEditable);
    transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
    transfer.Transfer(mipMap, "m_MipMap", kTexture2DNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kTexture2DNotEditable);
    // Pads after the run of bools, so that the integers that follow start on a boundary again. The
    // order of the fields and this padding are part of the stored layout.
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kTexture2DNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    SInt32 usage = GetUsageMode(), colorSpace = GetStoredColorSpace();
    transfer.Transfer(usage, "m_LightmapFormat");
    transfer.Transfer(colorSpace, "m_ColorSpace");

    if (!transfer.IsReading())
    {
        // Multiplied in 64 bits; the result fits 32 because InitTexture and the reading branch
        // both limit the total to INT_MAX.
        SInt32 count = (SInt32)((SInt64)completeImageSize * imageCount);
        transfer.TransferTypeless(&count, "image data", kHideInEditorMask);
        dynamic_array<UInt8> swapped(kMemTempAlloc);
        transfer.TransferTypelessData(
            count,
            PixelsInStoredByteOrder(transfer.ConvertEndianess(), format,
                                    m_TexData != nullptr ? m_TexData->GetData() : nullptr, count, swapped));
        return;
    }

    // The setters that apply would send settings for a texture whose new pixels have not been read
    // yet, so the plain ones are used.
    SetUsageModeNoDirtyNoApply((TextureUsageMode)usage);
    SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)colorSpace);
    // The old pixels and device textures go before the new sizes are judged, so a corrupt file
    // leaves an empty texture, not the previous image.
    DestroyTexture();
    // The sizes come from the file: they must agree with each other before they size a buffer.
    const bool empty = width == 0 && height == 0 && completeImageSize == 0 && imageCount == 0;
    bool valid = empty;
    if (!empty && IsValidTextureFormat((TextureFormat)format) && width > 0 && height > 0 &&
        width <= kMaxTextureSize && height <= kMaxTextureSize && imageCount > 0)
    {
        const UInt64 expected = mipMap ? CalculateImageMipMapSize(width, height, (TextureFormat)format)
                                       : CalculateImageSize(width, height, (TextureFormat)format);
        const UInt64 total =
            expected * (UInt64)imageCount + (UInt64)GetBytesForOnePixel((TextureFormat)format);
        // The stored size must match the one computed from the layout: a mipped 64 x 64 RGBA32
        // image must state 21844 bytes, and 16384 is refused. A negative size turns into a huge
        // unsigned one and cannot pass both tests.
        valid = expected == (UInt64)(UInt32)completeImageSize && total <= (UInt64)INT_MAX;
    }
    if (!valid)
        ErrorStringObject(Format("Texture '%s' has corrupt data: %d x %d, format %d, %d image(s) of %d bytes",
                                 GetName(), width, height, format, imageCount, completeImageSize),
                          this);
    if (empty || !valid)
    {
        m_Width = m_Height = 0;
        m_GLWidth = m_GLHeight = 0;
        // The image bytes are still passed over, so that a streamed reader ends up behind them and
        // not in the middle of this object's data.
        Texture2DReadImageData(transfer, nullptr, 0);
        return;
    }
    m_TexData =
        ORVEX_NEW(SharedTextureData, kMemTexture)(GetTextureDataLabel(), width, height, (TextureFormat)format,
                                                  completeImageSize, imageCount, mipMap, true);
    m_Width = width;
    m_Height = height;
    SetMipMapFlag(mipMap);
    UpdateGLSizeAndPOTStatus();
    const SInt64 capacity = (SInt64)completeImageSize * imageCount;
    Texture2DReadImageData(transfer, m_TexData->GetData(), capacity);
    // Swapped in place, which is fine for a block made just above that nobody shares yet. The cast
    // holds because the total was checked against INT_MAX.
    if (transfer.ConvertEndianess())
        ConvertTextureEndianessRead(format, m_TexData->GetData(), (int)capacity);
}

// Defines the virtual entry point for one transfer type and instantiates Transfer for it. The
// template's body is visible only in this source file, so a further transfer type needs its own
// line below.
#define ORVEX_TEXTURE2D_REDIRECT(TransferType)                                                               \
    void Texture2D::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Texture2D::Transfer<TransferType>(TransferType&);
ORVEX_TEXTURE2D_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TEXTURE2D_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_TEXTURE2D_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TEXTURE2D_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TEXTURE2D_REDIRECT(SafeBinaryRead)
ORVEX_TEXTURE2D_REDIRECT(ProxyTransfer)
#undef ORVEX_TEXTURE2D_REDIRECT

// The pixels hold no reference: only the name's base is visited.
void Texture2D::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    UnshareTextureData();
    NamedObject::VirtualRedirectTransfer(transfer);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Texture2D, "Texture2D", false)

Texture2D* CreateTexture2DFromCode(MemLabelId label)
{
    Texture2D* texture = ORVEX_NEW(Texture2D, label)(label, kObjectCreationNormal);
    if (texture == nullptr)
        return nullptr;
    // The ID is assigned before Reset and the awake run. There is no pixel block yet, so the awake
    // uploads nothing; the caller has to call InitTexture, fill the pixels and upload them.
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

namespace
{
void RegisterClass_TextureReal()
{
    RegisterInitializeClassCallback(Texture::GetClassIDStatic(), Texture::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_Texture2DReal()
{
    RegisterInitializeClassCallback(Texture2D::GetClassIDStatic(), Texture2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
} // namespace

// Only stores the two registration functions in their pointers; the classes are registered when
// those are called.
void InstallTexture2DClass()
{
    g_RegisterClassTexture = RegisterClass_TextureReal;
    g_RegisterClassTexture2D = RegisterClass_Texture2DReal;
    SetIntegrateLoadedTexturesFunc(Texture2D::IntegrateLoadedImmediately);
    // Starts from the hooks already set and replaces one, so that writing the structure back does
    // not wipe what others have installed.
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.reloadAllTextures = [](bool unload, bool load, bool forceUnload, bool keepTexEnvUsers)
    { Texture::ReloadAll(unload, load, forceUnload, keepTexEnvUsers); };
    SetGfxDeviceServiceHooks(&hooks);
}
