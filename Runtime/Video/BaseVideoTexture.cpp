/*
 * Converts YUV pictures into a CPU pixel buffer and sends that buffer to a device texture that may
 * be larger. InitVideoMemory sizes both and has to come first; after it a source fills the buffer,
 * through YuvToRgb or YUYVToRGBA for YUV input, and UploadTextureData pushes the result to the
 * device. The conversions read process-wide tables that the first constructed texture fills. The
 * static functions at the end walk copies of gVideoList, which the constructor adds to and
 * MainThreadCleanup or the destructor removes from. Device calls are skipped while there is no
 * device.
 */
#include "Runtime/Video/BaseVideoTexture.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Video/MoviePlayback.h"

#include <algorithm>
#include <climits>
#include <cstring>

std::vector<BaseVideoTexture*> gVideoList;

int BaseVideoTexture::sAdjCrr[256];
int BaseVideoTexture::sAdjCrg[256];
int BaseVideoTexture::sAdjCbg[256];
int BaseVideoTexture::sAdjCbb[256];
int BaseVideoTexture::sAdjY[256];
UInt8 BaseVideoTexture::sClampBuff[1024];

namespace
{
bool s_TablesReady = false;

GfxDevice* GetGfxDevicePtr()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

// The smallest power of two not below value, and 1 for zero: 100 gives 128, 128 stays. The loop
// stops at 2^30 because one more doubling would overflow a signed int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Clamps a channel value of -384 to 639 to a byte.
inline UInt8 Clamp(int value)
{
    return BaseVideoTexture::sClampBuff[384 + value];
}

// Bytes 1, 2 and 3 of a pixel from one luma and the block's chroma; byte 0 (alpha) stays.
inline void WriteRgb(UInt8* pixel, int y, int u, int v)
{
    // No range check is needed: the tables keep the sums between -277 (blue, y 0 and u 0) and 534
    // (blue, y 255 and u 255), inside what Clamp accepts.
    const int luma = BaseVideoTexture::sAdjY[y];
    pixel[1] = Clamp(luma + BaseVideoTexture::sAdjCrr[v]);
    pixel[2] = Clamp(luma - (BaseVideoTexture::sAdjCbg[u] + BaseVideoTexture::sAdjCrg[v]));
    pixel[3] = Clamp(luma + BaseVideoTexture::sAdjCbb[u]);
}
} // namespace

void BaseVideoTexture::GenerateLookupTables()
{
    if (s_TablesReady)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Arithmetic shifts round toward minus infinity, as the fixed-point formulas expect.
        sAdjCrr[i] = (409 * i - 52224) >> 8;
        // The subtracted constants fold in the chroma centre of 128 and a rounding half: 208 * 128
        // - 128 = 26496. A neutral chroma of 128 thus gives 128 >> 8 = 0 in all four chroma
        // tables.
        sAdjCrg[i] = (208 * i - 26496) >> 8;
        sAdjCbg[i] = (100 * i - 12672) >> 8;
        sAdjCbb[i] = (516 * i - 65920) >> 8;
        // Video black, 16, maps to 0, since 298 * 16 = 4768. Lower luma goes negative, down to
        // -19, and is left to the clamp table.
        sAdjY[i] = (298 * i - 4768) >> 8;
    }
    std::memset(sClampBuff, 0, 384);
    for (int i = 0; i < 256; ++i)
        sClampBuff[384 + i] = UInt8(i);
    // Entries 0 to 383 are 0, 384 to 639 count from 0 to 255, and the last 384 are 255, so a sum
    // of -5 reads entry 379 and gives 0, while 300 reads entry 684 and gives 255.
    std::memset(sClampBuff + 640, 255, 384);
    s_TablesReady = true;
}

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    GenerateLookupTables();
    gVideoList.push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // Inside a destructor the call reaches this class's own version, so a derived class that
    // overrides it must release its extra resources itself.
    ReleaseVideoMemory();
    // A texture never cleaned up on the main thread still leaves the list.
    auto it = std::find(gVideoList.begin(), gVideoList.end(), this);
    if (it != gVideoList.end())
        gVideoList.erase(it);
}

