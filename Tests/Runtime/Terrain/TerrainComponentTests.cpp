#include "Runtime/Terrain/Terrain.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <vector>

using Orvex::GameObject;

void RegisterClass_TerrainData();
void RegisterClass_Terrain();
void RegisterClass_Camera();
void RegisterClass_TerrainCollider();
void InstallTerrainClasses();

namespace
{
// The terrain classes and the camera registered, and the manager the module installs.
class TerrainTest : public PhysicsTest
{
  protected:
    void BeforeStartUp() override
    {
        InstallTerrainClasses();
        InstallCameraClass();
        RegisterClass_Camera();
        RegisterClass_TerrainData();
        RegisterClass_Terrain();
        RegisterClass_TerrainCollider();
    }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializePhysicsModule();
        InitializeModule_Terrain();
        if (GetRenderManagerPtr() == nullptr)
            RenderManager::InitializeClass();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        RenderManager::CleanupClass();
        CleanupModule_Terrain();
        CleanupPhysicsModule();
    }
    TerrainManager& Manager() { return *static_cast<TerrainManager*>(GetITerrainManager()); }
    // 33 × 33 samples over 64 × 8 × 64; sample (x, z) holds x + 100 z.
    TerrainData& NewData()
    {
        TerrainData& data = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
        Heightmap& heightmap = data.GetHeightmap();
        heightmap.SetResolution(0);
        heightmap.SetSize(Vector3f(64.0f, 8.0f, 64.0f));
        std::vector<float> heights(33 * 33);
        for (int z = 0; z < 33; ++z)
            for (int x = 0; x < 33; ++x)
                heights[z * 33 + x] = (x + 100 * z) / 32766.0f;
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        return data;
    }
    Terrain& NewTerrain(TerrainData* data, const Vector3f& at = Vector3f::zero)
    {
        GameObject& owner = NewGameObject("Terrain", at);
        Terrain& terrain = AddComponent<Terrain>(owner);
        terrain.SetTerrainData(PPtr<TerrainData>(data));
        return terrain;
    }
    Camera& NewCamera()
    {
        GameObject& owner = NewGameObject("Camera");
        Camera& camera = AddComponent<Camera>(owner);
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        return camera;
    }
    static float SampleHeight(int x, int z) { return (x + 100 * z) / 32766.0f * 8.0f; }
};

class TerrainManagerTests : public TerrainTest
{
};
class TerrainComponentTests : public TerrainTest
{
};
} // namespace

TEST_F(TerrainManagerTests, TheModuleInstallsTheManagerThatListsEnabledTerrainsOnce)
{
    ASSERT_NE(nullptr, dynamic_cast<TerrainManager*>(GetITerrainManager()));
    TerrainData& data = NewData();
    Terrain& first = NewTerrain(&data);
    Terrain& second = NewTerrain(&data);
    Manager().AddTerrain(&first);
    ASSERT_EQ(2u, Manager().GetActiveTerrains().size());
    EXPECT_EQ(&first, Manager().GetActiveTerrain());
    EXPECT_TRUE(first.IsRegisteredWithManager());
    EXPECT_TRUE(data.HasUser(first.GetGameObjectPtr()));

    first.SetEnabled(false);
    EXPECT_EQ(&second, Manager().GetActiveTerrain());
    EXPECT_FALSE(data.HasUser(first.GetGameObjectPtr()));
    EXPECT_TRUE(data.HasUser(second.GetGameObjectPtr()));
    CleanupModule_Terrain();
    EXPECT_EQ(nullptr, GetITerrainManager());
}

