// The tree component: the legacy wind it writes into its renderer's block before drawing, in its
// own axes; the shared wind sets of a tree with a wind asset, once a frame per LOD group; and what
// it leaves behind when destroyed.
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Terrain/WindClockFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class TreeComponentTests : public WindClockTest
{
  protected:
    void SetUp() override
    {
        WindClockTest::SetUp();
        // The shared wind made as the run-time start-up makes it.
        InitializeSpeedTreeWindManager();
    }
    // The next frame: time moves and the frame loop's wind slot steps the shared wind.
    static void NextFrame()
    {
        s_Now += 0.5;
        ASSERT_NE(nullptr, gPlayerLoopCallbacks.WindUpdate);
        gPlayerLoopCallbacks.WindUpdate();
    }
    // Clock 0 moves one unit per second under any wind.
    static SpeedTreeWindAsset& WindAsset()
    {
        SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
        SpeedTreeWind::SParams params = asset.m_Wind.GetParams();
        for (float& sample : params.m_afOscillation[0])
            sample = 1.0f;
        asset.m_Wind.SetParams(params);
        return asset;
    }
    static Orvex::Material& WindMaterial()
    {
        Orvex::Material& material = Produce<Orvex::Material>();
        material.GetWritableSavedProperties().m_Floats[Name("_WindQuality")] = 3.0f;
        return material;
    }
    static void GiveWind(Tree& tree, SpeedTreeWindAsset& asset, Orvex::Material& material)
    {
        tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
        MeshRenderer& renderer = RendererOf(tree);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
    }
    static Tree& NewBillboardTree(SpeedTreeWindAsset& wind, Orvex::Material& material, const Vector3f& at)
    {
        BillboardAsset& shape = Produce<BillboardAsset>();
        Billboard& b = shape.GetBillboardForEdit();
        b.width = 2.0f;
        b.height = 4.0f;
        b.imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        b.rotated.push_back(0);
        for (int v = 0; v < 4; ++v)
            b.vertices.push_back(Vector2f((float)(v % 2), (float)(v / 2)));
        const UInt16 quad[] = {0, 1, 2, 0, 2, 3};
        b.indices.assign(quad, quad + 6);
        b.material = PPtr<Orvex::Material>(&material);
        Orvex::GameObject& go =
            CreateGameObject("Billboard", "Transform", "BillboardRenderer", "Tree", nullptr);
        go.QueryComponentTransform()->SetPosition(at);
        BillboardOf(*go.QueryComponent<Tree>()).SetBillboard(PPtr<BillboardAsset>(&shape));
        Tree& tree = *go.QueryComponent<Tree>();
        tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&wind));
        return tree;
    }
    static BillboardRenderer& BillboardOf(Tree& tree)
    {
        return *static_cast<BillboardRenderer*>(
            tree.GetGameObject().QueryComponentImplementation(BillboardRenderer::GetClassIDStatic()));
    }
    static WindZone& DirectionalZone()
    {
        Orvex::GameObject& zone = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        zone.QueryComponent<WindZone>()->m_WindMain = 0.5f;
        return *zone.QueryComponent<WindZone>();
    }
    // The block's values and whether its hash is up to date.
    static std::vector<float> Values(Renderer& renderer)
    {
        MaterialPropertyBlock& block = renderer.GetPropertyBlockRememberToUpdateHash();
        MaterialPropertyBlock copy = block;
        EXPECT_EQ(copy.ComputeHash(), block.GetHash());
        return std::vector<float>(block.GetBufferBegin(), block.GetBufferBegin() + block.GetBufferSize());
    }
    static Tree& NewTree(const Vector3f& euler = Vector3f::zero, float scale = 1.0f)
    {
        Orvex::GameObject& go =
            CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", "Tree", nullptr);
        Transform& transform = *go.QueryComponentTransform();
        transform.SetLocalRotation(EulerToQuaternion(euler * kDeg2Rad));
        transform.SetLocalScale(Vector3f(scale, scale, scale));
        return *go.QueryComponent<Tree>();
    }
    static MeshRenderer& RendererOf(Tree& tree)
    {
        return *tree.GetGameObject().QueryComponent<MeshRenderer>();
    }
    // The engine's pre-draw message, sent as culling sends it: to the renderer's game object.
    static void WillRender(Tree& tree)
    {
        MessageData data;
        tree.GetGameObject().QueryComponent<Renderer>()->SendMessageAny(kOnWillRenderObject, data);
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    // The block holds "_Wind" alone, at the given value, under its current hash.
    static void ExpectOnlyWind(MeshRenderer& renderer, const Vector4f& expected)
    {
        ASSERT_TRUE(renderer.HasPropertyBlock());
        MaterialPropertyBlock& block = renderer.GetPropertyBlockRememberToUpdateHash();
        ASSERT_EQ(1u, block.GetPropertyCount());
        const float* wind = block.FindVector(Name("_Wind"));
        ASSERT_NE(nullptr, wind);
        EXPECT_NEAR(expected.x, wind[0], 1e-5f);
        EXPECT_NEAR(expected.y, wind[1], 1e-5f);
        EXPECT_NEAR(expected.z, wind[2], 1e-5f);
        EXPECT_NEAR(expected.w, wind[3], 1e-5f);
        MaterialPropertyBlock copy = block;
        EXPECT_EQ(copy.ComputeHash(), block.GetHash());
    }
};