void BaseVideoTexture::MainThreadCleanup()
{
    DeleteGfxTexture();
    auto it = std::find(gVideoList.begin(), gVideoList.end(), this);
    // The destructor searches the list again later, so removal has to tolerate an entry that is
    // already gone.
    if (it != gVideoList.end())
        gVideoList.erase(it);
    Super::MainThreadCleanup();
}

void BaseVideoTexture::DeleteGfxTexture()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DeleteTexture(GetTextureID());
}

TextureColorSpace BaseVideoTexture::UploadColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? GetStoredColorSpace() : TextureColorSpace(0);
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // A movie loaded again gets a buffer of its new size; the old one is released first.
    ReleaseVideoMemory();
    m_DataWidth = std::max(0, width);
    m_DataHeight = std::max(0, height);
    const bool npot = IsNPOTTextureAllowed(false);
    m_TextureWidth = npot ? m_DataWidth : NextPowerOfTwo(m_DataWidth);
    m_TextureHeight = npot ? m_DataHeight : NextPowerOfTwo(m_DataHeight);
    // The buffer gets one column and one row beyond the picture where the texture has room for
    // them; UploadTextureData fills them with edge copies. A 100 by 50 picture padded to 128 by 64
    // has a 101 by 51 buffer; without padding the buffer is exactly 100 by 50.
    m_BufferWidth = std::min(m_DataWidth + (m_DataWidth < INT_MAX ? 1 : 0), m_TextureWidth);
    m_BufferHeight = std::min(m_DataHeight + (m_DataHeight < INT_MAX ? 1 : 0), m_TextureHeight);
    if (m_IsReadable)
    {
        // Guards the m_BufferHeight + 1 below, which is int arithmetic.
        if (m_BufferHeight == INT_MAX)
        {
            ErrorString("integer overflow in addition");
            return;
        }
        // The extra row is the spare one before the picture, so a 101 by 51 buffer takes 101 * 52
        // = 5252 pixels. Staying below 2^30 pixels keeps the byte count below 2^32.
        const size_t pixels = size_t(m_BufferWidth) * size_t(m_BufferHeight + 1);
        if (pixels >= (size_t(1) << 30))
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        m_Allocation = static_cast<UInt32*>(ORVEX_MALLOC(GetMemoryLabel(), std::max<size_t>(pixels, 1) * 4));
        if (m_Allocation == nullptr)
            return;
        // The picture starts one row into the allocation, so m_Allocation, not this pointer, is
        // what must be freed.
        m_ImageBuffer = m_Allocation + m_BufferWidth;
        // 255 as a 32-bit value: alpha 0xFF first, colour 0.
        const size_t area = size_t(m_BufferWidth) * size_t(m_BufferHeight);
        // YuvToRgb leaves alpha alone and relies on this fill for opaque pixels.
        std::fill(m_ImageBuffer, m_ImageBuffer + area, UInt32(255));
    }
    CreateGfxTextureAndUploadData(false);
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_Allocation != nullptr)
        ORVEX_FREE(GetMemoryLabel(), m_Allocation);
    // Both pointers are cleared, as the image buffer points into the freed block; a second call
    // then frees nothing, and the conversions return early on the null buffer.
    m_Allocation = nullptr;
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::CreateGfxTextureAndUploadData(bool uploadPicture)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (m_IsReadable)
    {
        // With equal sizes the buffer can serve as the whole texture. Otherwise its rows are
        // shorter than the texture's, so the full texture is created from opaque black and the
        // picture goes in as a sub-rectangle.
        if (m_TextureWidth == m_BufferWidth && m_TextureHeight == m_BufferHeight)
        {
            if (m_ImageBuffer != nullptr)
                UploadGfxTextureBuffer(m_ImageBuffer);
        }
        else
        {
            std::vector<UInt32> blank(size_t(m_TextureWidth) * size_t(m_TextureHeight), UInt32(255));
            UploadGfxTextureBuffer(blank.data());
            if (uploadPicture)
                UploadTextureData();
        }
        m_DidUpdateThisFrame = true;
    }
    if (device != nullptr)
        device->SetTextureParams(GetTextureID(), kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false,
                                 UploadColorSpace());
    // Limits sampling to the picture within the padded texture: 100 / 128 = 0.78125 across. A zero
    // texture size gives 1 instead of a division by zero.
    SetUVScale(m_TextureWidth > 0 ? float(m_DataWidth) / float(m_TextureWidth) : 1.0f,
               m_TextureHeight > 0 ? float(m_DataHeight) / float(m_TextureHeight) : 1.0f);
    NotifyUVScaleChanged();
}

