#include "Runtime/NavMesh/NavMeshManager.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class NavMeshManagerTests : public navtest::NavigationTest
{
  protected:
    bool Idle() { return !Manager().GetInternalNavMesh() && Manager().GetSurfaces().empty(); }
};

TEST_F(NavMeshManagerTests, SurfacesTakeIdsFromOneAndRestartOnceAllAreGone)
{
    NavMeshData& a = NewAsset(2, 2);
    NavMeshData& b = NewAsset(2, 2, 2, 0);
    EXPECT_EQ(1, Manager().LoadData(&a));
    EXPECT_EQ(2, Manager().LoadData(&b));
    const dtNavMesh* mesh = Manager().GetInternalNavMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_NE(0u, mesh->getTileRefAt(1, 1, 1));
    EXPECT_NE(0u, mesh->getTileRefAt(2, 3, 1));
    EXPECT_EQ(0.5f, Manager().GetQueryExtents()[0]);
    EXPECT_EQ(2.0f, Manager().GetQueryExtents()[1]);
    ASSERT_NE(nullptr, Manager().GetCrowdSystem());
    // Presets 1 to 4 sample ever more finely; preset 0 keeps the crowd's own.
    const unsigned char expected[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i)
    {
        const dtObstacleAvoidanceParams* p = Manager().GetCrowdSystem()->getObstacleAvoidanceParams(i);
        EXPECT_EQ(expected[i][0], p->adaptiveDivs) << i;
        EXPECT_EQ(expected[i][1], p->adaptiveRings) << i;
        EXPECT_EQ(expected[i][2], p->adaptiveDepth) << i;
    }

    Manager().SetPathfindingIterationsPerFrame(-5);
    Manager().SetAvoidancePredictionTime(-1);
    EXPECT_EQ(0, Manager().GetCrowdSystem()->getPathfindingIterationsPerFrame());
    EXPECT_EQ(0.0f, Manager().GetAvoidancePredictionTime());

    Manager().PurgeData(&a);
    EXPECT_EQ(1u, Manager().GetSurfaces().size());
    EXPECT_EQ(0u, Manager().GetInternalNavMesh()->getTileRefAt(1, 1, 1));
    Manager().PurgeData(&b);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(100, Manager().GetPathfindingIterationsPerFrame());
    EXPECT_EQ(2.0f, Manager().GetAvoidancePredictionTime());

    NavMeshData& c = NewAsset(1, 1);
    EXPECT_EQ(1, Manager().LoadData(&c));
    EXPECT_TRUE(navtest::LoggedErrors().empty());
}

TEST_F(NavMeshManagerTests, OnlyAssetsBakedAlikeJoinTheMesh)
{
    NavMeshData& first = NewAsset(1, 1);
    ASSERT_EQ(1, Manager().LoadData(&first));
    NavMeshData& wider = NewAsset(1, 1, 1, 0);
    wider.m_NavMeshParams.walkableRadius += 0.01f;
    EXPECT_EQ(0, Manager().LoadData(&wider));
    ASSERT_EQ(1u, navtest::LoggedErrors().size());
    EXPECT_EQ("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.",
              navtest::LoggedErrors()[0]);
    EXPECT_EQ(1u, Manager().GetSurfaces().size());

    NavMeshData& finer = NewAsset(1, 1, 1, 0);
    finer.m_NavMeshParams.cellSize = 0.2f;
    EXPECT_EQ(2, Manager().LoadData(&finer));
    // An asset without tiles, loaded first, leaves the manager idle without a word.
    Manager().Cleanup();
    EXPECT_EQ(0, Manager().LoadData(&NewAsset()));
    EXPECT_EQ(1u, navtest::LoggedErrors().size());
}

TEST_F(NavMeshManagerTests, FailedLoadsSayWhyAndLeaveNothingBehind)
{
    // A wrong magic number on the first asset: the line, and the manager idle.
    NavMeshData& broken = NewAsset(2, 1);
    broken.m_NavMeshTiles[1].m_MeshData[0] ^= 0xff;
    EXPECT_EQ(0, Manager().LoadData(&broken));
    ASSERT_EQ(1u, navtest::LoggedErrors().size());
    EXPECT_EQ("Loading NavMesh failed - wrong format. Please rebake the NavMesh.", navtest::LoggedErrors()[0]);
    EXPECT_TRUE(Idle());

    // A second asset failing on its second tile takes its first tile out again: it reads the
    // asset's bytes and belongs to no surface.
    NavMeshData& good = NewAsset(1, 1);
    ASSERT_EQ(1, Manager().LoadData(&good));
    NavMeshData& late = NewAsset(2, 1, 1, 0);
    late.m_NavMeshTiles[1].m_MeshData[0] ^= 0xff;
    EXPECT_EQ(0, Manager().LoadData(&late));
    EXPECT_EQ(0u, Manager().GetInternalNavMesh()->getTileRefAt(2, 1, 0));
    EXPECT_EQ(1u, Manager().GetSurfaces().size());
}

TEST_F(NavMeshManagerTests, ACrowdThatCannotBeSetUpIsTriedAgainByTheNextLoad)
{
    NavMeshData& good = NewAsset(1, 1);
    NavMeshManager::SetCrowdInitializationFailsForTesting(true);
    EXPECT_EQ(0, Manager().LoadData(&good));
    NavMeshManager::SetCrowdInitializationFailsForTesting(false);
    ASSERT_EQ(1u, navtest::LoggedErrors().size());
    EXPECT_EQ("Creating NavMesh failed: 'Crowd initialization'", navtest::LoggedErrors()[0]);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(nullptr, Manager().GetCrowdSystem());
    EXPECT_EQ(1, Manager().LoadData(&good));
    EXPECT_NE(nullptr, Manager().GetCrowdSystem());
}

TEST_F(NavMeshManagerTests, DestroyedAssetLeavesTheMesh)
{
    NavMeshData& a = NewAsset(1, 1);
    ASSERT_EQ(1, Manager().LoadData(&a));
    m_Objects.clear();
    DestroySingleObject(&a);
    EXPECT_TRUE(Idle());
}

TEST_F(NavMeshManagerTests, FrameStepsFillTheLoopSlotsAndTransformJobsSplitByTen)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.NavMeshUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.NavMeshUpdatePostScript);
    gPlayerLoopCallbacks.NavMeshUpdate();
    gPlayerLoopCallbacks.NavMeshUpdatePostScript();

    struct Row
    {
        int agents;
        std::vector<int> slices;
    };
    const Row rows[] = {{9, {9}}, {25, {8, 8, 9}}, {0, {0}}};
    for (const Row& row : rows)
    {
        int sizes[16];
        const int jobs = SplitTransformJobs(row.agents, sizes);
        EXPECT_EQ(row.slices, std::vector<int>(sizes, sizes + jobs)) << row.agents;
    }
    int sizes[16];
    ASSERT_EQ(16, SplitTransformJobs(1000, sizes));
    for (int size : sizes)
        EXPECT_TRUE(size == 62 || size == 63) << size;
}
} // namespace