TEST_F(TreeComponentTests, WithoutZonesALegacyTreeGetsAZeroWindAndStaysBatchable)
{
    Tree& tree = NewTree();
    EXPECT_NE(0, tree.GetGameObject().GetSupportedMessages() & Orvex::kSupportsWillRenderObject);
    MeshRenderer& renderer = RendererOf(tree);
    // A block left from before is emptied, not added to.
    renderer.GetPropertyBlockRememberToUpdateHash().AddPropertyFloat(Name("_Stale"), 5.0f);
    renderer.SetDisableBatching(true);
    WillRender(tree);
    ExpectOnlyWind(renderer, Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(-1.0f, tree.GetLastWindTime());
}

TEST_F(TreeComponentTests, ATurnedTreeGetsTheWindInItsOwnAxes)
{
    // Along world +x: main 0.6, turbulence 0.2, no pulse.
    Orvex::GameObject& zoneObject = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
    zoneObject.QueryComponentTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 90 * kDeg2Rad, 0)));
    WindZone& zone = *zoneObject.QueryComponent<WindZone>();
    zone.m_WindMain = 0.6f;
    zone.m_WindTurbulence = 0.2f;
    zone.m_WindPulseMagnitude = 0.0f;

    // Turned 90° about y its +z is world +x; the scale does not stretch the wind. Unturned it
    // reads the world's wind as it is.
    const struct
    {
        Vector3f euler;
        float scale;
        Vector4f wind;
    } cases[] = {{Vector3f(0, 90, 0), 3.0f, Vector4f(0, 0, 0.6f, 0.2f)},
                 {Vector3f(0, -90, 0), 1.0f, Vector4f(0, 0, -0.6f, 0.2f)},
                 {Vector3f(0, 0, 0), 2.0f, Vector4f(0.6f, 0, 0, 0.2f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.euler.y);
        Tree& tree = NewTree(c.euler, c.scale);
        WillRender(tree);
        ExpectOnlyWind(RendererOf(tree), c.wind);
        EXPECT_TRUE(RendererOf(tree).AllowsBatching());
    }
}

TEST_F(TreeComponentTests, DestroyingTheTreeClearsTheBlockAndAllowsBatchingAgain)
{
    Tree& tree = NewTree();
    MeshRenderer& renderer = RendererOf(tree);
    WillRender(tree);
    ASSERT_TRUE(renderer.HasPropertyBlock());
    renderer.SetDisableBatching(true);
    DestroyObjectHighLevel(&tree);
    EXPECT_FALSE(renderer.HasPropertyBlock());
    EXPECT_TRUE(renderer.AllowsBatching());
    // Gone, the tree answers the message no more.
    MessageData data;
    renderer.SendMessageAny(kOnWillRenderObject, data);
    EXPECT_FALSE(renderer.HasPropertyBlock());
}

