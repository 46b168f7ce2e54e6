/*
 * Keeps the device surfaces behind a texture that can be rendered into and binds them as the
 * current target. Setters and loading only change fields; Create checks those fields against the
 * device's capabilities and turns them into colour, resolve and depth surfaces, after which the
 * setters refuse changes until Release. The SetActive overloads narrow from texture to surface
 * handles to a finished setup, and fall back to the back buffer when a texture is unusable. Awoken
 * textures share one list, which the global switch and ReleaseAll walk to free surfaces while the
 * objects live on.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// Indexed directly by the format value, so the order must follow the RenderTextureFormat enum and
// a new format needs its entry here. Check a format with IsValidRTFormat before indexing.
const int kRenderTextureFormatBPP[kRenderTextureFormatCount] = {4,  4, 8, 4, 2, 2, 2,  4, 4, 8, 8,
                                                                16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
// Bytes per pixel by DepthBufferFormat, from no depth to 24-bit; the last entry is 4 because a
// 24-bit depth pixel is counted as a full four bytes.
const int kDepthFormatBPP[3] = {0, 2, 4};

// The switch lives with the device library (RenderTextureSwitch.cpp).
extern bool gIsRenderTexEnabled;

namespace
{
// Every awoken render texture not yet cleaned up, in order of its latest awakening. Main thread.
List<ListNode<RenderTexture>>& RenderTextures()
{
    // A function-local static is built on first use, so the list exists whichever translation unit
    // asks for it first.
    static List<ListNode<RenderTexture>> s_List;
    return s_List;
}

// SetActive tests each pointer before calling it, so a hook may stay null.
RenderTextureCameraHooks s_CameraHooks;

bool IsPow2(int v)
{
    // v & (v - 1) clears the lowest set bit, so only a power of two leaves zero: 64 & 63 is 0,
    // while 96 & 95 is 64. The first test keeps out zero and negative values.
    return v > 0 && (v & (v - 1)) == 0;
}

// The device's default formats; the OpenGL device's answers without a device.
RenderTextureFormat DefaultRTFormat()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
}

RenderTextureFormat DefaultHDRRTFormat()
{
    // SetSRGBReadWrite compares against this format to keep sRGB off for HDR textures.
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
}

bool IsValidRTFormat(int format)
{
    return format >= 0 && format < kRenderTextureFormatCount;
}

bool IsNativeDepthTexture(RenderTextureFormat format)
{
    // For these formats the depth surface itself is the texture that shaders sample. Create
    // therefore gives it the main texture ID, and the size estimate counts no colour memory.
    return (format == kRTFormatDepth && gGraphicsCaps.hasNativeDepthTexture) ||
           (format == kRTFormatShadowMap && gGraphicsCaps.hasShadowDepthTexture);
}

RectT<int> RoundRect(const Rectf& r)
{
    // Adding a half before floor rounds halves upwards for either sign: 10.5 gives 11 and -1.5
    // gives -1, where a plain cast would round towards zero. Width and height are rounded on their
    // own, not derived from rounded edges.
    return RectT<int>((int)std::floor(r.x + 0.5f), (int)std::floor(r.y + 0.5f),
                      (int)std::floor(r.width + 0.5f), (int)std::floor(r.height + 0.5f));
}

// Pending actions of a surface, taken once.
void TakePending(RenderSurfaceHandle handle, UInt8& load, UInt8& store)
{
    // Both outputs are set first, so an empty handle yields 0 for each.
    load = store = 0;
    if (RenderSurfaceBase* surface = handle.object)
    {
        load = surface->loadAction;
        store = surface->storeAction;
        // Clearing them here makes an action count for a single bind; the next bind of the same
        // surface sees 0 unless someone sets it again.
        surface->loadAction = surface->storeAction = 0;
    }
}
} // namespace

RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}

// Sets defaults only. The list node is tied to the object here but joins the list in
// AwakeFromLoad, and no surface exists before Create.
RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_DisposableContents(false)
    , m_DepthResolveTarget(false)
    , m_Width(256)
    , m_Height(256)
    , m_AntiAliasing(1)
    , m_VolumeDepth(1)
    , m_ColorFormat(kRTFormatARGB32)
    , m_DepthFormat(kDepthFormat24)
    , m_Dimension(kTexDim2D)
    , m_MipMap(false)
    , m_GenerateMips(true)
    , m_SRGB(false)
    , m_EnableRandomWrite(false)
    , m_RegisteredMemorySize(0)
    , m_ListNode(this)
    , m_SecondaryTexIDUsed(false)
{
    // The second ID is reserved for the depth surface, whether or not Create ends up using it.
    // Without a real device the number comes straight from the shared counter: fetch_add returns
    // the old value, so a counter at 41 gives ID 42.
    GfxDevice* real = GetUncheckedRealGfxDevice();
    m_SecondaryTexID = real != nullptr
                           ? real->CreateTextureID()
                           : TextureID((UInt32)(GfxDevice::ms_TextureIDGenerator.fetch_add(1) + 1));
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // Only the ID is returned here; the surfaces are destroyed earlier, by MainThreadCleanup.
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        real->FreeTextureID(m_SecondaryTexID);
}

void RenderTexture::MainThreadCleanup()
{
    // The surfaces go first, while the object is still whole and the base class has not yet
    // cleaned up its own part.
    Release();
    m_ListNode.RemoveFromList();
    // erase returns the iterator after the removed entry, which keeps the walk valid while entries
    // disappear. Entries left under the second ID would point at a dead texture.
    for (auto it = s_TextureIDMap.begin(); it != s_TextureIDMap.end();)
        it = it->first == m_SecondaryTexID ? s_TextureIDMap.erase(it) : std::next(it);
    Super::MainThreadCleanup();
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Transfer writes the fields directly and so bypasses the checks in the setters. The steps
    // below bring loaded values back into range before anything uses them.
    Super::AwakeFromLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    // Stored formats come from files: out-of-range ones would index the size tables.
    if (!IsValidRTFormat(m_ColorFormat))
    {
        ErrorStringObject("Invalid RenderTextureFormat!", this);
        m_ColorFormat = kRTFormatARGB32;
    }
    if (m_DepthFormat < kDepthFormatNone || m_DepthFormat > kDepthFormat24)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", this);
        m_DepthFormat = kDepthFormat24;
    }
    // Any other dimension would match none of the cases in Create, so it falls back to a plain 2D
    // texture.
    if (m_Dimension != kTexDim2D && m_Dimension != kTexDim3D && m_Dimension != kTexDimCUBE)
        m_Dimension = kTexDim2D;
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, and the width wins: a stored 256 by 128 becomes 256 by 256.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // Repeat wrapping is kept only when both sides are powers of two; 256 by 100 is switched to
    // clamp.
    if ((!IsPow2(m_Width) || !IsPow2(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    RenderTextures().push_back(m_ListNode);
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    // Resets scale and texel size together, which also undoes a sign flip made by
    // CorrectVerticalTexelSize. A 256 by 128 texture gets 0.00390625 and 0.0078125.
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // The size setters store any number, so a side can be zero here; the old texel size then
    // stays.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
}

SInt64 EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat colorFormat,
                                 DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmapped)
{
    // Starting from a 64-bit value makes the products below 64-bit too, so large textures don't
    // overflow an int. An unknown format counts as zero bytes.
    SInt64 bpp = IsValidRTFormat(colorFormat) ? kRenderTextureFormatBPP[colorFormat] : 0;
    if (IsNativeDepthTexture(colorFormat))
        bpp = 0;
    SInt64 color = bpp * width * height;
    if (dimension == kTexDimCUBE)
        color *= 6;
    else if (dimension == kTexDim3D)
        color *= depth;
    // A full mip chain adds 1/4 + 1/16 + ..., which approaches one third of the base level. At 256
    // by 256 with 4 bytes per pixel, 262144 bytes of colour gain 87381.
    if (gGraphicsCaps.hasAutoMipMapGeneration && mipmapped)
        color += color / 3;
    const int depthBPP = depthFormat >= 0 && depthFormat <= 2 ? kDepthFormatBPP[depthFormat] : 0;
    // Depth is counted once, without faces, slices or mips. With 4 bytes of depth the example
    // above ends at 262144 + 87381 + 262144 = 611669 bytes.
    return color + (SInt64)width * height * depthBPP;
}

SInt64 RenderTexture::GetRuntimeMemorySize64() const
{
    // The sample count multiplies colour and depth alike: 524288 bytes at one sample become
    // 2097152 at four.
    return EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                     m_Dimension, m_MipMap) *
           m_AntiAliasing;
}

int RenderTexture::GetRuntimeMemorySize() const
{
    // Saturates instead of wrapping. A 16384 by 16384 colour buffer at 16 bytes per pixel takes
    // 2^32 bytes, which a plain cast would typically turn into 0.
    return (int)std::min<SInt64>(GetRuntimeMemorySize64(), 0x7FFFFFFF);
}

int RenderTexture::CountMipmaps() const
{
    // Depth is passed as 1, so the slices of a volume texture do not add levels.
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

bool RenderTexture::GetSupportedMipMapFlag(bool mipMap) const
{
    // The answer depends on the current dimension, so set the dimension before asking for mipmaps.
    // Create asks again, because the dimension may have changed since SetMipMap.
    return mipMap && gGraphicsCaps.hasAutoMipMapGeneration &&
           !(m_Dimension == kTexDim3D && gGraphicsCaps.buggyMipmapped3DTextures) &&
           !(m_Dimension == kTexDimCUBE && gGraphicsCaps.buggyMipmappedCubemaps);
}

bool RenderTexture::Create()
{
    // With the switch off this fails without an error message, while a texture that already has
    // its surfaces counts as success. Calling it before each use is therefore cheap.
    if (!IsEnabled())
        return false;
    if (IsCreated())
        return true;
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPow2(m_Width) || !IsPow2(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject(
            "RenderTexture.Create failed: cube maps must be power of two and width must match height", this);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    // A power-of-two size the device refuses is halved until it fits, with 4 as the smallest side.
    // On a device that accepts sides up to 2048, 8192 by 1024 becomes 4096 by 512 and then 2048 by
    // 256. Other sizes fail at once.
    while (!device.IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        const int width = std::max(m_Width / 2, 4);
        const int height = std::max(m_Height / 2, 4);
        // A device that refuses for another reason would keep refusing the smallest size.
        if (width == m_Width && height == m_Height)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        // The smaller size replaces the requested one for good, so callers must read the size
        // again after Create.
        m_Width = width;
        m_Height = height;
    }
    // The range test must come first, since it guards the index into the capability table.
    if (!IsValidRTFormat(m_ColorFormat) || !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }
    const bool pow2 = IsPow2(m_Width) && IsPow2(m_Height);
    if (!pow2 && gGraphicsCaps.npotRT == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!gGraphicsCaps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!gGraphicsCaps.has3DTexture || !gGraphicsCaps.hasRenderTo3DTexture))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }
    // Mips need power-of-two sides here even on devices that accept other sizes for render
    // targets.
    const bool mipmapped = pow2 && GetSupportedMipMapFlag(m_MipMap);
    // Only 2D textures are multisampled; cubes and volumes use one sample whatever m_AntiAliasing
    // says.
    int samples = 1;
    if (m_Dimension == kTexDim2D && gGraphicsCaps.hasMultiSample)
        samples = std::min(std::max(m_AntiAliasing, 1), 8);

    // These decide which surface shaders read through the main texture ID. An ID left invalid
    // means the surface is created without a texture of its own.
    TextureID colorID, resolveID, depthID;
    if (IsNativeDepthTexture(m_ColorFormat))
    {
        depthID = GetTextureID();
        m_SecondaryTexIDUsed = false;
    }
    else
    {
        // Without automatic resolve, shaders read the separate single-sample surface, so the main
        // ID goes there and the multisampled colour surface gets none.
        const bool separateResolve = samples > 1 && !gGraphicsCaps.hasMultiSampleAutoResolve;
        if (separateResolve)
            resolveID = GetTextureID();
        else
            colorID = GetTextureID();
        // When the device allows it, a 2D single-sample texture also exposes its depth as a
        // texture, through the second ID. ApplySettings relies on this flag to know that both IDs
        // need sampler settings.
        m_SecondaryTexIDUsed = m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone &&
                               gGraphicsCaps.hasRenderTargetDepthTexture && samples == 1 &&
                               !gGraphicsCaps.buggyRenderTargetDepthTexture;
        if (m_SecondaryTexIDUsed)
            depthID = m_SecondaryTexID;
    }

    // The bits add up from independent tests: a mipmapped, single-sample sRGB texture with
    // generated mips and a texture ID gets 2 + 0x80 + 4 = 0x86, plus 0x10 if random write is on.
    unsigned int colorFlags = 0;
    if (mipmapped && samples == 1)
        colorFlags |= 2;
    if (m_GenerateMips)
        colorFlags |= 0x80;
    if (m_SRGB)
        colorFlags |= 4;
    if (m_EnableRandomWrite)
        colorFlags |= 0x10;
    if (!colorID.IsValid() && samples < 2)
        colorFlags |= 0x40;
    // The colour surface is requested even for a native depth texture, with an invalid ID, because
    // success below requires both a colour and a depth handle.
    m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth,
                                                    m_Dimension, m_ColorFormat, colorFlags);
    if (samples >= 2 && !gGraphicsCaps.hasMultiSampleAutoResolve)
        m_ResolvedColorHandle = device.CreateRenderColorSurface(
            resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension, m_ColorFormat, colorFlags);
    // A depth surface is requested even for kDepthFormatNone; 0x40 then marks the case with
    // neither a depth format nor a texture ID.
    unsigned int depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= 8;
    if (m_DepthResolveTarget)
        depthFlags |= 0x20;
    if (!depthID.IsValid() && m_DepthFormat == kDepthFormatNone)
        depthFlags |= 0x40;
    m_DepthHandle = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension,
                                                    m_DepthFormat, depthFlags);

    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid())
    {
        ErrorStringObject("RenderTexture.Create failed", this);
        if (!m_ColorHandle.IsValid() && !m_DepthHandle.IsValid())
            return false;
        device.AddRenderTextureMemory(-m_RegisteredMemorySize);
        m_RegisteredMemorySize = 0;
        if (m_ColorHandle.IsValid())
            device.DestroyRenderSurface(m_ColorHandle);
        if (m_ResolvedColorHandle.IsValid())
            device.DestroyRenderSurface(m_ResolvedColorHandle);
        if (m_DepthHandle.IsValid())
            device.DestroyRenderSurface(m_DepthHandle);
        return false;
    }

    // The registered amount is remembered so that DestroySurfaces subtracts exactly what was
    // added, rather than an estimate made from fields that may have changed.
    m_RegisteredMemorySize = GetRuntimeMemorySize64();
    device.AddRenderTextureMemory(m_RegisteredMemorySize);
    if (m_DisposableContents)
    {
        device.SetSurfaceFlags(m_ColorHandle, 2, 0xFFFFFFFC);
        device.SetSurfaceFlags(m_DepthHandle, 2, 0xFFFFFFFC);
    }
    // Must precede ApplySettings, which reads the stored colour space back to choose how the
    // texture is sampled.
    SetStoredColorSpaceNoDirtyNoApply(m_SRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    ApplySettings();
    // The size may have been halved above, so the texel size is worked out again.
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // The device must not go on reporting a texture as active once its surfaces are gone.
    // SetEnabled and ReleaseAll bind the back buffer first and so avoid this error.
    if (device != nullptr && device->GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        device->SetActiveRenderTexture(nullptr);
    }
    // Size, formats and other settings survive, so a later Create can build the surfaces again.
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    // Makes repeated releases harmless: the device's memory total is reduced once per creation.
    if (!IsCreated())
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
    {
        // The device went first: its surfaces went with it.
        m_ColorHandle.Reset();
        m_ResolvedColorHandle.Reset();
        m_DepthHandle.Reset();
        m_RegisteredMemorySize = 0;
        return;
    }
    device->AddRenderTextureMemory(-m_RegisteredMemorySize);
    m_RegisteredMemorySize = 0;
    if (m_ColorHandle.IsValid())
        device->DestroyRenderSurface(m_ColorHandle);
    if (m_ResolvedColorHandle.IsValid())
        device->DestroyRenderSurface(m_ResolvedColorHandle);
    if (m_DepthHandle.IsValid())
        device->DestroyRenderSurface(m_DepthHandle);
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        // Binding the back buffer first keeps Release from finding one of the textures still
        // active.
        if (GetUncheckedGfxDevice() != nullptr)
            SetActive(nullptr, 0, kCubeFaceUnknown, 0);
        // Release leaves the nodes linked, so the list can be walked while surfaces are destroyed.
        for (ListNode<RenderTexture>* n = RenderTextures().begin_node(); n != RenderTextures().end_node();
             n = n->GetNext())
            n->GetData()->Release();
    }
    // Turning the switch back on recreates nothing; each texture is rebuilt by its next Create.
    gIsRenderTexEnabled = enabled;
}

void RenderTexture::ReleaseAll()
{
    // The switch is left alone, so released textures may be created again straight away.
    // InstallRenderTextureClass hands this function to the device layer.
    if (GetUncheckedGfxDevice() != nullptr)
        SetActive(nullptr, 0, kCubeFaceUnknown, 0);
    for (ListNode<RenderTexture>* n = RenderTextures().begin_node(); n != RenderTextures().end_node();
         n = n->GetNext())
        n->GetData()->Release();
}

int RenderTexture::GetLiveRenderTextureCount()
{
    // Walks the whole list and counts awoken objects, with or without surfaces.
    return (int)RenderTextures().size_slow();
}

RenderTexture* RenderTexture::FindFromInstanceID(int instanceID)
{
    // ID 0 means no object. The cast also turns an ID that belongs to another type of object into
    // null.
    return instanceID != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(instanceID)) : nullptr;
}

RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* rt)
{
    if (!RenderTexture::IsEnabled() || rt == nullptr)
        return nullptr;
    rt->Create();
    // The result of Create is read back through IsCreated, so callers need only a null check to
    // cover the disabled switch, a null argument and a failed creation.
    return rt->IsCreated() ? rt : nullptr;
}

void RenderTexture::SetActive(RenderTexture* rt, int mipLevel, CubemapFace face, UInt32 flags)
{
    // Binding creates the surfaces on demand; if that fails, the code below binds the back buffer
    // instead.
    if (IsEnabled() && rt != nullptr)
        rt->Create();
    if (IsEnabled() && rt != nullptr && rt->IsCreated())
    {
        RenderSurfaceHandle color = rt->m_ColorHandle;
        // The mip level is dropped for a texture without mips, since only level 0 exists.
        SetActive(1, &color, rt->m_DepthHandle, rt, rt->HasMipMap() ? mipLevel : 0, face, flags);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = device.GetBackBufferColorSurface();
    SetActive(1, &color, device.GetBackBufferDepthSurface(), nullptr, 0, face, flags);
}

bool RenderTexture::SetActive(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                              RenderTexture* rt, int mipLevel, CubemapFace face, UInt32 flags)
{
    GfxDevice& device = GetGfxDevice();
    const bool enabled = IsEnabled();
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    // With the switch off only the back buffer is bound, and colorHandles is never read.
    if (!enabled)
        count = 1;
    // At least one colour target is bound, and never more than the setup array can hold.
    count = std::min(std::max(count, 1), (int)GfxRenderTargetSetup::kMaxColorSurfaces);
    GfxRenderTargetSetup setup;
    for (int i = 0; i < count; ++i)
    {
        // An empty slot is filled with the back buffer's colour surface, so each slot in the setup
        // gets a handle.
        RenderSurfaceHandle handle = enabled && colorHandles[i].IsValid() ? colorHandles[i] : backColor;
        UInt8 load, store;
        // The pending actions are consumed even when a flag overrides the load action below.
        TakePending(handle, load, store);
        setup.color[i] = handle;
        setup.colorLoadAction[i] = (flags & kRTActiveDontLoadColor) ? 2 : load;
        setup.colorStoreAction[i] = store;
    }
    setup.depth = enabled && depthHandle.IsValid() ? depthHandle : device.GetBackBufferDepthSurface();
    {
        UInt8 load, store;
        TakePending(setup.depth, load, store);
        setup.depthLoadAction = (flags & kRTActiveDontLoadDepth) ? 2 : load;
        setup.depthStoreAction = store;
    }
    setup.colorCount = count;
    setup.cubemapFace = face;
    const RenderSurfaceBase* first = setup.color[0].object;
    // The level is limited by the first colour surface. For the back buffer the limit stays 0, and
    // negative levels are raised to 0.
    int maxMip = 0;
    if (first != nullptr && !first->backBuffer)
        maxMip = CalculateMipMapCount3D(first->width, first->height, 1) - 1;
    setup.mipLevel = std::min(std::max(mipLevel, 0), std::max(maxMip, 0));
    setup.flags = ((flags & kRTActiveFlag2) ? 8u : 0u) | ((flags & kRTActiveDontLoadColor) ? 1u : 0u) |
                  ((flags & kRTActiveDontLoadDepth) ? 2u : 0u);
    return SetActive(rt, setup, flags);
}

bool RenderTexture::SetActive(RenderTexture* rt, const GfxRenderTargetSetup& setup, UInt32 flags)
{
    GfxDevice& device = GetGfxDevice();
    // The old target is resolved before the switch, while it is still known as the active texture.
    // This happens when the first colour surface changes, or when the depth contents are not to be
    // loaded, even if the colour surface stays the same.
    if (device.GetActiveRenderColorSurface(0) != setup.color[0] || (setup.flags & 2) != 0)
    {
        RenderTexture* previous = device.GetActiveRenderTexture();
        if (previous != nullptr && previous->m_AntiAliasing >= 2 && previous->m_ResolvedColorHandle.IsValid())
            device.ResolveColorSurface(previous->m_ColorHandle, previous->m_ResolvedColorHandle);
    }
    device.SetRenderTargets(setup);
    device.SetActiveRenderTexture(rt);
    // By default a bind also resets the viewport; callers that manage their own pass
    // kRTActiveKeepViewport.
    if ((flags & kRTActiveKeepViewport) == 0)
    {
        const RenderSurfaceBase* first = setup.color[0].object;
        // Each level halves the size, which the shift does: a 256 by 64 target at level 2 gets a
        // 64 by 16 viewport.
        if (rt != nullptr && first != nullptr && !first->backBuffer)
            device.SetViewport(
                RectT<int>(0, 0, first->width >> setup.mipLevel, first->height >> setup.mipLevel));
        else
        {
            // The camera's rectangle is preferred, then the window's. If neither hook gives one,
            // the old viewport stays.
            Rectf rect;
            // The OpenGL device's screen origin is already at the bottom: nothing to flip.
            if (s_CameraHooks.getRenderingCameraPixelRect != nullptr &&
                s_CameraHooks.getRenderingCameraPixelRect(rect))
                device.SetViewport(RoundRect(rect));
            else if (s_CameraHooks.getWindowRect != nullptr && s_CameraHooks.getWindowRect(rect))
                device.SetViewport(RoundRect(rect));
        }
    }
    // Rendering into a texture needs a flipped projection on devices whose texture origin differs
    // from OpenGL's; the back buffer never does.
    device.SetInvertProjectionMatrix(rt != nullptr && !device.UsesOpenGLTextureCoords());
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetActiveRenderTexture() : nullptr;
}

void RenderTexture::FindAndSetSRGBWrite(RenderTexture* rt)
{
    // Conversion on write applies only in linear colour space, and there to the back buffer (null)
    // and to textures created as sRGB.
    GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && (rt == nullptr || rt->m_SRGB));
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Does nothing unless Create made a separate resolve surface.
    if (m_ResolvedColorHandle.IsValid())
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::DiscardContents()
{
    if (IsCreated())
        RenderTextureDiscardContents(this, true, true);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (IsCreated())
        RenderTextureDiscardContents(this, color, depth);
}

void RenderTextureDiscardContents(RenderTexture* rt, bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colorHandle, resolveHandle, depthHandle;
    // A null texture stands for the back buffer, which has no resolve surface, so that handle
    // stays invalid.
    if (rt != nullptr)
    {
        colorHandle = rt->m_ColorHandle;
        resolveHandle = rt->m_ResolvedColorHandle;
        depthHandle = rt->m_DepthHandle;
    }
    else
    {
        colorHandle = device.GetBackBufferColorSurface();
        depthHandle = device.GetBackBufferDepthSurface();
    }
    if (color)
    {
        if (colorHandle.IsValid())
            device.DiscardContents(colorHandle);
        // The resolved copy counts as colour too, so it is discarded along with the multisampled
        // surface.
        if (resolveHandle.IsValid())
            device.DiscardContents(resolveHandle);
    }
    if (depth && depthHandle.IsValid())
        device.DiscardContents(depthHandle);
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice& device = GetGfxDevice();
    device.IgnoreNextUnresolveOnRS(m_ColorHandle);
    device.IgnoreNextUnresolveOnRS(m_DepthHandle);
    device.IgnoreNextUnresolveOnRS(m_ResolvedColorHandle);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    // A texture with more than one sample receives the pixels in its resolve surface. If the
    // chosen surface does not exist, nothing is copied.
    const RenderSurfaceHandle destination = m_AntiAliasing > 1 ? m_ResolvedColorHandle : m_ColorHandle;
    if (!destination.IsValid())
        return;
    // A negative origin is cut off and the size shrinks by the same amount: x = -10 with width 100
    // becomes x = 0 with width 90. The y axis works alike.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    GetGfxDevice().GrabIntoRenderTexture(destination, m_DepthHandle, x, y, width, height);
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // With OpenGL coordinates the image is not upside down, so the sign is left alone.
    if (device != nullptr && device->UsesOpenGLTextureCoords())
        return;
    const float y = GetTexelSizeY();
    // The sign of the vertical texel size tells shaders about the flip. It is negated only when it
    // disagrees with the request, so repeated calls do not toggle it: with positive false, 1/128
    // becomes -1/128 and then stays.
    if ((positive && y < 0.0f) || (!positive && y > 0.0f))
        SetTexelSize(GetTexelSizeX(), -y);
}

void RenderTexture::SetGlobalProperty(const Glintwork::FastPropertyName& name)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    if (Glintwork::TexEnv* texEnv = Glintwork::g_SharedPassContext->m_Properties.SetTexture(name, this))
    {
        // The property may carry scale and offset from an earlier texture; identity values make
        // the whole texture map to 0..1.
        texEnv->SetTextureScale(1.0f, 1.0f);
        texEnv->SetTextureOffset(0.0f, 0.0f);
    }
}

void RenderTexture::ApplySettings()
{
    // Anisotropic filtering is turned off when depth may be sampled, be it through the main or the
    // second ID.
    if (IsDepthRTFormat(m_ColorFormat) || m_SecondaryTexIDUsed)
        m_TextureSettings.m_Aniso = 0;
    // Outside linear colour space the texture is sampled without sRGB conversion, whatever was
    // stored at creation.
    const TextureColorSpace space =
        GetActiveColorSpace() == kLinearColorSpace ? GetStoredColorSpace() : kTexColorSpaceLinear;
    if (GetUncheckedGfxDevice() != nullptr)
    {
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), space, false);
        if (m_SecondaryTexIDUsed)
            m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), space, false);
    }
    if (void (*notify)(Texture&) = GetGfxDeviceServiceHooks().textureMipBiasChanged)
        notify(*this);
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't resize already created RenderTexture", this);
        return;
    }
    // The value is not checked here. Create rejects sides below 1, and a cube also needs the
    // height set to match.
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't resize already created RenderTexture", this);
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetDimension(TextureDimension dimension)
{
    // The equal value is accepted before the created check, so setting the current dimension again
    // on a live texture raises no error. Several setters below use the same order.
    if (m_Dimension == dimension)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting dimension of already created render texture is not supported!", this);
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (m_VolumeDepth == depth)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting volume depth of already created render texture is not supported!", this);
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Limits the count to 1, 2, 4 or 8; a value such as 6 is refused and the old count stays.
    if (samples < 1 || samples > 8 || !IsPow2(samples))
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (m_AntiAliasing == samples)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting anti-aliasing of already created render texture is not supported!", this);
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The comparison uses what the device supports, not what was asked. Requesting mipmaps where
    // they are unsupported quietly leaves the flag false.
    const bool supported = GetSupportedMipMapFlag(mipMap);
    if (supported == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of already render texture is not supported!", this);
        return;
    }
    m_MipMap = supported;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (m_GenerateMips == generate)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Can't change mipmap generation of already created RenderTexture", this);
        return;
    }
    // Reaching this point with generate false means the flag is currently true, so forcing it back
    // keeps the setting as it was.
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            this);
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't change sRGB mode of already created RenderTexture", this);
        return;
    }
    // sRGB sticks only in linear colour space and not for the default HDR format. The test reads
    // m_ColorFormat, so set the colour format first.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != DefaultHDRRTFormat();
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (m_EnableRandomWrite == enable)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Can't change random write mode of already created render texture", this);
        return;
    }
    m_EnableRandomWrite = enable;
}

void RenderTexture::SetDepthFormat(DepthBufferFormat format)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't change depth format of already created RenderTexture", this);
        return;
    }
    if (format < kDepthFormatNone || format > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    // The value 7 asks for the device's default format. It is replaced before the range check, so
    // the stored format is a concrete one.
    if (format == (RenderTextureFormat)7)
        format = DefaultRTFormat();
    if (IsCreated())
    {
        ErrorStringObject("Can't change color format of already created RenderTexture", this);
        return;
    }
    if (!IsValidRTFormat(format))
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

bool RenderTextureSupportsStencil(RenderTexture* rt)
{
    if (!gGraphicsCaps.hasStencil)
        return false;
    if (rt != nullptr)
        return rt->GetDepthFormat() > kDepthFormat16;
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr && device->GetFramebufferDepthFormat() > kDepthFormat16;
}

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of these calls is the stored layout. Dimension, volume depth and random write are
    // not among them, so a loaded texture keeps the values it already had for those.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    // The enums pass through an int local so that the same code serves reading and writing: a
    // write stores the value back unchanged, a read replaces it. The range is checked later, in
    // AwakeFromLoad.
    int depthFormat = m_DepthFormat;
    transfer.Transfer(depthFormat, "m_DepthFormat");
    m_DepthFormat = (DepthBufferFormat)depthFormat;
    int colorFormat = m_ColorFormat;
    transfer.Transfer(colorFormat, "m_ColorFormat");
    m_ColorFormat = (RenderTextureFormat)colorFormat;
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the single-byte flags so that the settings that follow start on an aligned
    // position.
    transfer.Align();
    transfer.TransferWithTypeString(m_TextureSettings, "m_TextureSettings", "GLTextureSettings");
}

// For each transfer type this defines the virtual overload and instantiates the Transfer template,
// whose body is visible only in this source file. A new transfer type needs its own line below.
#define ORVEX_RENDERTEXTURE_REDIRECT(TransferType)                                                           \
    void RenderTexture::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void RenderTexture::Transfer<TransferType>(TransferType&);
ORVEX_RENDERTEXTURE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RENDERTEXTURE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RENDERTEXTURE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RENDERTEXTURE_REDIRECT(SafeBinaryRead)
ORVEX_RENDERTEXTURE_REDIRECT(ProxyTransfer)
ORVEX_RENDERTEXTURE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_RENDERTEXTURE_REDIRECT

template <> void RenderTexture::Transfer(RemapPPtrTransfer& transfer)
{
    // None of the fields this class transfers is an object reference, so only the base class takes
    // part. The specialisation has to stand before the redirect that uses it.
    Super::Transfer(transfer);
}

void RenderTexture::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){ORVEX_TRANSFER_OBJECT(transfer)}

ORVEX_IMPLEMENT_OBJECT_CLASS(RenderTexture, "RenderTexture", false)

    RenderTexture* CreateRenderTextureFromCode(MemLabelId label)
{
    RenderTexture* rt = ORVEX_NEW(RenderTexture, label)(label, kObjectCreationNormal);
    if (rt == nullptr)
        return nullptr;
    // The object gets its instance ID before Reset and AwakeFromLoad run, so both work on an
    // identifiable object. The result has default settings and no surfaces; callers adjust it and
    // then call Create.
    Object::AllocateAndAssignInstanceID(rt);
    rt->Reset();
    rt->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return rt;
}

namespace
{
void RegisterClass_RenderTextureReal()
{
    RegisterInitializeClassCallback(RenderTexture::GetClassIDStatic(), RenderTexture::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

void InstallRenderTextureClass()
{
    g_RegisterClassRenderTexture = RegisterClass_RenderTextureReal;
    // The whole hook table is copied, changed in one entry and written back, so hooks installed
    // earlier by others are kept.
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.releaseAllRenderTextures = RenderTexture::ReleaseAll;
    SetGfxDeviceServiceHooks(&hooks);
    InstallGrabPasses();
}
