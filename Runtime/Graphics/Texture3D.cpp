/*
 * Keeps a volume texture's pixels in one CPU buffer and mirrors them into a device texture.
 * InitTexture and a reading Transfer replace the buffer and drop the device copy; SetPixels and
 * GetPixels work on one level inside the buffer, and changes reach the device only through
 * UploadTexture. Sides, format, mip flag and m_DataSize must describe the buffer at any time,
 * because level offsets and upload sizes are computed from them. CalculateTexture3DSize is the
 * shared measure: it sizes new buffers, checks stored records and locates levels.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace
{
// Type-tree flag of the stored layout fields.
const int kTexture3DNotEditable = 0x10;
const char kTexture3DDataMismatch[] = "Texture3D data does not match its size and format";

bool IsTexture3DFormat(TextureFormat format)
{
    // The format may be a raw number from a file, so it has to lie in the accepted span as well as
    // be a known format.
    return format >= kTexFormatAlpha8 && format <= 9 && IsValidTextureFormat(format);
}

bool IsPowerOfTwoOrZero(int side)
{
    // Unsigned, so that the most negative side does not overflow; the range test refuses it.
    const unsigned bits = (unsigned)side;
    // Clearing the lowest set bit leaves nothing only for a power of two or zero: 64 & 63 is 0,
    // while 96 & 95 is 64.
    return (bits & (bits - 1u)) == 0;
}

bool IsTexture3DSideInRange(int side)
{
    return side >= 1 && (unsigned)side <= (unsigned)Texture3D::kMaxSize;
}

// The level count of a chain of these sides: the full chain, or 1.
int Texture3DLevelCount(int width, int height, int depth, bool mipMap)
{
    // The floor of 1 keeps level 0 in the count whatever CalculateMipMapCount3D returns.
    return mipMap ? std::max(1, CalculateMipMapCount3D(width, height, depth)) : 1;
}

// Bytes of the stored pixels the reader can still hand out: streamed readers serve their range,
// the type-tree reader has already bounded the count by its node.
template <bool kSwap> SInt64 Texture3DBytesAvailable(StreamedBinaryRead<kSwap>& transfer)
{
    return (SInt64)transfer.GetCachedReader().GetBytesLeft();
}
SInt64 Texture3DBytesAvailable(SafeBinaryRead&)
{
    // Acts as a limit that no count exceeds and as a marker: Texture3DReadImageData recognises it
    // and then skips nothing.
    return LLONG_MAX;
}
// Fallback that lets Transfer compile for the remaining transfer types; the two overloads above
// win where they match.
template <class TransferFunction> SInt64 Texture3DBytesAvailable(TransferFunction&)
{
    return 0;
}
} // namespace

// Each level halves the sides with a floor of 1. For 4 x 4 x 2 at 4 bytes a pixel and three levels
// this is 128 + 16 + 4 = 148. Passing n as the level count also gives the offset of level n.
UInt64 CalculateTexture3DSize(int width, int height, int depth, TextureFormat format, int levels)
{
    // A negative size would wrap to a huge unsigned factor, hence the floor at 0.
    const UInt64 pixel = (UInt64)std::max(0, GetBytesFromTextureFormat(format));
    UInt64 total = 0;
    for (int level = 0; level < levels; ++level)
    {
        const UInt64 w = (UInt64)std::max(1, width >> level);
        const UInt64 h = (UInt64)std::max(1, height >> level);
        const UInt64 d = (UInt64)std::max(1, depth >> level);
        total += w * h * d * pixel;
    }
    return total;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_Depth(0)
    , m_Format(kTexFormatARGB32)
    , m_Data(nullptr)
    , m_DataSize(0)
    , m_TextureUploaded(false)
{
}

// Releases only the CPU buffer; the device texture is deleted in MainThreadCleanup.
Texture3D::~Texture3D()
{
    FreeData();
}

// Leaves the sides and m_DataSize as they were, so a caller that goes on using the texture has to
// set them afterwards.
void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        ORVEX_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

// The flag is cleared even without a device, so that the next UploadTexture counts as a first
// upload.
void Texture3D::DeleteGfxTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(GetTextureID());
    m_TextureUploaded = false;
}

void Texture3D::MainThreadCleanup()
{
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // UploadTexture repeats the pixel test for the other modes, so a texture without pixels is not
    // uploaded in any mode.
    if ((mode == kAwakeFromLoadDefault || mode == kAwakeFromLoadCreatedFromCode) && m_Data == nullptr)
        return;
    UploadTexture(false);
}

UInt8* Texture3D::AllocateTextureData(size_t size, TextureFormat format, bool initialize)
{
    const size_t total = size + (size_t)std::max(0, GetBytesFromTextureFormat(format));
    // A total below size means the addition of the spare pixel wrapped around.
    if (total < size)
        return nullptr;
    // Exhausted memory comes back as null, which InitTexture and Transfer both handle.
    UInt8* data = static_cast<UInt8*>(
        malloc_internal(total, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data != nullptr && initialize)
        memset(data, 0xCD, total);
    return data;
}

int Texture3D::CountMipmaps() const
{
    return Texture3DLevelCount(m_Width, m_Height, m_Depth, HasMipMap());
}

size_t Texture3D::LevelOffset(int level) const
{
    // In a mipmapped 8 x 8 x 8 volume at 4 bytes a pixel, level 1 starts at 2048 and level 2 at
    // 2048 + 256 = 2304.
    return (size_t)CalculateTexture3DSize(m_Width, m_Height, m_Depth, m_Format, level);
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    // Zero passes here and is caught by the range test, so it is reported as out of range.
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", this);
        return false;
    }
    if (!IsTexture3DFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", this);
        return false;
    }
    // A side of 0 would leave a texture with no pixels to show: refused with the range.
    if (!IsTexture3DSideInRange(width) || !IsTexture3DSideInRange(height) || !IsTexture3DSideInRange(depth))
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", this);
        return false;
    }
    // Counted in 64 bits before any cast: 1024 x 1024 x 1024 at 4 bytes a pixel is 4294967296,
    // which would wrap to 0 in 32 bits.
    const UInt64 size = CalculateTexture3DSize(width, height, depth, format,
                                               Texture3DLevelCount(width, height, depth, mipMap));
    // The stored form and the device count bytes in 32 bits: a larger volume fails as its
    // allocation would.
    if (size + (UInt64)GetBytesFromTextureFormat(format) > (UInt64)INT_MAX)
        return false;
    UInt8* data = AllocateTextureData((size_t)size, format, true);
    if (data == nullptr)
        return false;

    // Only now is the old state given up, so a refusal above leaves sizes and buffer together.
    FreeData();
    // The device copy still has the old sides and format, so it goes too; the new pixels stay on
    // the CPU until an upload.
    DeleteGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipMapFlag(mipMap);
    m_Data = data;
    m_DataSize = (size_t)size;
    // The range test has ruled out 0, so both divisions are defined.
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    return true;
}

void Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mipLevel)
{
    // An empty request returns before the data check and so logs nothing, even on a texture
    // without pixels.
    if (count == 0 || colors == nullptr)
        return;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", this);
        return;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", this);
        return;
    }
    const int w = std::max(1, m_Width >> mipLevel);
    // Slices follow one another without gaps, so the level is handled as one flat image w wide and
    // h x d rows high. Level 1 of 16 x 8 x 4 is 8 wide with 4 x 2 = 8 rows.
    const int rows = std::max(1, m_Height >> mipLevel) * std::max(1, m_Depth >> mipLevel);
    SetImagePixelBlock(m_Data + LevelOffset(mipLevel), w, rows, m_Format, 0, 0, w, rows, count, colors);
}

bool Texture3D::GetPixels(ColorRGBAf* colors, int mipLevel) const
{
    // Tested first, so null colours give true even when there are no pixels or the level is
    // invalid.
    if (colors == nullptr)
        return true;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", this);
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    const int w = std::max(1, m_Width >> mipLevel);
    const int rows = std::max(1, m_Height >> mipLevel) * std::max(1, m_Depth >> mipLevel);
    return GetImagePixelBlock(m_Data + LevelOffset(mipLevel), w, rows, m_Format, 0, 0, w, rows, colors);
}

void Texture3D::UpdateImageData(bool rebuildMipMaps)
{
    // The rebuild has to come first, because the upload hands over the whole buffer with its
    // chain.
    if (rebuildMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    if (!HasMipMap() || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // InitTexture and Transfer set the mip flag along with a buffer sized for it, so the levels
    // have room behind level 0.
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool reupload)
{
    // Without pixels (a refused stored record) there is nothing the device could read.
    if (!gGraphicsCaps.has3DTexture || m_Data == nullptr)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // 2 goes with a forced upload or the first one since the device texture was deleted, 0 with a
    // refresh of an existing one.
    const unsigned uploadFlags = (reupload || !m_TextureUploaded) ? 2u : 0u;
    // The cast to int keeps the value because both places that set m_DataSize hold it to INT_MAX.
    device->UploadTexture3D(GetTextureID(), m_Data, (int)m_DataSize, m_Width, m_Height, m_Depth, m_Format,
                            CountMipmaps(), uploadFlags);
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    ApplySettings();
    // From here on DeleteGfxTexture has something to delete.
    m_TextureUploaded = true;
}

bool Texture3D::ExtractImage(ImageReference* destination, int) const
{
    if (m_Data == nullptr || destination == nullptr)
        return false;
    // The height of one slice limits the view to slice 0, whatever image index is asked for. Rows
    // are packed, so the stride is just width times pixel size.
    const ImageReference slice(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format,
                               m_Data);
    destination->BlitImage(slice, ImageReference::kBlitBilinear);
    return true;
}

// The CPU buffer stays, which is what lets UploadToGfxDevice recreate the device texture later.
void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

void Texture3D::UploadToGfxDevice()
{
    UploadTexture(true);
}

namespace
{
// Reads the pixels into data. With null data it passes over the refused record, asking for no more
// than the reader has: a count of 1000 with 300 bytes left asks for 300.
template <class TransferFunction>
void Texture3DReadImageData(TransferFunction& transfer, SInt32 count, UInt8* data, SInt64 available)
{
    if (data != nullptr)
        transfer.TransferTypelessData(count, data);
    else if (count > 0 && available > 0 && available != LLONG_MAX)
        transfer.TransferTypelessData((SInt32)std::min<SInt64>(count, available), nullptr);
}
} // namespace

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The layout fields go through locals, so that values from a file can be checked before they
    // reach the members.
    SInt32 width = m_Width, height = m_Height, depth = m_Depth, format = m_Format;
    bool mipMap = HasMipMap();
    UInt32 dataSize = (UInt32)m_DataSize;
    // The order of these calls is the stored layout; moving one would shift the values behind it
    // in a streamed record.
    transfer.Transfer(width, "m_Width", kTexture3DNotEditable);
    transfer.Transfer(height, "m_Height", kTexture3DNotEditable);
    transfer.Transfer(depth, "m_Depth", kTexture3DNotEditable);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipMap, "m_MipMap", kTexture3DNotEditable);
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", kTexture3DNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");

    if (!transfer.IsReading())
    {
        SInt32 count = (SInt32)m_DataSize;
        transfer.TransferTypeless(&count, "image data", kHideInEditorMask);
        // Declared outside the call so that pixels converted into it stay alive until they have
        // been transferred.
        dynamic_array<UInt8> swapped(kMemTempAlloc);
        transfer.TransferTypelessData(
            count, PixelsInStoredByteOrder(transfer.ConvertEndianess(), m_Format, m_Data, count, swapped));
        return;
    }

    // Unlike in InitTexture, the old state goes before the record is judged, so a refused record
    // leaves an empty texture and not the previous one.
    FreeData();
    DeleteGfxTexture();
    SInt32 count = 0;
    transfer.TransferTypeless(&count, "image data", kHideInEditorMask);
    // Asked for after the count has been read, when the remaining bytes begin with the pixels.
    const SInt64 available = Texture3DBytesAvailable(transfer);
    // The sides, format and flag come from the file: they must describe exactly the stored bytes
    // before they size a buffer.
    const TextureFormat storedFormat = (TextureFormat)format;
    bool valid = IsPowerOfTwoOrZero(width) && IsPowerOfTwoOrZero(height) && IsPowerOfTwoOrZero(depth) &&
                 IsTexture3DSideInRange(width) && IsTexture3DSideInRange(height) &&
                 IsTexture3DSideInRange(depth) && IsTexture3DFormat(storedFormat);
    if (valid)
    {
        // Reached only with sides of at most 1024, which keeps the sum far from overflowing.
        const UInt64 expected = CalculateTexture3DSize(width, height, depth, storedFormat,
                                                       Texture3DLevelCount(width, height, depth, mipMap));
        // The sign is tested before the unsigned cast, where -1 would become a huge count. The
        // match is exact: 4 x 4 x 2 at 4 bytes without a chain needs 128, and both 127 and 129 are
        // refused.
        valid = count >= 0 && (UInt64)count == expected && (SInt64)count <= available;
    }
    // No fill is asked for, since the read below covers count bytes; the spare pixel stays unset.
    UInt8* data = valid ? AllocateTextureData((size_t)count, storedFormat, false) : nullptr;
    if (data == nullptr)
    {
        // A failed allocation also ends here, but it is no mismatch and is not reported as one.
        if (!valid)
            ErrorStringObject(kTexture3DDataMismatch, this);
        m_Width = m_Height = m_Depth = 0;
        m_DataSize = 0;
        SetMipMapFlag(false);
        Texture3DReadImageData(transfer, count, nullptr, available);
        return;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = storedFormat;
    SetMipMapFlag(mipMap);
    m_Data = data;
    m_DataSize = (size_t)count;
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    Texture3DReadImageData(transfer, count, m_Data, available);
    // Pixels stored in the other byte order: 16-bit and float formats swap back.
    if (transfer.ConvertEndianess())
        ConvertTextureEndianessRead(m_Format, m_Data, count);
}

// The explicit instantiation is needed because the body of Transfer is defined outside the header.
#define ORVEX_TEXTURE3D_REDIRECT(TransferType)                                                               \
    void Texture3D::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Texture3D::Transfer<TransferType>(TransferType&);
ORVEX_TEXTURE3D_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TEXTURE3D_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_TEXTURE3D_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TEXTURE3D_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TEXTURE3D_REDIRECT(SafeBinaryRead)
ORVEX_TEXTURE3D_REDIRECT(ProxyTransfer)
#undef ORVEX_TEXTURE3D_REDIRECT

// The pixels hold no reference: only the name's base is visited.
void Texture3D::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    NamedObject::VirtualRedirectTransfer(transfer);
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
    // Only the pointer is set; registration itself happens when it is called.
    g_RegisterClassTexture3D = RegisterClass_Texture3DReal;
}
