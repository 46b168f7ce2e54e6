/*
 * Holds the renderers of the scene in parallel arrays and tells them when they come into or go out
 * of view. A handle is an index into those arrays, so moving a node means notifying its renderer.
 * When occlusion data is present, InitializeUmbra sorts the nodes so that occlusion object i sits
 * at index i; these static slots come first and stay put, with dynamic nodes packed behind them.
 * Culling output enters through a global callback, which marks visibility flags that
 * NotifyInvisible ages. While the add/remove lock is held, additions are refused and removals wait
 * for EndCameraRender.
 */
#include "Runtime/Camera/OrvexScene.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>

namespace
{
Orvex::Scene* s_Scene = nullptr;

RegisterRuntimeInitializeAndCleanup s_SceneInitialize(Orvex::Scene::InitializeClass,
                                                      Orvex::Scene::CleanupClass, 0);

// Holds the add/remove lock for a scope.
struct ScenePreventAddRemove
{
    explicit ScenePreventAddRemove(Orvex::Scene& s)
        : scene(s)
    {
        scene.SetPreventAddRemoveRenderer(true);
    }
    ~ScenePreventAddRemove() { scene.SetPreventAddRemoveRenderer(false); }
    Orvex::Scene& scene;
};
} // namespace

namespace Orvex
{
Scene::Scene()
    : m_DeferredRemovals(kMemRenderer)
    , m_Nodes(kMemRenderer)
    , m_Bounds(kMemRenderer)
    , m_VisibilityStates(kMemRenderer)
    , m_DirtyBoundsHandles(kMemRenderer)
    , m_GateStates(nullptr)
    , m_OcclusionTome(nullptr)
    , m_StaticObjectCount(0)
    , m_AddRemoveLockCount(0)
    , m_RebuildRequested(false)
{
    // The callback reaches the single scene; a second scene (a test's) adds no second slot.
    CallbackArrayBase<GlobalCallbacks::CullingOutputReadyCallback>& callbacks =
        GlobalCallbacks::Get().afterCullingOutputReady;
    bool registered = false;
    for (int i = 0; i < callbacks.kMaxCallback; ++i)
        registered |= callbacks.GetCallback(i) == SceneAfterCullingOutputReady;
    if (!registered)
        callbacks.Register(SceneAfterCullingOutputReady);
}

Scene::~Scene()
{
    // The callback serves the scene in s_Scene, so destroying a second scene must leave it
    // registered. This needs s_Scene to still point here while the destructor runs.
    if (this == s_Scene)
        GlobalCallbacks::Get().afterCullingOutputReady.Unregister(SceneAfterCullingOutputReady);
    ClearIntermediateRenderers();
    DropOcclusionOrder();
}

void Scene::InitializeClass()
{
    if (s_Scene == nullptr)
        s_Scene = ORVEX_NEW(Scene, kMemRenderer)();
}

void Scene::CleanupClass()
{
    ORVEX_DELETE(s_Scene, kMemRenderer);
}

int Scene::AddRenderer(BaseRenderer* renderer)
{
    // Returns -1 while the lock is held; nothing is queued, so the caller has to add the renderer
    // again later.
    if (m_AddRemoveLockCount != 0 || renderer == nullptr)
        return -1;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    return AddRendererInternal(renderer, renderer->GetLayer(), bounds);
}

// Skips the lock and null checks of AddRenderer, which lets InitializeUmbra add empty placeholder
// nodes. The three arrays must grow together, as one handle indexes them all.
int Scene::AddRendererInternal(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    SceneNode node = {renderer, layer, -1, 0, 0, 0, false, false, false};
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_VisibilityStates.push_back(0);
    return (int)m_Nodes.size() - 1;
}

// Works in one of three ways: deferred under the lock, emptied in place for a static slot, or
// filled from the end for a dynamic one. With 5 dynamic nodes, removing handle 1 copies node 4
// into slot 1, tells its renderer the new handle and shrinks the arrays to 4.
BaseRenderer* Scene::RemoveRenderer(int handle)
{
    if (!IsValidHandle(handle))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[(size_t)handle];
    BaseRenderer* removed = node.renderer;
    if (m_AddRemoveLockCount != 0)
    {
        m_DeferredRemovals.push_back(handle);
        node.pendingRemoval = true;
        // The renderer may be gone before the removal runs: no notification may reach it.
        m_VisibilityStates[(size_t)handle] = 0;
        return removed;
    }
    if (handle < GetStaticObjectCount())
    {
        // Static slots line up with the occlusion data and never move.
        m_VisibilityStates[(size_t)handle] = 0;
        node.renderer = nullptr;
        node.boundsDirty = false;
        return removed;
    }
    const int last = (int)m_Nodes.size() - 1;
    // An empty last node, as met while DropOcclusionOrder compacts, is just cut off. The slot at
    // handle then stays empty, and the loop there visits it again.
    if (handle != last && m_Nodes[(size_t)last].renderer != nullptr)
    {
        const SceneNode& moved = m_Nodes[(size_t)last];
        node = moved;
        m_Bounds[(size_t)handle] = m_Bounds[(size_t)last];
        m_VisibilityStates[(size_t)handle] = m_VisibilityStates[(size_t)last] != 0 ? kVisibleThisFrame : 0;
        // An entry still naming the old index falls out of range and is skipped.
        if (node.boundsDirty)
            m_DirtyBoundsHandles.push_back(handle);
        node.renderer->NotifySceneHandleChange(handle);
    }
    m_Nodes.resize_uninitialized((size_t)last);
    m_Bounds.resize_uninitialized((size_t)last);
    m_VisibilityStates.resize_uninitialized((size_t)last);
    return removed;
}

void Scene::SetDirtyBounds(int handle)
{
    if (!IsValidHandle(handle))
        return;
    SceneNode& node = m_Nodes[(size_t)handle];
    // The flag keeps a node from being listed again however often its bounds change before the
    // next recalculation.
    if (node.boundsDirty)
        return;
    m_DirtyBoundsHandles.push_back(handle);
    node.boundsDirty = true;
}

void Scene::RecalculateDirtyBounds()
{
    for (int handle : m_DirtyBoundsHandles)
    {
        if (!IsValidHandle(handle))
            continue;
        SceneNode& node = m_Nodes[(size_t)handle];
        // Removals can leave two entries for one slot, or an entry whose slot now holds a clean
        // node. The flag decides, so the bounds are fetched once.
        if (!node.boundsDirty)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_Bounds[(size_t)handle]);
        node.boundsDirty = false;
    }
    m_DirtyBoundsHandles.resize_uninitialized(0);
}

