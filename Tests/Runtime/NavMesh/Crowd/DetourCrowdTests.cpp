/*
 * Checks the crowd's bookkeeping without stepping the simulation: agent and obstacle slots, the
 * queue of move requests, installed paths and area costs. Each test makes its own crowd with four
 * slots on a small mesh, calls it and then reads back the agent and obstacle records. Where a
 * situation would otherwise arise during an update, such as a search in flight or a link being
 * crossed, the test first writes that state into the agent. Handles are slot numbers, so they are
 * compared with plain integers.
 */
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"

#include "External/Recast/Detour/Source/DetourNode.h"
#include "Tests/External/Recast/DetourCrowd/Source/CrowdFixtures.h"
#include "Tests/Runtime/NavMesh/Crowd/CrowdAgentParams.h"

#include <gtest/gtest.h>

#include <math.h>

using navtest::AgentParams;
using navtest::QueryMesh;

namespace
{
// A mesh with a running crowd on it. The base holds the mesh; it is built before crowd and
// destroyed after it, so the crowd does not outlive the mesh it was given.
struct CrowdMesh : QueryMesh
{
    CrowdMesh() : QueryMesh(2, 1)
    {
        EXPECT_TRUE(crowd.init(4));
        // The query extents checked in the first test are 2, 1.5 and 2 times the 0.5 passed here:
        // 1, 0.75 and 1. The 4096 turns up as the node limit of the path queue's query.
        EXPECT_TRUE(crowd.setNavMesh(mesh.get(), nullptr, 0.5f, 4096));
    }
    dtCrowdHandle Add(float x, float z)
    {
        const float p[3] = {x, 0, z};
        const dtCrowdAgentParams params = AgentParams();
        dtCrowdHandle h = -1;
        // A refused add leaves the handle at -1. EXPECT does not end the test, so the caller would
        // get that -1 and fail on its own comparison too.
        EXPECT_TRUE(crowd.addAgent(h, p, &params));
        return h;
    }
    dtCrowd crowd;
};

TEST(CrowdTests, SetUpQueriesPresetsAndGrid)
{
    CrowdMesh m;
    EXPECT_EQ(4, m.crowd.getAgentCapacity());
    EXPECT_EQ(4, m.crowd.getObstacleCapacity());
    EXPECT_EQ(1.0f, m.crowd.getQueryExtents()[0]);
    EXPECT_EQ(0.75f, m.crowd.getQueryExtents()[1]);
    EXPECT_EQ(1.0f, m.crowd.getQueryExtents()[2]);
    EXPECT_EQ(512, m.crowd.getNavMeshQuery()->getNodePool()->getMaxNodes());
    EXPECT_EQ(4096, m.crowd.getPathQueue()->getNavQuery()->getNodePool()->getMaxNodes());
    EXPECT_EQ(32, m.crowd.getPathQueue()->getPathCapacity());
    EXPECT_EQ(32, m.crowd.getPathResultCapacity());
    // These queries sit in a global array and not in the crowd, so the test can look at them again
    // after purge. The assertion stands before the dereference and ends the test on a null entry.
    for (dtNavMeshQuery* q : gMTNavMeshQuery)
    {
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(500, q->getNodePool()->getMaxNodes());
    }
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
    {
        const dtObstacleAvoidanceParams* p = m.crowd.getObstacleAvoidanceParams(i);
        EXPECT_EQ(0.7f, p->velBias);
        EXPECT_EQ(0.2f, p->weightDesVel);
        EXPECT_EQ(0.1f, p->weightCurVel);
        EXPECT_EQ(2.0f, p->weightToi);
        EXPECT_EQ(7, p->adaptiveDivs);
        EXPECT_EQ(3, p->adaptiveRings);
        EXPECT_EQ(3, p->adaptiveDepth);
    }
    // Eight grid entries for each agent and obstacle slot: 8 * (4 + 4) = 64. When the agents grow
    // to eight in the next test it becomes 8 * (8 + 4) = 96.
    EXPECT_EQ(8 * (4 + 4), m.crowd.getGrid()->getPoolSize());
    EXPECT_EQ(2.0f, m.crowd.getAvoidancePredictionTime());
    EXPECT_EQ(100, m.crowd.getPathfindingIterationsPerFrame());
    // Asking for the capacity the crowd already has reports false.
    EXPECT_FALSE(m.crowd.ReserveAgents(4));

    // Purging also empties the global query array. The crowd's destructor still runs at the end of
    // the test, so purge has to leave an object that can be destroyed.
    m.crowd.purge();
    for (dtNavMeshQuery* q : gMTNavMeshQuery)
        EXPECT_EQ(nullptr, q);
    EXPECT_EQ(nullptr, m.crowd.getNavMeshQuery());
    EXPECT_EQ(0, m.crowd.getAgentCapacity());
    dtCrowd none;
    EXPECT_FALSE(none.init(0));
}

TEST(CrowdTests, AgentSlotsAreStableAndReused)
{
    CrowdMesh m;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, m.Add(0.5f + i, 0.5f));
    EXPECT_EQ(4, m.Add(4.5f, 0.5f)); // a fifth doubles the capacity
    EXPECT_EQ(8, m.crowd.getAgentCapacity());
    EXPECT_EQ(8 * (8 + 4), m.crowd.getGrid()->getPoolSize());
    // Growing must not disturb the agents already there, so position, polygon and flags are read
    // again afterwards. Values such as 1.5 are exact in a float, which allows plain equality.
    for (int i = 0; i < 4; ++i)
    {
        const dtCrowdAgent* ag = m.crowd.getAgent(i);
        EXPECT_EQ(0.5f + i, ag->npos[0]);
        EXPECT_EQ(m.mesh.PolyAt(0.5f + i, 0.5f), ag->corridor.getFirstPoly());
        EXPECT_EQ(DT_CROWDAGENT_ACTIVE, ag->flags);
    }