TEST_F(TreeComponentTests, AWindAssetWithoutWindQualityLeavesNoBlock)
{
    Tree& tree = NewTree();
    SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    MeshRenderer& renderer = RendererOf(tree);
    renderer.GetPropertyBlockRememberToUpdateHash().AddPropertyFloat(Name("_WindEnabled"), 1.0f);
    renderer.SetDisableBatching(true);
    WillRender(tree);
    EXPECT_FALSE(renderer.HasPropertyBlock());
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(-1.0f, tree.GetLastWindTime());
}
TEST_F(TreeComponentTests, TheWindAssetReferenceIsStored)
{
    Tree& tree = NewTree();
    TypeTree types;
    BuildTypeTree(tree, types);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_SpeedTreeWindAsset"}), TypeTreeChildNames(types));
    const TypeTreeIterator reference = types.Root().Children().Last();
    EXPECT_STREQ("PPtr<SpeedTreeWindAsset>", reference.Type());
    EXPECT_STREQ("int", reference.Children().Type());
    EXPECT_STREQ("SInt64", reference.Children().Next().Type());

    // Written and read back (each keeping its own game object), the reference names the same
    // asset; the run-time state is not stored.
    SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(tree, kTransferSkipObjectLinks);
    Tree& read = NewTree();
    const StreamedReadResult result =
        ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks);
    ASSERT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(&asset, read.GetLiveSpeedTreeWindAsset());
    EXPECT_EQ(-1.0f, read.GetLastWindTime());
}

TEST_F(TreeComponentTests, ATreeWithAWindAssetGetsTheSharedWindAndIsNotBatched)
{
    Tree& tree = NewTree();
    GiveWind(tree, WindAsset(), WindMaterial());
    MeshRenderer& renderer = RendererOf(tree);

    // No zone: the full set, calm, and batching allowed.
    WillRender(tree);
    std::vector<float> values = Values(renderer);
    ASSERT_EQ(244u, values.size() * sizeof(float));
    EXPECT_EQ(0.0f, values[0]);
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(0.0f, tree.GetLastWindTime());

    // Under a directional zone the next frame: wind of its own, so not batched.
    DirectionalZone();
    NextFrame();
    WillRender(tree);
    values = Values(renderer);
    ASSERT_EQ(244u, values.size() * sizeof(float));
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_FALSE(renderer.AllowsBatching());
    EXPECT_EQ(0.5f, tree.GetLastWindTime());
    EXPECT_EQ(1u, SpeedTreeWindManager::GetInstance().GetGlobalSimulationCount());
}

