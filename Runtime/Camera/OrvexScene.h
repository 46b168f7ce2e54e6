#pragma once

// The least of the scene registry: renderers by handle, the per-node data culling reads, the
// world bounds by handle and the handles whose bounds must be refreshed. Handles stay dense: a
// freed slot takes the last node. No culling yet.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

namespace Orvex
{
struct SceneNode
{
    BaseRenderer* renderer;
    int layer;
    UInt16 lodWord; // 0
    UInt16 lodGroupIndex;
    UInt32 lodMask;
    UInt8 willRenderObject; // a component of the game object handles OnWillRenderObject
    UInt8 queuedForBounds;  // the handle is in the refresh list
};

class Scene
{
  public:
    Scene();
    // The new handle; -1 when the scene refuses the addition now.
    int AddRenderer(BaseRenderer* renderer);
    // The last node moves into the freed handle and its renderer is told.
    void RemoveRenderer(int handle);
    int GetRendererCount() const { return (int)m_Nodes.size(); }
    bool IsValidHandle(int handle) const { return handle >= 0 && (size_t)handle < m_Nodes.size(); }
    SceneNode& GetNode(int handle) { return m_Nodes[(size_t)handle]; }
    AABB& GetBounds(int handle) { return m_Bounds[(size_t)handle]; }
    // Appends to the refresh list (capacity doubles when full; 0 grows to 1).
    void QueueBoundsRefresh(int handle);
    const dynamic_array<int>& GetBoundsRefreshList() const { return m_BoundsRefresh; }
    void ClearBoundsRefreshList() { m_BoundsRefresh.resize_uninitialized(0); }
    // While set, additions are refused (the scene is being culled).
    void SetRefuseAdditions(bool refuse) { m_RefuseAdditions = refuse; }
    // Bracket each on-screen camera's cull and render; nested brackets count.
    void BeginCameraRender() { ++m_CameraRenderDepth; }
    void EndCameraRender() { --m_CameraRenderDepth; }
    bool IsInsideCameraRender() const { return m_CameraRenderDepth > 0; }

  private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<int> m_BoundsRefresh;
    bool m_RefuseAdditions = false;
    int m_CameraRenderDepth = 0;
};
} // namespace Orvex

Orvex::Scene& GetScene();