    dtCrowdHandle h = 2;
    // Two bits are planted before the removal: 64 has to outlast the reuse of the slot, the stop
    // flag must not.
    m.crowd.getAgent(h)->flags |= 64 | DT_CROWDAGENT_STOPPED;
    m.crowd.removeAgent(h);
    EXPECT_EQ(-1, h);
    // The handle is gone, but the record can still be read by its number, with the active flag
    // cleared.
    EXPECT_EQ(0, m.crowd.getAgent(2)->flags & DT_CROWDAGENT_ACTIVE);
    EXPECT_EQ(2, m.Add(6.5f, 2.5f)); // the freed slot first
    const dtCrowdAgent* ag = m.crowd.getAgent(2);
    EXPECT_EQ(64 | DT_CROWDAGENT_ACTIVE, ag->flags); // 64 and 128 survive, the rest is cleared
    EXPECT_EQ(-1, ag->remainingDistance);
    EXPECT_EQ(49, ag->params.priority);
    // Until a target is requested, the destination is the place where the agent was added.
    EXPECT_EQ(6.5f, ag->requestedDestination[0]);
    EXPECT_EQ(5, m.Add(7.5f, 3.5f));

    // Nothing within the extents: refused, handle -1.
    const float off[3] = {20, 0, 20};
    const dtCrowdAgentParams params = AgentParams();
    // Starts at 7 so that the -1 checked below can only come from the refused call.
    dtCrowdHandle bad = 7;
    EXPECT_FALSE(m.crowd.addAgent(bad, off, &params));
    EXPECT_EQ(-1, bad);
    dtCrowdAgentParams blocked = AgentParams();
    blocked.areaMask = 2; // the mesh's polygons carry flag 1
    EXPECT_FALSE(m.crowd.addAgent(bad, off, &blocked));
}

