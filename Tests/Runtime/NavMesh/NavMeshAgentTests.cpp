/*
 * Checks how an agent's settings, its place in the crowd, its heading and its transform follow
 * from one another. The tests load quad tiles, make an agent and compare what the agent reports
 * with what the crowd or the manager holds for it. An agent takes part only once a mesh lies near
 * it, so the tests that turn or move one assert that first. Time is passed in by hand, to the
 * heading update or the crowd step, so no result depends on a frame clock.
 */
#include "Tests/Runtime/NavMesh/NavMeshAgentFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class NavMeshAgentTests : public navtest::AgentTest
{
};

TEST_F(NavMeshAgentTests, SettingsAreClampedAndReachTheCrowd)
{
    LoadQuads(2, 2);
    NavMeshAgent& agent = MakeAgent(Vector3f(2, 0, 2), Vector3f(2, 3, -4));
    ASSERT_TRUE(agent.IsOnNavMesh());
    EXPECT_EQ(0, agent.GetManagerHandle());
    // A reference into the crowd's own record, so the effect of each later setter shows here
    // without fetching it again. The radius 2 fits 0.5 times the larger horizontal scale
    // magnitude, |-4|, and the height 6 fits 2 times the y scale 3.
    const dtCrowdAgentParams& params = agent.GetInternalAgent()->params;
    EXPECT_FLOAT_EQ(2.0f, params.radius);
    EXPECT_FLOAT_EQ(6.0f, params.height);
    EXPECT_EQ(49, params.priority);
    EXPECT_EQ(15, params.updateFlags);

    agent.SetRadius(-3);
    EXPECT_EQ(1e-5f, agent.GetRadius());
    // The crowd holds the priority reversed, as 99 minus the agent's value: 150 is cut to 99 and
    // arrives as 0.
    agent.SetAvoidancePriority(150);
    EXPECT_EQ(99, agent.GetAvoidancePriority());
    EXPECT_EQ(0, params.priority);
    agent.SetSpeed(2e15f);
    EXPECT_EQ(1e15f, agent.GetSpeed());
    // A NaN has to end at the lower limit, as the negative radius did, and not slip through the
    // comparisons.
    agent.SetHeight(NAN);
    EXPECT_EQ(1e-5f, agent.GetHeight());
    agent.SetObstacleAvoidanceType(9);
    EXPECT_EQ(4, agent.GetObstacleAvoidanceType());
    // Type 0 takes the lowest bit out of the update flags, 15 to 14, and leaves the others set.
    agent.SetObstacleAvoidanceType(0);
    EXPECT_EQ(14, params.updateFlags);

    // A scale change on the transform pushes the parameters again.
    agent.SetRadius(0.5f);
    TransformOf(agent).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(0.5f, params.radius);
}

TEST_F(NavMeshAgentTests, JoiningTheCrowdNeedsAMeshNearTheFeet)
{
    NavMeshAgent& early = MakeAgent(Vector3f(2, 0, 2));
    EXPECT_FALSE(early.IsOnNavMesh());
    EXPECT_EQ((std::vector<std::string>{"Failed to create agent because there is no valid NavMesh"}),
              navtest::LoggedErrors());
    EXPECT_FALSE(early.SetDestination(Vector3f(1, 0, 1)));
    EXPECT_EQ("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.",
              navtest::LoggedErrors().back());

    navtest::LoggedErrors().clear();
    // Loading a mesh places the waiting agent by itself; nobody enables it again.
    LoadQuads(1, 1);
    EXPECT_TRUE(early.IsOnNavMesh());
    NavMeshAgent& far = MakeAgent(Vector3f(40, 0, 40));
    EXPECT_FALSE(far.IsOnNavMesh());
    EXPECT_EQ((std::vector<std::string>{"Failed to create agent because it is not close enough to the NavMesh"}),
              navtest::LoggedErrors());
    // The manager counts enabled agents, so the far one is included although it has no place on
    // the mesh.
    EXPECT_EQ(2u, Manager().GetAgentCount());

    // Leaving renumbers the agent that takes the freed index.
    early.SetEnabled(false);
    EXPECT_EQ(-1, early.GetManagerHandle());
    EXPECT_EQ(0, far.GetManagerHandle());
    EXPECT_EQ(1u, Manager().GetAgentCount());

    // Outside play nothing is added and nothing is logged.
    SetIsWorldPlaying(false);
    navtest::LoggedErrors().clear();
    early.SetEnabled(true);
    EXPECT_FALSE(early.IsOnNavMesh());
    EXPECT_TRUE(navtest::LoggedErrors().empty());
}

