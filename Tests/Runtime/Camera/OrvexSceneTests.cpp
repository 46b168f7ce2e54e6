/*
 * Drives the scene's renderer list through adding, removing, dirty bounds and visibility. Handles
 * are indices into a dense array: a removal moves the last node into the gap and tells that
 * renderer its new handle, which the stub renderer records. The first group of tests uses a scene
 * owned by the fixture. The visibility tests use the global scene, because the culling callback
 * reaches that one, and there a frame is one NotifyInvisible followed by a Seen call for each
 * camera.
 */
#include "Runtime/Camera/OrvexScene.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Camera/StubRenderer.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <vector>

namespace
{
class SceneTestRenderer : public StubRenderer
{
  public:
    // The scene takes bounds from m_TransformInfo, so a test moves a renderer by changing
    // worldBounds and having this called again.
    void UpdateTransformInfo() override { m_TransformInfo.worldAABB = worldBounds; }
    int GetLayer() const override { return 3; }
    // Called when a removal moves this renderer's node. The first handle does not come this way;
    // AddAll stores what AddRenderer returns.
    void NotifySceneHandleChange(int newHandle) override { handle = newHandle; }
    void RendererBecameVisible() override { ++becameVisible; }
    void RendererBecameInvisible() override { ++becameInvisible; }
    int handle = -1;
    int becameVisible = 0;
    int becameInvisible = 0;
    AABB worldBounds = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f));
};

class OrvexSceneTest : public ErrorRecordingTest
{
  protected:
    // Uses the renderers from index 0 up, so in an empty scene handle i belongs to m_Renderers[i].
    // The count may not exceed the 8 in the array.
    void AddAll(Orvex::Scene& scene, int count)
    {
        for (int i = 0; i < count; ++i)
            m_Renderers[i].handle = scene.AddRenderer(&m_Renderers[i]);
    }

    Orvex::Scene m_Scene;
    SceneTestRenderer m_Renderers[8];
};

TEST_F(OrvexSceneTest, AddingReadsTheRenderersBoundsAndLayer)
{
    AddAll(m_Scene, 2);
    EXPECT_EQ(1, m_Renderers[1].handle);
    const Orvex::SceneNode& node = m_Scene.GetNode(1);
    EXPECT_EQ(3, node.layer);
    // No occlusion object belongs to this node.
    EXPECT_EQ(-1, node.occlusionObjectIndex);
    EXPECT_FALSE(node.pendingRemoval);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), m_Scene.GetBounds(1).GetCenter());
    EXPECT_EQ(0, m_Scene.GetVisibilityState(1));
    // Without occlusion data everything is dynamic.
    EXPECT_EQ(0, m_Scene.GetStaticObjectCount());
    // Dynamic nodes follow the static ones in one array, so with no static nodes both start at the
    // same address.
    EXPECT_EQ(m_Scene.GetStaticSceneNodes(), m_Scene.GetDynamicSceneNodes());
}

