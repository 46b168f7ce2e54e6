#pragma once

// The camera component: one view of the scene, its projection and viewport, how it clears and
// what layers it sees. Enabled cameras sit in the render manager in depth order and render once
// per frame; a script may also render one on demand. Main thread only.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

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

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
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
    void AddToManager() override;
    void RemoveFromManager() override;

    // The render manager's side.
    int GetCameraInstanceID() const override { return GetInstanceID(); }
    float GetDepth() const override { return m_Depth; }
    bool IsCameraEnabled() const override { return IsAddedToManager(); }
    // Becomes the current camera, clears, sets its matrices and viewport, refreshes the renderers
    // and draws every visible scene renderer of its culling mask, each material pass in turn.
    void Render() override;

    void SetDepth(float depth);
    void SetFov(float fov);
    void SetNear(float nearClip);
    void SetFar(float farClip);
    void SetOrthographic(bool orthographic);
    void SetOrthographicSize(float size);
    void SetAspect(float aspect);
    void ResetAspect();
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetClearFlags(int flags) { m_ClearFlags = (UInt32)flags; }
    void SetCullingMask(UInt32 mask) { m_CullingMask = mask; }
    void SetEventMask(UInt32 mask) { m_EventMask = mask; }
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void TransformChanged();
    // The aspect follows the pixel rectangle unless it was set.
    void WindowSizeHasChanged() override;

    float GetFov() const { return m_FieldOfView; }
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetAspect() const { return m_Aspect; }
    bool GetOrthographic() const { return m_Orthographic; }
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

    // Rebuilt when implicit and dirty.
    const Matrix4x4f& GetWorldToCameraMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const override;
    // Only editor views draw immediate objects.
    bool GetRenderImmediateObjects() const { return false; }
    Vector3f GetPosition() const;
    // The viewport inside the render manager's window, in pixels from the window's origin (or
    // from zero).
    Rectf GetCameraRect(bool zeroOrigin) const;
    // The viewport on screen in whole pixels (the window's origin included).
    RectT<int> GetScreenViewportRectInt() const;
    // The rectangle the camera draws into, in pixels of the current target.
    Rectf GetRenderRectangle() const { return GetCameraRect(true); }
    // Between the start and the end of its Render.
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    // Viewport not empty and inside the target, near before far, a usable size term.
    bool IsValidToRender() const;

    static void InitializeClass();
    static void CleanupClass() {}

    // The camera's shader values, before anything draws: the global time values first, the
    // billboards' orientation last.
    void SetCameraShaderProps();

  private:
    void DrawRenderers();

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
    PPtr<Object> m_TargetTexture; // a render texture; not drawn into yet
    UInt32 m_TargetDisplay;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;

    UInt32 m_EventMask;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_Aspect;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_IsRendering;
};

// Puts the registrations of the camera and of the graphics settings where the class registry
// looks for them, and answers the render textures' questions about the current camera.
void InstallCameraClass();