TEST_F(NavMeshAgentTests, HeadingTurnsTheShortWayAtTheAngularSpeed)
{
    LoadQuads(1, 1);
    NavMeshAgent& agent = MakeAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.IsOnNavMesh());
    dtCrowd& crowd = *agent.GetCrowdSystem();
    struct Case
    {
        float yaw;
        Vector3f velocity;
        float dt;
        float expected;
    };
    const float big = 100.0f; // a frame long enough for any turn the speed allows
    // Headings are atan2(x, z). From yaw 3 to heading -3 the short way is +0.283 across the half
    // turn, and the result is left unwrapped at 3.283. In 0.02 s the fourth case turns 0.0419,
    // which is 120 degrees per second. The last velocity is too slow to give a heading, so the yaw
    // stays.
    const Case cases[] = {
        {3.0f, Vector3f(std::sin(-3.0f), 0, std::cos(-3.0f)) * 10.0f, big, 3.0f + 0.28318548f},
        {1.0f, Vector3f(0, 0, 1), big, 0.0f},
        {0.0f, Vector3f(1, 0, 0), big, 1.5707964f},
        {0.0f, Vector3f(-1, 0, 0), 0.02f, -0.041887905f},
        {0.5f, Vector3f(0.02f, 0, 0.02f), big, 0.5f},
    };
    for (const Case& c : cases)
    {
        agent.SetYawAngleForTesting(c.yaw);
        crowd.updateAgentVelocity(0, &c.velocity.x);
        // The velocity a crowd step would leave, without one.
        crowd.getAgent(0)->vel[0] = c.velocity.x;
        crowd.getAgent(0)->vel[2] = c.velocity.z;
        agent.UpdateRotation(TransformOf(agent), c.dt);
        EXPECT_NEAR(c.expected, agent.GetYawAngle(), 1e-5f) << c.yaw << " " << c.velocity.x;
    }
    // The last case left the yaw at 0.5, and a quaternion about y holds the sine of half the
    // angle.
    const Quaternionf rotation = TransformOf(agent).GetRotation();
    EXPECT_NEAR(std::sin(0.25f), rotation.y, 1e-5f);
}

TEST_F(NavMeshAgentTests, TheCrowdStepMovesTheTransformWithItsBaseOffset)
{
    LoadQuads(2, 2);
    NavMeshAgent& agent = MakeAgent(Vector3f(1, 0.5f, 1));
    agent.SetBaseOffset(0.5f);
    ASSERT_TRUE(agent.IsOnNavMesh());
    ASSERT_TRUE(agent.SetDestination(Vector3f(6, 0, 1)));
    // 400 steps of 0.02 s give the agent 8 seconds for the 5 units, and the returned mask has to
    // stay 3 even after it has arrived.
    for (int i = 0; i < 400; ++i)
    {
        Manager().GetCrowdSystem()->update(0.02f);
        Transform* written = nullptr;
        EXPECT_EQ(3, agent.UpdateTransformGetMessageMask(0.02f, &written));
        ASSERT_EQ(&TransformOf(agent), written);
    }
    EXPECT_NEAR(6.0f, TransformOf(agent).GetPosition().x, 1e-3f);
    EXPECT_NEAR(0.5f, TransformOf(agent).GetPosition().y, 1e-3f);
    EXPECT_NEAR(1.5707964f, agent.GetYawAngle(), 0.1f); // facing +x, give or take the braking

    // A position set from outside moves the crowd agent with it.
    TransformOf(agent).SetPosition(Vector3f(2, 0.5f, 3));
    EXPECT_NEAR(3.0f, agent.GetInternalAgent()->npos[2], 1e-4f);
    EXPECT_NEAR(3.0f, agent.GetPosition().z, 1e-4f);
}
} // namespace