TEST(CrowdTests, MoveRequestsQueue)
{
    CrowdMesh m;
    const dtCrowdHandle a = m.Add(0.5f, 0.5f);
    const dtCrowdHandle b = m.Add(0.5f, 2.5f);
    const float first[3] = {5.5f, 0, 0.5f}, second[3] = {7.5f, 0, 3.5f};
    EXPECT_TRUE(m.crowd.requestMoveTarget(a, first));
    EXPECT_TRUE(m.crowd.requestMoveTarget(a, second));
    ASSERT_EQ(1, m.crowd.getMoveRequestCount()); // one search, to the second destination
    const dtCrowdAgent* ag = m.crowd.getAgent(a);
    // The agent holds the latest target from the moment of the request, before a search has run.
    // It also counts as walking already, although no path has been found.
    EXPECT_EQ(m.mesh.PolyAt(7.5f, 3.5f), ag->targetRef);
    EXPECT_EQ(7.5f, ag->targetPos[0]);
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, ag->targetState);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(DT_CROWDAGENT_ACTIVE | DT_CROWDAGENT_MOVE_TARGET | DT_CROWDAGENT_HAS_DESTINATION, ag->flags);
    float target[3];
    m.crowd.getMoveTarget(a, target);
    EXPECT_EQ(3.5f, target[2]);

    // The queue now reads a, b. After a is sent elsewhere below it has to read b, a: the count
    // stays at two because the old entry goes when the new one is appended.
    EXPECT_TRUE(m.crowd.requestMoveTarget(b, first));
    ASSERT_EQ(2, m.crowd.getMoveRequestCount());
    // A search in flight for the head is dropped by a request elsewhere; the agent queues again last.
    m.crowd.getAgent(a)->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    const float third[3] = {3.5f, 0, 3.5f};
    EXPECT_TRUE(m.crowd.requestMoveTarget(a, third));
    ASSERT_EQ(2, m.crowd.getMoveRequestCount());
    EXPECT_EQ(b, m.crowd.getMoveRequests()[0]);
    EXPECT_EQ(a, m.crowd.getMoveRequests()[1]);

    // No polygon near the destination: false, the path stays.
    const float off[3] = {30, 0, 30};
    EXPECT_FALSE(m.crowd.requestMoveTarget(b, off));
    // The refused destination is still recorded as the one asked for, while the target polygon
    // reads 0. Code that wants to know whether a target was found has to look at the polygon, not
    // at the destination.
    EXPECT_EQ(0u, m.crowd.getAgent(b)->targetRef);
    EXPECT_EQ(30, m.crowd.getAgent(b)->requestedDestination[0]);

    // Removing an agent takes it off the queue, keeping the others' order.
    dtCrowdHandle h = b;
    // removeAgent writes -1 into the handle it is given, so it gets a copy; b is const.
    m.crowd.removeAgent(h);
    ASSERT_EQ(1, m.crowd.getMoveRequestCount());
    EXPECT_EQ(a, m.crowd.getMoveRequests()[0]);

    // resetAgentPath clears the request's flag and the destination.
    m.crowd.resetAgentPath(a);
    // Only the active flag is left, so both the move target and the destination flags are gone.
    // The destination falls back to the agent's own position, x = 0.5.
    ag = m.crowd.getAgent(a);
    EXPECT_EQ(DT_CROWDAGENT_ACTIVE, ag->flags);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, ag->state);
    EXPECT_EQ(0u, ag->targetRef);
    EXPECT_EQ(0.5f, ag->requestedDestination[0]);
}

