#pragma once

#include <map>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

// Keeps the canvases drawn on their own (roots and nested canvases that override sorting) in draw
// order and the per-canvas sets of dirty renderers, and runs the frame's six canvas steps. Exists
// while the canvas class is initialised. Main thread only.
class CanvasManager
{
  public:
    // An overlay enters before the first listed canvas of greater sorting order; others append.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    // The position in the list; the list size when not listed.
    int GetRenderOrder(const Canvas* canvas) const;
    void SortList();
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void UpdateDirtyRenderers(Canvas* canvas);
    // Forgets every pending renderer (the manager goes).
    void ClearDirtyRenderers();

    void RenderOverlays();
    void EmitWorldGeometry();
    void EmitScreenSpaceCamerasGeometry();
    void EmitScreenSpaceCamerasGeometryForCamera(Camera* camera, Camera* target);
    void EmitWorldGeometryForSceneView(Camera* camera);
    void UpdateCanvasRectTransform();
    void AlignCanvasRectTransformWithCamera();
    void WillRenderCanvases();

  private:
    std::vector<Canvas*> m_Canvases;
    // Per canvas, its renderers in the order they were flagged, each at most once (a renderer
    // knows the list it is in).
    std::map<Canvas*, std::vector<CanvasRenderer*>> m_DirtyRenderers;
    // The list of the canvas last flagged into: a frame flags runs of one canvas's renderers, and
    // map nodes stay where they are until erased.
    std::vector<CanvasRenderer*>& DirtyListOf(Canvas* canvas);
    Canvas* m_LastDirtyCanvas = nullptr;
    std::vector<CanvasRenderer*>* m_LastDirtyList = nullptr;
    // The renderer the dirty walk is synchronising, which alone may be flagged then.
    const CanvasRenderer* m_Syncing = nullptr;
};

// Strict weak order of the list: render mode first, then nearer-last for camera canvases and
// ascending sorting order for overlays.
bool CompareFunc(const Canvas* a, const Canvas* b);

extern CanvasManager* gCanvasManager;
inline CanvasManager* GetCanvasManager()
{
    return gCanvasManager;
}
// Creates the manager and fills the frame's six canvas slots; cleanup clears both.
void InitializeCanvasManager();
void CleanupCanvasManager();
} // namespace UI
