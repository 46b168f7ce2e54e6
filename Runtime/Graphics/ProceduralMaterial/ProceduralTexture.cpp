/*
 * Puts one output of a procedural material on the graphics device, from generated pixels, from
 * baked pixels stored with the object, or as a one-pixel placeholder. m_UploadState tells which of
 * these was uploaded, and m_Flags whether there is a device texture to delete and whether a clone
 * has yet to replace its source in the owner's properties. AwakeFromLoad chooses between baked
 * pixels and placeholder; UploadSubstanceTexture later replaces either. For a readable material,
 * uncompressed generated pixels are also kept in m_BakedData, which GetPixels32 and ExtractImage
 * read.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// The placeholder until the first pixels arrive: one opaque blue ARGB32 pixel.
const UInt8 kWaitingTextureData[4] = {0xFF, 0x00, 0x00, 0xFF};

int ClampSubstanceFormat(int format)
{
    // Out-of-range values go to 0, not to the nearest bound: both -1 and 4 give 0, while 3 stays.
    return format < 0 || format > 3 ? 0 : format;
}
} // namespace

// The device format starts from the compressed setting only to have a value;
// FixNormalUsageAndFormatAtRuntime works it out again from m_Format on load.
ProceduralTexture::ProceduralTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_DeviceFormat((TextureFormat)GetSubstanceTextureFormat(kSubstanceOutputFormatCompressed))
{
}

ProceduralTexture::~ProceduralTexture() {}

void ProceduralTexture::SetOwner(ProceduralMaterial* owner)
{
    // Another owner is ignored until ForgetOwner has cleared the present one.
    if (m_Owner == nullptr)
        m_Owner = owner;
}

void ProceduralTexture::SetSubstanceShuffledUID(unsigned int uid)
{
    // Replaces the low half and keeps the package's UID in the high half: 0x0000000A00000005 with
    // uid 7 becomes 0x0000000A00000007.
    m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid;
}

void ProceduralTexture::SetSubstanceAlphaSourceShuffledUID(unsigned int uid)
{
    m_AlphaSourceUID = (m_AlphaSourceUID & 0xFFFFFFFF00000000ull) | uid;
}

void ProceduralTexture::SetSubstanceFormat(int format)
{
    m_Format = ClampSubstanceFormat(format);
}

// Starts from m_Format each time, so repeated calls give the same result. It has to run again
// after a change of format or usage mode, since neither SetSubstanceFormat nor the stored usage
// updates m_DeviceFormat by itself.
void ProceduralTexture::FixNormalUsageAndFormatAtRuntime()
{
    int format = GetSubstanceTextureFormat((SubstanceOutputFormat)m_Format);
    // Normal maps keep their two channels in green and alpha, which DXT1 cannot hold.
    const int usage = GetUsageMode();
    if ((usage == kTexUsageNormalmapDXT5nm || usage == kTexUsageNormalmapPlain) && format == kTexFormatDXT1)
        format = kTexFormatDXT5;
    m_DeviceFormat = (TextureFormat)format;
}

TextureColorSpace ProceduralTexture::UploadColorSpace() const
{
    // The stored color space matters only in linear rendering. In gamma rendering the texture is
    // uploaded as linear, so sampling does not convert its values.
    return GetActiveColorSpace() == kLinearColorSpace ? GetStoredColorSpace() : kTexColorSpaceLinear;
}

void ProceduralTexture::RecordDeviceData(int width, int height, int mipmaps, int format)
{
    m_DataWidth = width;
    m_DataHeight = height;
    m_DataMipmaps = mipmaps;
    m_DataFormat = format;
    // The texel size is the reciprocal of the size, 1/256 for a width of 256; a size of 0 gives 1
    // instead of a division by zero.
    SetTexelSize(width > 0 ? 1.0f / (float)width : 1.0f, height > 0 ? 1.0f / (float)height : 1.0f);
}

void ProceduralTexture::DeleteDeviceTexture()
{
    // The flag makes repeated calls harmless, so each upload, unload and cleanup path may call
    // this without asking what is on the device.
    if ((m_Flags & kFlagUploaded) == 0)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(GetTextureID());
    // Cleared even when the device is already gone. The state goes back to nothing, which lets a
    // later AwakeFromLoad upload again.
    m_Flags &= ~(unsigned int)kFlagUploaded;
    m_UploadState = kUploadNothing;
}

void ProceduralTexture::UploadSubstanceTexture(SubstanceTexture_& record)
{
    // A 256 x 128 texture gets 9 levels, from 256 x 128 down to 1 x 1.
    if (record.mipmapCount == 0)
        record.mipmapCount = (unsigned char)CalculateMipMapCount3D(record.level0Width, record.level0Height, 1);
    const int width = record.level0Width, height = record.level0Height, mipmaps = record.mipmapCount;
    unsigned int uploadFlags = 0;
    // Compares with the last recorded upload. A new or invalidated texture has size 0 and a format
    // outside the real ones, so its first generated upload always takes this branch and removes
    // the placeholder.
    if (width != m_DataWidth || height != m_DataHeight || mipmaps != m_DataMipmaps || m_DeviceFormat != m_DataFormat)
    {
        uploadFlags = 2;
        DeleteDeviceTexture();
    }
    // The offset just past the last level is the size of the whole chain: 4 x 4 RGBA32 with 3
    // levels is 64 + 16 + 4 = 84 bytes. The record's buffer must hold that much in m_DeviceFormat,
    // as its own format is not looked at here.
    const size_t size = CalculateMipMapOffset(width, height, m_DeviceFormat, mipmaps);
    const TextureColorSpace colorSpace = UploadColorSpace();
    UploadTexture2DData(GetTextureID(), static_cast<const UInt8*>(record.buffer), (unsigned long)size, width, height,
                        mipmaps, m_DeviceFormat, uploadFlags, GetUsageMode(), colorSpace,
                        Texture::GetMasterTextureLimit());
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    m_Flags |= kFlagUploaded;
    RecordDeviceData(width, height, mipmaps, m_DeviceFormat);

    if (m_Owner != nullptr && m_Owner->IsFlagSet(kProcFlagReadable) &&
        (m_DeviceFormat == kTexFormatRGBA32 || m_DeviceFormat == kTexFormatARGB32) && record.buffer != nullptr)
    {
        const UInt8* pixels = static_cast<const UInt8*>(record.buffer);
        // Keeps the top level only, four bytes a pixel: 64 x 32 gives 8192 bytes. Compressed
        // formats never get here, so the factor of 4 holds.
        m_BakedData.assign(pixels, pixels + (size_t)width * height * 4);
        m_BakedParameters.width = width;
        m_BakedParameters.height = height;
        m_BakedParameters.mipLevels = mipmaps;
        m_BakedParameters.textureFormat = m_DeviceFormat;
    }
    // Until now the owner went on showing the source's texture; the clone takes its place only
    // once it has pixels of its own.
    if ((m_Flags & kFlagRebindOwner) != 0)
    {
        RebindOwnerProperties();
        m_Flags &= ~(unsigned int)kFlagRebindOwner;
    }
    m_TextureSettings.Apply(GetTextureID(), kTexDim2D, mipmaps != 1, colorSpace, false);
    // Set after the upload because DeleteDeviceTexture above may have reset it. This state also
    // stops AwakeFromLoad from putting baked pixels or the placeholder over generated ones.
    m_UploadState = kUploadGenerated;
}

// Makes the owner's properties that still use the clone's source use this texture instead. If the
// source has ID 12 and two properties request 12, both are set to the clone; properties with other
// textures are left alone.
void ProceduralTexture::RebindOwnerProperties()
{
    if (m_Owner == nullptr)
        return;
    const Glintwork::PropertySheet* sheet = m_Owner->GetProperties();
    if (sheet == nullptr)
        return;
    // Names first: setting a texture may change the sheet's map.
    std::vector<Glintwork::FastPropertyName> names;
    for (const Glintwork::PropertySheet::TexEnvs::value_type& entry : sheet->GetTexEnvsMap())
        if (entry.second.texEnv != nullptr && entry.second.texEnv->GetRequestedTexture() == m_ClonedID)
            names.push_back(entry.first);
    for (const Glintwork::FastPropertyName& name : names)
        m_Owner->SetTexture(name, this);
}

// Works out only the format here; uploads wait for AwakeFromLoad.
void ProceduralTexture::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    FixNormalUsageAndFormatAtRuntime();
}

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Bit 0x2: the load woke the material already.
    if ((mode & 0x2) == 0 && m_SubstanceMaterial.GetInstanceID() != 0)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    // Baked pixels replace only nothing or the placeholder. Once uploaded they are released, so a
    // second awake finds m_BakedData empty and, with the state at baked, uploads nothing.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        if (m_UploadState == kUploadNothing || m_UploadState == kUploadPlaceholder)
            UploadBakedTexture();
    }
    else if (m_UploadState == kUploadNothing)
        UploadWaitingTexture();
    FixNormalUsageAndFormatAtRuntime();
}

// Needs m_BakedData filled to match m_BakedParameters. The pixels are released at the end, by a
// swap because clear() would keep the memory, but the parameters stay: their width tells
// UploadToGfxDevice that there is something to restore.
void ProceduralTexture::UploadBakedTexture()
{
    DeleteDeviceTexture();
    const TextureColorSpace colorSpace = UploadColorSpace();
    UploadTexture2DData(GetTextureID(), m_BakedData.data(), (unsigned long)m_BakedData.size(),
                        m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.mipLevels,
                        (TextureFormat)m_BakedParameters.textureFormat, 2, GetUsageMode(), colorSpace,
                        Texture::GetMasterTextureLimit());
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    m_Flags |= kFlagUploaded;
    m_UploadState = kUploadBaked;
    m_TextureSettings.Apply(GetTextureID(), kTexDim2D, m_BakedParameters.mipLevels != 1, colorSpace, false);
    RecordDeviceData(m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.mipLevels,
                     m_BakedParameters.textureFormat);
    // Uploaded once; the file gives the pixels again when the device needs them.
    std::vector<UInt8>().swap(m_BakedData);
}

// Does not record the pixel's size, so a new texture goes on reporting 0 x 0 and the first
// generated upload sees a difference.
void ProceduralTexture::UploadWaitingTexture()
{
    DeleteDeviceTexture();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->UploadTexture2D(GetTextureID(), kTexDim2D, kWaitingTextureData, 4, 1, 1, kTexFormatARGB32, 1, 1,
                                GetUsageMode(), kTexColorSpaceLinear);
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    m_Flags |= kFlagUploaded;
    m_UploadState = kUploadPlaceholder;
    m_TextureSettings.Apply(GetTextureID(), kTexDim2D, false, kTexColorSpaceLinear, false);
}

void ProceduralTexture::UploadToGfxDevice()
{
    // A width of 0 means no baked pixels were ever described, so there is nothing to restore from
    // here.
    if (m_BakedParameters.width == 0)
        return;
    // Pixels still in memory are used first. Once they are released, only a persistent object can
    // get them back, by reading itself from disk again.
    if (!m_BakedData.empty())
        UploadBakedTexture();
    else if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(*this);
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void ProceduralTexture::RemoveTexture()
{
    DeleteDeviceTexture();
}

// Leaves the device texture in place and forgets only its recorded size and format, so the next
// generated upload deletes it and starts anew.
void ProceduralTexture::Invalidate()
{
    m_DataWidth = m_DataHeight = m_DataMipmaps = 0;
    m_DataFormat = kNoDeviceFormat;
}

void ProceduralTexture::MainThreadCleanup()
{
    // Finds the owner before the system is told, so that GetOwner can answer during the
    // notification. The class is checked first because static_cast would accept any object.
    if (m_Owner == nullptr)
    {
        Object* owner = Object::IDToPointer(m_SubstanceMaterial.GetInstanceID());
        if (owner != nullptr && Object::IsDerivedFromClassID(owner->GetClassID(), ProceduralMaterial::GetClassIDStatic()))
            m_Owner = static_cast<ProceduralMaterial*>(owner);
    }
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->NotifyTextureDestruction(this);
    // Comes after the notification and before the base class cleanup, while the texture ID is
    // still needed for the delete.
    DeleteDeviceTexture();
    Super::MainThreadCleanup();
}

ProceduralTexture* ProceduralTexture::Clone(ProceduralMaterial* material)
{
    ProceduralTexture* copy = ORVEX_NEW(ProceduralTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    if (copy == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(copy);
    copy->Reset();
    // The copy is awoken while still empty, so it uploads the placeholder at once. The fields are
    // set afterwards, as Reset and awaking come before them and must not undo them.
    copy->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    copy->m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    copy->m_Owner = material;
    copy->m_SubstanceTextureUID = m_SubstanceTextureUID;
    copy->m_Type = m_Type;
    copy->m_AlphaSource = m_AlphaSource;
    copy->m_AlphaSourceUID = m_AlphaSourceUID;
    copy->m_AlphaSourceIsGrayscale = m_AlphaSourceIsGrayscale;
    copy->m_AlphaSourceIsInverted = m_AlphaSourceIsInverted;
    copy->m_Mipmaps = m_Mipmaps;
    copy->m_Format = m_Format;
    // Awaking worked out the format from the defaults, so the source's result replaces it.
    copy->m_DeviceFormat = m_DeviceFormat;
    // The source's ID is what RebindOwnerProperties searches for in the new owner's properties.
    copy->m_ClonedID = GetTextureID();
    copy->SetName(GetName());
    copy->m_Flags |= kFlagRebindOwner;
    copy->SetUsageMode(GetUsageMode());
    copy->SetStoredColorSpace(GetStoredColorSpace());
    return copy;
}

void ProceduralTexture::AwakeClone()
{
    RebindOwnerProperties();
    // Without this the next upload would search the owner's properties again.
    m_Flags &= ~(unsigned int)kFlagRebindOwner;
}

// The material must produce raw output and, if there is an owner, be readable; each failure has
// its own warning. Missing pixels or another format return false without one. The caller's buffer
// must have room for width x height colors.
bool ProceduralTexture::GetPixels32(int, int, int width, int height, ColorRGBA32* colors) const
{
    const char* ownerName = m_Owner != nullptr ? m_Owner->GetName() : GetName();
    if (m_Format != kSubstanceOutputFormatRaw)
    {
        WarningStringObject(
            Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", ownerName),
            this);
        return false;
    }
    if (m_Owner != nullptr && !m_Owner->IsFlagSet(kProcFlagReadable))
    {
        WarningStringObject(Format("The isReadable property of Substance %s should be set to true in order to use "
                                   "GetPixels32 on its texture outputs.",
                                   ownerName),
                            this);
        return false;
    }
    if (colors == nullptr || m_BakedData.empty() ||
        (m_BakedParameters.textureFormat != kTexFormatRGBA32 && m_BakedParameters.textureFormat != kTexFormatARGB32))
        return false;
    // The copy holds width x height of the stored parameters; the caller's buffer bounds it too.
    const size_t stored = std::min(m_BakedData.size() / 4,
                                   (size_t)std::max(0, m_BakedParameters.width) * std::max(0, m_BakedParameters.height));
    const size_t wanted = (size_t)std::max(0, width) * (size_t)std::max(0, height);
    // Copies the smaller count: with 16 stored pixels and 64 wanted, 16 pixels or 64 bytes are
    // written, the rest of the buffer is untouched and the result is still true. Negative sizes
    // count as 0.
    memcpy(colors, m_BakedData.data(), std::min(stored, wanted) * 4);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageReference* image, int) const
{
    if (image == nullptr || image->GetImageData() == nullptr)
        return false;
    bool read;
    if (image->GetFormat() == kTexFormatRGBA32)
        read = GetPixels32(0, 0, image->GetWidth(), image->GetHeight(),
                           reinterpret_cast<ColorRGBA32*>(image->GetImageData()));
    else
    {
        // Any other image format goes through a temporary RGBA32 copy at the stored size, which
        // the blit then converts and scales. With nothing stored the vector is empty and
        // GetPixels32 returns false.
        const int w = m_BakedParameters.width, h = m_BakedParameters.height;
        std::vector<ColorRGBA32> pixels((size_t)std::max(0, w) * std::max(0, h));
        read = GetPixels32(0, 0, w, h, pixels.data());
        if (read)
            image->BlitImage(ImageReference(w, h, w * 4, kTexFormatRGBA32, pixels.data()), ImageReference::kBlitBilinear);
    }
    if (!read)
        ErrorStringObject("Texture data not accessible.", this);
    return read;
}

// One body both reads and writes, so the order of the fields, their names and the Align calls
// after the bools and bytes are the stored layout; changing any of them changes what existing data
// means.
template <class TransferFunction> void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Align();
    transfer.Transfer(m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    // Clamped before the transfer so that a valid value is written, and after it because a read
    // may bring in any number.
    int format = ClampSubstanceFormat(m_Format);
    transfer.Transfer(format, "Format");
    m_Format = ClampSubstanceFormat(format);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    // Usage mode and color space belong to the base class, so they pass through locals: a write
    // sends the present value, a read replaces it before it is set back. The usage is stored under
    // the name m_LightmapFormat.
    int usage = GetUsageMode();
    transfer.Transfer(usage, "m_LightmapFormat");
    SetUsageModeNoDirtyNoApply((TextureUsageMode)usage);
    int colorSpace = GetStoredColorSpace();
    transfer.Transfer(colorSpace, "m_ColorSpace");
    SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)colorSpace);
}

// Defines the virtual override and instantiates Transfer for one transfer type. The template's
// body is in this file, so a new type needs a line below as well as its declaration in the class.
#define ORVEX_PROCEDURAL_TEXTURE_REDIRECT(TransferType)                                                      \
    void ProceduralTexture::VirtualRedirectTransfer(TransferType& transfer)                                  \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ProceduralTexture::Transfer<TransferType>(TransferType&);
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(SafeBinaryRead)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(ProxyTransfer)
ORVEX_PROCEDURAL_TEXTURE_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_PROCEDURAL_TEXTURE_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(ProceduralTexture, "ProceduralTexture", false)