TEST_F(TerrainManagerTests, InterpolatedHeightIsInsideOnTheFarEdgeAndFalseOffIt)
{
    TerrainData& data = NewData();
    const Vector3f origin(10.0f, 3.0f, 20.0f);
    struct Case
    {
        Vector3f at;
        bool inside;
        float height;
    } cases[] = {
        {Vector3f(10.0f, 0.0f, 20.0f), true, 3.0f + SampleHeight(0, 0)},
        {Vector3f(74.0f, 0.0f, 84.0f), true, 3.0f + SampleHeight(32, 32)},
        {Vector3f(12.0f, 50.0f, 20.0f), true, 3.0f + SampleHeight(1, 0)},
        {Vector3f(74.01f, 0.0f, 20.0f), false, 0.0f},
        {Vector3f(9.99f, 0.0f, 20.0f), false, 0.0f},
        {Vector3f(10.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        float height = -1.0f;
        EXPECT_EQ(c.inside, Manager().GetInterpolatedHeight(&data, origin, c.at, height)) << c.at.x;
        if (c.inside)
        {
            EXPECT_NEAR(c.height, height, 1e-4f) << c.at.x;
        }
    }
    float height = -1.0f;
    EXPECT_FALSE(Manager().GetInterpolatedHeight(nullptr, origin, origin, height));
    EXPECT_FALSE(Manager().GetInterpolatedHeight(NewGameObject("Not data").QueryComponentTransform(), origin, origin,
                                                 height));
}

TEST_F(TerrainManagerTests, AColliderGetsItsShapeThroughTheInstalledManager)
{
    TerrainData& data = NewData();
    GameObject& owner = NewGameObject("Ground");
    TerrainCollider& collider = AddComponent<TerrainCollider>(owner);
    collider.SetTerrainData(&data);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(data.GetHeightmap().GetPxHeightField(), collider.GetShape()->getGeometry().heightField().heightField);
}

TEST_F(TerrainManagerTests, CullingMakesRecordsForTheMaskedLayersAndLinksNeighbours)
{
    TerrainData& data = NewData();
    Terrain& left = NewTerrain(&data);
    Terrain& right = NewTerrain(&data, Vector3f(64.0f, 0.0f, 0.0f));
    Terrain& hidden = NewTerrain(&data, Vector3f(0.0f, 0.0f, 64.0f));
    hidden.GetGameObject().SetLayer(5);
    left.SetNeighbors(nullptr, &hidden, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    Camera& camera = NewCamera();
    camera.SetCullingMask(~(1u << 5));

    Manager().CullAllTerrains(camera.GetCullingMask());
    ASSERT_EQ(2u, Manager().GetCulledTerrains().size());
    ASSERT_EQ(1u, left.GetRenderers().size());
    EXPECT_TRUE(hidden.GetRenderers().empty());
    TerrainRenderer* leftRenderer = left.GetTerrainRendererDontCreate();
    TerrainRenderer* rightRenderer = right.GetTerrainRendererDontCreate();
    ASSERT_NE(nullptr, leftRenderer);
    EXPECT_EQ(rightRenderer, leftRenderer->m_RightRenderer);
    EXPECT_EQ(leftRenderer, rightRenderer->m_LeftRenderer);
    // The hidden neighbour has no renderer for this camera, so it is not linked.
    EXPECT_EQ(nullptr, leftRenderer->m_TopRenderer);

    // A second cull reuses the record; a moved terrain rebuilds it.
    Manager().CullAllTerrains(camera.GetCullingMask());
    EXPECT_EQ(leftRenderer, left.GetTerrainRendererDontCreate());
    TransformOf(left.GetGameObject()).SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    Manager().CullAllTerrains(camera.GetCullingMask());
    ASSERT_EQ(1u, left.GetRenderers().size());
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), left.GetPosition());
}

TEST_F(TerrainComponentTests, LightmapIndicesConvertAndRefuseOutOfRange)
{
    Terrain& terrain = NewTerrain(nullptr);
    struct Case
    {
        int given;
        int stored;
        bool logs;
    } cases[] = {{-1, 255, false}, {0, 0, false}, {254, 254, false}, {255, 255, false}, {256, 255, true},
                 {-2, 255, true},  {300, 255, true}};
    for (const Case& c : cases)
    {
        s_Logs.clear();
        terrain.SetLightmapIndex(c.given);
        EXPECT_EQ(c.stored, terrain.GetStoredLightmapIndex(Terrain::kStaticLightmap)) << c.given;
        EXPECT_EQ(c.logs ? 1 : 0, CountLogsContaining("Lightmap index must be less than 255")) << c.given;
    }
    EXPECT_EQ(-1, terrain.GetLightmapIndex());
    terrain.SetLightmapIndex(4);
    terrain.ShiftLightmapIndex(3);
    EXPECT_EQ(7, terrain.GetLightmapIndex());
    terrain.SetLightmapIndex(-1);
    terrain.ShiftLightmapIndex(3);
    EXPECT_EQ(-1, terrain.GetLightmapIndex());

    terrain.SetDetailObjectDensity(1.5f);
    EXPECT_EQ(1.0f, terrain.m_DetailObjectDensity);
    terrain.SetDetailObjectDensity(-1.0f);
    EXPECT_EQ(0.0f, terrain.m_DetailObjectDensity);
}

// Users without a terrain, and ids that resolve to nothing, are passed over.
TEST_F(TerrainComponentTests, TheDataSetsTheStaticLightmapIndexOnItsTerrains)
{
    TerrainData& data = NewData();
    Terrain& first = NewTerrain(&data);
    Terrain& second = NewTerrain(&data);
    GameObject& plain = NewGameObject("Plain");
    data.AddUser(&plain);
    data.AddUser(nullptr);
    second.SetLightmapIndex(2, Terrain::kDynamicLightmap);
    data.SetLightmapIndexOnUsers(6);
    EXPECT_EQ(6, first.GetLightmapIndex());
    EXPECT_EQ(6, second.GetLightmapIndex());
    EXPECT_EQ(2, second.GetStoredLightmapIndex(Terrain::kDynamicLightmap));
    data.SetLightmapIndexOnUsers(-1);
    EXPECT_EQ(-1, first.GetLightmapIndex());
    EXPECT_EQ(4u, data.GetUsers().size());
}

TEST_F(TerrainComponentTests, SampleHeightIsRelativeToTheTerrain)
{
    TerrainData& data = NewData();
    Terrain& terrain = NewTerrain(&data, Vector3f(300.0f, 40.0f, 300.0f));
    EXPECT_NEAR(SampleHeight(0, 0), terrain.SampleHeight(Vector3f(300.0f, 0.0f, 300.0f)), 1e-5f);
    EXPECT_NEAR(SampleHeight(3, 2), terrain.SampleHeight(Vector3f(306.0f, 99.0f, 304.0f)), 1e-5f);
    EXPECT_NEAR(0.5f * (SampleHeight(3, 2) + SampleHeight(4, 2)),
                terrain.SampleHeight(Vector3f(307.0f, 0.0f, 304.0f)), 1e-5f);

    Terrain& empty = NewTerrain(nullptr);
    s_Logs.clear();
    EXPECT_EQ(0.0f, empty.SampleHeight(Vector3f(1.0f, 0.0f, 1.0f)));
    EXPECT_EQ(1, CountLogsContaining("Terrain has no valid TerrainData!"));
    EXPECT_EQ(Vector3f::zero, empty.GetWorldAABB().m_Extent);
}

TEST_F(TerrainComponentTests, PrototypeChangesDropRecordsAndOtherChangesWaitForTheCull)
{
    TerrainData& data = NewData();
    Terrain& terrain = NewTerrain(&data);
    Camera& camera = NewCamera();
    Manager().CullAllTerrains(camera.GetCullingMask());
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    data.UpdateUsers(TerrainData::kChangedHeightmap);
    EXPECT_EQ(1u, terrain.GetRenderers().size());
    data.UpdateUsers(TerrainData::kChangedPrototypes);
    EXPECT_TRUE(terrain.GetRenderers().empty());

    // The same data again keeps the records; other data drops them.
    Manager().CullAllTerrains(camera.GetCullingMask());
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    EXPECT_EQ(1u, terrain.GetRenderers().size());
    TerrainData& other = NewData();
    terrain.SetTerrainData(PPtr<TerrainData>(&other));
    EXPECT_TRUE(terrain.GetRenderers().empty());
    EXPECT_FALSE(data.HasUser(terrain.GetGameObjectPtr()));
    EXPECT_TRUE(other.HasUser(terrain.GetGameObjectPtr()));
}

TEST_F(TerrainComponentTests, StoredFormIs140BytesAfterTheBehaviour)
{
    TerrainData& data = NewData();
    Terrain& terrain = NewTerrain(&data);
    terrain.m_HeightmapPixelError = 0.35f;
    terrain.SetLightmapIndex(7);
    const dynamic_array<UInt8> stored = WriteStreamed<false>(terrain);
    // Behaviour's part: the game object reference and the enabled byte, aligned.
    const size_t behaviourBytes = 4 + 8 + 4;
    EXPECT_EQ(behaviourBytes + 140, stored.size());
    // The static index sits after the material template, 16-bit.
    EXPECT_EQ(7, stored[behaviourBytes + 68] | stored[behaviourBytes + 69] << 8);

    // The copy keeps the link to its own game object (the first 12 bytes): taking the original's
    // would leave it pointing at a game object freed before its own.
    Terrain& copy = NewTerrain(nullptr);
    dynamic_array<UInt8> into = stored;
    const dynamic_array<UInt8> own = WriteStreamed<false>(copy);
    std::copy(own.begin(), own.begin() + 12, into.begin());
    const StreamedReadResult read = ReadStreamed<false>(copy, into);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(into.size(), read.end);
    EXPECT_EQ(0.35f, copy.m_HeightmapPixelError);
    EXPECT_EQ(7, copy.GetLightmapIndex());
    EXPECT_EQ(data.GetInstanceID(), copy.GetTerrainDataReference().GetInstanceID());
}

// Version 1 stored the static index as an int: 300 is refused as a new value would be.
TEST_F(TerrainComponentTests, AVersionOneIndexOutOfRangeLoadsAsNone)
{
    Terrain& terrain = NewTerrain(nullptr);
    terrain.SetLightmapIndex(7);
    const dynamic_array<UInt8> stored = WriteStreamed<false>(terrain);
    TypeTree tree;
    BuildTypeTree(terrain, tree);
    tree.GetNode(0).m_Version = 1;
    TypeTreeIterator index = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_LightmapIndex");
    ASSERT_FALSE(index.IsNull());
    tree.AssignTypeString(index, "int");
    tree.GetNode(index.GetNodeIndex()).m_ByteSize = 4;
    // The Behaviour's 16 bytes, the 68 before the index, then an int in place of the UInt16.
    const size_t at = 16 + 68;
    std::vector<UInt8> older(stored.begin(), stored.begin() + at);
    const SInt32 value = 300;
    older.insert(older.end(), (const UInt8*)&value, (const UInt8*)&value + 4);
    older.insert(older.end(), stored.begin() + at + 2, stored.end());

    Terrain& copy = NewTerrain(nullptr);
    s_Logs.clear();
    ASSERT_TRUE(ReadSafe(copy, tree, older.data(), older.size()));
    EXPECT_EQ(255, copy.GetStoredLightmapIndex(Terrain::kStaticLightmap));
    EXPECT_EQ(1, CountLogsContaining("Lightmap index must be less than 255"));
    // A version-1 index in range is kept.
    const SInt32 five = 5;
    memcpy(older.data() + at, &five, 4);
    ASSERT_TRUE(ReadSafe(copy, tree, older.data(), older.size()));
    EXPECT_EQ(5, copy.GetLightmapIndex());
}
