/*
 * Checks that obstacles cut holes in the loaded mesh, that paths go round them and that the mesh
 * returns to its source when they leave. The tests tell carved tiles from untouched ones by
 * address: an untouched tile uses the source asset's bytes in place, a carved one has a block of
 * its own. Carving takes two calls per frame, one to start the pass and one to apply it, and some
 * tests look at the state between them.
 */
#include "Runtime/NavMesh/NavMeshCarving.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/NavMesh/NavMeshAgentFixture.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
class NavMeshCarvingTests : public navtest::AgentTest
{
  protected:
    // Real workers, so that the carving jobs run beside the main thread.
    void SetUp() override
    {
        // The job queue is made before the base fixture and destroyed after it, so it is there for
        // as long as anything set up by the base may use it.
        CreateJobQueue(2);
        AgentTest::SetUp();
    }
    void TearDown() override
    {
        AgentTest::TearDown();
        DestroyJobQueue();
    }
    // A resting carving box: a wall across x = 6 from z = 0 to 3.
    NavMeshObstacle& MakeWall()
    {
        Orvex::GameObject& go = CreateGameObject("Wall", "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(6, 0.5f, 1.5f));
        AddComponent(go, "NavMeshObstacle", nullptr);
        NavMeshObstacle& wall = *go.QueryComponent<NavMeshObstacle>();
        // Extents are half sizes: x runs from 5.75 to 6.25 and z from 0 to 3.
        wall.SetExtents(Vector3f(0.25f, 0.5f, 1.5f));
        wall.SetCarveOnlyStationary(false);
        wall.SetCarving(true);
        return wall;
    }
    // One frame: the post-script step starts the pass, the next update applies it.
    void Frame()
    {
        Manager().UpdatePostScript();
        Manager().Update();
    }
    float PathLength()
    {
        NavMeshPath path;
        dtQueryFilter filter;
        // No path counts as length 0, which fails the "longer than" checks as well as the "near"
        // ones.
        if (Manager().CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(11, 0, 1), filter) == 0)
            return 0;
        Vector3f corners[64];
        const int n = Manager().CalculatePathCorners(corners, 64, path);
        float length = 0;
        for (int i = 1; i < n; ++i)
            length += Magnitude(corners[i] - corners[i - 1]);
        return length;
    }
    const unsigned char* LiveBlock(int x) const
    {
        const dtMeshTile* tile = GetNavMeshManager()->GetInternalNavMesh()->getTileAt(1, x, 0);
        // Only the address is of use to the tests; a tile that isn't there gives null.
        return tile ? tile->data : nullptr;
    }
    const unsigned char* SourceBlock(int x) const
    {
        return GetNavMeshManager()->GetSourceTileDataAt(1, x, 0)->m_MeshData.data();
    }
};

NavMeshCarveData At(float x, float y, float z, float size)
{
    // Value-initialised, so that the shapes compared differ in position and size alone.
    NavMeshCarveData d = NavMeshCarveData();
    d.position = Vector3f(x, y, z);
    d.extents = Vector3f(size, size, size);
    return d;
}
} // namespace

TEST(NavMeshCarvingOrderTests, ShapesGoByXThenZThenYThenLargerFirst)
{
    // x decides before z is looked at, although 9 is greater than 5.
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(At(0, 0, 9, 1), At(1, 0, 5, 1)));
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(At(1, 0, 5, 1), At(1, 0, 6, 1)));
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(At(1, 0, 5, 1), At(1, 1, 5, 1)));
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(At(1, 0, 5, 2), At(1, 0, 5, 1)));
    // Equal shapes must compare false both ways, as a sort's comparison has to be strict.
    EXPECT_FALSE(NavMeshCarving::CompareCarveData(At(1, 0, 5, 1), At(1, 0, 5, 1)));
}

TEST_F(NavMeshCarvingTests, ParkedObstacleLengthensThePathAndLeavingRestoresTheSource)
{
    LoadQuads(3, 1);
    const float open = PathLength();
    EXPECT_NEAR(10.0f, open, 1e-3f);
    NavMeshCarving* carving = Manager().GetCarving();
    ASSERT_NE(nullptr, carving);

    NavMeshObstacle& wall = MakeWall();
    Frame();
    // The wall's box, widened by the agent radius, touches only the middle tile.
    EXPECT_NE(SourceBlock(1), LiveBlock(1));
    EXPECT_EQ(SourceBlock(0), LiveBlock(0));
    EXPECT_EQ(SourceBlock(2), LiveBlock(2));
    const float around = PathLength();
    // Round the ends of the bare wall, by (5.75, 3) and (6.25, 3), the path would be about 10.8
    // long. Passing 11 takes the box widened by the agent radius.
    EXPECT_GT(around, open + 1.0f);

    // Idle frames do no carving work and keep the carved tile.
    const unsigned char* carved = LiveBlock(1);
    // The two halves of a frame are called apart here, to see that the pass found no tiles to
    // carve before anything is applied.
    Manager().UpdatePostScript();
    EXPECT_TRUE(carving->GetCarveTiles().empty());
    Manager().Update();
    EXPECT_EQ(carved, LiveBlock(1));

    // Moved: the tile is cut again where the wall stands now.
    wall.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(6, 0.5f, 2.5f));
    Frame();
    EXPECT_NE(SourceBlock(1), LiveBlock(1));

    wall.SetEnabled(false);
    Frame();
    // The tile must use the source bytes themselves again, not a copy equal to them.
    EXPECT_EQ(SourceBlock(1), LiveBlock(1));
    EXPECT_NEAR(open, PathLength(), 1e-3f);
}

TEST_F(NavMeshCarvingTests, SurfacesLoadedUnderAnObstacleAreCarvedAndUnloadWaitsForThePass)
{
    LoadQuads(3, 1);
    MakeWall();
    Manager().UpdatePostScript(); // a pass in flight
    // Carving jobs may still be running on the workers, so the unload has to deal with the pass
    // before the tiles go.
    Manager().UnloadData(1);
    EXPECT_EQ(nullptr, Manager().GetInternalNavMesh());
    LoadQuads(3, 1);
    // The wall hasn't changed since the first pass; the newly loaded tiles alone must be reason
    // enough to carve.
    Frame();
    EXPECT_NE(SourceBlock(1), LiveBlock(1));
    EXPECT_EQ(SourceBlock(0), LiveBlock(0));
    EXPECT_GT(PathLength(), 11.0f);
}
