#include "Runtime/Camera/OrvexScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

namespace
{
class SceneTestRenderer : public BaseRenderer
{
  public:
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    void NotifySceneHandleChange(int newHandle) override { handle = newHandle; }
    int handle = -1;
};

class OrvexSceneTest : public ErrorRecordingTest
{
  protected:
    Orvex::Scene m_Scene;
    SceneTestRenderer m_Renderers[3];
};

TEST_F(OrvexSceneTest, RemovingFromTheMiddleMovesTheLastNodeIntoTheGap)
{
    for (SceneTestRenderer& renderer : m_Renderers)
        renderer.handle = m_Scene.AddRenderer(&renderer);
    m_Scene.GetNode(2).layer = 7;
    m_Scene.GetBounds(2) = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 1.0f, 1.0f));
    m_Scene.QueueBoundsRefresh(0);
    m_Scene.QueueBoundsRefresh(2);
    m_Scene.RemoveRenderer(0);
    EXPECT_EQ(2, m_Scene.GetRendererCount());
    EXPECT_EQ(0, m_Renderers[2].handle);
    EXPECT_EQ(&m_Renderers[2], m_Scene.GetNode(0).renderer);
    EXPECT_EQ(7, m_Scene.GetNode(0).layer);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), m_Scene.GetBounds(0).GetCenter());
    // The removed node's refresh goes, the moved one's follows it.
    ASSERT_EQ(1u, m_Scene.GetBoundsRefreshList().size());
    EXPECT_EQ(0, m_Scene.GetBoundsRefreshList()[0]);
    // Removing the last node moves nothing.
    m_Renderers[1].handle = 99;
    m_Scene.RemoveRenderer(1);
    EXPECT_EQ(99, m_Renderers[1].handle);
}

TEST_F(OrvexSceneTest, BadHandlesAndRefusedAdditions)
{
    m_Scene.RemoveRenderer(0);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Invalid SceneHandle", s_Errors[0]);
    m_Scene.SetRefuseAdditions(true);
    EXPECT_EQ(-1, m_Scene.AddRenderer(&m_Renderers[0]));
    m_Scene.SetRefuseAdditions(false);
    EXPECT_EQ(0, m_Scene.AddRenderer(&m_Renderers[0]));
}

TEST_F(OrvexSceneTest, TheRefreshListDoublesItsCapacity)
{
    for (int i = 0; i < 5; ++i)
        m_Scene.QueueBoundsRefresh(i);
    EXPECT_EQ(8u, m_Scene.GetBoundsRefreshList().capacity());
}
} // namespace
