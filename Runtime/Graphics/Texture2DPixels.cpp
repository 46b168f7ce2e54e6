// Texture2D's pixel operations: single pixels, rectangles, whole levels, reading the render
// target back, resizing, run-time compression, applying and encoding.

#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
const char kUnsupportedFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kNoImageReference[] = "Unable to retrieve image reference";
// Covers two refusals: a level outside CountStoredMipmaps, and one for which StoredLevel finds no
// bytes.
const char kInvalidMipLevel[] = "Invalid mip level";

const ColorRGBAf kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);

// One level of one image inside the stored chain; null when the image or level is not stored
// (the device's chain can be longer than the data's for padded sides).
const UInt8* StoredLevel(const SharedTextureData& data, int imageIndex, int mipLevel, int& width, int& height)
{
    // Counted on the data's own sides, not the GL size, since the offsets below are into the
    // stored pixels.
    const int levels = data.HasMipMap() ? CalculateMipMapCount3D(data.GetWidth(), data.GetHeight(), 1) : 1;
    if (imageIndex < 0 || imageIndex >= data.GetImageCount() || mipLevel < 0 || mipLevel >= levels)
        return nullptr;
    const TextureFormat format = data.GetFormat();
    const size_t offset = CalculateMipMapOffset(data.GetWidth(), data.GetHeight(), format, mipLevel);
    const size_t bytes =
        CalculateImageMipLevelSize(data.GetWidth(), data.GetHeight(), format, (unsigned)mipLevel);
    // The level must end within one image's bytes. Past that point lies the next image, or the end
    // of the buffer after the last one.
    if (bytes == 0 || offset + bytes > (size_t)data.GetImageSize())
        return nullptr;
    // Sides halve per level and stop at 1: level 2 of an 8 x 2 image is 2 x 1, because 2 >> 2
    // would give 0.
    width = std::max(data.GetWidth() >> mipLevel, 1);
    height = std::max(data.GetHeight() >> mipLevel, 1);
    // Images lie one after another, GetImageSize() bytes apart, each with its own chain. With 1000
    // bytes per image, image 2 and a level offset of 800, the level starts at byte 2800.
    return data.GetData() + (size_t)imageIndex * (size_t)data.GetImageSize() + offset;
}

std::string UndefinedImage(const char* call, int imageCount)
{
    // Callers pass the image count and the text shows the last valid index: a count of 6 reads "0
    // - 5".
    return Format("%s called on an undefined image (valid values are 0 - %d", call, imageCount - 1);
}
} // namespace

bool Texture2D::CheckHasPixelData() const
{
    // Held data decides, not the readable flag: a texture marked not readable passes while its
    // pixels are still there. The flag merely selects the message once they are gone.
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObject(Format("Texture '%s' has no data", GetName()), this);
    else
        ErrorStringObject(Format("Texture '%s' is not readable, the texture memory can not be accessed from "
                                 "scripts. You can make the texture readable in the Texture Import Settings.",
                                 GetName()),
                          this);
    return false;
}

// Pixels from a download whose cross-domain policy forbids reading stay on the device only.
bool Texture2D::CheckReadAllowed() const
{
    if (m_ReadAllowed)
        return true;
    ErrorStringObject(
        Format("Texture '%s' may not be read: its source does not allow reading its pixels", GetName()),
        this);
    return false;
}

int Texture2D::CountStoredMipmaps() const
{
    // The two chains differ when the sides were padded for the device: data 5 wide and high has 3
    // levels (5, 2, 1), a GL size of 8 x 8 has 4. The smaller count keeps pixel access inside the
    // stored bytes.
    return std::min(CountMipmaps(), CountDataMipmaps());
}

// Changes level 0 in memory and nothing else. The smaller levels and the device texture keep the
// old colour until Apply.
void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData())
        return;
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(UndefinedImage("SetPixel", GetImageCount()), this);
        return;
    }
    // Must come before the reference is taken: it may replace m_TexData by a copy, and a reference
    // from before would write into the buffer that others, such as a pending upload, still hold.
    UnshareTextureData();
    ImageReference image;
    // Compressed formats give no reference, as their pixels cannot be addressed one at a time, so
    // the format decides which error is logged.
    if (!m_TexData->GetImageReference(&image, imageIndex, 0))
    {
        ErrorStringObject(
            IsAnyCompressedTextureFormat(GetTextureFormat()) ? kUnsupportedFormat : kNoImageReference, this);
        return;
    }
    SetImagePixel(image, x, y, (TextureWrapMode)GetWrapMode(), color);
}