void Scene::SetPreventAddRemoveRenderer(bool prevent)
{
    // A count rather than a flag, so nested holders work: after two locks and one unlock the scene
    // is still locked.
    m_AddRemoveLockCount += prevent ? 1 : -1;
    AssertMsg(m_AddRemoveLockCount >= 0, "Unbalanced scene add/remove lock");
}

// Ages the flags by one frame. Doubling moves kVisibleThisFrame into kVisiblePreviousFrame, and
// the mask drops the rest, so the second constant must be twice the first. A node seen once and
// then missed holds just the previous-frame flag at the next call: its renderer is told, and the
// state falls to 0.
void Scene::NotifyInvisible()
{
    UInt8* states = m_VisibilityStates.data();
    const size_t count = m_VisibilityStates.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (states[i] == kVisiblePreviousFrame && m_Nodes[i].renderer != nullptr)
            m_Nodes[i].renderer->RendererBecameInvisible();
        states[i] = (UInt8)((states[i] * 2) & kVisiblePreviousFrame);
    }
}

void Scene::BeginCameraRender()
{
    if (!m_RebuildRequested)
        return;
    m_RebuildRequested = false;
    InitializeUmbra();
}

void Scene::EndCameraRender()
{
    if (m_DeferredRemovals.empty())
        return;
    // Highest first: a removal then never moves a node that is still waiting.
    std::sort(m_DeferredRemovals.begin(), m_DeferredRemovals.end());
    // The list is moved to a local array so that the loop does not walk the member RemoveRenderer
    // appends to. The lock must be released by now, or the removals would be deferred again.
    dynamic_array<int> removals(kMemRenderer);
    removals.swap(m_DeferredRemovals);
    // With nodes 0 to 5 and removals 2 and 5, node 5 is cut off first, then node 4 moves into slot
    // 2.
    for (size_t i = removals.size(); i-- > 0;)
        RemoveRenderer(removals[i]);
    removals.clear_dealloc();
    m_DeferredRemovals.clear_dealloc();
}