// Expects m_TextureWidth * m_TextureHeight pixels, not the buffer's size. The device texture is
// replaced under the same ID.
void BaseVideoTexture::UploadGfxTextureBuffer(const UInt32* pixels)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    device->DeleteTexture(GetTextureID());
    const size_t bytes = size_t(m_TextureWidth) * size_t(m_TextureHeight) * 4;
    device->UploadTexture2D(GetTextureID(), kTexDim2D, reinterpret_cast<const unsigned char*>(pixels), int(bytes),
                            m_TextureWidth, m_TextureHeight, GetBufferTextureFormat(), 1, 3, TextureUsageMode(0),
                            UploadColorSpace());
    s_TextureIDMap[GetTextureID()] = this;
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
    {
        // Without a buffer there is nothing to send, but a texture marked as not readable still
        // reports an update.
        m_DidUpdateThisFrame = !m_IsReadable;
        return;
    }
    const size_t width = size_t(m_BufferWidth);
    // The edge copies keep bilinear filtering from blending in the padding.
    if (m_DataHeight < m_BufferHeight && m_BufferHeight > 1 && m_DataHeight > 0)
        std::memcpy(m_ImageBuffer + size_t(m_DataHeight) * width, m_ImageBuffer + size_t(m_DataHeight - 1) * width,
                    width * 4);
    // Runs over all buffer rows, the row copied above included, so the corner pixel is filled too.
    // For a 100 by 50 picture, column 99 goes to column 100.
    if (m_DataWidth < m_BufferWidth && m_BufferWidth > 1 && m_BufferHeight > 0 && m_DataWidth > 0)
        for (int row = 0; row < m_BufferHeight; ++row)
        {
            UInt32* line = m_ImageBuffer + size_t(row) * width;
            line[m_DataWidth] = line[m_DataWidth - 1];
        }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const unsigned char*>(m_ImageBuffer),
                                       int(width * size_t(m_BufferHeight) * 4), 0, 0, 0, m_BufferWidth, m_BufferHeight,
                                       GetBufferTextureFormat(), UploadColorSpace());
    m_DidUpdateThisFrame = true;
}

