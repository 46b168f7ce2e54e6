#pragma once

// The camera component: one view of the scene, its projection and viewport, how it clears and
// what layers it sees. Enabled cameras sit in the render manager in depth order and render once
// per frame; a script may also render one on demand. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <string>

class AABB;
class RenderLoop;
class RenderTexture;
class Texture;
struct IndexList;
class Shader;
class Plane;
struct CullResults;
struct CullingParameters;
namespace Glintwork
{
class ShaderPassContext;
}
namespace Orvex
{
class Material;
struct SceneNode;
}

// How a camera renders (Render, SetupRender, DoRender).
enum CameraRenderFlags
{
    kRenderStandalone = 0x01,          // also a disabled camera, with its overlays and effects
    kRenderSetTarget = 0x02,           // bind the target and set the device viewport
    kRenderPrepareImageEffects = 0x04, // make the image-effect chain's targets for the frame
    kRenderKeepState = 0x08,           // stand-alone: leave the device state as the render left it
    kRenderToFinalTarget = 0x10,       // into the chain's final target, not its before-opaque one
    kRenderReplacementPass = 0x20,     // no OnPreRender, OnPostRender or GUI layer
    kRenderKeepIntermediateRenderers = 0x40,
};

// The device state a stand-alone render saves and restores.
struct CameraRenderOldState
{
    RectT<int> viewport;
    int camera;              // instance ID, 0 when none resolves
    int activeRenderTexture; // instance ID, 0 for none
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
};
void StoreRenderState(CameraRenderOldState& state);
void RestoreRenderState(CameraRenderOldState& state, Glintwork::ShaderPassContext& context);


// What a camera saves and restores around a temporary change of its path and view.
// A cull's own filter of the visible lists (as the scene cull takes it).
typedef void (*CustomCullCallback)(const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list,
                                   void* userData);

struct CameraTemporarySettings
{
    int renderingPath;
    float fieldOfView;
    float aspect;
    bool implicitAspect;
};