void Scene::DropOcclusionOrder()
{
    m_OcclusionTome = nullptr;
    // Must be zero before the loop below: RemoveRenderer merely empties static slots, so the loop
    // would meet the same empty node forever. For the same reason this must not run under the
    // add/remove lock, where removals are deferred.
    m_StaticObjectCount = 0;
    if (m_GateStates != nullptr)
        ORVEX_FREE(kMemCulling, m_GateStates);
    m_GateStates = nullptr;
    for (int i = 0; i < GetRendererCount();)
    {
        // A removal moves another node into this index: look at it again.
        if (m_Nodes[(size_t)i].renderer == nullptr)
            RemoveRenderer(i);
        else
            ++i;
    }
}

void Scene::SwapNodes(int a, int b)
{
    std::swap(m_Nodes[(size_t)a], m_Nodes[(size_t)b]);
    std::swap(m_Bounds[(size_t)a], m_Bounds[(size_t)b]);
    std::swap(m_VisibilityStates[(size_t)a], m_VisibilityStates[(size_t)b]);
    // Placeholders have no renderer to tell. The list of dirty handles is not adjusted, so it has
    // to be empty before nodes are swapped.
    if (BaseRenderer* renderer = m_Nodes[(size_t)a].renderer)
        renderer->NotifySceneHandleChange(a);
    if (BaseRenderer* renderer = m_Nodes[(size_t)b].renderer)
        renderer->NotifySceneHandleChange(b);
}

