#pragma once

// The 2D texture asset: its pixels (one or more images of one format, each with an optional mip
// chain, rows from the bottom of the picture) in reference-counted shared data that pending device
// uploads hold too, so every writer first takes a private copy; its stored form; its upload.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

struct ColorRGBA32;
struct ColorRGBAf;
struct ImageReference;
class SharedTextureData;

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)
    // The largest width or height a texture takes.
    static const int kMaxTextureSize = 16384;

    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    // The base's reset, then the default sampler settings.
    void Reset() override;
    // The object alone: the pixels are not counted.
    int GetRuntimeMemorySize() const override { return (int)sizeof(Texture2D); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ThreadedCleanup();

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    // After the name: sizes, format, flags, settings and the pixels as typeless data. Stored sizes
    // that disagree with each other are refused with an error and leave no pixels.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Creation options: 1 a full mip chain, 8 upload flag 4 on every upload, 16 the buffer left
    // unfilled (else every byte is 0xCD), 32 the device textures kept and only the pixels replaced.
    // Replaces the pixels by imageCount images of width x height in format. False, leaving the
    // texture as it was, for sizes outside 1..kMaxTextureSize or an invalid format (both logged),
    // an image count below 1 or more bytes than 32 bits count. A native texture is registered
    // under the main ID.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                             intptr_t nativeTexture);
    // The loading pipeline's main-thread step: what the loading thread left to integrate. Nothing
    // for these textures, which upload in their awake.
    static void IntegrateLoadedImmediately();

    TextureDimension GetDimension() const override { return m_TextureDimension; }
    // Whether the device takes this texture's sides as they are.
    bool IsNPOTAllowed() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    // The unscaled ID once the padded copy is uploaded, else the main ID.
    TextureID GetUnscaledTextureID() const override;
    // With mip maps the chain down to 1 x 1 of the GL size, else 1.
    int CountMipmaps() const override;
    void MainThreadCleanup() override;
    // The main ID, and the unscaled one once uploaded.
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // Sends the pixels to the device under the main ID, with the master texture limit applied;
    // recreate makes the device texture anew. Sides the device does not take go as a rescaled
    // copy under the main ID and an edge-padded one under the unscaled ID. A texture that is not
    // readable drops its pixels afterwards.
    virtual void UploadTexture(bool recreate);
    // The data to upload under the main and the unscaled ID, each with a reference of its own:
    // the texture's own data when the device takes its sides, else new copies.
    void CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded);
    // Rebuilds every image's chain from its level 0; uncompressed formats only.
    virtual void RebuildMipMap();
    // The pixels changed: the chain rebuilt and uploaded, or uploaded as it is.
    void UpdateImageData();
    void UpdateImageDataDontTouchMipmap();
    // Recomputes the power-of-two flag; an NPOT texture without mip maps clamps under restricted
    // support.
    void UpdatePOTStatus();
    // Deletes the uploaded device textures; the pixels stay.
    void DeleteGfxTexture();
    bool IsTextureUploaded() const { return m_TextureUploaded; }
    TextureFormat GetTextureFormat() const;
    int GetImageCount() const;
    int GetInitFlags() const { return m_Flags; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    int GetRowBytes() const;
    // The pixels of one image, made private first; null without storage or for an image outside
    // the count.
    UInt8* GetRawImageData(int image = 0);

    // Pixel data sharing: the data with one more reference (null without data), and a private
    // copy taken when anyone else holds it.
    SharedTextureData* AcquireSharedTextureData();
    const SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    void UnshareTextureData();
    // Row y (0 at the bottom) of image 0.
    UInt8* GetRow(int y) { return GetRawImageData() + (size_t)y * GetRowBytes(); }

    // The image's level nearest the destination's size, rescaled into it and converted to its
    // format. Without pixels logs "Texture is not accessible." and gives false.
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    // As ExtractImage; without scale the level is copied top-left and its border repeated.
    bool ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const;
    // The blocks of the level nearest width x height; false (said) without pixels.
    bool ExtractCompressedImageInternal(UInt8* dst, int width, int height, int imageIndex) const;
    void ExtractMipLevel(SharedTextureData* dst, int imageIndex, int mipLevel, bool compressedCopy,
                         bool scale);
    // A view of one level; false without pixels or for compressed formats. The write form makes
    // the pixels private first.
    bool GetImageReferenceInternal(ImageReference* image, int imageIndex, int mipLevel) const;
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel);
    // As CountMipmaps, on the data size.
    int CountDataMipmaps() const;
    // Set by dropping the CPU copy for good: such a texture is not uploaded again.
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }

    // The live texture with that instance ID, else null.
    static Texture2D* FindLive(int instanceID);
    // Cleared once a downloaded texture without permission was used: scripts may no longer read
    // the screen.
    static bool s_ScreenReadAllowed;

    // Pixel access for scripts and engine features. Refusals are logged as errors; getters then
    // give opaque white, block operations false. Image 0 for 2D textures, 0 to 5 for cube faces.
    // Single pixels follow the wrap mode; rectangles must lie inside the level.
    // True with pixel data; otherwise says why (no data, or not readable).
    bool CheckHasPixelData() const;
    // False, said, while reading is not allowed (a download's cross-domain policy).
    bool CheckReadAllowed() const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors,
                   int mipLevel, int imageIndex);
    // The reads also refuse while reading is not allowed.
    ColorRGBAf GetPixel(int imageIndex, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* out,
                   int imageIndex) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA32* out,
                   int imageIndex) const;
    // A whole level of image 0; compressed levels are decoded, counted in whole blocks.
    bool GetPixels32(int mipLevel, ColorRGBA32* out, int outCount) const;
    // Only when count is exactly the level's pixel count; otherwise nothing, silently.
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int count);
    // Copies a rectangle of the current render target to (destX, destY) of level 0, clipped to
    // both; the caller applies the texture afterwards.
    void ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX, int destY,
                    bool flip, bool rebuildMipMaps);
    // New uncompressed pixels (0xCD, not resampled) of that size and format.
    bool ResizeWithFormat(int width, int height, TextureFormat format, int mipMaps);
    // Image 0 with its chain to DXT5 when the format has alpha, else DXT1, and uploaded.
    void Compress(bool highQuality);
    // Uploads the changes; making the texture no longer readable drops its CPU copy for good.
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    // Level 0 of image 0 appended as a PNG or JPEG file image.
    bool EncodeToPNG(dynamic_array<UInt8>& output);
    bool EncodeToJPG(dynamic_array<UInt8>& output, int quality);

  protected:
    // The checked InitTexture's work: new pixels of imageSize bytes per image (the old ones
    // dropped, and the device textures unless option 32 keeps them), sizes, options, GL size.
    void InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int flags,
                             int imageCount);
    // Drops this texture's reference to its pixels (freed with the last one).
    void ReleaseTextureData();
    void SetTextureUploaded(bool uploaded) { m_TextureUploaded = uploaded; }

  private:
    // Levels that pixel access may address: the stored chain, which the device's may exceed.
    int CountStoredMipmaps() const;
    template <class T>
    bool GetPixelsOfLevel(int x, int y, int blockWidth, int blockHeight, int mipLevel, T* out,
                          int imageIndex) const;
    // GL size from the data size and the device's non-power-of-two rules; an NPOT texture without
    // mip maps clamps under restricted support.
    void UpdateGLSizeAndPOTStatus();
    // Releases the pixels and deletes the uploaded device textures.
    void DestroyTexture();
    // A buffer for a copy in format: the data size rounded up as the device takes it for that
    // format, with the texture's mip setting and image count, filled with 0xCD.
    SharedTextureData* AllocateScaledOrPaddedData(TextureFormat format) const;
    // The label the pixel buffer takes: the texture cache's when the texture lives there.
    MemLabelId GetTextureDataLabel() const;

    TextureDimension m_TextureDimension;
    int m_Width, m_Height;
    int m_GLWidth, m_GLHeight;
    bool m_IsPowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
    TextureID m_UnscaledTexID;
    int m_Flags;
    intptr_t m_NativeTexture;
    SharedTextureData* m_TexData;
};

// Non-power-of-two sides: with mip maps only under full support, without under any.
bool IsNPOTTextureAllowed(bool mipMaps);
// 0 for compressed formats.
int GetBytesForOnePixel(TextureFormat format);
// Pixels read from a file of the other byte order: 16-bit formats (2, 7, 13) swap by 16-bit
// units, ARGB float (6) by 32-bit units, the rest stay.
void ConvertTextureEndianessRead(int format, unsigned char* data, int byteCount);
// The pixels a writer stores: data itself, or swapped into scratch for a file of the other byte
// order (whose readers swap them back).
UInt8* PixelsInStoredByteOrder(bool otherByteOrder, int format, UInt8* data, int byteCount,
                               dynamic_array<UInt8>& scratch);

// The encoders of EncodeToPNG (kind 0) and EncodeToJPG (kind 1, with the quality).
bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<UInt8>& output, int kind, int quality);

// A new texture made from code, as every code path makes one: under the label, with an instance
// ID, reset and woken (mode 4). It has no pixels until InitTexture.
Texture2D* CreateTexture2DFromCode(MemLabelId label);

// Makes the class's registration, and its base Texture's, the real one (instead of the stand-ins);
// before the classes are registered.
void InstallTexture2DClass();