TEST_F(TreeComponentTests, ALODGroupsFirstMeshLevelComputesTheWindForEveryLevel)
{
    SpeedTreeWindAsset& asset = WindAsset();
    Orvex::Material& material = WindMaterial();
    Tree* levels[2];
    for (int i = 0; i < 2; ++i)
    {
        levels[i] = &NewTree();
        GiveWind(*levels[i], asset, material);
        levels[i]->GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(200, 0, 200 + 60 * i));
    }
    // The second level stands apart, alone in the reach of a spherical zone.
    Tree& lowest = NewBillboardTree(asset, material, Vector3f(200, 0, 200));
    Orvex::GameObject& sphere = CreateGameObject("Gust", "Transform", "WindZone", nullptr);
    sphere.QueryComponentTransform()->SetPosition(Vector3f(200, 0, 268));
    sphere.QueryComponent<WindZone>()->m_Mode = WindZone::kWindSpherical;
    sphere.QueryComponent<WindZone>()->m_Radius = 10.0f;
    DirectionalZone();

    LODGroup& group = *CreateGameObject("Group", "Transform", "LODGroup", nullptr).QueryComponent<LODGroup>();
    LODGroup::LODArray lods(3);
    Renderer* members[3] = {&RendererOf(*levels[0]), &RendererOf(*levels[1]), &BillboardOf(lowest)};
    for (int i = 0; i < 3; ++i)
    {
        LODGroup::LODRenderer entry;
        entry.renderer = PPtr<Renderer>(members[i]->GetInstanceID());
        lods[i].renderers.push_back(entry);
        lods[i].screenRelativeHeight = 0.5f / (float)(i + 1);
    }
    group.SetLODArray(lods);
    Renderer::UpdateAllRenderersInternal();
    ASSERT_EQ(3u, group.GetCachedRenderers().size());
    ASSERT_NE(nullptr, BillboardOf(lowest).GetBatchMaterial());

    for (int frame = 0; frame < 2; ++frame)
    {
        NextFrame();
        // Drawn last level first, each twice: only the first mesh level's tree ticks.
        for (int pass = 0; pass < 2; ++pass)
        {
            WillRender(lowest);
            WillRender(*levels[1]);
            WillRender(*levels[0]);
        }
        EXPECT_EQ((float)s_Now, levels[0]->GetLastWindTime());
        EXPECT_EQ(-1.0f, levels[1]->GetLastWindTime());
        EXPECT_EQ(-1.0f, lowest.GetLastWindTime());
    }
    // The wind box spans the group, so the spherical zone near the second level reaches it, though
    // the level drawn first is out of its reach.
    EXPECT_EQ(1u, SpeedTreeWindManager::GetInstance().GetLocalSimulationCount());

    const std::vector<float> master = Values(RendererOf(*levels[0]));
    ASSERT_EQ(61u, master.size());
    EXPECT_EQ(1.0f, master[0]);
    EXPECT_EQ(master, Values(RendererOf(*levels[1])));
    EXPECT_FALSE(RendererOf(*levels[0]).AllowsBatching());
    EXPECT_FALSE(RendererOf(*levels[1]).AllowsBatching());
    // The billboard level takes rows 0, 1 (x = 0) and 6 of the full set and the master's clock 0.
    const std::vector<float> billboard = Values(BillboardOf(lowest));
    ASSERT_EQ(13u, billboard.size());
    EXPECT_EQ(1.0f, billboard[0]);
    EXPECT_EQ(0, std::memcmp(&billboard[1], &master[1], 16));
    EXPECT_EQ(0.0f, billboard[5]);
    EXPECT_EQ(0, std::memcmp(&billboard[6], &master[6], 12));
    EXPECT_EQ(0, std::memcmp(&billboard[9], &master[1 + 24], 16));
    EXPECT_EQ(master[5], BillboardOf(lowest).GetInstanceData().w);
    EXPECT_GT(master[5], 0.0f);
}

TEST_F(TreeComponentTests, ALoneBillboardTreeFillsTheBillboardSetAndItsPhase)
{
    Tree& tree = NewBillboardTree(WindAsset(), WindMaterial(), Vector3f(10, 0, 10));
    Renderer::UpdateAllRenderersInternal();
    BillboardRenderer& renderer = BillboardOf(tree);
    ASSERT_NE(nullptr, renderer.GetBatchMaterial());
    DirectionalZone();
    WillRender(tree);
    NextFrame();
    WillRender(tree);
    const std::vector<float> values = Values(renderer);
    ASSERT_EQ(52u, values.size() * sizeof(float));
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_EQ(0.0f, values[5]); // "_ST_WindGlobal".x
    EXPECT_NE(MaterialPropertyBlock::s_ZeroHash, renderer.GetPropertyBlockRememberToUpdateHash().GetHash());
    // Clock 0 after one half-second step at one unit per second.
    EXPECT_EQ(0.5f, renderer.GetInstanceData().w);
    EXPECT_EQ(0.5f, tree.GetLastWindTime());
}
} // namespace