// Like SetPixel, changes memory without uploading, but can address any stored level. The level is
// written directly in the texture's format, and the smaller levels are not derived from it.
void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int arraySize,
                          const ColorRGBAf* colors, int mipLevel, int imageIndex)
{
    // An empty rectangle is no error, even on a texture without pixels, so this comes before the
    // checks that log.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckHasPixelData())
        return;
    if (mipLevel < 0 || mipLevel >= CountStoredMipmaps())
    {
        ErrorStringObject(kInvalidMipLevel, this);
        return;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(UndefinedImage("SetPixels", GetImageCount()), this);
        return;
    }
    // Before StoredLevel, since the pointer it returns leads into whichever buffer m_TexData holds
    // at that moment.
    UnshareTextureData();
    int width = 0, height = 0;
    const UInt8* level = StoredLevel(*m_TexData, imageIndex, mipLevel, width, height);
    if (level == nullptr)
    {
        ErrorStringObject(kInvalidMipLevel, this);
        return;
    }
    // StoredLevel serves the reading methods too and so returns const. Writing through the cast is
    // allowed because the data was made private above.
    SetImagePixelBlock(const_cast<UInt8*>(level), width, height, GetTextureFormat(), x, y, blockWidth,
                       blockHeight, arraySize, colors);
}

// Reads level 0 in place. Reading needs no private copy, so the data may stay shared with pending
// uploads.
ColorRGBAf Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    if (!CheckHasPixelData() || !CheckReadAllowed())
        return kOpaqueWhite;
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(UndefinedImage("GetPixel", GetImageCount()), this);
        return kOpaqueWhite;
    }
    int width = 0, height = 0;
    const UInt8* level = StoredLevel(*m_TexData, imageIndex, 0, width, height);
    if (level == nullptr)
        return kOpaqueWhite;
    // The colour passes through 8 bits per channel: a stored 128 comes back as 128 / 255, about
    // 0.502, and a format with finer steps is rounded to these 256 values.
    const ColorRGBA32 c =
        GetImagePixel(level, width, height, GetTextureFormat(), (TextureWrapMode)GetWrapMode(), x, y);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckHasPixelData() || !CheckReadAllowed())
        return kOpaqueWhite;
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(UndefinedImage("GetPixelBilinear", GetImageCount()), this);
        return kOpaqueWhite;
    }
    int width = 0, height = 0;
    const UInt8* level = StoredLevel(*m_TexData, imageIndex, 0, width, height);
    if (level == nullptr)
        return kOpaqueWhite;
    // Scripts may pass anything: a coordinate that is not a number samples at 0.
    return GetImagePixelBilinear(level, width, height, GetTextureFormat(), (TextureWrapMode)GetWrapMode(),
                                 std::isnan(u) ? 0.0f : u, std::isnan(v) ? 0.0f : v);
}

// The common body of both GetPixels overloads, so they refuse the same input with the same
// messages; T is the colour type written to out. It can be defined here because its callers are in
// this file.
template <class T>
bool Texture2D::GetPixelsOfLevel(int x, int y, int blockWidth, int blockHeight, int mipLevel, T* out,
                                 int imageIndex) const
{
    // An empty rectangle counts as success and leaves out untouched, even where pixels are absent
    // or reading is not allowed.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckHasPixelData() || !CheckReadAllowed())
        return false;
    if (mipLevel < 0 || mipLevel >= CountStoredMipmaps())
    {
        ErrorStringObject(kInvalidMipLevel, this);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(UndefinedImage("GetPixels", GetImageCount()), this);
        return false;
    }
    int width = 0, height = 0;
    const UInt8* level = StoredLevel(*m_TexData, imageIndex, mipLevel, width, height);
    if (level == nullptr)
    {
        ErrorStringObject(kInvalidMipLevel, this);
        return false;
    }
    return GetImagePixelBlock(level, width, height, GetTextureFormat(), x, y, blockWidth, blockHeight, out);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* out,
                          int imageIndex) const
{
    return GetPixelsOfLevel(x, y, blockWidth, blockHeight, mipLevel, out, imageIndex);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA32* out,
                          int imageIndex) const
{
    return GetPixelsOfLevel(x, y, blockWidth, blockHeight, mipLevel, out, imageIndex);
}

