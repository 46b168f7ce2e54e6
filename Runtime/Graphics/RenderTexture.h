#pragma once

// A texture the device draws into. It records the requested size, samples, formats and options;
// the device surfaces behind it (colour, an optional resolve surface for multisampling, depth) are
// made on demand by Create and dropped by Release. Every awoken render texture is listed, so that
// a device reset or switching render textures off releases them all. Main thread.

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"

namespace Glintwork
{
struct FastPropertyName;
}

enum
{
    kRenderTextureFormatCount = 22
};
// Bytes per pixel of each render-texture format, and of each depth-buffer format.
extern const int kRenderTextureFormatBPP[kRenderTextureFormatCount];
extern const int kDepthFormatBPP[3];

// SetActive flags.
enum
{
    kRTActiveKeepViewport = 1,
    kRTActiveFlag2 = 2,         // passed on as setup flag 8
    kRTActiveDontLoadColor = 4, // colour load actions 2; setup flag 1
    kRTActiveDontLoadDepth = 8, // depth load action 2; setup flag 2, which also resolves the previous target
};

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The estimate times the samples, clamped to int; the 64-bit form is what the device counts.
    int GetRuntimeMemorySize() const override;
    SInt64 GetRuntimeMemorySize64() const;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // "m_Name", the size, samples, formats, three mip and colour flags, then "m_TextureSettings".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    TextureDimension GetDimension() const override { return m_Dimension; }
    // The pixels live only on the device.
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Makes the device surfaces; true when the texture is created afterwards. Failures are logged.
    bool Create();
    // Drops the surfaces; releasing the active target is reported and clears it.
    void Release();
    void DestroySurfaces();
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }

    // Render textures can be used: the device supports them and the switch is on.
    static bool IsEnabled();
    // Switching off targets the back buffer and releases every listed texture first.
    static void SetEnabled(bool enabled);
    // Back buffer current, every listed texture released (device reset and clean-up).
    static void ReleaseAll();
    static int GetLiveRenderTextureCount();
    // The live render texture of that instance ID; null for 0, one destroyed or another class.
    static RenderTexture* FindFromInstanceID(int instanceID);

    // The single colour target rt (the back buffer for null, when disabled or when creation fails).
    static void SetActive(RenderTexture* rt, int mipLevel = 0, CubemapFace face = kCubeFaceUnknown,
                          UInt32 flags = 0);
    static bool SetActive(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                          RenderTexture* rt, int mipLevel, CubemapFace face, UInt32 flags);
    // Applies a complete setup; of the flags only kRTActiveKeepViewport is read.
    static bool SetActive(RenderTexture* rt, const GfxRenderTargetSetup& setup, UInt32 flags);
    static RenderTexture* GetActive();
    static void FindAndSetSRGBWrite(RenderTexture* rt);

    void ResolveAntiAliasedSurface();
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    void MarkRestoreExpected();
    // Copies a rectangle of the current target into the texture, creating it first.
    void GrabPixels(int x, int y, int width, int height);
    // A positive (true) or negative vertical texel size, unless the device uses GL texture coordinates.
    void CorrectVerticalTexelSize(bool positive);
    // This texture as a global shader texture of that name, scale (1, 1) and offset (0, 0).
    void SetGlobalProperty(const Glintwork::FastPropertyName& name);
    void UpdateTexelSize();

    // Each is refused with an error once the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimension(TextureDimension dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool enable);
    void SetDepthFormat(DepthBufferFormat format);
    void SetColorFormat(RenderTextureFormat format);
    // The mip flag as the device can honour it for this dimension.
    bool GetSupportedMipMapFlag(bool mipMap) const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    DepthBufferFormat GetDepthFormat() const { return m_DepthFormat; }
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsSecondaryTextureIDUsed() const { return m_SecondaryTexIDUsed; }
    SInt64 GetRegisteredMemorySize() const { return m_RegisteredMemorySize; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }

    // Set by the temporary pool.
    bool m_DisposableContents;
    bool m_DepthResolveTarget;

  private:
    friend void RenderTextureDiscardContents(RenderTexture* rt, bool color, bool depth);

    int m_Width, m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    RenderTextureFormat m_ColorFormat;
    DepthBufferFormat m_DepthFormat;
    TextureDimension m_Dimension;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_EnableRandomWrite;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    SInt64 m_RegisteredMemorySize; // 64 bits: 8192 squared, 16 bytes, 8 samples overflow int
    ListNode<RenderTexture> m_ListNode;
    bool m_SecondaryTexIDUsed;
};

// Calls Create when render textures are available; rt when it is created afterwards, else null.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* rt);
// Discards rt's chosen contents, or the back buffer's for a null rt.
void RenderTextureDiscardContents(RenderTexture* rt, bool color, bool depth);
// Bytes of a texture of that size and formats (one sample), in 64 bits.
SInt64 EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat colorFormat,
                                 DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmapped);
// The device's stencil is used: 24-bit depth of rt, or of the back buffer for a null rt.
bool RenderTextureSupportsStencil(RenderTexture* rt);

// What render targets, the temporary pool and grab passes read of the current camera, which lives
// above this library; the camera's library fills the slots. Empty slots: no current camera.
struct RenderTextureCameraHooks
{
    // The current camera's screen viewport in whole pixels (the pool's viewport-relative sides).
    bool (*getCurrentCameraViewport)(RectT<int>& viewport) = nullptr;
    // The pixel rectangle of the current camera while it renders now (back-buffer viewports).
    bool (*getRenderingCameraPixelRect)(Rectf& rect) = nullptr;
    // The render manager's window rectangle.
    bool (*getWindowRect)(Rectf& rect) = nullptr;
    // Grab passes: the current camera's pixel rectangle (GetCameraRect(true)), its render
    // rectangle and whether it renders in HDR; false without a current camera.
    bool (*getGrabCamera)(Rectf& cameraRect, Rectf& renderRect, bool& hdr) = nullptr;
};
RenderTextureCameraHooks& GetRenderTextureCameraHooks();

// A new render texture made from code: under the label, with an instance ID, reset and woken.
RenderTexture* CreateRenderTextureFromCode(MemLabelId label);

// Makes the class's registration the real one and fills the slots that reach render textures:
// the device's (releasing them all on a reset) and the shader library's grab passes; before the
// classes are registered.
void InstallRenderTextureClass();
