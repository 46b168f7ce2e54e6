#include "Runtime/NavMesh/HeightMeshQuery.h"

#include "Tests/Runtime/Interfaces/TerrainManagerStub.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A terrain module whose one terrain is flat at a given height over x, z 0 to 10 from its corner.
class FlatTerrains : public TerrainManagerStub
{
  public:
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin, const Vector3f& world,
                               float& height) override
    {
        asked++;
        if (terrainData == nullptr || terrainData != terrain)
            return false;
        if (world.x < origin.x || world.x > origin.x + 10 || world.z < origin.z || world.z > origin.z + 10)
            return false;
        height = origin.y + surface;
        return true;
    }

    const Object* terrain = nullptr;
    float surface = 0;
    int asked = 0;
};

// Square floors at the given heights over x, z 0 to 4, two triangles each.
HeightMeshData Floors(const std::vector<float>& heights)
{
    HeightMeshData mesh;
    for (float y : heights)
    {
        const int base = (int)mesh.m_Vertices.size();
        mesh.m_Vertices.push_back(Vector3f(0, y, 0));
        mesh.m_Vertices.push_back(Vector3f(0, y, 4));
        mesh.m_Vertices.push_back(Vector3f(4, y, 4));
        mesh.m_Vertices.push_back(Vector3f(4, y, 0));
        for (int i : {0, 1, 2, 0, 2, 3})
            mesh.m_Indices.push_back(base + i);
    }
    mesh.m_Bounds = AABB(Vector3f(2, 5, 2), Vector3f(2, 5, 2));
    return mesh;
}

class HeightMeshQueryTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        NavMeshData::RegisterClass();
        query.Init(0.4f * 1.05f, 0.25f);
    }
    void TearDown() override
    {
        SetITerrainManager(nullptr);
        for (Object* object : objects)
            DestroySingleObject(object);
        BaseObjectManager::StaticDestroy();
    }
    Object* NewObject()
    {
        Object* object = Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        objects.push_back(object);
        return object;
    }

    HeightMeshQuery query;
    NavMeshData::HeightMeshVector meshes;
    dynamic_array<HeightmapData> heightmaps;
    std::vector<Object*> objects;
};

TEST_F(HeightMeshQueryTests, HighestFloorBelowTheProbeIsTaken)
{
    struct Case
    {
        const char* what;
        std::vector<float> floors; // heights of the floors over the position's column
        bool tree;                 // searched through a tree rather than triangle by triangle
        float y;                   // the position's height
        bool found;
        float expected;
    } cases[] = {
        {"a floor just above lifts the position", {0.1f}, false, 0, true, 0.1f},
        {"the higher of two floors below", {-1, -0.2f}, true, 0, true, -0.2f},
        {"a ceiling above the probe is never taken", {-0.5f, 2}, true, 0, true, -0.5f},
        {"only a ceiling: nothing", {2}, false, 0, false, 0},
        {"a floor exactly at the probe is not below it", {0.42f}, false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        meshes.clear();
        meshes.push_back(Floors(c.floors));
        if (c.tree)
            BuildBVTree(meshes[0].m_Vertices, meshes[0].m_Indices, meshes[0].m_Nodes, 1);
        query.AddHeightData(1, &meshes, &heightmaps);
        float pos[3] = {1, c.y, 1};
        EXPECT_EQ(c.found, query.SetPositionHeight(pos)) << c.what;
        EXPECT_FLOAT_EQ(c.found ? c.expected : c.y, pos[1]) << c.what;
        EXPECT_EQ(1, pos[0]);
    }
    // Outside the floors' column nothing is found.
    float away[3] = {9, 0, 9};
    EXPECT_FALSE(query.SetPositionHeight(away));
    query.RemoveHeightData(1);
    float pos[3] = {1, 0, 1};
    EXPECT_FALSE(query.SetPositionHeight(pos));
}

TEST_F(HeightMeshQueryTests, TerrainAndMeshCloserToTheProbeWinsAndTiesTakeTheTerrain)
{
    FlatTerrains terrains;
    SetITerrainManager(&terrains);
    Object* terrainData = NewObject();
    terrains.terrain = terrainData;
    HeightmapData heightmap;
    heightmap.position = Vector3f(-5, 0, -5);
    heightmap.terrainData = PPtr<Object>(terrainData);
    heightmaps.push_back(heightmap);
    meshes.push_back(Floors({-0.3f}));
    query.AddHeightData(7, &meshes, &heightmaps);

    struct Case
    {
        float terrain;
        float expected;
    } cases[] = {{-0.1f, -0.1f}, {-0.5f, -0.3f}, {-0.3f, -0.3f}};
    for (const Case& c : cases)
    {
        terrains.surface = c.terrain;
        float pos[3] = {1, 0, 1};
        ASSERT_TRUE(query.SetPositionHeight(pos));
        EXPECT_FLOAT_EQ(c.expected, pos[1]) << c.terrain;
    }
    // A tie: the mesh's and the terrain's heights are the same float, and the terrain is asked.
    terrains.asked = 0;
    float tie = 0;
    EXPECT_TRUE(query.GetTerrainHeight(Vector3f(1, 0.42f, 1), &tie));
    EXPECT_EQ(1, terrains.asked);

    // A terrain that is not loaded gives nothing and is never loaded for the query.
    heightmaps[0].terrainData.SetInstanceID(123456);
    meshes.clear();
    float h = 0;
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(1, 0.42f, 1), &h));
}