TEST_F(OrvexSceneTest, RemovingMovesTheLastNodeInAndRequeuesItsDirtyBounds)
{
    AddAll(m_Scene, 3);
    m_Scene.GetNode(2).layer = 7;
    m_Scene.SetDirtyBounds(0);
    m_Scene.SetDirtyBounds(2);
    m_Scene.SetDirtyBounds(2); // once until the refresh
    ASSERT_EQ(2u, m_Scene.GetDirtyBoundsHandles().size());
    // Node 2 is last and moves to slot 0. Its layer and its dirty mark go with it, and handle 0 is
    // queued for it, so the list becomes 0, 2, 0.
    EXPECT_EQ(&m_Renderers[0], m_Scene.RemoveRenderer(0));
    EXPECT_EQ(2, m_Scene.GetRendererCount());
    EXPECT_EQ(0, m_Renderers[2].handle);
    EXPECT_EQ(&m_Renderers[2], m_Scene.GetNode(0).renderer);
    EXPECT_EQ(7, m_Scene.GetNode(0).layer);
    ASSERT_EQ(3u, m_Scene.GetDirtyBoundsHandles().size());
    EXPECT_EQ(0, m_Scene.GetDirtyBoundsHandles()[2]);

    // The stale entry (2) is out of range now and skipped; the moved node's is refreshed.
    m_Renderers[2].worldBounds = AABB(Vector3f(9.0f, 9.0f, 9.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The test changes worldBounds directly, so it raises the renderer's own dirty flag by hand as
    // well.
    m_Renderers[2].m_BoundsDirty = 1;
    m_Scene.RecalculateDirtyBounds();
    EXPECT_TRUE(m_Scene.GetDirtyBoundsHandles().empty());
    EXPECT_EQ(Vector3f(9.0f, 9.0f, 9.0f), m_Scene.GetBounds(0).GetCenter());
    EXPECT_FALSE(m_Scene.GetNode(0).boundsDirty);

    // Removing the last node moves nothing.
    m_Renderers[1].handle = 99;
    m_Scene.RemoveRenderer(1);
    // The 99 set above would have been overwritten by a handle notification, so its survival shows
    // that none was sent.
    EXPECT_EQ(99, m_Renderers[1].handle);
    EXPECT_EQ(1, m_Scene.GetRendererCount());
}

TEST_F(OrvexSceneTest, BadHandlesAndTheLock)
{
    // The scene is empty, so 0 is already out of range. Each of the two bad calls logs one error
    // and returns without touching the list.
    EXPECT_EQ(nullptr, m_Scene.RemoveRenderer(0));
    m_Scene.RemoveRenderer(-1);
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Invalid SceneHandle", s_Errors[0]);
    // The lock nests.
    m_Scene.SetPreventAddRemoveRenderer(true);
    m_Scene.SetPreventAddRemoveRenderer(true);
    m_Scene.SetPreventAddRemoveRenderer(false);
    // Two locks and one release leave one lock, so adding fails with -1. After the second release
    // it works.
    EXPECT_EQ(-1, m_Scene.AddRenderer(&m_Renderers[0]));
    m_Scene.SetPreventAddRemoveRenderer(false);
    EXPECT_EQ(0, m_Scene.AddRenderer(&m_Renderers[0]));
}

// The order matters because removal moves the last node. If 3 went first, node 7, itself due for
// removal, would move into slot 3 and the stored handle 7 would point past the end.
TEST_F(OrvexSceneTest, DeferredRemovalsRunHighestFirstAtTheEndOfTheCameraRender)
{
    AddAll(m_Scene, 8);
    m_Scene.SetPreventAddRemoveRenderer(true);
    // Under the lock the call still returns the renderer, but the node is only marked and its
    // handle queued.
    EXPECT_EQ(&m_Renderers[3], m_Scene.RemoveRenderer(3));
    EXPECT_EQ(&m_Renderers[7], m_Scene.RemoveRenderer(7));
    m_Scene.SetPreventAddRemoveRenderer(false);
    // Nothing moved yet; both are only marked.
    EXPECT_EQ(8, m_Scene.GetRendererCount());
    EXPECT_TRUE(m_Scene.GetNode(3).pendingRemoval);
    EXPECT_TRUE(m_Scene.GetNode(7).pendingRemoval);

    m_Scene.EndCameraRender();
    // 7 went first (it was last: nothing moved), then 3 took node 6.
    EXPECT_EQ(6, m_Scene.GetRendererCount());
    EXPECT_EQ(3, m_Renderers[6].handle);
    EXPECT_EQ(&m_Renderers[6], m_Scene.GetNode(3).renderer);
    EXPECT_FALSE(m_Scene.GetNode(3).pendingRemoval);
    EXPECT_TRUE(m_Scene.GetDeferredRemovals().empty());
    // The capacity is 0 too, so the queue gives its memory back and is not merely emptied.
    EXPECT_EQ(0u, m_Scene.GetDeferredRemovals().capacity());
}

// The notifications reach the single scene through the culling-output callback.
class SceneVisibilityTest : public OrvexSceneTest
{
  protected:
    void SetUp() override { AddAll(GetScene(), 2); }
    void TearDown() override
    {
        Orvex::Scene& scene = GetScene();
        // Takes the last one first, so no node has to move. The renderers belong to the fixture
        // and die with it, so the global scene must not keep pointers to them.
        while (scene.GetRendererCount() > 0)
            scene.RemoveRenderer(scene.GetRendererCount() - 1);
    }
    // One camera's cull that saw the listed dynamic handles.
    static void Seen(std::vector<int> handles)
    {
        // All lists start empty and only the dynamic one is filled. It points into the handles
        // vector, so it is valid only during this call.
        IndexList lists[kVisibleListCount] = {};
        lists[kDynamicRenderers] = {handles.data(), (int)handles.size(), (int)handles.size()};
        RendererCullData cullData[kVisibleListCount] = {};
        GlobalCallbacks::Get().afterCullingOutputReady.Invoke(static_cast<const IndexList*>(lists),
                                                              static_cast<const RendererCullData*>(cullData));
    }
};

TEST_F(SceneVisibilityTest, BecameVisibleOncePerFrameAndInvisibleAfterAnUnseenFrame)
{
    Orvex::Scene& scene = GetScene();
    SceneTestRenderer& a = m_Renderers[0];
    SceneTestRenderer& b = m_Renderers[1];
    // Frame 1: two cameras see a; one notification.
    scene.NotifyInvisible();
    Seen({0});
    Seen({0});
    EXPECT_EQ(1, a.becameVisible);
    EXPECT_EQ(0, b.becameVisible);
    // The first bit says the renderer was seen in this frame, the second that it was already told.
    // The second is what kept the other camera from notifying again.
    EXPECT_EQ(Orvex::Scene::kVisibleThisFrame | Orvex::Scene::kBecameVisibleCalled,
              scene.GetVisibilityState(0));
    // Frame 2: seen again, nothing new; b appears.
    scene.NotifyInvisible();
    Seen({0, 1});
    EXPECT_EQ(1, a.becameVisible);
    EXPECT_EQ(1, b.becameVisible);
    // Frame 3: unseen; nothing is said until the next frame starts.
    scene.NotifyInvisible();
    EXPECT_EQ(0, a.becameInvisible);
    // Frame 4 starts: one became-invisible each, once.
    scene.NotifyInvisible();
    EXPECT_EQ(1, a.becameInvisible);
    EXPECT_EQ(1, b.becameInvisible);
    // A renderer is told once: by now its state is 0, so starting further frames says nothing
    // more.
    scene.NotifyInvisible();
    EXPECT_EQ(1, a.becameInvisible);
    EXPECT_EQ(0, scene.GetVisibilityState(0));
}

TEST_F(SceneVisibilityTest, AMovedNodeKeepsOnlyItsSeenBit)
{
    Orvex::Scene& scene = GetScene();
    m_Renderers[2].handle = scene.AddRenderer(&m_Renderers[2]);
    scene.NotifyInvisible();
    Seen({2});
    scene.RemoveRenderer(0);
    EXPECT_EQ(0, m_Renderers[2].handle);
    // Being seen had also set kBecameVisibleCalled; the move from slot 2 to slot 0 drops that bit
    // and keeps the seen one.
    EXPECT_EQ(Orvex::Scene::kVisibleThisFrame, scene.GetVisibilityState(0));
}

TEST_F(SceneVisibilityTest, TheSceneHoldsOneCallbackSlot)
{
    int slots = 0;
    // Adds one for each slot holding the scene's function. Two slots would run each culling result
    // through the scene twice.
    for (int i = 0; i < CallbackArrayBase<GlobalCallbacks::CullingOutputReadyCallback>::kMaxCallback; ++i)
        slots += GlobalCallbacks::Get().afterCullingOutputReady.GetCallback(i) ==
                 Orvex::Scene::SceneAfterCullingOutputReady;
    EXPECT_EQ(1, slots);
}
} // namespace
