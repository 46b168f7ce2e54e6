#include "Runtime/NavMesh/NavMeshObstacle.h"

#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Tests/Runtime/NavMesh/NavMeshAgentFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class NavMeshObstacleTests : public navtest::AgentTest
{
  protected:
    NavMeshObstacle& MakeObstacle(const Vector3f& position)
    {
        Orvex::GameObject& go = CreateGameObject("Obstacle", "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(position);
        AddComponent(go, "NavMeshObstacle", nullptr);
        return *go.QueryComponent<NavMeshObstacle>();
    }
    static Transform& TransformOf(NavMeshObstacle& obstacle) { return *obstacle.GetGameObject().QueryComponentTransform(); }
};

TEST_F(NavMeshObstacleTests, SettersClampAndFittingWithoutBoundsTakesTheDefaults)
{
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(0, 0, 0));
    // Added without a renderer it fits the half-metre cube; reset, it takes the member default.
    EXPECT_EQ(kObstacleShapeBox, obstacle.GetShape());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), obstacle.GetExtents());
    obstacle.Reset();
    EXPECT_EQ(Vector3f(0.5f, 1.0f, 0.5f), obstacle.GetExtents());
    EXPECT_FALSE(obstacle.GetCarving());
    EXPECT_EQ(0, obstacle.GetManagerHandle());

    obstacle.SetHeight(3);
    EXPECT_EQ(1.5f, obstacle.GetExtents().y);
    obstacle.SetHeight(0);
    EXPECT_EQ(5e-6f, obstacle.GetExtents().y);
    obstacle.SetRadius(-1);
    EXPECT_EQ(1e-5f, obstacle.GetExtents().x);
    EXPECT_EQ(1e-5f, obstacle.GetExtents().z);

    // Fitting without bounds: the box takes the half-metre cube, the capsule the member default.
    obstacle.FitExtents();
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), obstacle.GetExtents());
    obstacle.SetShape(kObstacleShapeCapsule);
    EXPECT_EQ(Vector3f(0.5f, 1.0f, 0.5f), obstacle.GetExtents());
    navtest::LoggedErrors().clear();
    obstacle.SetShape(7);
    EXPECT_EQ((std::vector<std::string>{"Unknown NavMeshObstacle shape"}), navtest::LoggedErrors());
    obstacle.CheckConsistency();
    EXPECT_EQ(kObstacleShapeCapsule, obstacle.GetShape());
}

// Data of the first version: a radius and a height.
struct StoredObstacleVersion1
{
    int shape = 1;
    float radius = 0.4f;
    float height = 3.0f;
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(shape, "m_Shape");
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(height, "m_Height");
    }
};

TEST_F(NavMeshObstacleTests, FirstVersionDataBecomesACapsuleThatCarvesWhileMoving)
{
    const NavMeshObstacle& obstacle = ReadStored<NavMeshObstacle>(StoredObstacleVersion1());
    EXPECT_EQ(kObstacleShapeCapsule, obstacle.GetShape());
    EXPECT_EQ(Vector3f(0.4f, 1.5f, 0.4f), obstacle.GetExtents());
    EXPECT_EQ(1.5f, obstacle.GetCenter().y);
    EXPECT_FALSE(obstacle.GetCarveOnlyStationary());
}

TEST_F(NavMeshObstacleTests, MovingAndComingToRest)
{
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(0, 0, 0));
    obstacle.UpdateState(0.02f);
    const int settled = obstacle.GetVersion();
    EXPECT_EQ(1, settled) << "the first update takes the shape";
    EXPECT_FALSE(obstacle.IsMoving());

    TransformOf(obstacle).SetPosition(Vector3f(0.05f, 0, 0));
    obstacle.UpdateState(0.02f);
    EXPECT_FALSE(obstacle.IsMoving());
    TransformOf(obstacle).SetPosition(Vector3f(0.11f, 0, 0));
    obstacle.UpdateState(0.02f);
    EXPECT_TRUE(obstacle.IsMoving());
    EXPECT_EQ(settled + 1, obstacle.GetVersion());

    // Drifting 0.005 a frame keeps it moving: a tenth of the threshold refreshes the snapshot.
    for (int i = 1; i <= 60; ++i)
    {
        TransformOf(obstacle).SetPosition(Vector3f(0.11f + 0.005f * (float)i, 0, 0));
        obstacle.UpdateState(0.02f);
    }
    EXPECT_TRUE(obstacle.IsMoving());
    EXPECT_EQ(settled + 1, obstacle.GetVersion());
    // A last step beyond a tenth of the threshold starts the rest timer afresh.
    TransformOf(obstacle).SetPosition(Vector3f(1.0f, 0, 0));
    obstacle.UpdateState(0.02f);
    int frames = 0;
    while (obstacle.IsMoving() && frames < 100)
    {
        obstacle.UpdateState(0.125f);
        ++frames;
    }
    EXPECT_EQ(5, frames) << "at rest once more than 0.5 s passed";
    EXPECT_EQ(settled + 2, obstacle.GetVersion());

    // A rotation counts by the arc its half sizes sweep: (1, 1, 1) half sizes, threshold 0.1.
    obstacle.SetExtents(Vector3f(1, 1, 1));
    obstacle.SetCarveOnlyStationary(false);
    obstacle.UpdateState(0.02f);
    const int rotated = obstacle.GetVersion();
    for (float angle : {0.03f, 0.05f})
    {
        TransformOf(obstacle).SetRotation(Quaternionf(0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f)));
        obstacle.UpdateState(0.02f);
    }
    EXPECT_EQ(rotated + 1, obstacle.GetVersion());
}

TEST_F(NavMeshObstacleTests, TheCrowdAvoidsItUnlessItCarvesAtRest)
{
    LoadQuads(2, 2);
    MakeAgent(Vector3f(1, 0, 1));
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(3, 0, 3));
    Manager().UpdatePostScript();
    dtCrowd& crowd = *Manager().GetCrowdSystem();
    const dtCrowdObstacle* avoided = crowd.GetObstacle(0);
    EXPECT_FLOAT_EQ(3.0f, avoided->pos[0]);
    obstacle.SetCarving(true);
    Manager().UpdatePostScript();
    int handle = 0;
    ASSERT_TRUE(crowd.AddObstacle(handle));
    EXPECT_EQ(0, handle) << "the carving obstacle at rest gave its slot back";

    // Agent and obstacle on one game object: registered, with the warning.
    navtest::LoggedErrors().clear();
    NavMeshAgent& agent = MakeAgent(Vector3f(2, 0, 2));
    AddComponent(agent.GetGameObject(), "NavMeshObstacle", nullptr);
    EXPECT_EQ((std::vector<std::string>{"NavMeshAgent and NavMeshObstacle components are active at the same time. "
                                        "This can lead to errorneous behavior."}),
              navtest::LoggedErrors());
    EXPECT_EQ(2u, Manager().GetObstacleCount());
}
} // namespace
