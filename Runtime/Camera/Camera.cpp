#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>

namespace
{
// The stored forms of the viewport and the culling mask.
struct CameraRectf
{
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

struct CameraBitField
{
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001);
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
    }
};

const UInt32 kClearColor = 1, kClearDepth = 2;

void CameraTransformChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<Camera*>(static_cast<Orvex::Component*>(receiver))->TransformChanged();
}

Transform* TransformOf(const Camera& camera)
{
    Orvex::GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}
} // namespace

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
    , m_WorldToCameraMatrix(Matrix4x4f::identity)
    , m_ProjectionMatrix(Matrix4x4f::identity)
    , m_WorldToClipMatrix(Matrix4x4f::identity)
    , m_DirtyWorldToCameraMatrix(true)
    , m_DirtyProjectionMatrix(true)
    , m_DirtyWorldToClipMatrix(true)
    , m_ImplicitWorldToCameraMatrix(true)
    , m_ImplicitProjectionMatrix(true)
    , m_ImplicitAspect(true)
    , m_IsRendering(false)
{
}

Camera::~Camera() {}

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
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kSkybox;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_TargetDisplay = 0;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = m_RenderingPath < -1 ? -1 : (m_RenderingPath > 3 ? 3 : m_RenderingPath);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    WindowSizeHasChanged();
}

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    CameraRectf viewport = {m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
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
    GetRenderManager().AddCamera(this);
    WindowSizeHasChanged();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // Re-inserted at its new place in the render manager's order.
    if (IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    m_ImplicitAspect = true;
    WindowSizeHasChanged();
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    WindowSizeHasChanged();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::WindowSizeHasChanged()
{
    if (!m_ImplicitAspect)
        return;
    const Rectf rect = GetCameraRect(true);
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCameraMatrix && m_DirtyWorldToCameraMatrix)
    {
        // The camera looks down -Z in camera space.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = TransformOf(*this);
        m_WorldToCameraMatrix =
            transform != nullptr ? flip * transform->GetWorldToLocalMatrixNoScale() : flip;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ImplicitProjectionMatrix && m_DirtyProjectionMatrix)
    {
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

RectT<int> Camera::GetScreenViewportRectInt() const
{
    const Rectf rect = GetCameraRect(false);
    return RectT<int>((int)std::lround(rect.x), (int)std::lround(rect.y), (int)std::lround(rect.width),
                      (int)std::lround(rect.height));
}

Rectf Camera::GetCameraRect(bool zeroOrigin) const
{
    const Rectf window = GetRenderManager().GetWindowRect();
    // The viewport clipped to the unit square, then scaled to the window.
    const Rectf& v = m_NormalizedViewPortRect;
    const float x0 = std::fmax(v.x, 0.0f), y0 = std::fmax(v.y, 0.0f);
    const float x1 = std::fmin(v.x + v.width, 1.0f), y1 = std::fmin(v.y + v.height, 1.0f);
    Rectf rect(x0 * window.width, y0 * window.height, std::fmax(x1 - x0, 0.0f) * window.width,
               std::fmax(y1 - y0, 0.0f) * window.height);
    if (!zeroOrigin)
    {
        rect.x += window.x;
        rect.y += window.y;
    }
    return rect;
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 0.00001f || v.height <= 0.00001f || v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f ||
        v.y + v.height <= 0.0f || m_NearClip >= m_FarClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

void Camera::Render()
{
    // Nothing to draw with outside the shader runtime's life.
    if (m_IsRendering || !IsValidToRender() || Glintwork::g_SharedPassContext == nullptr)
        return;
    m_IsRendering = true;
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCameraID(GetInstanceID());
    GfxDevice& device = GetGfxDevice();

    const Rectf rect = GetCameraRect(true);
    device.SetViewport(RectT<int>((int)std::lround(rect.x), (int)std::lround(rect.y),
                                  (int)std::lround(rect.width), (int)std::lround(rect.height)));
    UInt32 clear = 0;
    if (m_ClearFlags == kSkybox || m_ClearFlags == kSolidColor)
        clear = kClearColor | kClearDepth;
    else if (m_ClearFlags == kDepthOnly)
        clear = kClearDepth;
    if (clear != 0)
        device.Clear(clear, m_BackGroundColor, 1.0f, 0);

    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    // Before the renderer update, which refreshes what the billboard renderers cache of it.
    SetCameraShaderProps();
    manager.UpdateAllRenderers();
    DrawRenderers();
    // The frame's grab textures go back to the pool once the camera has drawn.
    CleanupAfterRenderLoop();
    m_LastPosition = GetPosition();
    m_IsRendering = false;
    // Programs that failed while this camera drew are handled before the next camera draws.
    Shader::HandleShadersWithErrors();
}

void Camera::SetCameraShaderProps()
{
    // The time values follow the frame: every camera of it sees the frame's time.
    Glintwork::UpdateGlobalShaderProperties(-1.0f);
    BillboardCameraView view;
    view.cullingMask = m_CullingMask;
    view.cameraToWorld = GetCameraToWorldMatrix();
    view.renderImmediateObjects = GetRenderImmediateObjects();
    GetBillboardBatchManager().BeforeRender(view);
}

void Camera::DrawRenderers()
{
    GfxDevice& device = GetGfxDevice();
    Orvex::Scene& scene = GetScene();
    for (int handle = 0; handle < scene.GetRendererCount(); ++handle)
    {
        BaseRenderer* renderer = scene.GetNode(handle).renderer;
        if (renderer == nullptr || (m_CullingMask & (1u << (renderer->GetLayer() & 31))) == 0)
            continue;
        if (!renderer->IsVisibleInScene())
            renderer->RendererBecameVisible();
        AABB bounds;
        renderer->GetWorldAABB(bounds); // refreshes the world matrix
        const BaseRenderer::TransformInfo& info = renderer->GetTransformInfo();
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Orvex::Material* material = renderer->GetMaterial(slot);
            Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            if (shader == nullptr)
                continue;
            const int subShader = shader->GetActiveSubShaderIndex();
            const int passes = material->GetPassCount();
            for (int pass = 0; pass < passes; ++pass)
            {
                const ChannelAssigns* channels =
                    material->SetPass(pass, *Glintwork::g_SharedPassContext, subShader, true);
                if (channels == nullptr)
                    continue;
                device.SetWorldMatrixAndType(info.worldMatrix, (TransformType)info.transformType);
                renderer->Render(renderer->GetSubsetIndex(slot), *channels);
            }
        }
    }
}

void Camera::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              CameraTransformChangedHandler, kMessageParameterInt);
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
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
    return dynamic_cast<Camera*>(RenderManager::ResolveCamera(GetRenderManager().GetCurrentCameraID()));
}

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
    if (camera == nullptr || !camera->IsCurrentlyRendering())
        return false;
    rect = camera->GetCameraRect(true);
    return true;
}

bool RenderManagerWindowRect(Rectf& rect)
{
    rect = GetRenderManager().GetWindowRect();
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
    g_RegisterClassCamera = RegisterClass_CameraReal;
    InstallGraphicsSettingsClass();
    RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    hooks.getCurrentCameraViewport = CurrentCameraViewport;
    hooks.getRenderingCameraPixelRect = RenderingCameraPixelRect;
    hooks.getWindowRect = RenderManagerWindowRect;
    hooks.getGrabCamera = GrabCamera;
}
