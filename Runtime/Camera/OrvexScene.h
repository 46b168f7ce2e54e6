#pragma once

// The one registry of everything culling looks at: a node per enabled renderer, kept parallel to
// the nodes' world bounds and visibility states so that culling jobs walk flat arrays and touch
// renderers only once a node is known visible. A renderer's scene handle is its node's index.
// While the add/remove lock is held (scripts run during culling) additions are refused and
// removals deferred to EndCameraRender. With occlusion data the first nodes are the occlusion
// objects in the data's order. Main thread only; culling jobs read the arrays while the main
// thread adds and removes nothing.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
struct IndexList;
struct RendererCullData;
namespace Umbra
{
class Tome;
}

// What the scene's occlusion order is rebuilt from: the current scene's occlusion data and the
// renderer references its objects name by user ID. The occlusion module fills the slot; empty,
// the scene has no occlusion data.
struct SceneOcclusionSource
{
    const Umbra::Tome* tome; // null: no data
    int referenceCount;      // user IDs below this name a reference
    // The scene handle of the renderer reference i names; -1 when it names no renderer in the scene.
    int (*GetRendererSceneHandle)(int referenceIndex);
};
typedef bool GetSceneOcclusionSourceFunc(SceneOcclusionSource& source);
inline GetSceneOcclusionSourceFunc* g_GetSceneOcclusionSource = nullptr;

namespace Orvex
{
class Scene
{
  public:
    enum VisibilityBits
    {
        kVisibleThisFrame = 1,
        kVisiblePreviousFrame = 2,
        kBecameVisibleCalled = 4,
    };

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static void InitializeClass();
    static void CleanupClass();

    // -1 while the lock is held (the renderer stays out of the scene).
    int AddRenderer(BaseRenderer* renderer);
    int AddRendererInternal(BaseRenderer* renderer, int layer, const AABB& bounds);
    // The removed node's renderer (null for a placeholder or a bad handle). Deferred under the lock.
    BaseRenderer* RemoveRenderer(int handle);
    void RecalculateDirtyBounds();
    // A renderer whose bounds changed queues its handle once until the next refresh.
    void SetDirtyBounds(int handle);

    int GetRendererCount() const { return (int)m_Nodes.size(); }
    bool IsValidHandle(int handle) const { return handle >= 0 && (size_t)handle < m_Nodes.size(); }
    SceneNode& GetNode(int handle) { return m_Nodes[(size_t)handle]; }
    AABB& GetBounds(int handle) { return m_Bounds[(size_t)handle]; }
    UInt8 GetVisibilityState(int handle) const { return m_VisibilityStates[(size_t)handle]; }
    const dynamic_array<int>& GetDirtyBoundsHandles() const { return m_DirtyBoundsHandles; }
    const dynamic_array<int>& GetDeferredRemovals() const { return m_DeferredRemovals; }

    int GetStaticObjectCount() const { return m_StaticObjectCount; }
    int GetDynamicObjectCount() const { return GetRendererCount() - GetStaticObjectCount(); }
    int GetIntermediateObjectCount() const { return m_IntermediateRenderers.GetRendererCount(); }
    SceneNode* GetStaticSceneNodes() { return m_Nodes.data(); }
    AABB* GetStaticBoundingBoxes() { return m_Bounds.data(); }
    SceneNode* GetDynamicSceneNodes() { return m_Nodes.data() + GetStaticObjectCount(); }
    AABB* GetDynamicBoundingBoxes() { return m_Bounds.data() + GetStaticObjectCount(); }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    Umbra::Tome* GetOcclusionTome() const { return m_OcclusionTome; }
    UInt8* GetGateStates() const { return m_GateStates; }
    // Passes a portal's gate state to the occlusion module; nothing without occlusion data.
    void SetOcclusionPortalEnabled(int portalIndex, bool enabled);

    // Calls nest: each true adds one to the lock, each false takes one.
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsPreventingAddRemoveRenderer() const { return m_AddRemoveLockCount != 0; }

    // Once per frame, early: became-invisible for nodes seen last frame and not this one, then the
    // frame's bits age by one.
    void NotifyInvisible();
    void BeginCameraRender();
    // The deferred removals, highest handle first.
    void EndCameraRender();
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(); }

    // The occlusion order: rebuilt before the next camera renders once requested. Without the
    // occlusion module there is never data, so the order stays empty. Every occlusion object gets
    // a node (a placeholder when its reference names no renderer in the scene), node k being
    // object k.
    void InitializeUmbra();
    void CleanupUmbra();
    void CleanupPVSAndRequestRebuild();

    // Registered in GlobalCallbacks' afterCullingOutputReady: marks the static and dynamic visible
    // nodes seen and sends became-visible once per frame to those not seen the frame before.
    static void SceneAfterCullingOutputReady(const IndexList* visibleLists, const RendererCullData* cullData);

  private:
    void MarkVisibleAndNotify(const IndexList* visibleLists);
    void DropOcclusionOrder();
    void SwapNodes(int a, int b);

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<int> m_DeferredRemovals; // handles waiting for EndCameraRender
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;            // parallel to m_Nodes
    dynamic_array<UInt8> m_VisibilityStates; // parallel to m_Nodes; VisibilityBits
    dynamic_array<int> m_DirtyBoundsHandles;
    UInt8* m_GateStates;          // owned (kMemCulling); null without portals
    Umbra::Tome* m_OcclusionTome; // not owned; null without occlusion data
    int m_StaticObjectCount;      // the data's object count; 0 without data
    int m_AddRemoveLockCount;
    bool m_RebuildRequested;
};
} // namespace Orvex

// The single scene; made by Scene::InitializeClass, or on first use before it runs.
Orvex::Scene& GetScene();