// Takes one of two routes: uncompressed levels are converted by a blit, compressed ones are
// decoded, through a temporary image if the sides are not whole blocks. Absent pixels or a null
// out give false without a message, unlike GetPixels.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* out, int outCount) const
{
    if (m_TexData == nullptr || out == nullptr)
        return false;
    if (!CheckReadAllowed())
        return false;
    const TextureFormat format = GetTextureFormat();
    ImageReference level;
    if (m_TexData->GetImageReference(&level, 0, mipLevel))
    {
        const SInt64 pixels = (SInt64)level.GetWidth() * level.GetHeight();
        // A larger buffer is accepted and its surplus left alone, whereas SetPixels32 wants the
        // exact count.
        if ((SInt64)outCount < pixels)
        {
            ErrorStringObject(
                Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                       outCount, level.GetWidth(), level.GetHeight()),
                this);
            return false;
        }
        // Wraps the caller's buffer as an RGBA32 image with tightly packed rows, so the blit
        // converts the format straight into it.
        ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out)
            .BlitImage(level);
        return true;
    }
    // No reference means either a compressed format or a level that does not exist. An
    // uncompressed texture can only be the second case and ends here, without a message.
    if (!IsAnyCompressedTextureFormat(format))
        return false;

    // These sizes go down to 1 and are not used further. The decoder needs sides of at least one
    // block, worked out below.
    int dataWidth = 0, dataHeight = 0;
    const UInt8* blocks = StoredLevel(*m_TexData, 0, mipLevel, dataWidth, dataHeight);
    if (blocks == nullptr)
    {
        ErrorStringObject(kInvalidMipLevel, this);
        return false;
    }
    // Compressed levels are stored in whole blocks: the decoded level is at least one block.
    const int s = GetMinimumTextureMipSizeForFormat(format);
    // With blocks of 4, level 3 of a 16 x 16 texture would be 2 x 2 but is taken as 4 x 4, the
    // block actually stored.
    const int width = std::max(m_TexData->GetWidth() >> mipLevel, s);
    const int height = std::max(m_TexData->GetHeight() >> mipLevel, s);
    // Sides of whole blocks let the decoder write directly into out, without a temporary image.
    if (width % s == 0 && height % s == 0)
    {
        if ((SInt64)outCount < (SInt64)width * height)
        {
            ErrorStringObject(
                Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                       outCount, width, height),
                this);
            return false;
        }
        return DecompressNativeTextureFormatWithMipLevel(format, width, height, mipLevel, blocks, width,
                                                         height, reinterpret_cast<UInt32*>(out));
    }
    // Rounds up to whole blocks: with s = 4, a side of 10 gives (10 + 3) / 4 * 4 = 12. A 10 x 6
    // level therefore asks for room for 12 x 8 = 96 pixels, although the blit at the end fills 60.
    const int roundedWidth = (width + s - 1) / s * s, roundedHeight = (height + s - 1) / s * s;
    if ((SInt64)outCount < (SInt64)roundedWidth * roundedHeight)
    {
        ErrorStringObject(
            Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                   outCount, roundedWidth, roundedHeight),
            this);
        return false;
    }
    // Decoded to the side first, because the decoder's rows are 12 pixels long in that example
    // while the rows in out are 10.
    Image decoded(roundedWidth, roundedHeight, kTexFormatRGBA32);
    if (!decoded.IsValidImage() || !DecompressNativeTextureFormatWithMipLevel(
                                       format, width, height, mipLevel, blocks, roundedWidth, roundedHeight,
                                       reinterpret_cast<UInt32*>(decoded.GetImageData())))
        return false;
    // The clip leaves out the columns and rows added by rounding. Rows in out are packed at the
    // level's own width, so row 1 of a level 10 wide starts at index 10, not 12.
    ImageReference(width, height, width * 4, kTexFormatRGBA32, out)
        .BlitImage(decoded.ClipImage(0, 0, width, height));
    return true;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int count)
{
    if (m_TexData == nullptr)
        return;
    UnshareTextureData();
    ImageReference level;
    // Compressed formats end here too, as they give no image reference.
    if (colors == nullptr || !m_TexData->GetImageReference(&level, 0, mipLevel) ||
        (SInt64)count != (SInt64)level.GetWidth() * level.GetHeight())
        return;
    // The cast is there because ImageReference takes a writable pointer; the colours are the
    // source of the blit, which converts them to the texture's format.
    level.BlitImage(ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4,
                                   kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
}

void Texture2D::ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX,
                           int destY, bool flip, bool rebuildMipMaps)
{
    // The destination corner must lie inside the texture, while a size that reaches beyond it is
    // trimmed later: at width 16, destX 15 leaves one column and destX 16 is refused.
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", this);
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    RenderTexture* active = RenderTexture::GetActive();
    // An active render texture can be read outside a frame; the system frame buffer cannot. The
    // message does not end the call.
    if ((device == nullptr || !device->IsInsideFrame()) && active == nullptr)
        ErrorStringObject(
            "ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
            "frame.",
            this);
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d",
                                 imageIndex, GetImageCount() - 1),
                          this);
        return;
    }
    if (m_TexData == nullptr)
    {
        ErrorStringObject(kNoImageReference, this);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32)
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", this);
        return;
    }
    UnshareTextureData();
    ImageReference destination;
    if (!m_TexData->GetImageReference(&destination, imageIndex, 0))
    {
        ErrorStringObject(kNoImageReference, this);
        return;
    }

    // Script rectangles are clipped in 64 bits: any int may come in.
    SInt64 x = sourceX, y = sourceY, w = width, h = height;
    // Without an active render texture the source is the system frame buffer, where the rectangle
    // is relative to the window's corner: sourceX 10 with the window at 100 reads from 110. The
    // hook may be unset, and then no offset applies.
    if (active == nullptr)
    {
        Rectf window;
        bool (*getWindowRect)(Rectf&) = GetRenderTextureCameraHooks().getWindowRect;
        if (getWindowRect != nullptr && getWindowRect(window))
        {
            x += (SInt64)window.x;
            y += (SInt64)window.y;
        }
    }
    // Cutting off the part below 0 keeps the far edge in place: x = -10 with w = 64 becomes x = 0
    // with w = 54.
    if (x < 0)
    {
        w += x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        y = 0;
    }
    // Comes after the cut at 0, so that what gets trimmed to the room right of destX is the width
    // still left.
    w = std::min(w, (SInt64)GetDataWidth() - destX);
    h = std::min(h, (SInt64)GetDataHeight() - destY);
    // The device adds the size to the position in int.
    w = std::min(w, (SInt64)INT_MAX - x);
    h = std::min(h, (SInt64)INT_MAX - y);
    // The cuts can leave a negative size: x = -100 with w = 64 gives w = -36, a rectangle wholly
    // outside the source.
    if (w <= 0 || h <= 0 || device == nullptr)
        return;

    device->ReadbackImage(destination, (int)x, (int)y, (int)w, (int)h, destX, destY);
    // Flips just the rectangle that was read; the rest of the texture keeps its rows.
    if (flip)
        destination.ClipImage(destX, destY, (int)w, (int)h).FlipImageY();
    // After the flip, so that the smaller levels are built from the final level 0.
    if (rebuildMipMaps && HasMipMap())
        RebuildMipMap();
}