// One agent is taken through a chain of situations, and each block starts from the state the one
// before it left. Moving or dropping a block changes what the later ones test.
TEST(CrowdTests, InstalledPathsAndTheirUpkeep)
{
    CrowdMesh m;
    const dtCrowdHandle a = m.Add(0.5f, 0.5f);
    std::vector<dtPolyRef> path = m.Path(0.5f, 0.5f, 6.5f, 0.5f);
    // The polygons are one unit wide here, so going from x = 0.5 to x = 6.5 passes through seven
    // of them.
    ASSERT_EQ(7u, path.size());
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {6.5f, 0, 0.5f};
    m.crowd.setAgentPath(a, start, end, path.data(), (int)path.size(), false);
    const dtCrowdAgent* ag = m.crowd.getAgent(a);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(7, ag->corridor.getPathCount());
    // The way is straight, so its one corner is the end itself: the remaining path is 6.5 - 0.5 =
    // 6 and the steering target is the goal.
    ASSERT_EQ(1, ag->ncorners);
    EXPECT_EQ(DT_STRAIGHTPATH_END, ag->cornerFlags[0]);
    EXPECT_TRUE(m.crowd.hasPath(a));
    EXPECT_FLOAT_EQ(6.0f, m.crowd.CalculateRemainingPath(a));
    float steer[3];
    m.crowd.getSteerTarget(steer, ag);
    EXPECT_EQ(6.5f, steer[0]);

    // Same polygon, fresh path, nothing pending: the corridor's target moves, no search.
    m.crowd.getAgent(a)->targetRef = path.back();
    m.crowd.getAgent(a)->targetState = DT_CROWDAGENT_TARGET_NONE;
    m.crowd.getAgent(a)->corridor.SetPathStale(false);
    // Still inside the last polygon of the path, which spans x from 6 to 7. That is what lets the
    // request do without a search.
    const float nearby[3] = {6.8f, 0, 0.7f};
    EXPECT_TRUE(m.crowd.requestMoveTarget(a, nearby));
    EXPECT_EQ(0, m.crowd.getMoveRequestCount());
    EXPECT_FLOAT_EQ(6.8f, ag->corridor.getTarget()[0]);

    // Area costs: the same value changes nothing; a new one makes the path stale.
    m.crowd.updateAgentFilterCost(a, 0, 1.0f);
    // The filter starts with a cost of 1, so setting 1 again is no change.
    EXPECT_FALSE(ag->corridor.isPathStale());
    m.crowd.updateAgentFilterCost(a, 0, 3.0f);
    EXPECT_TRUE(ag->corridor.isPathStale());
    EXPECT_EQ(3.0f, m.crowd.getAgentFilter(a)->getAreaCost(0));
    const dtCrowdHandle idle = m.Add(3.5f, 3.5f);
    // This call names no agent, so its effect is checked on one that was added beforehand.
    m.crowd.UpdateFilterCost(5, 2.0f);
    EXPECT_EQ(2.0f, m.crowd.getAgentFilter(idle)->getAreaCost(5));
    EXPECT_FALSE(m.crowd.getAgent(idle)->corridor.isPathStale()); // no path, nothing to repair
    const float costs[2] = {4, 5};
    m.crowd.initializeAgentFilter(idle, costs, 2);
    EXPECT_EQ(5.0f, m.crowd.getAgentFilter(idle)->getAreaCost(1));
    dtCrowdAgentParams p = AgentParams();
    p.areaMask = 3;
    // New parameters have to reach the agent's filter too, or its queries would go on using the
    // old mask.
    m.crowd.updateAgentParameters(idle, &p);
    EXPECT_EQ(3u, m.crowd.getAgentFilter(idle)->getIncludeFlags());

    // A path that neither holds the agent's polygon nor leads back to it (another surface above):
    // idle, invalid.
    navtest::QuadTile upper;
    upper.y = 5;
    ASSERT_EQ(DT_SUCCESS, m.mesh.Add(upper, 2));
    // The 2 matches the one given to Add, so these polygons lie on the upper surface: same x and z
    // as the agent, five units higher.
    const std::vector<dtPolyRef> elsewhere = {m.mesh.PolyAt(0.5f, 0.5f, 2), m.mesh.PolyAt(1.5f, 0.5f, 2)};
    const float s2[3] = {0.5f, 5, 0.5f}, e2[3] = {1.5f, 5, 0.5f};
    m.crowd.setAgentPath(a, s2, e2, elsewhere.data(), (int)elsewhere.size(), false);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, ag->state);
    EXPECT_FALSE(ag->corridor.isPathValid());
    // What remains is a corridor of a single polygon, so the agent still has a place on the mesh
    // although its path is invalid.
    EXPECT_EQ(1, ag->corridor.getPathCount());
    // One that leads back to it from elsewhere is followed from the agent.
    std::vector<dtPolyRef> back = m.Path(2.5f, 0.5f, 0.5f, 2.5f);
    const float s3[3] = {2.5f, 0, 0.5f}, e3[3] = {0.5f, 0, 2.5f};
    m.crowd.setAgentPath(a, s3, e3, back.data(), (int)back.size(), false);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(e3[2], ag->corridor.getTarget()[2]);

    // Crossing a link: the remaining path is unknown, completion releases and places the agent.
    const dtPolyRef link = 12345;
    m.crowd.OccupyRef(link);
    EXPECT_TRUE(m.crowd.IsRefOccupied(link));
    // The crossing is staged by hand. Completing it needs the link's reference in the animation
    // record to release the right one, and the end position there to know where to put the agent.
    m.crowd.setAgentAnimationPolyRef(a, link);
    m.crowd.getAgentAnimation(a)->endPos[0] = 5.5f;
    m.crowd.getAgent(a)->state = DT_CROWDAGENT_STATE_OFFMESH;
    EXPECT_TRUE(isinf(m.crowd.CalculateRemainingPath(a)));
    m.crowd.completeOffMeshLink(a, true);
    EXPECT_FALSE(m.crowd.IsRefOccupied(link));
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(5.5f, ag->npos[0]);

    m.crowd.stopExplicit(a, true);
    EXPECT_TRUE(ag->flags & DT_CROWDAGENT_STOPPED);
    // A stop set explicitly lasts until the path is reset.
    m.crowd.resetAgentPath(a);
    EXPECT_FALSE(ag->flags & DT_CROWDAGENT_STOPPED);

    // Moved from outside while idle: the corridor collapses onto the new polygon.
    const dtCrowdAgent* other = m.crowd.getAgent(idle);
    const float moved[3] = {2.5f, 0, 3.5f};
    m.crowd.updateAgentPosition(idle, moved);
    EXPECT_EQ(m.mesh.PolyAt(2.5f, 3.5f), other->corridor.getFirstPoly());
    EXPECT_EQ(1, other->corridor.getPathCount());
    // An agent without a path has 0 left to go, unlike one on a link, where the answer is
    // infinity.
    EXPECT_FLOAT_EQ(0, m.crowd.CalculateRemainingPath(idle));
    const float again[3] = {1.5f, 0, 3.5f};
    EXPECT_TRUE(m.crowd.moveAgent(idle, again));
    EXPECT_EQ(1.5f, other->npos[0]);
    EXPECT_EQ(m.mesh.PolyAt(1.5f, 3.5f), other->corridor.getFirstPoly());
    // After a move the stored distance is back at -1, as for a newly added agent.
    EXPECT_EQ(-1, other->remainingDistance);
}