void BaseVideoTexture::YuvToRgb(const YuvFrame& frame)
{
    if (frame.y == nullptr || frame.height < 1 || m_ImageBuffer == nullptr)
        return;
    // The picture is never written past the buffer: a larger frame is cut to it.
    const int width = std::min(frame.width, m_BufferWidth);
    // Cutting may leave an odd height where the frame still has a following row: 6 rows cut to 5
    // make the last pass write its second row to the spare row.
    const int height = std::min(frame.height, m_BufferHeight);
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(m_BufferWidth, GetBufferTextureFormat());
    UInt8* buffer = reinterpret_cast<UInt8*>(m_ImageBuffer);
    const int chromaBase = (frame.offsetY / 2) * frame.uvStride + frame.offsetX / 2;
    for (int row = 0; row < height; row += 2)
    {
        const UInt8* y0 = frame.y + size_t(frame.offsetY + row) * frame.yStride + frame.offsetX;
        const UInt8* y1 = y0 + frame.yStride;
        const UInt8* u = frame.u + chromaBase + (row * frame.uvStride) / 2;
        const UInt8* v = frame.v + chromaBase + (row * frame.uvStride) / 2;
        // Upside down: the picture's top row is the buffer's last. The odd height's extra row lands
        // in the spare row before the buffer.
        UInt8* d0 = buffer + ptrdiff_t(height - 1 - row) * ptrdiff_t(rowBytes);
        UInt8* d1 = d0 - rowBytes;
        // Tests the frame's own height, so for a 5-row frame the pass at row 4 neither reads a
        // sixth luma row nor writes one.
        const bool second = row + 1 < frame.height;
        for (int x = 0; x < width; x += 2)
        {
            const int cu = *u, cv = *v;
            WriteRgb(d0 + x * 4, y0[x], cu, cv);
            if (second)
                WriteRgb(d1 + x * 4, y1[x], cu, cv);
            if (x + 1 < width)
            {
                WriteRgb(d0 + x * 4 + 4, y0[x + 1], cu, cv);
                if (second)
                    WriteRgb(d1 + x * 4 + 4, y1[x + 1], cu, cv);
            }
            // One chroma pair serves a block of 2 by 2 pixels, so the pointers advance once per
            // two columns, by uvStep bytes.
            u += frame.uvStep;
            v += frame.uvStep;
        }
    }
}

void BaseVideoTexture::YUYVToRGBA(const UInt16* source, int sourceStride)
{
    if (source == nullptr || m_ImageBuffer == nullptr)
        return;
    const int stride = sourceStride != 0 ? sourceStride : m_BufferWidth;
    const int width = std::min(m_DataWidth, m_BufferWidth), height = std::min(m_DataHeight, m_BufferHeight);
    for (int row = 0; row < height; ++row)
    {
        // The stride counts 16-bit units, one per pixel. Each four bytes hold luma, u, luma, v for
        // two neighbouring pixels, which share the chroma.
        const UInt8* s = reinterpret_cast<const UInt8*>(source + size_t(row) * stride);
        UInt8* d = reinterpret_cast<UInt8*>(m_ImageBuffer + size_t(height - 1 - row) * m_BufferWidth);
        for (int x = 0; x + 1 < width; x += 2, s += 4, d += 8)
        {
            d[0] = d[4] = 255;
            WriteRgb(d, s[0], s[1], s[3]);
            WriteRgb(d + 4, s[2], s[1], s[3]);
        }
    }
}

bool BaseVideoTexture::ExtractImage(ImageReference* image, int) const
{
    if (m_ImageBuffer == nullptr || image == nullptr)
        return false;
    // The picture's own size with the buffer's row length leaves the extra edge column and row out
    // of the image.
    const ImageReference source(m_DataWidth, m_DataHeight, m_BufferWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    image->BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // A texture's update may not add or remove textures; a copy keeps the walk safe anyway.
    const std::vector<BaseVideoTexture*> list = gVideoList;
    for (BaseVideoTexture* texture : list)
    {
        // Cleared for paused textures as well, so the flag is true only when an upload has
        // happened since this point.
        texture->m_DidUpdateThisFrame = false;
        if (texture->IsPlaying())
            texture->Update();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(gVideoList))
        texture->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(gVideoList))
    {
        // The unload and upload that follow do nothing in this class; they matter for derived
        // classes that override them.
        texture->Stop();
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void BaseVideoTexture::SuspendVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(gVideoList))
        texture->Suspend();
}

void BaseVideoTexture::ResumeVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(gVideoList))
        texture->Resume();
}

// Update is pure virtual, so only derived classes can be instantiated, which is why the class is
// registered as abstract.
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(BaseVideoTexture, "BaseVideoTexture")

void RegisterClass_BaseVideoTexture()
{
    RegisterInitializeClassCallback(BaseVideoTexture::GetClassIDStatic(), BaseVideoTexture::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
