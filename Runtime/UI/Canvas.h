#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/UI/CanvasBatching.h"

#include <string>
#include <vector>

class Camera;
class Transform;

namespace UI
{
class RectTransform;
class CanvasRenderer;

// The root of a canvas UI. Every canvas renderer belongs to the nearest canvas on its game object
// or above; a canvas below another is nested in it. A root decides how the tree is shown: over
// the screen after all cameras, in front of a camera, or in the world; for the first two it drives
// its own rect transform to cover the screen or the camera's view. Each canvas owns one
// instruction store and its generated meshes: the store is rebuilt in hierarchy order when
// renderers come, go, move or change their mask flag, the meshes when contents change. Drawing is
// started by the canvas manager. Main thread only.
class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour, 223)
    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    enum RenderMode
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    using Behaviour::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2, after the behaviour: "m_RenderMode", "m_Camera", "m_PlaneDistance",
    // "m_PixelPerfect", "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect", alignment,
    // "m_SortingLayerID", "m_SortingOrder" (SInt16).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}
    void MainThreadCleanup() override;
    // Counts canvases whose destruction has begun: a canvas found alive stays so while the count is
    // unchanged, which spares renderers a look-up of it each time they are flagged. Main thread only.
    // Not GetDestroyedObjectCount(): the batch meshes destroyed on every rebuild would move that one
    // each frame.
    static UInt32 GetDestroyedCount() { return s_DestroyedCount; }

    // Settings; a nested canvas forwards the root-only ones to its parent.
    int GetRenderMode() const;
    void SetRenderMode(int mode);
    int GetStoredRenderMode() const { return m_RenderMode; }
    PPtr<Camera> GetCameraPPtr() const { return m_Camera; }
    void SetCamera(PPtr<Camera> camera);
    float GetScaleFactor() const;
    void SetScaleFactor(float factor);
    float GetReferencePixelsPerUnit() const;
    void SetReferencePixelsPerUnit(float unit);
    bool GetPixelPerfect() const;
    void SetPixelPerfect(bool value);
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance);
    SInt16 GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(SInt16 order);
    int GetSortingLayerID() const { return (int)m_SortingLayerID; }
    void SetSortingLayerID(int id);
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    SInt16 GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    Canvas* GetOrderOverrideCanvas();
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    Rectf GetPixelRect() const;
    Matrix4x4f GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetupOverlayMatrices();

    // Bounds in root-canvas space.
    MinMaxAABB GetCanvasMeshBounds() const;
    MinMaxAABB EncapsulateChildrenMeshBounds();
    MinMaxAABB GetRootCanvasMeshBounds();
    void SetCachedMeshBoundsDirty();
    Matrix4x4f GetRootCanvasWorldToLocalMatrix() const;
    Matrix4x4f GetRootCanvasLocalToWorldMatrix() const;
    void UpdateCanvasInvMatrix();

    // Nested canvases that do not override sorting, in draw order.
    void AddNestedCanvas(Canvas* canvas);
    void RemoveNestedCanvas(Canvas* canvas);
    bool NestedCanvasListContains(const Canvas* canvas) const;
    void ClearNestedCanvasDepths();
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestedOrderIndex() const { return m_NestedOrderIndex; }

    float CalculateCanvasAlpha() const;
    void UpdateCanvasRectTransform(bool alignWithCamera);
    // Moves a camera-mode root in front of its camera; records the transform-changed bits.
    int AlignCanvasRectTransformWithCamera(bool notify);
    void AlignCanvasRectTransformWithCamera() { AlignCanvasRectTransformWithCamera(true); }
    void UpdateBatchOrder();
    void UpdateEventIndexes();
    // Rebuilds what is flagged; whether there is geometry.
    bool UpdateBatch();
    void RenderOverlays();
    void DrawRawMesh(const BatchOutput& output, int subMesh);
    void EmitWorldGeometry(Camera* camera, UInt16& order, bool updateRect);
    void DrawIntermediateRenderer(const BatchOutput& output, int subMesh, UInt16 order, int layer,
                                  const Matrix4x4f& rootLocalToWorld, Camera* camera);
    void SyncTransformParent();
    void OnTransformChanged(int bits);

    CanvasData& GetCanvasData() { return m_CanvasData; }
    BatchOutputs& GetBatchOutputs() { return m_Outputs; }
    Camera* ResolveCamera() const;

    static void InitializeClass();
    static void CleanupClass();

  private:
    static UInt32 s_DestroyedCount;
    RectTransform* GetRectTransform() const;
    // Leaves the manager's list (a root or an overriding canvas) or the parent's nested list.
    void LeaveDrawPlace();
    void SendDimensionsChanged();
    void RefreshCachedSortingLayerValue();
    int NumberEvents(int counter);
    bool HasSubMeshes() const;

    int m_RenderMode;
    PPtr<Camera> m_Camera;
    bool m_AutomaticProjection;
    Matrix4x4f m_Projection;
    CanvasData m_CanvasData;
    BatchOutputs m_Outputs;
    Canvas* m_ParentCanvas;
    float m_NestedOrderIndex; // first appearance in the parent's last rebuild; -1 = not met
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    UInt32 m_SortingLayerID;
    SInt16 m_SortingOrder;
    bool m_OverrideSorting;
    MinMaxAABB m_CachedBounds;
    bool m_CachedBoundsStale;
    SInt16 m_CachedSortingLayerValue;
    std::vector<Canvas*> m_NestedCanvases;
};

// Sets both flags of the canvas's store.
void SetCanvasDataDirty(Canvas& canvas);
// The placeholder instruction of a nested canvas.
void SyncInstuction(Canvas& nested, UIInstruction& instruction);
bool CompareCanvasDepth(const Canvas* a, const Canvas* b);
// The nearest canvas on the game object of `from` or above; null when none.
Canvas* FindCanvasAbove(Transform* from);
// Shared materials of shaders "UI/Default" and "UI/Default Font", made on first use.
Orvex::Material* GetDefaultUIMaterial();
Orvex::Material* GetDefaultUITextMaterial();
} // namespace UI
