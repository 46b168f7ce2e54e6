/*
 * Creates a tiled device texture and sends pixel data to it one tile at a time. InitTexture checks
 * the request, has the device reserve the texture and keeps the tile size it answers with; both
 * uploads rely on that size. Colour uploads are converted in a temporary buffer where needed and
 * then go through UploadTile, the one path to the device. m_IsCreated ties the parts together:
 * uploads are refused while it is false, and unloading, cleanup or reading stored data clears it,
 * after which InitTexture must run again.
 */
#include "Runtime/Graphics/SparseTexture.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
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
const char kNotEnoughTileData[] = "Not enough data passed for sparse texture tile upload";

// Side of a level; levels past 30 are 1 wide whatever the side.
int SparseLevelSide(int side, int level)
{
    // A negative level counts as level 0, since shifting by a negative count is undefined.
    return level >= 31 ? 1 : std::max(1, side >> std::max(0, level));
}

int TileCount(int side, int tile)
{
    // Rounds up so that a partly covered last tile counts: 300 pixels in tiles of 128 give 427 /
    // 128 = 3. The sum is 64-bit so that it can't overflow, and tile must be at least 1.
    return (int)(((SInt64)side + tile - 1) / tile);
}
} // namespace

// The tile sides start at 1, not 0, because they are used as divisors.
SparseTexture::SparseTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(0)
    , m_Height(0)
    , m_MipCount(1)
    , m_TileWidth(1)
    , m_TileHeight(1)
    , m_Format(kTexFormatARGB32)
    , m_IsCreated(false)
{
}

SparseTexture::~SparseTexture() {}

void SparseTexture::DeleteGfxTexture()
{
    // The device may already be gone at shutdown, hence the null test. The flag is cleared either
    // way, so a second call does nothing.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_IsCreated && device != nullptr)
        device->DeleteTexture(GetTextureID());
    m_IsCreated = false;
}

void SparseTexture::MainThreadCleanup()
{
    // The device texture goes first, while the base class's state, including the texture ID that
    // the delete needs, is still intact.
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

void SparseTexture::UnloadFromGfxDevice(bool)
{
    // Size, format and level count are kept; only the device side is dropped, and uploads fail
    // until the next InitTexture.
    DeleteGfxTexture();
}

bool SparseTexture::InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    // This check has to precede the supportsTextureFormat lookup, which uses the format as an
    // index. All refusals come before the first member is written, so a failed call changes
    // nothing.
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!gGraphicsCaps.hasSparseTextures)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > kMaxSize || height < 1 || height > kMaxSize)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    if (!gGraphicsCaps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = fullChain;
    // A request beyond the full chain is cut to it: 20 levels for a 1024 x 512 texture become 11.
    const int levels = mipCount <= 0 ? 1 : std::min(mipCount, fullChain);

    // Stored before deviceSpace is worked out, because that expression reads it back.
    SetStoredColorSpaceNoDirtyNoApply(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    m_Width = width;
    m_Height = height;
    m_MipCount = levels;
    m_Format = format;
    m_IsCreated = true;
    // Outside linear rendering the device is told the texture is linear, so sampling applies no
    // sRGB conversion. The stored colour space keeps what the caller asked for.
    const TextureColorSpace deviceSpace =
        GetActiveColorSpace() == kLinearColorSpace ? GetStoredColorSpace() : kTexColorSpaceLinear;
    // Stays one pixel by one when there is no device to ask.
    RectT<int> tiles(0, 0, 1, 1);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        tiles = device->CreateSparseTexture(GetTextureID(), width, height, format, levels, deviceSpace);
    s_TextureIDMap.insert(std::make_pair(GetTextureID(), static_cast<Texture*>(this)));
    ApplySettings();
    // Tile indices divide by these: a device answering less than one pixel counts as one.
    m_TileWidth = std::max(1, tiles.width);
    m_TileHeight = std::max(1, tiles.height);
    return true;
}

// The created test comes before the index tests because level count and tile size only describe a
// device texture after InitTexture. Each refusal past the support test logs its own message
// against this object.
bool SparseTexture::TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const
{
    if (!gGraphicsCaps.hasSparseTextures)
        return false;
    if (!m_IsCreated)
    {
        ErrorStringObject("Uploading sparse texture tile before the texture is initialized!", this);
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level for sparse texture tile upload", this);
        return false;
    }
    if (tileX < 0 || tileX >= TileCount(m_Width, m_TileWidth))
    {
        ErrorStringObject("Invalid tile X index for sparse texture tile upload", this);
        return false;
    }
    if (tileY < 0 || tileY >= TileCount(m_Height, m_TileHeight))
    {
        ErrorStringObject("Invalid tile Y index for sparse texture tile upload", this);
        return false;
    }
    return true;
}

void SparseTexture::GetUploadTileSize(int mipLevel, int& width, int& height) const
{
    // Small levels need less data than a full tile: with tiles 128 wide, a texture 1024 wide takes
    // 128 pixels at level 3 and 64 at level 4. The tile index plays no part, so all tiles of one
    // level have the same size. Neither side falls below 1.
    width = std::min(m_TileWidth, SparseLevelSide(m_Width, mipLevel));
    height = std::min(m_TileHeight, SparseLevelSide(m_Height, mipLevel));
}

void SparseTexture::UploadTile(int tileX, int tileY, int mipLevel, const UInt8* data, int dataSize)
{
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    int tw = 1, th = 1;
    GetUploadTileSize(mipLevel, tw, th);
    const size_t tileBytes = CalculateImageSize(tw, th, m_Format);
    // Null data skips the size test and reaches the device as a release. Both sides are compared
    // as signed 64-bit values; otherwise a negative dataSize would turn into a huge unsigned
    // number and pass. Extra data is accepted.
    if (data != nullptr && (SInt64)dataSize < (SInt64)tileBytes)
    {
        ErrorStringObject(kNotEnoughTileData, this);
        return;
    }
    // The last argument is the bytes per pixel row: a 128 x 128 tile of 4-byte pixels is 65536
    // bytes, so 512. The height is at least 1, which keeps the division defined.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->UploadSparseTextureTile(GetTextureID(), tileX, tileY, mipLevel, data, dataSize,
                                        (int)(tileBytes / (size_t)th));
}

