/*
 * Drives a navigation agent through its public operations, first without any surface and then on a
 * small loaded one, checking both the answers and the logged lines. The fixture captures the log
 * and creates the agents. An agent joins the surface while it is being added, so tests that need
 * it placed load the tiles first and assert the placement before going on. The log builds up
 * within a test, so it is cleared before each check that compares the whole list.
 */
#include "Runtime/NavMesh/NavMeshManager.h"

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Tests/Runtime/NavMesh/NavMeshAgentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class NavMeshAgentOperationsTests : public navtest::AgentTest
{
  protected:
    // Gives write access to the crowd's own record of the agent. The pointer is dereferenced at
    // once, so the agent must already be on the surface.
    static dtCrowdAgent& CrowdRecord(NavMeshAgent& agent) { return *const_cast<dtCrowdAgent*>(agent.GetInternalAgent()); }
};

TEST_F(NavMeshAgentOperationsTests, OperationsOffTheMeshLogTheirLineAndAnswerNeutrally)
{
    // No tiles are loaded in this test, so the agent cannot be placed.
    NavMeshAgent& agent = MakeAgent(Vector3f(2, 0, 2));
    ASSERT_FALSE(agent.IsOnNavMesh());
    NavMeshHit hit;
    // A marker value: finding 7 afterwards proves that the refused call did not write to the hit.
    hit.distance = 7.0f;
    NavMeshPath path;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Runs the operation and tells whether its answer was neutral. For operations returning
        // nothing, the comma expression yields true, so only their log line is really checked.
        std::function<bool()> neutral;
    };
    const Case cases[] = {
        {"SetDestination", [&] { return !agent.SetDestination(Vector3f(1, 0, 1)); }},
        {"GetRemainingDistance", [&] { return agent.GetRemainingDistance() == inf; }},
        {"CalculatePolygonPath", [&] { return agent.CalculatePolygonPath(Vector3f(1, 0, 1), &path) == 0; }},
        {"SetPath", [&] { return !agent.SetPath(&path); }},
        {"ResetPath", [&] { return agent.ResetPath(), true; }},
        {"DistanceToEdge", [&] { return !agent.DistanceToEdge(&hit) && hit.distance == 7.0f; }},
        {"Raycast", [&] { return !agent.Raycast(Vector3f(1, 0, 1), &hit) && hit.distance == 7.0f; }},
        {"SamplePathPosition", [&] { return !agent.SamplePathPosition(-1, 3, &hit) && hit.distance == 7.0f; }},
        {"Move", [&] { return agent.Move(Vector3f(1, 0, 0)), TransformOf(agent).GetPosition().x == 2.0f; }},
        {"Stop", [&] { return agent.Stop(), true; }},
        {"Resume", [&] { return agent.Resume(), true; }},
        {"CompleteOffMeshLink", [&] { return agent.CompleteOffMeshLink(), true; }},
        {"SetAreaCost", [&] { return agent.SetAreaCost(3, 2.0f), true; }},
        {"GetAreaCost", [&] { return agent.GetAreaCost(3) == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        // Drops the lines of agent creation and of the previous case, so that exactly one line is
        // expected.
        navtest::LoggedErrors().clear();
        EXPECT_TRUE(c.neutral()) << c.name;
        // The case name is built into the expected message, so it must match the logged operation
        // name letter for letter.
        EXPECT_EQ((std::vector<std::string>{std::string("\"") + c.name +
                                            "\" can only be called on an active agent that has been placed on a "
                                            "NavMesh."}),
                  navtest::LoggedErrors())
            << c.name;
    }

    // The silent ones answer fixed values; the end of the path is the transform's position.
    navtest::LoggedErrors().clear();
    EXPECT_EQ(Vector3f(inf, inf, inf), agent.GetDestination());
    EXPECT_EQ(Vector3f(2, 0, 2), agent.GetNextCorner());
    EXPECT_EQ(Vector3f(2, 0, 2), agent.GetPosition());
    EXPECT_EQ(Vector3f(2, 0, 2), agent.GetEndPositionOfCurrentPath());
    EXPECT_EQ(kPathInvalid, agent.GetPathStatus());
    OffMeshLinkData data;
    // A nonzero start makes the reset to 0 visible.
    data.m_Valid = 5;
    EXPECT_FALSE(agent.GetNextOffMeshLinkData(&data));
    EXPECT_EQ(0, data.m_Valid);
    EXPECT_TRUE(navtest::LoggedErrors().empty());
}

TEST_F(NavMeshAgentOperationsTests, SamplingWalksTheSteeringCorners)
{
    LoadQuads(2, 2);
    NavMeshAgent& agent = MakeAgent(Vector3f(1, 0, 1));
    ASSERT_TRUE(agent.IsOnNavMesh());
    NavMeshHit hit;
    // A failed sample still fills the hit: distance 0 at the agent's own position, x 1.
    EXPECT_FALSE(agent.SamplePathPosition(-1, 4, &hit)) << "no corner yet";
    EXPECT_EQ(0.0f, hit.distance);
    EXPECT_EQ(1.0f, hit.position.x);

    // Corners 3 m and 5 m ahead on a straight line.
    dtCrowdAgent& record = CrowdRecord(agent);
    // Written straight into the record, since this test never steps the crowd to compute corners.
    // Three floats per corner, and ncorners must agree with the two copied.
    const float corners[] = {4, 0, 1, 6, 0, 1};
    std::copy(corners, corners + 6, record.cornerVerts);
    record.ncorners = 2;
    struct Case
    {
        float maxDistance;
        float distance;
        float x;
    };
    // From x 1, a limit of 4 uses the 3 m leg and 1 m of the next, ending at x 5. A limit of 10 is
    // cut to the path's 5 m, and 0 stays at the start. False means that nothing blocked the way;
    // the mask -1 has every area bit set.
    for (const Case& c : {Case{4, 4, 5}, Case{10, 5, 6}, Case{0, 0, 1}})
    {
        EXPECT_FALSE(agent.SamplePathPosition(-1, c.maxDistance, &hit)) << c.maxDistance;
        EXPECT_FLOAT_EQ(c.distance, hit.distance) << c.maxDistance;
        EXPECT_NEAR(c.x, hit.position.x, 1e-4f) << c.maxDistance;
    }
    // A mask without the agent's own area stops at once.
    EXPECT_TRUE(agent.SamplePathPosition(0, 4, &hit));
    // The earlier samples moved the hit, so 0 here shows that a blocked start resets it.
    EXPECT_EQ(0.0f, hit.distance);
    EXPECT_EQ(1, hit.hit);
}

TEST_F(NavMeshAgentOperationsTests, PathsAreSetCopiedAndReset)
{
    LoadQuads(2, 2);
    NavMeshAgent& agent = MakeAgent(Vector3f(1, 0, 1));
    ASSERT_TRUE(agent.IsOnNavMesh());
    NavMeshPath path;
    // More than one polygon shows that the path really crosses the surface instead of staying in
    // the agent's own polygon.
    ASSERT_GT(agent.CalculatePolygonPath(Vector3f(6, 0, 6), &path), 1);
    // A destination that is not a number is refused with a count of 0, and the path keeps its
    // earlier result: setting it next still ends at (6, 0, 6).
    EXPECT_EQ(0, agent.CalculatePolygonPath(Vector3f(NAN, 0, 6), &path));
    EXPECT_TRUE(agent.SetPath(&path));
    EXPECT_EQ(Vector3f(6, 0, 6), agent.GetEndPositionOfCurrentPath());
    EXPECT_TRUE(agent.HasPath());

    NavMeshPath invalid;
    invalid.SetStatus(kPathInvalid);
    // Refusing an invalid path is not without effect: the path set before is lost, as the copy
    // below shows.
    EXPECT_FALSE(agent.SetPath(&invalid));
    NavMeshPath copy;
    agent.CopyPath(&copy);
    EXPECT_EQ(1, copy.GetPolygonCount()) << "reset to the agent's own polygon";
    EXPECT_EQ(kPathComplete, copy.GetStatus());

    // Area costs reach this agent's filter alone; areas from 32 on are refused.
    agent.SetAreaCost(3, 4.5f);
    EXPECT_EQ(4.5f, agent.GetAreaCost(3));
    navtest::LoggedErrors().clear();
    // The setter and the getter each log one line for an index out of range, and the getter
    // answers 0.
    agent.SetAreaCost(32, 1.0f);
    EXPECT_EQ(0.0f, agent.GetAreaCost(40));
    EXPECT_EQ((std::vector<std::string>{"Area index out of bounds", "Area index out of bounds"}),
              navtest::LoggedErrors());
}

TEST_F(NavMeshAgentOperationsTests, MoveSnapsToTheSurfaceAndWarpRejoins)
{
    LoadQuads(2, 2);
    // Created 0.3 above the surface, which is near enough to be placed.
    NavMeshAgent& agent = MakeAgent(Vector3f(1, 0.3f, 1));
    ASSERT_TRUE(agent.IsOnNavMesh());
    // Even a move of zero length puts the transform on the surface, bringing y from 0.3 to 0.
    agent.Move(Vector3f(0, 0, 0));
    EXPECT_NEAR(0.0f, TransformOf(agent).GetPosition().y, 1e-4f);
    agent.Move(Vector3f(1, 0, 0));
    EXPECT_NEAR(2.0f, TransformOf(agent).GetPosition().x, 1e-4f);

    EXPECT_TRUE(agent.Warp(Vector3f(5, 0, 5)));
    EXPECT_NEAR(5.0f, agent.GetGroundPosition().x, 1e-4f);
    // Far outside the tiles: the failed warp does not return the agent to (5, 0, 5) but leaves it
    // off the surface, where other operations are refused until it is placed again.
    EXPECT_FALSE(agent.Warp(Vector3f(40, 0, 40)));
    EXPECT_FALSE(agent.IsOnNavMesh());
    // Only the last line is compared, because the log was not cleared in this test.
    EXPECT_EQ("Failed to create agent because it is not close enough to the NavMesh", navtest::LoggedErrors().back());
}
} // namespace
