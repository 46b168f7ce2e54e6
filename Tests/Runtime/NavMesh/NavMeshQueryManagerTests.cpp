#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class NavMeshQueryManagerTests : public navtest::NavigationTest
{
  protected:
    void Load(const navtest::QuadTile& tile)
    {
        NavMeshData& asset = NewAsset();
        asset.m_NavMeshParams = navtest::AssetParams();
        int size = 0;
        unsigned char* data = navtest::BuildQuadTile(tile, &size);
        ASSERT_NE(nullptr, data);
        asset.m_NavMeshTiles.emplace_back();
        asset.m_NavMeshTiles.back().m_MeshData.assign(data, data + size);
        dtFree(data);
        ASSERT_EQ(1, Manager().LoadData(&asset));
    }

    dtQueryFilter m_Filter;
};

TEST_F(NavMeshQueryManagerTests, WithoutAMeshEveryQueryFindsNothing)
{
    NavMeshHit hit;
    hit.hit = 7;
    EXPECT_FALSE(Manager().SamplePosition(&hit, Vector3f(1, 0, 1), m_Filter, 10));
    EXPECT_TRUE(std::isinf(hit.position.x) && std::isinf(hit.position.z) && std::isinf(hit.distance));
    EXPECT_EQ(0u, hit.mask);
    EXPECT_EQ(0, hit.hit);
    EXPECT_FALSE(Manager().Raycast(&hit, Vector3f(1, 0, 1), Vector3f(2, 0, 2), m_Filter));
    EXPECT_FALSE(Manager().DistanceToEdge(&hit, Vector3f(1, 0, 1), m_Filter));
    NavMeshPath path;
    EXPECT_EQ(0, Manager().CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(2, 0, 2), m_Filter));
    EXPECT_EQ(kPathInvalid, path.GetStatus());
    NavMeshManager::Triangulation triangles;
    Manager().Triangulate(triangles);
    EXPECT_TRUE(triangles.vertices.empty());
}

TEST_F(NavMeshQueryManagerTests, OneSquareTriangulatesToAFan)
{
    navtest::QuadTile tile;
    tile.quadsPerSide = 1;
    tile.quadCells = 16;
    tile.area = 5;
    Load(tile);
    NavMeshManager::Triangulation triangles;
    Manager().Triangulate(triangles);
    ASSERT_EQ(4u, triangles.vertices.size());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}),
              std::vector<int>(triangles.indices.begin(), triangles.indices.end()));
    EXPECT_EQ((std::vector<int>{5, 5}), std::vector<int>(triangles.areas.begin(), triangles.areas.end()));
}

TEST_F(NavMeshQueryManagerTests, SamplePositionRaycastAndEdgeOnOpenGround)
{
    Load(navtest::QuadTile());
    NavMeshHit hit;
    // 1.5 above the mesh: found within exactly 1.5, not within a hair less.
    EXPECT_TRUE(Manager().SamplePosition(&hit, Vector3f(1, 1.5f, 1), m_Filter, 1.5f));
    EXPECT_FLOAT_EQ(1.5f, hit.distance);
    EXPECT_FLOAT_EQ(0.0f, hit.position.y);
    EXPECT_EQ(1u, hit.mask);
    EXPECT_FALSE(Manager().SamplePosition(&hit, Vector3f(1, 1.5f, 1), m_Filter, 1.49f));

    // Open to the end: not blocked, the end on the surface.
    EXPECT_FALSE(Manager().Raycast(&hit, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), m_Filter));
    EXPECT_FLOAT_EQ(3.5f, hit.position.x);
    EXPECT_FLOAT_EQ(3.0f, hit.distance);
    EXPECT_EQ(0, hit.hit);
    // Through the tile's edge: blocked at x = 4 with the wall's normal.
    EXPECT_TRUE(Manager().Raycast(&hit, Vector3f(0.5f, 0, 0.5f), Vector3f(6.5f, 0, 0.5f), m_Filter));
    EXPECT_NEAR(4.0f, hit.position.x, 1e-4f);
    EXPECT_NEAR(3.5f, hit.distance, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-4f);

    EXPECT_TRUE(Manager().DistanceToEdge(&hit, Vector3f(1, 0, 1.5f), m_Filter));
    EXPECT_NEAR(1.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(0.0f, hit.position.x, 1e-4f);
    EXPECT_EQ(1, hit.hit);
}

TEST_F(NavMeshQueryManagerTests, PathsCompletePartialAndRefused)
{
    navtest::QuadTile tile;
    tile.blocked = {2, 6, 10, 14}; // the column x = 2 walls off an island at x = 3
    Load(tile);
    NavMeshPath path;
    EXPECT_GT(Manager().CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 3.5f), m_Filter), 0);
    EXPECT_EQ(kPathComplete, path.GetStatus());
    EXPECT_EQ(32, path.GetPolygonCapacity());
    Vector3f corners[8];
    EXPECT_EQ(0, Manager().CalculatePathCorners(corners, 1, path));
    const int n = Manager().CalculatePathCorners(corners, 8, path);
    ASSERT_GE(n, 2);
    EXPECT_FLOAT_EQ(0.5f, corners[0].x);
    EXPECT_FLOAT_EQ(3.5f, corners[n - 1].z);

    // Refused input leaves the path as it was.
    const int stamp = path.GetTimeStamp();
    EXPECT_EQ(0, Manager().CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(NAN, 0, 0), m_Filter));
    EXPECT_EQ(0, Manager().CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(40, 0, 40), m_Filter));
    EXPECT_EQ(kPathComplete, path.GetStatus());
    EXPECT_EQ(stamp, path.GetTimeStamp());

    // The island: partial, ending on the reachable side nearest the target.
    EXPECT_GT(Manager().CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), m_Filter), 0);
    EXPECT_EQ(kPathPartial, path.GetStatus());
    EXPECT_FLOAT_EQ(2.0f, path.GetTargetPosition().x);
    EXPECT_FLOAT_EQ(0.5f, path.GetTargetPosition().z);
}
} // namespace
