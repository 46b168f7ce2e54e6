/*
 * Keeps a camera's settings and derives its matrices and screen rectangles from them on demand.
 * Setters store a value and mark what depends on it; the getters rebuild when read, from view and
 * projection to their product and on to the cached screen projection. A matrix or aspect set
 * explicitly clears its implicit flag and stays until reset. Target setters meet in
 * SetTargetTextureBuffers, which also re-registers the camera with the render manager. Loading
 * writes fields directly, so AwakeFromLoad marks the derived state afterwards. InstallCameraClass
 * connects the class and the render texture hooks.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Umbra/UmbraModule.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/RenderLoopSlot.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Math/StoredRectf.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// The stored form of the culling mask.
struct CameraBitField
{
    // A reference, so that reading writes straight into the camera's mask without a copy back.
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is named first so that older data can be told apart. An old mask of 0xFFFF
        // becomes 0xFFFFFFFF, while 0x0001, with bit 0x20 clear, stays as stored.
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001);
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
    }
};


void CameraTransformChangedHandler(void* receiver, int, MessageData&)
{
    // The cast goes through Component, the type behind the void pointer; casting straight to
    // Camera would skip any pointer adjustment between the two.
    static_cast<Camera*>(static_cast<Orvex::Component*>(receiver))->TransformChanged();
}

// Null when the camera has no game object or that has no transform. Callers then fall back to an
// unmoved camera at the origin, or skip the transform.
Transform* TransformOf(const Camera& camera)
{
    Orvex::GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// The back buffer's surfaces; null handles before a device exists.
RenderSurfaceHandle BackBufferColor()
{
    return IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : RenderSurfaceHandle();
}

RenderSurfaceHandle BackBufferDepth()
{
    return IsGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : RenderSurfaceHandle();
}

// Without a window system the display table is empty; the main display is always there.
int DisplayCount()
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    const int count = slot.displayCount != nullptr ? slot.displayCount() : 0;
    // Display 0 therefore passes the check in AddToManager even when the slot is not filled.
    return count > 1 ? count : 1;
}

const DisplayDevice* DisplayAt(int index)
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    return slot.getDisplayDeviceAt != nullptr ? slot.getDisplayDeviceAt(index) : nullptr;
}

// The rectangle the viewport is placed in: the target texture, explicit buffers, a secondary
// display or the window.
Rectf GetCameraTargetRect(const Camera& camera, bool zeroOrigin)
{
    // The order of the tests is the precedence: a live target texture wins over explicit buffers,
    // those over a secondary display, and the window comes last.
    if (const RenderTexture* texture = camera.GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)texture->GetWidth(), (float)texture->GetHeight());
    const RenderSurfaceHandle color = camera.GetTargetColorBuffer(0);
    // Back buffer surfaces fall through, because their rectangle is decided by the display or the
    // window below.
    if (color.IsValid() && !color.object->backBuffer)
        return Rectf(0.0f, 0.0f, (float)color.object->width, (float)color.object->height);
    // A display that cannot be looked up also falls through to the window.
    if (camera.GetTargetDisplay() != 0)
        if (const DisplayDevice* display = DisplayAt(camera.GetTargetDisplay()))
            return Rectf(0.0f, 0.0f, (float)display->renderingWidth, (float)display->renderingHeight);
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    // Only the window can have an offset, so zeroOrigin makes a difference in this case alone.
    return zeroOrigin ? Rectf(0.0f, 0.0f, window.width, window.height) : window;
}
} // namespace

// The matrices start as identity but are marked both dirty and implicit, so the first read builds
// them from the settings and the transform.
Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ClearFlags(kSkybox)
    , m_BackGroundColor(0.19215687f, 0.3019608f, 0.4745098f, 0.019607844f)
    , m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_FieldOfView(60.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(5.0f)
    , m_Depth(0.0f)
    , m_CullingMask(0xFFFFFFFFu)
    , m_RenderingPath(-1)
    , m_TargetDisplay(0)
    , m_HDR(false)
    , m_OcclusionCulling(true)
    , m_StereoConvergence(10.0f)
    , m_StereoSeparation(0.022f)
    , m_EventMask(0xFFFFFFFFu)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_Aspect(1.0f)
    , m_LayerCullSpherical(false)
    , m_DepthTextureMode(0)
    , m_TransparencySortMode(0)
    , m_ClearStencilAfterLightingPass(false)
    , m_WorldToCameraMatrix(Matrix4x4f::identity)
    , m_ProjectionMatrix(Matrix4x4f::identity)
    , m_WorldToClipMatrix(Matrix4x4f::identity)
    , m_SkyboxProjectionMatrix(Matrix4x4f::identity)
    , m_CameraToWorldMatrix(Matrix4x4f::identity)
    , m_DirtyWorldToCameraMatrix(true)
    , m_DirtyProjectionMatrix(true)
    , m_DirtyWorldToClipMatrix(true)
    , m_DirtySkyboxProjectionMatrix(true)
    , m_DirtyCameraToWorldMatrix(true)
    , m_ScreenRects{Rectf(), RectT<int>()}
    , m_ScreenRectsVersion(0)
    , m_ScreenProjectionVersion(0)
    , m_ScreenProjection()
    , m_ImplicitWorldToCameraMatrix(true)
    , m_ImplicitProjectionMatrix(true)
    , m_ImplicitSkyboxProjectionMatrix(true)
    , m_ImplicitAspect(true)
    , m_UsingHDR(false)
    , m_IsRendering(false)
    , m_IsCulling(false)
    , m_TargetColorBufferCount(1)
    , m_TargetDepthBuffer(BackBufferDepth())
    , m_TargetBuffersTexture()
    , m_CurrentTargetTexture(nullptr)
    , m_RenderLoop(nullptr)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
{
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    // One colour slot and the depth slot start on the back buffer; they hold null handles when the
    // camera is made before the device.
    m_TargetColorBuffers[0] = BackBufferColor();
}

Camera::~Camera()
{
    if (m_RenderLoop != nullptr && GetRenderLoopSlot().deleteRenderLoop != nullptr)
        GetRenderLoopSlot().deleteRenderLoop(m_RenderLoop);
}

// The values repeat the constructor's defaults, so a changed default has to be changed in both
// places. Settings not listed, such as the culling mask, keep their current value.
void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.019607844f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kSkybox;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_TargetDisplay = 0;
    InvalidateScreenRects();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = m_RenderingPath < -1 ? -1 : (m_RenderingPath > 3 ? 3 : m_RenderingPath);
    // Only a perspective camera needs a positive near plane; an orthographic one may keep zero or
    // a negative value.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Tested after the near plane because it depends on the corrected value: a perspective camera
    // loaded with 0 and 0 ends with near 0.01 and far 0.02.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the depth or target that decides the camera's place in the manager,
    // so it is taken out and put in again, unless bit 0 of mode is set.
    if ((mode & 1) == 0 && IsAddedToManager())
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    // Loading wrote the fields without going through the setters, so nothing has been marked yet.
    // The rectangles are invalidated before WindowSizeHasChanged, which derives the aspect from
    // them.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    InvalidateScreenRects();
    WindowSizeHasChanged();
    if (m_HDR)
        DisplayHDRWarnings();
}

void Camera::MainThreadCleanup()
{
    if (RenderTexture* texture = GetTargetTexture())
        texture->Release();
    CleanupAfterRendering();
    m_RenderEventsContext.RemoveAllCommandBuffers();
    // Requests queued for a render that never comes go back to their pools.
    m_IntermediateRenderers.Clear(0);
    Super::MainThreadCleanup();
}

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading may change the viewport and the target.
    InvalidateScreenRects();
    // Streamed data holds the fields in this order, so moving, adding or removing one changes the
    // stored form and needs a version step as in CameraBitField.
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    StoredRectf viewport = {m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool takes a single byte, so padding brings the next float back to its alignment; the
    // two bools further down share one such padding.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    CameraBitField mask = {m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

// Defines one VirtualRedirectTransfer overload and instantiates Transfer for the same type. The
// template's body is in this source file, so a further transfer type needs its own line below to
// link.
#define ORVEX_CAMERA_REDIRECT(TransferType)                                                                  \
    void Camera::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Camera::Transfer<TransferType>(TransferType&);
ORVEX_CAMERA_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CAMERA_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CAMERA_REDIRECT(RemapPPtrTransfer)
ORVEX_CAMERA_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CAMERA_REDIRECT(SafeBinaryRead)
ORVEX_CAMERA_REDIRECT(ProxyTransfer)
ORVEX_CAMERA_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_CAMERA_REDIRECT

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    // The window may have changed size while the camera was not registered, so an implicit aspect
    // is derived anew.
    WindowSizeHasChanged();
    // Starting from the present position with zero velocity keeps a move made while unregistered
    // from counting as motion.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Compared unsigned: an index at or past 2^31 names no display.
    if (m_TargetDisplay >= (UInt32)DisplayCount())
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // Re-inserted at its new place in the render manager's order.
    RenderManager* manager = GetRenderManagerPtr();
    if (IsAddedToManager() && manager != nullptr)
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
}

// Leaves an explicit projection matrix as it is, because GetProjectionMatrix rebuilds only an
// implicit one. The same goes for the near, far and orthographic setters.
void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    SetProjectionDirty();
}

void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    SetProjectionDirty();
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    SetProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    SetProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    SetProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    SetProjectionDirty();
    // From here on WindowSizeHasChanged returns early and leaves this aspect alone, until
    // ResetAspect.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    // Set before the call, which would otherwise return at once and keep the explicit aspect.
    m_ImplicitAspect = true;
    WindowSizeHasChanged();
    SetProjectionDirty();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // Must come before WindowSizeHasChanged: that reads the camera rectangle, and the aspect would
    // otherwise follow the old viewport.
    InvalidateScreenRects();
    WindowSizeHasChanged();
}

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    // Inverts the mapping of CameraRectInTarget: on an 800 by 600 target, pixels (200, 150, 400,
    // 300) become (0.25, 0.25, 0.5, 0.5). An empty target gives an empty viewport instead of a
    // division by zero, and IsValidToRender rejects that.
    const Rectf target = GetCameraTargetRect(*this, true);
    if (target.width <= 0.0f || target.height <= 0.0f)
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    else
        m_NormalizedViewPortRect =
            Rectf((pixels.x - target.x) / target.width, (pixels.y - target.y) / target.height,
                  pixels.width / target.width, pixels.height / target.height);
    InvalidateScreenRects();
    WindowSizeHasChanged();
}

void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_DirtyCameraToWorldMatrix = true;
    // Transform changes no longer reach the view matrix, since GetWorldToCameraMatrix rebuilds it
    // only while this flag is set. ResetWorldToCameraMatrix gives control back to the transform.
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    InvalidateScreenProjection();
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
    InvalidateScreenProjection();
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    InvalidateScreenProjection();
    // An oblique near plane would cut the skybox: it keeps the implicit projection then.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        // Storage is by column, so elements 2 and 6 are the x and y terms of the depth row, which
        // an oblique near plane makes non-zero. Off-centre terms in 8 and 9 are accepted;
        // GetSkyboxProjectionMatrix accounts for them.
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    InvalidateScreenProjection();
    m_ImplicitSkyboxProjectionMatrix = m_DirtySkyboxProjectionMatrix = true;
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag;
}

void Camera::TransformChanged()
{
    // The camera-to-world matrix is not marked here: GetWorldToCameraMatrix marks it when it
    // rebuilds the view.
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
    InvalidateScreenProjection();
}

void Camera::WindowSizeHasChanged()
{
    if (!m_ImplicitAspect)
        return;
    const Rectf rect = GetCameraRect(true);
    // The aspect is that of the camera's own rectangle, not the window's: the left half of a 1920
    // by 1080 window gives 960 / 1080, about 0.89. A zero height gives 1 rather than a division by
    // zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    SetProjectionDirty();
}

RenderTexture* Camera::GetTargetTexture() const
{
    // Looked up by instance ID at each call, so a destroyed texture yields null instead of a stale
    // pointer.
    return RenderTexture::FindFromInstanceID(m_TargetTexture.GetInstanceID());
}

Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetCameraRect(true);
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf();
    return Rectf(0.0f, 0.0f, window.width, window.height);
}

RenderTexture* Camera::GetTargetBuffersTexture() const
{
    ForgetDestroyedTargetBuffers();
    return RenderTexture::FindFromInstanceID(m_TargetBuffersTexture.GetInstanceID());
}

// Points the slots back at the back buffer once the texture they came from is destroyed. It has to
// run before a stored handle is followed, which is why UpdateScreenRects calls it first. Being
// const, it changes only state that const readers may refresh.
void Camera::ForgetDestroyedTargetBuffers() const
{
    const int textureID = m_TargetTexture.GetInstanceID();
    const int ownerID = m_TargetBuffersTexture.GetInstanceID();
    // With neither a texture nor an owner named there is nothing that could have been destroyed.
    if (textureID == 0 && ownerID == 0)
        return;
    const bool textureGone = textureID != 0 && RenderTexture::FindFromInstanceID(textureID) == nullptr;
    const bool ownerGone = ownerID != 0 && RenderTexture::FindFromInstanceID(ownerID) == nullptr;
    if (!textureGone && !ownerGone)
        return;
    // The handles are compared, never followed: what they point at may be freed.
    const RenderSurfaceHandle color = BackBufferColor();
    const RenderSurfaceHandle depth = BackBufferDepth();
    // m_TargetTexture keeps the ID of the destroyed texture, so later calls get this far again.
    // Slots already on the back buffer end the call here, without invalidating the rectangles each
    // time.
    if (ownerID == 0 && m_TargetColorBufferCount == 1 && m_TargetColorBuffers[0] == color &&
        m_TargetDepthBuffer == depth)
        return;
    m_TargetColorBuffers[0] = color;
    for (int i = 1; i < kMaxColorBuffers; ++i)
        m_TargetColorBuffers[i] = RenderSurfaceHandle();
    m_TargetColorBufferCount = 1;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersTexture = PPtr<RenderTexture>();
    InvalidateScreenRects();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        const RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        SetTargetTextureBuffers(texture, 1, &color, texture->GetDepthSurfaceHandle(), nullptr);
    }
    else
    {
        const RenderSurfaceHandle color = BackBufferColor();
        SetTargetTextureBuffers(nullptr, 1, &color, BackBufferDepth(), nullptr);
    }
}

void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* owner)
{
    SetTargetTextureBuffers(nullptr, count, colors, depth, owner);
}

// The common path of the target setters. Either texture is given, or the handles stand alone with
// owner naming the render texture they belong to, if any. colors must hold at least one handle, as
// the count is raised to 1.
void Camera::SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                     RenderSurfaceHandle depth, RenderTexture* owner)
{
    Assert(count >= 1 && count <= kMaxColorBuffers);
    count = count < 1 ? 1 : (count > kMaxColorBuffers ? kMaxColorBuffers : count);
    const int textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        // The same texture counts as no change whatever its handles are; without a texture, the
        // count, the depth and each colour handle decide.
        bool same = texture != nullptr;
        if (!same)
        {
            same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
            for (int i = 0; same && i < count; ++i)
                same = colors[i] == m_TargetColorBuffers[i];
        }
        if (same)
            return;
    }

    RenderManager* manager = GetRenderManagerPtr();
    // Both facts are taken before anything changes: storing the new target alters the second, and
    // removal from the manager can alter the first. Below, the role is claimed back only by a
    // camera that was off screen and stays off screen.
    const int currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    const bool wasDrawingToScreen = GetTargetTexture() == nullptr && GetTargetBuffersTexture() == nullptr;

    m_TargetTexture = PPtr<RenderTexture>(texture);
    // Slots past count are cleared, so no handle of the previous target stays behind.
    for (int i = 0; i < kMaxColorBuffers; ++i)
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersTexture = PPtr<RenderTexture>(owner);
    InvalidateScreenRects();

    if (IsAddedToManager() && manager != nullptr)
    {
        // It may move between the on-screen and off-screen lists.
        manager->RemoveCamera(this);
        manager->AddCamera(this);
        // Removal may have handed the current-camera role to another camera.
        if (currentCamera == GetInstanceID() && !wasDrawingToScreen &&
            (texture != nullptr || owner != nullptr))
            manager->SetCurrentCamera(this);
    }
}

void Camera::SetTargetBuffersScript(int count, const ScriptingRenderBuffer* colors,
                                    const ScriptingRenderBuffer* depth)
{
    // The slots are eight: a larger count would read and write past them.
    if (count < 1 || count > kMaxColorBuffers)
    {
        ErrorString("Camera.SetTargetBuffers accepts 1 to 8 color buffers.");
        return;
    }
    // Everything is collected in locals first, and the camera stays untouched until all the checks
    // have passed.
    RenderSurfaceHandle surfaces[kMaxColorBuffers];
    RenderTexture* textures[kMaxColorBuffers];
    for (int i = 0; i < count; ++i)
    {
        // A null buffer pointer stands for the screen's own buffer.
        surfaces[i] =
            colors[i].m_BufferPtr != nullptr ? RenderSurfaceHandle(colors[i].m_BufferPtr) : BackBufferColor();
        textures[i] = RenderTexture::FindFromInstanceID(colors[i].m_RenderTextureInstanceID);
    }
    const RenderSurfaceHandle depthSurface =
        depth->m_BufferPtr != nullptr ? RenderSurfaceHandle(depth->m_BufferPtr) : BackBufferDepth();
    // The first colour buffer decides whether all of them, and the depth, must come from render
    // textures or from the screen. An ID that no longer resolves counts as the screen.
    const bool fromTexture = textures[0] != nullptr;
    for (int i = 1; i < count; ++i)
        if ((textures[i] != nullptr) != fromTexture)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return;
        }
    if ((RenderTexture::FindFromInstanceID(depth->m_RenderTextureInstanceID) != nullptr) != fromTexture)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return;
    }
    const RenderSurfaceBase* first = surfaces[0].object;
    auto sameSize = [first](const RenderSurfaceHandle& surface)
    {
        // A null surface has no size to compare, as with the back buffer before a device exists,
        // so it matches any size.
        return first == nullptr || surface.object == nullptr ||
               (surface.object->width == first->width && surface.object->height == first->height);
    };
    bool sized = sameSize(depthSurface);
    for (int i = 1; sized && i < count; ++i)
        sized = sameSize(surfaces[i]);
    if (!sized)
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return;
    }
    // The first buffer's texture becomes the owner, the one ForgetDestroyedTargetBuffers watches;
    // for screen buffers it is null.
    SetTargetTextureBuffers(nullptr, count, surfaces, depthSurface, textures[0]);
}

ImageFilters* Camera::GetImageFilters()
{
    RenderLoopSlot& slot = GetRenderLoopSlot();
    RenderLoop* loop = GetRenderLoop();
    return loop != nullptr && slot.getImageFilters != nullptr ? &slot.getImageFilters(*loop) : nullptr;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    if (ImageFilters* filters = GetImageFilters())
        filters->AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    // A camera that never made its render loop holds no filter to remove.
    RenderLoopSlot& slot = GetRenderLoopSlot();
    if (m_RenderLoop != nullptr && slot.getImageFilters != nullptr)
        slot.getImageFilters(*m_RenderLoop).RemoveImageFilter(filter);
}

void Camera::GetTemporarySettings(CameraTemporarySettings& settings) const
{
    settings.renderingPath = m_RenderingPath;
    settings.fieldOfView = m_FieldOfView;
    settings.aspect = m_Aspect;
    settings.implicitAspect = m_ImplicitAspect;
}

void Camera::SetTemporarySettings(const CameraTemporarySettings& settings)
{
    m_RenderingPath = settings.renderingPath;
    // Written directly rather than through SetFov and SetAspect, since SetAspect would clear the
    // implicit flag that is being restored. One projection mark at the end covers both values.
    m_FieldOfView = settings.fieldOfView;
    m_Aspect = settings.aspect;
    m_ImplicitAspect = settings.implicitAspect;
    SetProjectionDirty();
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* to = TransformOf(*this);
    const Transform* from = TransformOf(other);
    // Local values are copied, so cameras under different parents can still end at different world
    // positions.
    if (to != nullptr && from != nullptr)
    {
        to->SetLocalScale(from->GetLocalScale());
        to->SetLocalPosition(from->GetLocalPosition());
        to->SetLocalRotation(NormalizeSafe(from->GetLocalRotation()));
    }
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    const Orvex::GameObject* otherObject = other.GetGameObjectPtr();
    if (gameObject != nullptr && otherObject != nullptr)
        gameObject->SetLayer((int)otherObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    // The inverse is not copied; marking it dirty has it computed from the copied view matrix at
    // the next read.
    m_DirtyCameraToWorldMatrix = true;
    // Matrices travel together with their dirty and implicit flags, so an explicit matrix stays
    // explicit and a pending rebuild stays pending in the copy.
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other.m_ImplicitProjectionMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    for (int i = 0; i < kMaxColorBuffers; ++i)
        m_TargetColorBuffers[i] = other.m_TargetColorBuffers[i];
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBuffersTexture = other.m_TargetBuffersTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_TargetDisplay = other.m_TargetDisplay;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
    // The viewport, target and display copied above all feed the rectangles.
    InvalidateScreenRects();
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCameraMatrix && m_DirtyWorldToCameraMatrix)
    {
        // The camera looks down -Z in camera space.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = TransformOf(*this);
        // The flip is applied after world-to-local, so a point 5 units ahead of the camera ends at
        // z = -5. The version without scale keeps a scaled game object from stretching the view.
        // Without a transform the flip alone is the view.
        m_WorldToCameraMatrix =
            transform != nullptr ? flip * transform->GetWorldToLocalMatrixNoScale() : flip;
        m_DirtyWorldToCameraMatrix = false;
        // Everything derived from the old view goes stale here: the inverse is marked, and the
        // zero version retires the cached screen projection. UpdateCameraToWorld and
        // RefreshScreenProjection depend on this happening inside the getter.
        m_DirtyCameraToWorldMatrix = true;
        m_ScreenProjectionVersion = 0;
    }
    return m_WorldToCameraMatrix;
}

void Camera::GetImplicitProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const
{
    // m_OrthographicSize is half the visible height: size 5 with aspect 2 spans -10 to 10 across
    // and -5 to 5 up.
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearPlane, farPlane);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
}

void Camera::GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    GetImplicitProjectionMatrix(nearPlane, m_FarClip, out);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ImplicitProjectionMatrix && m_DirtyProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_NearClip, m_FarClip, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::UpdateWorldToClipMatrix() const
{
    // The view is applied first, then the projection. Both getters refresh their own matrix, so
    // this needs no check of their flags.
    m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
    m_DirtyWorldToClipMatrix = false;
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::UpdateCameraToWorld() const
{
    // Fetched before the flag is tested, because rebuilding the view is what sets that flag; in
    // the other order a stale inverse could be returned.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    if (m_DirtyCameraToWorldMatrix)
    {
        Matrix4x4f::Invert_Full(worldToCamera, m_CameraToWorldMatrix);
        m_DirtyCameraToWorldMatrix = false;
    }
    return m_CameraToWorldMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    return CameraToWorld();
}

void Camera::GetClipToWorldMatrix(Matrix4x4f& out) const
{
    // Nothing is cached here: each call inverts the matrix again, so code that converts several
    // points does better to keep the result, as ScreenPointToRay does.
    Matrix4x4f::Invert_Full(GetWorldToClipMatrix(), out);
}

void Camera::GetSkyboxProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    if (m_ImplicitSkyboxProjectionMatrix)
    {
        if (m_DirtySkyboxProjectionMatrix)
        {
            GetImplicitProjectionMatrix(m_NearClip, m_FarClip, m_SkyboxProjectionMatrix);
            m_DirtySkyboxProjectionMatrix = false;
        }
        GetImplicitProjectionMatrix(nearPlane, out);
        return;
    }
    // The frustum of the explicit matrix, scaled to the new near plane.
    const Matrix4x4f& m = m_SkyboxProjectionMatrix;
    // Element 0 is 2 * near / width, so dividing recovers the width at the near plane, and k
    // widens it in proportion to keep the same angles. With element 0 at 1, near 0.3 and nearPlane
    // 0.6, the width is 0.6 and k is 2, so a centred view runs from -0.6 to 0.6.
    const float width = 2.0f * m_NearClip / m[0];
    const float height = 2.0f * m_NearClip / m[5];
    const float k = nearPlane / m_NearClip;
    // The share of the rectangle lying right of and above the view axis: 0.5 when centred, more
    // when elements 8 or 9 shift it.
    const float x = (m[8] + 1.0f) * 0.5f, y = (m[9] + 1.0f) * 0.5f;
    out.SetPerspective(width * (x - 1.0f) * k, width * x * k, height * y * k, height * (y - 1.0f) * k,
                       nearPlane, m_FarClip);
}

namespace
{
// A custom projection without skew, off-centre or oblique terms: its planes can be read back.
bool IsPlainProjection(const Matrix4x4f& m)
{
    // Elements 1 and 4 are skew, 8 and 9 shift the centre, and 2 and 6 tilt the near plane.
    return m[4] == 0.0f && m[8] == 0.0f && m[1] == 0.0f && m[9] == 0.0f && m[2] == 0.0f && m[6] == 0.0f;
}
} // namespace

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // An implicit matrix was built from the settings, so they are the exact answer; they also
    // serve when the planes cannot be read back. For a perspective matrix with near 1 and far 3,
    // elements 10, 11, 14 and 15 are -2, -1, -3 and 0, so the result is 3 / 3 = 1.
    if (m_ImplicitProjectionMatrix || !IsPlainProjection(m))
        return m_NearClip;
    // The near plane is row3 + row2.
    return -(m[14] + m[15]) / Magnitude(Vector3f(m[2] + m[3], m[6] + m[7], m[10] + m[11]));
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // With the same matrix as in GetProjectionNear, near 1 and far 3, the offset is 3 and the
    // normal's length 1, which gives 3.
    if (m_ImplicitProjectionMatrix || !IsPlainProjection(m))
        return m_FarClip;
    // The far plane is row3 - row2.
    return (m[15] - m[14]) / Magnitude(Vector3f(m[3] - m[2], m[7] - m[6], m[11] - m[10]));
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

namespace
{
Rectf CameraRectInTarget(const Rectf& target, const Rectf& v)
{
    // With a target 100 wide and a viewport of x -0.25 and width 0.5, the edges are -25 and 25;
    // clipping leaves 0 to 25. A viewport wholly outside the target ends with zero size.
    const float x0 = target.x + v.x * target.width, y0 = target.y + v.y * target.height;
    const float x1 = x0 + v.width * target.width, y1 = y0 + v.height * target.height;
    // Clipped to the target, never negative.
    const float cx0 = x0 > target.x ? x0 : target.x, cy0 = y0 > target.y ? y0 : target.y;
    const float right = target.x + target.width, top = target.y + target.height;
    const float cx1 = x1 < right ? x1 : right, cy1 = y1 < top ? y1 : top;
    return Rectf(cx0, cy0, cx1 > cx0 ? cx1 - cx0 : 0.0f, cy1 > cy0 ? cy1 - cy0 : 0.0f);
}
} // namespace

Rectf Camera::GetCameraRect(bool zeroOrigin) const
{
    // Only the zero-origin form is kept in m_ScreenRects; the one with the window's offset is
    // computed at each call.
    if (zeroOrigin)
        return GetScreenRects().camera;
    return CameraRectInTarget(GetCameraTargetRect(*this, false), m_NormalizedViewPortRect);
}

const Camera::ScreenRects& Camera::UpdateScreenRects() const
{
    // Has to come first: the target rectangle and the window test below follow the colour handle,
    // which may belong to a destroyed texture.
    ForgetDestroyedTargetBuffers();
    m_ScreenRects.camera = CameraRectInTarget(GetCameraTargetRect(*this, true), m_NormalizedViewPortRect);
    m_ScreenRects.viewport = RectfToRectInt(m_ScreenRects.camera);
    // A texture, buffers or display named as the target may resize or go away without the
    // camera knowing; the window's changes are counted by the render manager.
    const RenderSurfaceHandle color = m_TargetColorBuffers[0];
    const bool window = m_TargetTexture.GetInstanceID() == 0 &&
                        (!color.IsValid() || color.object->backBuffer) && m_TargetDisplay == 0;
    // Version 0 marks rectangles that must not be relied on later; only those taken from the main
    // window can be matched against the manager's count.
    m_ScreenRectsVersion = window ? RenderManager::GetWindowRectVersion() : 0;
    return m_ScreenRects;
}

Rectf Camera::GetRenderRectangle() const
{
    // While drawing goes to a texture other than the camera's own target, the whole of that
    // texture is used and the viewport is not applied.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)m_CurrentTargetTexture->GetWidth(),
                     (float)m_CurrentTargetTexture->GetHeight());
    return GetCameraRect(false);
}

void Camera::RefreshScreenProjection() const
{
    const ScreenRects& rects = UpdateScreenRects();
    PrepareCameraProjection(CameraToWorld(), GetWorldToClipMatrix(), rects.viewport, m_ScreenProjection);
    // Assigned last on purpose: fetching the matrices above may rebuild the view, which sets this
    // version to 0. Taking the rectangles' version means a projection for a texture or secondary
    // display is stored as 0 as well.
    m_ScreenProjectionVersion = m_ScreenRectsVersion;
}

// point.z is the distance in front of the camera, not a depth-buffer value.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    Matrix4x4f clipToWorld;
    GetClipToWorldMatrix(clipToWorld);
    Vector3f out;
    CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, GetScreenViewportRectInt(), out,
                    GetTargetTexture() != nullptr);
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf c = GetCameraRect(true);
    // Needs a camera rectangle with some area, as its size is the divisor. With a rectangle at x
    // 100 and 400 wide, x = 300 becomes 0.5; ViewportToScreenPoint reverses it.
    return Vector3f((point.x - c.x) / c.width, (point.y - c.y) / c.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf c = GetCameraRect(true);
    return Vector3f(c.x + point.x * c.width, c.y + point.y * c.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f m;
    Matrix4x4f::Invert_Full(GetProjectionMatrix(), m);
    // Viewport coordinates from 0 to 1 become clip coordinates from -1 to 1, so 0.75 turns into
    // 0.5.
    const float x = 2.0f * point.x - 1.0f, y = 2.0f * point.y - 1.0f;
    const float z = 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f;
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // A w this close to zero has no usable quotient, so the point falls on the view axis. In both
    // results the caller's z is passed through unchanged.
    if (std::fabs(w) <= 0.0000001f)
        return Vector3f(0.0f, 0.0f, point.z);
    return Vector3f((m[0] * x + m[4] * y + m[8] * z + m[12]) / w,
                    (m[1] * x + m[5] * y + m[9] * z + m[13]) / w, point.z);
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    GetClipToWorldMatrix(clipToWorld);
    const RectT<int> viewport = GetScreenViewportRectInt();
    const bool offscreen = GetTargetTexture() != nullptr;
    // What the caller gets when a point cannot be unprojected: a ray from the camera's position
    // along world +Z, with no other sign of failure.
    const Ray failed(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    Vector3f origin;
    if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, origin,
                         offscreen))
        return failed;
    // Orthographic rays are parallel, so the camera's own viewing axis gives the direction and one
    // unprojected point is enough.
    if (m_Orthographic)
        return Ray(origin, Normalize(-cameraToWorld.GetAxisZ()));
    Vector3f far;
    // The second point only sets the direction; it lies a fixed 1000 units beyond the near plane
    // and does not depend on the far plane.
    if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld,
                         viewport, far, offscreen))
        return failed;
    return Ray(origin, Normalize(far - origin));
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Rectf c = GetCameraRect(true);
    return ScreenPointToRay(Vector2f(c.x + point.x * c.width, c.y + point.y * c.height));
}

float Camera::WorldSpaceLengthAt(float distance) const
{
    const Rectf c = GetCameraRect(true);
    // Measures along the lower edge of the camera rectangle. The length grows with distance for a
    // perspective camera and stays the same for an orthographic one.
    const Vector3f a = ScreenToWorldPoint(Vector3f(c.x, c.y, distance));
    const Vector3f b = ScreenToWorldPoint(Vector3f(c.x + c.width, c.y, distance));
    return Magnitude(a - b);
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    return WorldSpaceLengthAt(m_FarClip);
}

float Camera::CalculateNearPlaneWorldSpaceLength() const
{
    return WorldSpaceLengthAt(m_NearClip);
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // The viewport must have some area and overlap the unit square: x = -0.5 with width 0.5 ends
    // exactly at 0 and is rejected.
    if (v.width <= 0.00001f || v.height <= 0.00001f || v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f ||
        v.y + v.height <= 0.0f || m_NearClip >= m_FarClip)
        return false;
    // The sign of the size or field of view does not matter here, only that it is not practically
    // zero. A near plane at or below zero is refused for perspective alone.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

void Camera::InitializeClass()
{
    // Routes transform changes to TransformChanged; without this registration an implicit view
    // matrix would stay as first built while the camera moves.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              CameraTransformChangedHandler, kMessageParameterInt);
    // Data stored under the older field name is read into the field that Transfer calls
    // "orthographic".
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    keywords::Create("SOFTPARTICLES_ON");
    keywords::Create("ORVEX_HDR_ON");
    keywords::Create("ORVEX_COLORSPACE_GAMMA");
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Camera, "Camera", true)

namespace
{
void RegisterClass_CameraReal()
{
    RegisterInitializeClassCallback(Camera::GetClassIDStatic(), Camera::RegisterClass,
                                    Camera::InitializeClass, nullptr, Camera::CleanupClass);
}
} // namespace

namespace
{
Camera* CurrentCamera()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

// Returns false and leaves the output untouched when there is no current camera; the other hook
// functions below report failure in the same way.
bool CurrentCameraViewport(RectT<int>& viewport)
{
    const Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    viewport = camera->GetScreenViewportRectInt();
    return true;
}

bool RenderingCameraPixelRect(Rectf& rect)
{
    const Camera* camera = CurrentCamera();
    // Being current is not enough here: a camera outside its own rendering gives no rectangle.
    if (camera == nullptr || !camera->IsCurrentlyRendering())
        return false;
    rect = camera->GetCameraRect(true);
    return true;
}

bool RenderManagerWindowRect(Rectf& rect)
{
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return false;
    rect = manager->GetWindowRect();
    return true;
}

bool GrabCamera(Rectf& cameraRect, Rectf& renderRect, bool& hdr)
{
    const Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    cameraRect = camera->GetCameraRect(true);
    renderRect = camera->GetRenderRectangle();
    hdr = camera->GetHDR();
    return true;
}
} // namespace

void InstallCameraClass()
{
    // Only stores the function; the class is registered when that pointer is called, so this has
    // to run beforehand.
    g_RegisterClassCamera = RegisterClass_CameraReal;
    InstallOcclusionAreaClasses();
    InstallFlareClasses();
    InstallHaloClasses();
    InstallProjectorClass();
    InstallUmbraModule();
    InstallLightClass();
    InstallRenderSettingsClass();
    InstallGraphicsSettingsClass();
    InstallQualitySettingsClass();
    InstallRenderManagerHooks();
    // Render texture code reaches the camera through these four functions. They look up the
    // current camera or manager at each call, so the hooks stay usable as cameras come and go.
    RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    hooks.getCurrentCameraViewport = CurrentCameraViewport;
    hooks.getRenderingCameraPixelRect = RenderingCameraPixelRect;
    hooks.getWindowRect = RenderManagerWindowRect;
    hooks.getGrabCamera = GrabCamera;
}
