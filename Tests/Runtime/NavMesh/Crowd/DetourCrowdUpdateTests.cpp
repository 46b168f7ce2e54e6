/*
 * Steps whole crowds through update and checks that agents reach their goals, how the agent list
 * is divided into jobs, and that this division does not change the results by a single bit. The
 * fixture creates a job queue once the base is set up and destroys it before the base is torn
 * down. Crowds come from the manager after it has loaded a mesh asset, and agents get their target
 * as soon as they are added.
 */
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"

#include "External/Recast/Detour/Source/DetourCommon.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/NavMesh/Crowd/CrowdAgentParams.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
dtCrowdAgentParams Params(float radius)
{
    dtCrowdAgentParams p = navtest::AgentParams();
    p.radius = radius;
    // The flags are added with |= so that the obstacle avoidance already set by AgentParams stays
    // on.
    p.updateFlags |= DT_CROWD_AUTO_BRAKING | DT_CROWD_AUTO_REPATH;
    p.obstacleAvoidanceType = 3;
    return p;
}

class CrowdUpdateTests : public navtest::NavigationTest
{
  protected:
    void SetUp() override
    {
        navtest::NavigationTest::SetUp();
        CreateJobQueue(2);
    }
    void TearDown() override
    {
        // The override is not part of the fixture, so it is put back here; otherwise a later test
        // would run with this one's worker count.
        SetCrowdJobWorkerCountOverride(-1);
        DestroyJobQueue();
        navtest::NavigationTest::TearDown();
    }

    dtCrowd& LoadedCrowd()
    {
        NavMeshData& asset = NewAsset(3, 3);
        EXPECT_EQ(1, Manager().LoadData(&asset));
        return *Manager().GetCrowdSystem();
    }

    dtCrowdHandle Add(dtCrowd& crowd, float x, float z, float radius, float dx, float dz)
    {
        const float p[3] = {x, 0, z};
        const dtCrowdAgentParams params = Params(radius);
        dtCrowdHandle h = -1;
        EXPECT_TRUE(crowd.addAgent(h, p, &params));
        const float d[3] = {dx, 0, dz};
        EXPECT_TRUE(crowd.requestMoveTarget(h, d));
        return h;
    }
};

TEST_F(CrowdUpdateTests, JobsAreSplitByWorkersAndAgents)
{
    struct Row
    {
        int agents, workers, jobs;
    };
    // Few agents or no workers give a single job. The number of jobs may exceed the workers: 500
    // agents with one worker are cut into eight.
    const Row rows[] = {{49, 7, 1}, {100, 3, 2}, {1000, 7, 16}, {1000, 0, 1}, {500, 1, 8}};
    for (const Row& row : rows)
    {
        UpdateCrowdInfo all = {};
        all.count = row.agents;
        EXPECT_EQ(row.jobs, CalculateNumberOfJobs(all, row.workers)) << row.agents << " " << row.workers;
    }
    std::vector<int> slots(101);
    UpdateCrowdInfo all = {};
    all.activeAgents = slots.data();
    all.count = 101;
    UpdateCrowdInfo ranges[2];
    PrepareJobData(all, ranges, 2);
    // 101 agents do not divide evenly, and the last range takes the odd one. The ranges point into
    // the caller's array instead of copying it, so slots has to outlive them.
    EXPECT_EQ(50, ranges[0].count);
    EXPECT_EQ(51, ranges[1].count);
    EXPECT_EQ(slots.data() + 50, ranges[1].activeAgents);
}

TEST_F(CrowdUpdateTests, TwentyFiveAgentsCrossTheMeshAndArrive)
{
    dtCrowd& crowd = LoadedCrowd();
    std::vector<dtCrowdHandle> agents;
    std::vector<std::vector<float>> goals;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
        {
            // Rows swap ends: every agent meets the others of its row head on.
            const float x = 1.0f + 2.5f * i, z = 1.0f + 2.5f * j;
            // Columns are mirrored: x = 1 goes to 11 and 3.5 to 8.5. The middle one, x = 6,
            // already stands on its goal and has to be there at the end, after the others have
            // passed.
            const float gx = 11.0f - 2.5f * i;
            agents.push_back(Add(crowd, x, z, 0.4f, gx, z));
            goals.push_back({gx, 0, z});
        }
    // Ten seconds in all. The longest way is 10 units, just under 3 seconds at full speed 3.5,
    // which leaves time for going around others.
    for (int frame = 0; frame < 600; ++frame)
        crowd.update(1.0f / 60.0f);
    for (size_t k = 0; k < agents.size(); ++k)
    {
        const dtCrowdAgent* ag = crowd.getAgent(agents[k]);
        EXPECT_LE(dtVdist2D(ag->npos, goals[k].data()), ag->params.stoppingDistance + 0.01f) << k;
    }
}

std::vector<float> RunCrowd(dtCrowd& crowd, const std::vector<dtCrowdHandle>& agents, int frames)
{
    for (int frame = 0; frame < frames; ++frame)
        crowd.update(0.02f);
    // Six floats per agent in the order of the handles, so that two runs can be compared element
    // by element.
    std::vector<float> state;
    for (dtCrowdHandle h : agents)
    {
        const dtCrowdAgent* ag = crowd.getAgent(h);
        state.insert(state.end(), ag->npos, ag->npos + 3);
        state.insert(state.end(), ag->vel, ag->vel + 3);
    }
    return state;
}

TEST_F(CrowdUpdateTests, PositionsAreTheSameWhateverTheSplit)
{
    std::vector<float> results[2];
    const int workers[2] = {0, 7};
    for (int run = 0; run < 2; ++run)
    {
        Manager().Cleanup();
        dtCrowd& crowd = LoadedCrowd();
        std::vector<dtCrowdHandle> agents;
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 20; ++i)
            {
                // Neighbours stand 0.55 apart with a radius of 0.2, so there is 0.15 between them
                // and they influence each other from the start.
                const float x = 0.5f + 0.55f * i, z = 0.5f + 0.55f * j;
                agents.push_back(Add(crowd, x, z, 0.2f, 11.5f - x, 11.5f - z));
            }
        // The queue is replaced after the agents are in place and before the first update. With 0
        // workers the crowd runs as one job, the reference for the split run.
        DestroyJobQueue();
        CreateJobQueue(workers[run]);
        SetCrowdJobWorkerCountOverride(workers[run]);
        results[run] = RunCrowd(crowd, agents, 60);
        // The agents are under way, not waiting.
        EXPECT_GT(dtVdist2D(crowd.getAgent(agents[0])->npos, std::vector<float>{0.5f, 0, 0.5f}.data()), 1.0f);
        // Last first, so the next run is handed the same slots in the same order.
        for (size_t k = agents.size(); k-- > 0;)
            crowd.removeAgent(agents[k]);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    // Compares bits, not values within a tolerance: a sum taken in another order would already
    // show. The sizes are asserted first because memcmp reads the same length from both.
    EXPECT_EQ(0, memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)));
}
} // namespace