void SparseTexture::UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors,
                                      int count)
{
    // UploadTile repeats this check, but the tile size and the conversion below already depend on
    // a valid level. Returning here also means the error is logged once.
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    // The conversion works on single pixels and can't produce blocks. Null colours on a compressed
    // texture end here too; such a tile is released through UploadTile.
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", this);
        return;
    }
    if (colors == nullptr)
    {
        UploadTile(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    int tw = 1, th = 1;
    GetUploadTileSize(mipLevel, tw, th);
    // count is in colours, not bytes, and the product is taken in 64 bits.
    if ((SInt64)count < (SInt64)tw * th)
    {
        ErrorStringObject(kNotEnoughTileData, this);
        return;
    }
    // The colours already have the texture's layout, so they go up without a copy. The byte count
    // is capped because 600 million colours make 2.4 billion bytes, more than an int holds.
    if (m_Format == kTexFormatRGBA32)
    {
        UploadTile(tileX, tileY, mipLevel, reinterpret_cast<const UInt8*>(colors),
                   (int)std::min<SInt64>((SInt64)count * 4, INT_MAX));
        return;
    }
    const int pixelBytes = GetBytesFromTextureFormat(m_Format);
    const size_t rowBytes = (size_t)tw * (size_t)pixelBytes;
    const size_t bytes = rowBytes * (size_t)th;
    // At least one byte is requested, so that a zero size can't return null and be taken for a
    // failed allocation.
    UInt8* buffer = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(bytes, 1), 16));
    if (buffer == nullptr)
        return;
    // A format the blitter has no layout for would leave the tile as the allocator gave it.
    if (!CanBlitTextureFormat(m_Format))
        memset(buffer, 0, bytes);
    // Source rows are tightly packed at 4 bytes a colour. The const is cast away only to build the
    // surface; the blit reads from it.
    const prcore::Surface source((unsigned long)tw, (unsigned long)th, (unsigned long)tw * 4,
                                 GetBlitterPixelFormat(kTexFormatRGBA32), const_cast<ColorRGBA32*>(colors));
    prcore::Surface dest((unsigned long)tw, (unsigned long)th, (unsigned long)rowBytes,
                         GetBlitterPixelFormat(m_Format), buffer);
    dest.BlitImage(source, prcore::Surface::kBlitCopy);
    // The buffer is freed right after this call, so the device call must not keep the pointer
    // beyond its return.
    UploadTile(tileX, tileY, mipLevel, buffer, (int)bytes);
    ORVEX_FREE(kMemTempAlloc, buffer);
}

template <class TransferFunction> void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The enums travel as 32-bit integers through locals, which are copied back only when reading.
    SInt32 format = m_Format, colorSpace = GetStoredColorSpace();
    // The order of these calls is the order of the fields in streamed data, so moving one breaks
    // files already stored.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(colorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if (!transfer.IsReading())
        return;
    m_Format = (TextureFormat)format;
    SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)colorSpace);
    // The device texture, if any, has the old size: the read texture waits for InitTexture.
    DeleteGfxTexture();
}

// Transfer's body is visible only in this source file, so each use defines the override and also
// instantiates the template for that transfer type.
#define ORVEX_SPARSE_TEXTURE_REDIRECT(TransferType)                                                          \
    void SparseTexture::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void SparseTexture::Transfer<TransferType>(TransferType&);
ORVEX_SPARSE_TEXTURE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SPARSE_TEXTURE_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_SPARSE_TEXTURE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SPARSE_TEXTURE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SPARSE_TEXTURE_REDIRECT(SafeBinaryRead)
ORVEX_SPARSE_TEXTURE_REDIRECT(ProxyTransfer)
#undef ORVEX_SPARSE_TEXTURE_REDIRECT

void SparseTexture::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // Remapping visits object references, and none of the fields in Transfer above is one, so the
    // named object's part is enough.
    NamedObject::VirtualRedirectTransfer(transfer);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(SparseTexture, "SparseTexture", false)

namespace
{
void RegisterClass_SparseTextureReal()
{
    RegisterInitializeClassCallback(SparseTexture::GetClassIDStatic(), SparseTexture::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

void InstallSparseTextureClass()
{
    // Only stores the function; the class is registered when the slot is called.
    g_RegisterClassSparseTexture = RegisterClass_SparseTextureReal;
}