// The old pixels are dropped, and a texture with several images comes out with one. Any mipMaps
// other than 0 asks for a full chain.
bool Texture2D::ResizeWithFormat(int width, int height, TextureFormat format, int mipMaps)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", this);
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    // Only the mip-chain option: the others (an unfilled buffer, kept device textures) are the
    // engine's own.
    return InitTexture(width, height, format, mipMaps != 0 ? 1 : 0, 1, 0);
}

// InitTexture drops the old pixels, so the chain is first copied out as RGBA32, then the texture
// is made anew in the DXT format and filled from that copy. Without S3TC support, or when already
// compressed, the texture silently stays as it is.
void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
    {
        ErrorStringObject(
            Format("Texture '%s' is not readable, Compress will not work. You can make the texture "
                   "readable in the Texture Import Settings.",
                   GetName()),
            this);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    if (!gGraphicsCaps.hasS3TCCompression || IsAnyCompressedTextureFormat(format))
        return;

    // The whole chain of image 0 as RGBA32, level by level, unscaled.
    const int width = GetDataWidth(), height = GetDataHeight();
    const bool mipMaps = HasMipMap();
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    dynamic_array<UInt8> chain(kMemTempAlloc);
    // At 4 bytes per pixel, a 4 x 4 texture takes 64 + 16 + 4 = 84 bytes with its chain and 64
    // without.
    chain.resize_uninitialized(mipMaps ? CalculateImageMipMapSize(width, height, kTexFormatRGBA32)
                                       : CalculateImageSize(width, height, kTexFormatRGBA32));
    for (int level = 0; level < levels; ++level)
    {
        const int levelWidth = std::max(width >> level, 1), levelHeight = std::max(height >> level, 1);
        ImageReference image(levelWidth, levelHeight, levelWidth * 4, kTexFormatRGBA32,
                             chain.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
        // Asking for exactly a level's size makes the extraction pick that level. A failure here
        // leaves the texture unchanged, since InitTexture has not run yet.
        if (!ExtractImageInternal(&image, false, 0))
            return;
    }

    // Judged by the format saved at the start; after InitTexture the texture would report the DXT
    // one.
    const bool dxt5 = HasAlphaTextureFormat(format);
    const TextureFormat target = dxt5 ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!InitTexture(width, height, target, mipMaps ? 1 : 0, 1, 0))
    {
        ErrorStringObject("Unable to create destination texture", this);
        return;
    }
    UnshareTextureData();
    FastCompressImageChain(width, height, levels, chain.data(), m_TexData->GetData(),
                           (size_t)m_TexData->GetImageSize(), dxt5, highQuality);
    // Frees the uncompressed copy before the upload, so the two do not add up in memory.
    chain.clear_dealloc();
    // The smaller levels were compressed from their own pixels, and RebuildMipMap handles
    // uncompressed formats only, so the chain goes up as it is.
    UpdateImageDataDontTouchMipmap();
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    // Set before the upload, because UploadTexture drops the pixels of a texture that is not
    // readable once it has sent them. Set afterwards, the CPU copy would stay in memory.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // A compressed texture is uploaded with the levels it has, even when the caller asks for new
    // ones.
    if (updateMipMaps && !IsAnyCompressedTextureFormat(GetTextureFormat()))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

bool Texture2D::EncodeToPNG(dynamic_array<UInt8>& output)
{
    return Texture2D_EncodeTo(*this, output, 0, 0);
}

bool Texture2D::EncodeToJPG(dynamic_array<UInt8>& output, int quality)
{
    return Texture2D_EncodeTo(*this, output, 1, quality);
}

// Shared by both encoders: any kind but 0 means JPEG, and quality matters there alone. The
// refusals return before an encoder runs and so leave output as it was.
bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<UInt8>& output, int kind, int quality)
{
    if (IsAnyCompressedTextureFormat(texture.GetTextureFormat()))
    {
        ErrorStringObject(kUnsupportedFormat, &texture);
        return false;
    }
    ImageReference image;
    // The write form makes the pixels private first, so encoding a texture whose data is shared
    // costs a copy of them.
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject(kNoImageReference, &texture);
        return false;
    }
    if (!texture.CheckReadAllowed())
        return false;
    const bool encoded =
        kind == 0 ? ConvertImageToPNGBuffer(image, output) : ConvertImageToJPGBuffer(image, output, quality);
    if (!encoded)
        ErrorStringObject(Format("Failed to encode to %s", kind == 0 ? "PNG" : "JPG"), &texture);
    return encoded;
}