// Rebuilds the static order from scratch: drop the old one, give every occlusion object one node,
// sort those nodes to the front, then publish the data. Any early return leaves a scene with no
// static part, where all nodes are dynamic.
void Scene::InitializeUmbra()
{
    // Empties the dirty list while its handles still match the nodes; the swaps below would make
    // them name the wrong ones.
    RecalculateDirtyBounds();
    DropOcclusionOrder();
    // Old claims must go, since -1 is what marks a node as free to be claimed below.
    for (SceneNode& node : m_Nodes)
        node.occlusionObjectIndex = -1;
    IUmbra* umbra = GetIUmbra();
    SceneOcclusionSource source = {nullptr, 0, nullptr};
    if (umbra == nullptr || g_GetSceneOcclusionSource == nullptr || !g_GetSceneOcclusionSource(source) ||
        source.tome == nullptr)
        return;
    const int objectCount = umbra->GetUmbraObjectCount(source.tome);
    if (objectCount <= 0)
        return;
    for (int i = 0; i < objectCount; ++i)
    {
        // A user ID outside the references, a reference to nothing in the scene, or a renderer
        // another object already claimed: a placeholder keeps object i's slot.
        const int userID = umbra->GetObjectUserID(source.tome, i);
        int handle = -1;
        if (userID >= 0 && userID < source.referenceCount && source.GetRendererSceneHandle != nullptr)
            handle = source.GetRendererSceneHandle(userID);
        if (!IsValidHandle(handle) || m_Nodes[(size_t)handle].occlusionObjectIndex != -1 ||
            m_Nodes[(size_t)handle].renderer == nullptr)
            handle = AddRendererInternal(nullptr, 0, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
        m_Nodes[(size_t)handle].occlusionObjectIndex = i;
    }
    // Every object has exactly one node, so each swap puts one node in its final slot.
    const int count = GetRendererCount();
    // Swaps until slot i holds object i or a node without an object. With object indices -1, 0, 1
    // the first slot is skipped, the second swap partner gives 0, -1, 1, and the third slot then
    // gives 0, 1, -1, which leaves the dynamic node last.
    for (int i = 0; i < count; ++i)
    {
        for (;;)
        {
            const int k = m_Nodes[(size_t)i].occlusionObjectIndex;
            if (k == -1 || k == i || k < 0 || k >= count)
                break;
            SwapNodes(i, k);
        }
    }
    m_OcclusionTome = const_cast<Umbra::Tome*>(source.tome);
    // Set once the sort is done, because from here on RemoveRenderer treats the first objectCount
    // slots as fixed.
    m_StaticObjectCount = objectCount;
    // The scene owns this buffer and frees it in DropOcclusionOrder.
    m_GateStates = static_cast<UInt8*>(umbra->SetupPortals());
}

void Scene::SetOcclusionPortalEnabled(int portalIndex, bool enabled)
{
    IUmbra* umbra = GetIUmbra();
    // Without occlusion data the call is dropped and the state is not remembered here.
    if (umbra != nullptr && m_OcclusionTome != nullptr && m_GateStates != nullptr)
        umbra->SetOcclusionPortalEnabled(m_OcclusionTome, m_GateStates, portalIndex, enabled);
}

void Scene::CleanupUmbra()
{
    DropOcclusionOrder();
}

// The occlusion data is let go at once, but the rebuild waits for the next BeginCameraRender.
// Several requests before then cost one rebuild.
void Scene::CleanupPVSAndRequestRebuild()
{
    DropOcclusionOrder();
    m_RebuildRequested = true;
}

void Scene::MarkVisibleAndNotify(const IndexList* visibleLists)
{
    UInt8* states = m_VisibilityStates.data();
    const int staticCount = GetStaticObjectCount();
    const int count = GetRendererCount();
    const IndexList& staticList = visibleLists[kStaticRenderers];
    for (int i = 0; i < staticList.size; ++i)
        if (staticList.indices[i] >= 0 && staticList.indices[i] < count)
            states[staticList.indices[i]] |= kVisibleThisFrame;
    const IndexList& dynamicList = visibleLists[kDynamicRenderers];
    for (int i = 0; i < dynamicList.size; ++i)
    {
        // Dynamic lists count from the first dynamic node: with 100 static slots, index 5 means
        // handle 105.
        const int handle = dynamicList.indices[i] + staticCount;
        if (handle >= 0 && handle < count)
            states[handle] |= kVisibleThisFrame;
    }
    // Exactly 1: seen now, not the frame before, not yet told.
    ScenePreventAddRemove lock(*this);
    for (int i = 0; i < count && i < GetRendererCount(); ++i)
    {
        if (m_VisibilityStates[(size_t)i] != kVisibleThisFrame)
            continue;
        // Set before the call, so the state no longer equals kVisibleThisFrame and a second
        // culling output in the same frame does not notify the renderer again.
        m_VisibilityStates[(size_t)i] |= kBecameVisibleCalled;
        if (BaseRenderer* renderer = m_Nodes[(size_t)i].renderer)
            renderer->RendererBecameVisible();
    }
}

void Scene::SceneAfterCullingOutputReady(const IndexList* visibleLists, const RendererCullData*)
{
    if (s_Scene != nullptr)
        s_Scene->MarkVisibleAndNotify(visibleLists);
}
} // namespace Orvex

// Creates the scene on first use, so callers may come before the registered initialization, which
// then finds it already made.
Orvex::Scene& GetScene()
{
    if (s_Scene == nullptr)
        Orvex::Scene::InitializeClass();
    return *s_Scene;
}