TEST_F(HeightMeshQueryTests, InitAddAndTheColumnEdges)
{
    HeightMeshQuery q;
    q.Init(0.5f, 0);
    EXPECT_EQ(0.001f, q.GetSampleRadius());
    q.Init(0.5f, -2);
    EXPECT_EQ(0.001f, q.GetSampleRadius());
    q.Init(0.5f, 0.001f);
    EXPECT_EQ(0.001f, q.GetSampleRadius());

    // Empty data is not registered and leaves an existing entry alone.
    meshes.push_back(Floors({0.2f}));
    q.Init(0.5f, 0.25f);
    q.AddHeightData(3, &meshes, &heightmaps);
    NavMeshData::HeightMeshVector none;
    dynamic_array<HeightmapData> noHeightmaps;
    q.AddHeightData(3, &none, &noHeightmaps);
    float pos[3] = {1, 0, 1};
    EXPECT_TRUE(q.SetPositionHeight(pos));
    EXPECT_FLOAT_EQ(0.2f, pos[1]);

    // A triangle touching the column at one corner counts with that corner's height; one beside
    // the column gives nothing.
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(5.25f, -0.1f, 5.25f));
    mesh.m_Vertices.push_back(Vector3f(6, -0.3f, 5.25f));
    mesh.m_Vertices.push_back(Vector3f(5.25f, -0.3f, 6));
    for (int i : {0, 1, 2})
        mesh.m_Indices.push_back(i);
    mesh.m_Bounds = AABB(Vector3f(5.5f, 0, 5.5f), Vector3f(1, 1, 1));
    meshes.clear();
    meshes.push_back(mesh);
    float h = 0;
    EXPECT_TRUE(q.GetGeometryHeight(Vector3f(5, 0.5f, 5), &h));
    EXPECT_FLOAT_EQ(-0.1f, h);
    EXPECT_FALSE(q.GetGeometryHeight(Vector3f(4.9f, 0.5f, 5), &h));
    EXPECT_FLOAT_EQ(0.5f, h);
}

TEST_F(HeightMeshQueryTests, BuildBVTreeOfFiveTrianglesTwoToALeaf)
{
    HeightMeshData mesh;
    for (int t = 0; t < 5; ++t)
    {
        // Triangles along x, given out of order.
        const float x = (float)((t * 3) % 5) * 2;
        const int base = (int)mesh.m_Vertices.size();
        mesh.m_Vertices.push_back(Vector3f(x, 0, 0));
        mesh.m_Vertices.push_back(Vector3f(x, 0, 1));
        mesh.m_Vertices.push_back(Vector3f(x + 1, 0, 0));
        for (int i : {0, 1, 2})
            mesh.m_Indices.push_back(base + i);
    }
    ASSERT_TRUE(BuildBVTree(mesh.m_Vertices, mesh.m_Indices, mesh.m_Nodes, 2));
    ASSERT_EQ(5u, mesh.m_Nodes.size());
    const int expectedI[] = {-4, 0, -2, 2, 3};
    const int expectedN[] = {0, 2, 0, 1, 2};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(expectedI[k], mesh.m_Nodes[(size_t)k].i) << k;
        if (expectedI[k] >= 0)
        {
            EXPECT_EQ(expectedN[k], mesh.m_Nodes[(size_t)k].n) << k;
        }
    }
    // Sorted along x: the leaves hold the triangles left to right.
    EXPECT_EQ(0.0f, mesh.m_Vertices[(size_t)mesh.m_Indices[0]].x);
    EXPECT_EQ(8.0f, mesh.m_Vertices[(size_t)mesh.m_Indices[12]].x);
    EXPECT_EQ(0.0f, mesh.m_Nodes[0].min.x);
    EXPECT_EQ(9.0f, mesh.m_Nodes[0].max.x);
    EXPECT_TRUE(mesh.IsValid());

    // Through the query: a column over the last triangle, and none at all.
    mesh.m_Bounds = AABB(Vector3f(4.5f, 0, 0.5f), Vector3f(4.5f, 0.5f, 0.5f));
    meshes.push_back(mesh);
    query.AddHeightData(1, &meshes, &heightmaps);
    float h = 0;
    EXPECT_TRUE(query.GetGeometryHeight(Vector3f(8.2f, 0.3f, 0.2f), &h));
    EXPECT_EQ(0, h);
    EXPECT_FALSE(query.GetGeometryHeight(Vector3f(20, 0.3f, 0.2f), &h));

    dynamic_array<int> noIndices;
    EXPECT_TRUE(BuildBVTree(mesh.m_Vertices, noIndices, mesh.m_Nodes, 2));
    EXPECT_TRUE(mesh.m_Nodes.empty());
}
} // namespace