TEST(CrowdTests, ObstacleSlots)
{
    CrowdMesh m;
    dtCrowdHandle h[5];
    for (int i = 0; i < 5; ++i)
    {
        // The handle indexes the obstacles on the next lines, so a failure has to end the test
        // here. The fifth obstacle doubles the capacity from four to eight, as with agents.
        ASSERT_TRUE(m.crowd.AddObstacle(h[i]));
        EXPECT_EQ(i, h[i]);
        EXPECT_EQ(DT_CROWD_OBSTACLE_CAPSULE, m.crowd.GetObstacle(h[i])->shape);
    }
    EXPECT_EQ(8, m.crowd.getObstacleCapacity());
    const float ext[3] = {1, 0.5f, 2};
    const float s = sqrtf(0.5f);
    const float x[3] = {s, 0, -s}, y[3] = {0, 1, 0}, z[3] = {s, 0, s};
    m.crowd.SetObstacleBox(h[1], ext, x, y, z);
    EXPECT_EQ(DT_CROWD_OBSTACLE_BOX, m.crowd.GetObstacle(h[1])->shape);
    // A box turned by 45 degrees about y. Its reach along world x is the sum of each half extent
    // times its axis' x part: 1 * s + 0.5 * 0 + 2 * s = 3s, about 2.12.
    EXPECT_NEAR(3 * s, m.crowd.GetObstacle(h[1])->worldExtents[0], 1e-5f);
    const float capsule[3] = {0.5f, 1, 0.5f};
    const float alongX[3] = {1, 0, 0};
    m.crowd.SetObstacleCylinder(h[2], capsule, y, alongX, z); // lying along x
    EXPECT_EQ(DT_CROWD_OBSTACLE_CAPSULE, m.crowd.GetObstacle(h[2])->shape);
    // Along x the reach is the half height 1, across it the radius 0.5. The z axis passed in is
    // still the diagonal one; summed as for a box it would raise the value to about 1.35.
    EXPECT_FLOAT_EQ(1, m.crowd.GetObstacle(h[2])->worldExtents[0]);
    EXPECT_FLOAT_EQ(0.5f, m.crowd.GetObstacle(h[2])->worldExtents[1]);
    const float c[3] = {1, 2, 3}, v[3] = {0, 0, 1};
    m.crowd.SetObstaclePositionAndVelocity(h[2], c, v);
    EXPECT_EQ(3, m.crowd.GetObstacle(h[2])->pos[2]);

    // Removal resets the handle passed in, so a copy is used; the freed record is then looked up
    // by its number.
    dtCrowdHandle freed = h[3];
    m.crowd.RemoveObstacle(freed);
    EXPECT_EQ(-1, freed);
    EXPECT_EQ(DT_CROWD_OBSTACLE_FREE, m.crowd.GetObstacle(3)->shape);
    dtCrowdHandle next = -1;
    ASSERT_TRUE(m.crowd.AddObstacle(next));
    EXPECT_EQ(3, next);
    EXPECT_EQ(0, m.crowd.GetObstacle(3)->pos[0]);
}
} // namespace