class Camera final : public Behaviour, public RenderManagerCamera
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    enum ClearFlags
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4,
    };
    enum
    {
        kMaxColorBuffers = 8,
        kLayerCount = 32,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour's fields: clear flags, background colour, viewport, near, far, field of
    // view, orthographic (aligned), orthographic size, depth, culling mask, rendering path,
    // target texture, target display, HDR, occlusion culling (aligned), stereo convergence and
    // separation.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Registers with the render manager; a camera whose target display does not exist disables
    // itself.
    void AddToManager() override;
    void RemoveFromManager() override;

    // The frame's cull: lights, and the occlusion data when the camera uses it.
    void Cull(CullResults& results);
    // A cull on demand: also of an inactive or disabled camera, with that replacement shader.
    void StandaloneCull(Shader* replacement, const std::string& replacementTag, CullResults& results);
    // "OnPreCull", then the scene's renderers culled into the results, which are valid after it;
    // a camera culled again from inside its own cull logs an error and culls nothing.
    void CustomCull(const CameraCullingParameters& parameters, CullResults& results);
    void PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                       CullResults& results);
    void CalculateCullingParameters(CullingParameters& parameters) const;
    void CalculateCustomCullingParameters(CullingParameters& parameters, const Plane* planes,
                                          int planeCount) const;
    // Six planes from the matrix; near and far rebuilt from the transform unless the view was set.
    // base: the far plane's distance term without the far distance.
    void CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance, float& base,
                                bool alwaysFromTransform) const;
    // Per layer: the distance term of the far plane moved to the layer's distance.
    void CalculateFarCullDistances(float* distances, float base) const;
    void PrepareLODCullingData(CullResults& results, bool skipTerrain);
    // The camera's path, or the player's; the deferred paths fall back to forward.
    int CalculateRenderingPath() const;
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // The scripts' Camera.Render: StandaloneRender(kRenderSetTarget, null, "").
    void Render() override;
    // A render on demand: the renderers updated, a forced cull and the render, with the device
    // state saved and restored around it unless kRenderKeepState.
    void StandaloneRender(unsigned renderFlags, Shader* replacement, const std::string& replacementTag);
    // Current and set up as for a render, without rendering.
    void StandaloneSetup(Glintwork::ShaderPassContext& context);
    // The faces of faceMask rendered from the camera's position, 90 degrees each, into a readable
    // ARGB32 or RGB24 cubemap or a cube render texture; the camera and the device are restored.
    // False, with an error, for any other target.
    bool StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullCallback cullCallback,
                                   void* userData);

    // What the two eyes of a stereo render are built from.
    struct StereoProjectionParams
    {
        Vector3f position;
        float worldToCameraColumn0[3];
        float stereoSeparation;
        float stereoConvergence;
        float nearClip;
        float farClip;
        float fieldOfView;
        float aspect;
    };
    StereoProjectionParams GetStereoProjectionParams() const;
    // view and projection hold the camera's matrices on entry; eye -1 is the left, +1 the right.
    static void BuildMatricesForStereo(const StereoProjectionParams& params, float eye, Matrix4x4f& view,
                                       Matrix4x4f& projection);
    // Both eyes culled, then rendered into the device's stereo targets when the camera is enabled;
    // the camera's own matrices are put back.
    void RenderStereo(int renderFlags);
    // Renders the culled camera: callbacks, depth textures, set-up, the render loop, effects, the
    // GUI layer; a camera already rendering refuses with a warning.
    void Render(CullResults& results, Glintwork::ShaderPassContext& context, int renderFlags);
    // The render loop (or customLoop) and the post-render callbacks.
    void DoRender(CullResults& results, void (*customLoop)(Camera&, RenderLoop&, CullResults&), int renderFlags);
    // HDR and colour-space keywords, target, viewport, matrices and the built-in values.
    void SetupRender(Glintwork::ShaderPassContext& context, int renderFlags);
    // Activates the target as SetupRender does; whether the first colour surface is a back buffer.
    bool ApplyRenderTexture();
    void UpdateDepthTextures(const CullResults& results);
    void RenderDepthTexture(const CullResults& results, Glintwork::ShaderPassContext& context);
    void RenderDepthNormalsTexture(const CullResults& results, Glintwork::ShaderPassContext& context);
    void CleanupDepthTextures();
    // The frame's borrowed textures back to their pools.
    void CleanupAfterRendering();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    // Clears of the render rectangle by the clear flags; colourOnly keeps only the colour.
    void ClearNoSkybox(bool colorOnly);
    void Clear();
    // Events 14 and 15 around the skybox, with the skybox clear flags and a material only.
    void RenderSkybox();
    Orvex::Material* GetSkyboxMaterial() const;

    bool CalculateUsingHDR() const;
    bool CalculateNeedsToRenderIntoRT() const;
    int CalculateAntiAliasingForRT() const;
    bool GetUsesScreenForCompositing(bool needsIntermediate) const;
    bool CalculateCanDoShadows() const;
    float CalculateShadowDistance() const;
    bool GetStereoEnabled() const;
    void DisplayHDRWarnings() const;
    bool GetUsingHDR() const { return m_UsingHDR; }
    // Type 2 is the current target; the others the render loop's temporary textures.
    RenderTexture* GetBuiltinRenderTexture(BuiltinRenderTextureType type);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // Made on first use, while the render loops' slot is filled; null otherwise.
    RenderLoop* GetRenderLoop();
    RenderEventsContext& GetRenderEventsContext() { return m_RenderEventsContext; }
    // Flares of an enabled flare layer, then the OnRenderObject callbacks.
    void DoRenderPostLayers();
    void DoRenderGUILayer();

    void SetDepth(float depth);
    void SetFov(float fov);
    void SetNear(float nearClip);
    void SetFar(float farClip);
    void SetOrthographic(bool orthographic);
    void SetOrthographicSize(float size);
    void SetAspect(float aspect);
    void ResetAspect();
    void SetNormalizedViewportRect(const Rectf& rect);
    // From pixels of the zero-origin target; all zero when the target is empty.
    void SetScreenViewportRect(const Rectf& pixels);
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetClearFlags(int flags) { m_ClearFlags = (UInt32)flags; }
    void SetCullingMask(UInt32 mask) { m_CullingMask = mask; }
    void SetEventMask(UInt32 mask) { m_EventMask = mask; }
    void SetTargetDisplay(int display)
    {
        m_TargetDisplay = (UInt32)display;
        InvalidateScreenRects();
    }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    void SetOcclusionCulling(bool occlusion) { m_OcclusionCulling = occlusion; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    void SetLayerCullDistances(const float distances[kLayerCount]);
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    // A matrix without an oblique near plane (elements 2 and 6 exactly 0) is the skybox's too.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader() { SetReplacementShader(nullptr, std::string()); }
    void TransformChanged();
    // The aspect follows the pixel rectangle unless it was set.
    void WindowSizeHasChanged();

    // Into the texture's surfaces, or the back buffer for null.
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* owner);
    // The scripts' form: buffers of one kind (all from render textures or all from the screen) and
    // of one size, 1 to 8 colour buffers; anything else is logged and changes nothing.
    void SetTargetBuffersScript(int count, const ScriptingRenderBuffer* colors,
                                const ScriptingRenderBuffer* depth);
    // The image-effect chain of the camera's render loop; null without the render loops.
    ImageFilters* GetImageFilters();
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    void GetTemporarySettings(CameraTemporarySettings& settings) const;
    void SetTemporarySettings(const CameraTemporarySettings& settings);
    // Everything but HDR and the skybox projection.
    void CopyFrom(const Camera& other);

    float GetFov() const { return m_FieldOfView; }
    float GetNear() const { return m_NearClip; }
    float GetFar() const override { return m_FarClip; }
    float GetAspect() const { return m_Aspect; }
    float GetDepth() const { return m_Depth; }
    bool GetOrthographic() const override { return m_Orthographic; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    int GetClearFlags() const { return (int)m_ClearFlags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    UInt32 GetCullingMask() const { return m_CullingMask; }
    UInt32 GetEventMask() const { return m_EventMask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    int GetTargetDisplay() const { return (int)m_TargetDisplay; }
    bool GetHDR() const { return m_HDR; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    const Vector3f& GetVelocity() const override { return m_Velocity; }
    // Null when the reference does not resolve.
    RenderTexture* GetTargetTexture() const;
    RenderTexture* GetTargetBuffersTexture() const;
    int GetTargetColorBufferCount() const
    {
        ForgetDestroyedTargetBuffers();
        return m_TargetColorBufferCount;
    }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const
    {
        ForgetDestroyedTargetBuffers();
        return m_TargetColorBuffers[index];
    }
    RenderSurfaceHandle GetTargetDepthBuffer() const
    {
        ForgetDestroyedTargetBuffers();
        return m_TargetDepthBuffer;
    }
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    bool IsImplicitSkyboxProjectionMatrix() const { return m_ImplicitSkyboxProjectionMatrix; }

    // Rebuilt when implicit and dirty.
    const Matrix4x4f& GetWorldToCameraMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const
    {
        return m_DirtyWorldToClipMatrix ? UpdateWorldToClipMatrix() : m_WorldToClipMatrix;
    }
    // The full inverse of the world-to-camera matrix, kept until that matrix changes.
    Matrix4x4f GetCameraToWorldMatrix() const override;
    void GetClipToWorldMatrix(Matrix4x4f& out) const;
    // The projection for a skybox drawn with that near plane and the far clip plane.
    void GetSkyboxProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    // The implicit projection with other planes; the cache is not touched.
    void GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    void GetImplicitProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const;
    // The planes a plain custom perspective projection was built with, else the clip planes.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // Only editor views draw immediate objects.
    bool GetRenderImmediateObjects() const { return false; }
    Vector3f GetPosition() const;

    // The viewport inside its target (render texture, buffers, display or window), clipped to it,
    // in pixels from the target's origin (or from zero).
    Rectf GetCameraRect(bool zeroOrigin) const;
    RectT<int> GetScreenViewportRectInt() const { return GetScreenRects().viewport; }
    // The rectangle the camera draws into, in pixels of the current target.
    Rectf GetRenderRectangle() const;
    // Inline: scripts and the engine project many points in a row.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* projected = nullptr) const
    {
        // One test and one rarely taken call, so that a caller's loop keeps its values in registers.
        if (__builtin_expect(m_ScreenProjectionVersion != RenderManager::GetWindowRectVersion(), 0))
            RefreshScreenProjection();
        Vector3f out;
        const bool ok = CameraProject(m_ScreenProjection, point, out);
        if (projected != nullptr)
            *projected = ok;
        return out;
    }
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    // A failed unprojection gives (position, (0, 0, 1)).
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;
    // The world width of the view at the far and at the near plane.
    float CalculateFarPlaneWorldSpaceLength() const override;
    float CalculateNearPlaneWorldSpaceLength() const;

    // Between the start and the end of its Render.
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    // Viewport not empty and inside the target, near before far, a usable size term.
    bool IsValidToRender() const;

    static void InitializeClass();
    static void CleanupClass() {}

    // The camera's built-in shader values, before anything draws: the global time values first,
    // the billboards' orientation last.
    void SetCameraShaderProps(Glintwork::ShaderPassContext& context);

  private:
    void SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                 RenderSurfaceHandle depth, RenderTexture* owner);
    void SetProjectionDirty()
    {
        m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
        m_ScreenProjectionVersion = 0;
    }
    float WorldSpaceLengthAt(float distance) const;
    const Matrix4x4f& UpdateWorldToClipMatrix() const;
    bool CameraToWorldIsStale() const
    {
        return m_DirtyCameraToWorldMatrix || (m_ImplicitWorldToCameraMatrix && m_DirtyWorldToCameraMatrix);
    }
    const Matrix4x4f& CameraToWorld() const
    {
        return CameraToWorldIsStale() ? UpdateCameraToWorld() : m_CameraToWorldMatrix;
    }
    const Matrix4x4f& UpdateCameraToWorld() const;

    // The camera rectangle from zero and its whole pixels.
    struct ScreenRects
    {
        Rectf camera;
        RectT<int> viewport;
    };
    // Kept while the target is the window (no target texture, buffers or display named) and
    // neither the viewport, the target nor the render manager's window has changed; any other
    // target is looked at on every call, since its texture or display may change on its own.
    const ScreenRects& GetScreenRects() const
    {
        return m_ScreenRectsVersion == RenderManager::GetWindowRectVersion() ? m_ScreenRects
                                                                             : UpdateScreenRects();
    }
    const ScreenRects& UpdateScreenRects() const;
    // The screen rectangles and the projection of WorldToScreenPoint made from them and from the
    // camera-to-world and world-to-clip matrices, brought up to date.
    void RefreshScreenProjection() const;
    // Every change of the viewport or the target calls the first, every change that makes a
    // matrix dirty the second.
    void InvalidateScreenRects() const { m_ScreenRectsVersion = m_ScreenProjectionVersion = 0; }
    // The surfaces of a render texture die with it: once the texture that owns the buffers (the
    // target texture or the buffers' owner) is destroyed, they become the screen's, as null
    // buffers do, before anything reads them.
    void ForgetDestroyedTargetBuffers() const;
    void InvalidateScreenProjection() { m_ScreenProjectionVersion = 0; }

    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    UInt32 m_CullingMask;
    int m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;
    UInt32 m_TargetDisplay;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;

    UInt32 m_EventMask;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_Aspect;
    float m_LayerCullDistances[kLayerCount];
    bool m_LayerCullSpherical;
    int m_DepthTextureMode;
    int m_TransparencySortMode;
    bool m_ClearStencilAfterLightingPass;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    mutable Matrix4x4f m_CameraToWorldMatrix; // the inverse of the view, while not dirty
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    mutable bool m_DirtySkyboxProjectionMatrix;
    mutable bool m_DirtyCameraToWorldMatrix;
    mutable ScreenRects m_ScreenRects;
    // The render manager's window version the rectangles were made under, 0 when they are not
    // kept; the same for them and the two matrices of WorldToScreenPoint together.
    mutable UInt32 m_ScreenRectsVersion;
    mutable UInt32 m_ScreenProjectionVersion;
    mutable CameraProjection m_ScreenProjection;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitSkyboxProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_UsingHDR;
    bool m_IsRendering;
    bool m_IsCulling;
    IntermediateRenderers m_IntermediateRenderers;              // this camera's one-frame renderers
    // Mutable: a read finding their texture destroyed sets them back to the screen's.
    mutable RenderSurfaceHandle m_TargetColorBuffers[kMaxColorBuffers]; // beyond the count: null
    mutable int m_TargetColorBufferCount;
    mutable RenderSurfaceHandle m_TargetDepthBuffer;
    mutable PPtr<RenderTexture> m_TargetBuffersTexture; // owner of buffers set through SetTargetBuffers
    RenderTexture* m_CurrentTargetTexture; // drawn into during a render
    RenderLoop* m_RenderLoop;              // owned; made on first render
    RenderTexture* m_DepthTexture;         // the frame's, from the temporary pool
    RenderTexture* m_DepthNormalsTexture;
    RenderEventsContext m_RenderEventsContext;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
};

// The camera's sky drawn with its skybox projection and view, depth and stencil cleared first when
// asked; nothing for a null camera or one without a sky material. The scripts' GL drawing uses it.
void ClearWithSkybox(bool clearDepth, const Camera* camera);

// The camera's pixel rectangle from its target's origin; the whole window from (0, 0) for a null
// camera (or without a render manager, an empty one).
Rectf GetCameraOrWindowRect(const Camera* camera);

// "Hidden/Camera-DepthNormalTexture" when the script mapper has it and it is supported, else null.
Shader* GetCameraDepthNormalsTextureShader();

// Puts the registrations of the camera and of the graphics settings where the class registry
// looks for them, fills the render manager's slot of the lower libraries and answers the render
// textures' questions about the current camera.
void InstallCameraClass();

// The GUI layer's drawing, which its library puts here; after the scene, unless a replacement
// pass, a camera hands itself to it. Empty, nothing is drawn.
inline void (*g_RenderCameraGUILayer)(Camera& camera) = nullptr;
