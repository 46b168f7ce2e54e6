// The LOD half of the tree renderer: per-instance renderers and scene nodes with level masks in
// the renderer's own LOD group manager, the wind records ticked once per cull, billboard nodes
// that wait for the batch manager, light-probe retargeting and wind assets that go away.
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Terrain/LODTreeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class LODTreeRendererTests : public LODTreeTest
{
  protected:
    // Level 0 {A}, level 1 {A, B}, level 2 the billboard.
    struct Prefab
    {
        MeshRenderer* a;
        MeshRenderer* b;
        BillboardRenderer* billboard;
        BillboardAsset* asset;
        Orvex::GameObject* root;
    };
    Prefab ThreeLevels(SpeedTreeWindAsset* wind = nullptr, Orvex::Material* billboardMaterial = nullptr)
    {
        Prefab p;
        p.a = &MeshPart(Vector3f(0, 0, 0), wind != nullptr ? 1.0f : 0.0f, wind);
        p.b = &MeshPart(Vector3f(0, 0.5f, 0));
        p.asset = &NewBillboardAsset(billboardMaterial != nullptr ? billboardMaterial : &BillboardMaterial());
        p.billboard = &BillboardPart(*p.asset);
        p.root = &LODPrefab({{p.a}, {p.a, p.b}, {p.billboard}});
        return p;
    }
};

TEST_F(LODTreeRendererTests, ThreeLevelsWithABillboardGiveTwoMeshLevelsAndOneNodePerListing)
{
    TerrainData& data = SampleData();
    Prefab p = ThreeLevels();
    TreeRenderer renderer(Plant(data, *p.root, {Vector2f(0.5f, 0.5f)}), Vector3f(0, 0, 0));
    ASSERT_EQ(TreeDatabase::kLODTree, data.GetTreeDatabase().GetPrototypes()[0].treeType);

    const dynamic_array<Orvex::SceneNode>& nodes = renderer.GetLODTreeNodes();
    ASSERT_EQ(4u, nodes.size());
    ASSERT_EQ(4u, renderer.GetLODTreeBounds().size());
    struct Expected
    {
        TreeIntermediateRenderer::Kind kind;
        UInt32 mask;
        float height; // of the part's local origin, in world units (height scale 2)
    } expected[] = {
        {TreeIntermediateRenderer::kLODTreeRenderer, 3, 0.0f}, // A as listed in level 0: both its levels
        {TreeIntermediateRenderer::kLODTreeRenderer, 3, 0.0f}, // A again, as listed in level 1
        {TreeIntermediateRenderer::kLODTreeRenderer, 2, 1.0f}, // B
        {TreeIntermediateRenderer::kBillboardTreeRenderer, 4, 0.0f},
    };
    const UInt16 managerID = (UInt16)renderer.GetLODGroupManager().GetPoolID();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TreeIntermediateRenderer* tree = RendererOf<TreeIntermediateRenderer>(nodes[i]);
        ASSERT_NE(nullptr, tree) << i;
        EXPECT_EQ(expected[i].kind, tree->GetKind()) << i;
        EXPECT_EQ(expected[i].mask, nodes[i].lodLevelMask) << i;
        EXPECT_EQ(managerID, nodes[i].lodDataIndex) << i;
        EXPECT_EQ(1, nodes[i].lodGroupIndex) << i; // record 0 is the manager's reserved one
        EXPECT_FALSE(nodes[i].pendingRemoval) << i;
        EXPECT_EQ(0, tree->GetInstanceIndex());
        // The tree stands at the terrain's centre (16, 0, 16).
        const Matrix4x4f& world = tree->GetTransformInfo().worldMatrix;
        EXPECT_FLOAT_EQ(16.0f, world.Get(0, 3)) << i;
        EXPECT_FLOAT_EQ(expected[i].height, world.Get(1, 3)) << i;
        EXPECT_FLOAT_EQ(16.0f, world.Get(2, 3)) << i;
    }
    EXPECT_EQ(2, renderer.GetLODGroupManager().GetLODGroupCount());
    const LODTreeInstanceRenderer& a = *RendererOf<LODTreeInstanceRenderer>(nodes[0]);
    EXPECT_EQ((Mesh*)p.a->GetSharedMesh(), a.GetMesh());
    EXPECT_EQ(p.a->GetMaterial(0), a.GetMaterial(0));
    EXPECT_EQ(-1, a.GetWindIndex()); // the prefab names no wind asset
    EXPECT_TRUE(a.AllowsBatching());
    // The quad, 1 wide and 2 high with the instance's scales, centred at x 16.
    EXPECT_EQ(Vector3f(16, 1, 16), renderer.GetLODTreeBounds()[0].GetCenter());

    // The billboard: its asset registered once, its node drawn with the manager's mesh and batch
    // material, its box the prototype's scaled by the tree.
    ASSERT_EQ(1u, renderer.GetBillboardAssetRecords().size());
    const TreeRenderer::BillboardAssetRecord& record = renderer.GetBillboardAssetRecords().front();
    EXPECT_EQ(std::vector<UInt32>{3}, std::vector<UInt32>(record.renderers.begin(), record.renderers.end()));
    BillboardBatchManager& manager = GetBillboardBatchManager();
    const BillboardTreeInstanceRenderer& billboard = *RendererOf<BillboardTreeInstanceRenderer>(nodes[3]);
    EXPECT_EQ(manager.GetMesh(PPtr<BillboardAsset>(p.asset)), billboard.GetMesh());
    EXPECT_EQ(manager.GetMaterialIntermediate(PPtr<BillboardAsset>(p.asset)),
              (Orvex::Material*)billboard.GetMaterial(0));
    EXPECT_EQ(p.asset->GetInstanceID(), billboard.GetBillboardAsset());
    EXPECT_EQ(0, billboard.m_CastShadows);
    EXPECT_EQ(Vector3f(16, 0, 16), renderer.GetLODTreeBounds()[3].GetCenter());
    const int references = manager.FindAssetData(p.asset->GetInstanceID())->referenceCount;
    {
        TreeRenderer second(data.GetTreeDatabase(), Vector3f(0, 0, 0));
        EXPECT_EQ(references + 1, manager.FindAssetData(p.asset->GetInstanceID())->referenceCount);
    }
    EXPECT_EQ(references, manager.FindAssetData(p.asset->GetInstanceID())->referenceCount);
}

// The camera's own cull: the terrain's tree nodes, selected by the tree renderer's LOD group
// manager, and their wind ticked once however many nodes of the tree are visible.
TEST_F(LODTreeRendererTests, ACameraCullSelectsLevelsAndTicksATreesWindOnce)
{
    TerrainData& data = SampleData();
    SpeedTreeWindAsset& wind = Produce<SpeedTreeWindAsset>();
    Prefab p = ThreeLevels(&wind);
    Plant(data, *p.root, {Vector2f(0.5f, 0.5f)});
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    terrain.m_DrawHeightmap = false;
    // Half a metre in front of the tree: level 0.
    Camera& camera = NewCamera(Vector3f(16, 1, 15.5f));
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    CullResults results;
    camera.Cull(results);
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    TreeRenderer& renderer = *terrain.GetRenderers()[0].treeRenderer;
    ASSERT_EQ(1u, renderer.GetLODTreeInstanceData().size());
    EXPECT_EQ(&wind, renderer.GetLODTreeInstanceData()[0].windAsset);

    const IndexList& visible = results.sceneCullingOutput.visible[kTreeRenderers];
    std::vector<int> shown(visible.indices, visible.indices + visible.size);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ((std::vector<int>{0, 1}), shown); // both listings of A; not B, not the billboard
    EXPECT_EQ(1, renderer.GetWindTickCount());
    const dynamic_array<bool>& updated = Manager().GetTreeWindUpdated();
    ASSERT_EQ(4u, updated.size());
    EXPECT_TRUE(updated[0] && updated[1]);
    EXPECT_FALSE(updated[2] || updated[3]);
    // Both renderers draw with the record's mesh block.
    const MaterialPropertyBlock* block = &renderer.GetLODTreeInstanceData()[0].meshLODProperties;
    for (int k : shown)
        EXPECT_EQ(
            block,
            RendererOf<LODTreeInstanceRenderer>(results.terrainNodes[(size_t)k])->GetCustomProperties());

    // Another pass over the same output (a shadow cull) updates nothing more.
    GlobalCallbacks::Get().afterCullingOutputReady.Invoke(
        static_cast<const IndexList*>(results.sceneCullingOutput.visible),
        static_cast<const RendererCullData*>(results.sceneCullParameters.renderers));
    EXPECT_EQ(1, renderer.GetWindTickCount());
    camera.GetIntermediateRenderers().Clear();
    CullResults next;
    camera.Cull(next);
    EXPECT_EQ(2, renderer.GetWindTickCount());
    camera.GetIntermediateRenderers().Clear();
}

TEST_F(LODTreeRendererTests, BillboardNodesWaitForTheBatchManagersMaterialAndMesh)
{
    TerrainData& data = SampleData();
    // An asset without a material is not batched: the manager has neither for it.
    Prefab p = ThreeLevels();
    p.asset->GetBillboardForEdit().material = PPtr<Orvex::Material>();
    TreeRenderer renderer(Plant(data, *p.root, {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0.25f)}),
                          Vector3f(0, 0, 0));
    Camera& camera = NewCamera(Vector3f(16, 1, 10));
    std::vector<const BillboardTreeInstanceRenderer*> billboards;
    std::vector<size_t> at;
    for (size_t i = 0; i < renderer.GetLODTreeNodes().size(); ++i)
        if (const BillboardTreeInstanceRenderer* b =
                RendererOf<BillboardTreeInstanceRenderer>(renderer.GetLODTreeNodes()[i]))
        {
            billboards.push_back(b);
            at.push_back(i);
        }
    ASSERT_EQ(2u, billboards.size());
    const MaterialPropertyBlock* common = &GetBillboardBatchManager().GetCameraProperties();
    for (size_t k = 0; k < at.size(); ++k)
    {
        EXPECT_TRUE(renderer.GetLODTreeNodes()[at[k]].pendingRemoval);
        EXPECT_EQ(nullptr, billboards[k]->GetMesh());
        EXPECT_EQ(0, billboards[k]->GetMaterial(0).GetInstanceID());
        EXPECT_TRUE(billboards[k]->HasNoWind());
        EXPECT_EQ(common, billboards[k]->GetCustomProperties());
    }
    renderer.Render(camera, {}, 100, 50, 5, 50, 0);
    EXPECT_TRUE(renderer.GetLODTreeNodes()[at[0]].pendingRemoval);

    // The material arrives: the next frame shows both trees' billboards.
    p.asset->GetBillboardForEdit().material = PPtr<Orvex::Material>(&BillboardMaterial());
    GetBillboardBatchManager().RearrangeBatchesIfAssetChanged();
    Mesh* mesh = GetBillboardBatchManager().GetMesh(PPtr<BillboardAsset>(p.asset));
    ASSERT_NE(nullptr, mesh);
    renderer.Render(camera, {}, 100, 50, 5, 50, 0);
    for (size_t k = 0; k < at.size(); ++k)
    {
        EXPECT_FALSE(renderer.GetLODTreeNodes()[at[k]].pendingRemoval);
        EXPECT_EQ(mesh, billboards[k]->GetMesh());
        EXPECT_NE(0, billboards[k]->GetMaterial(0).GetInstanceID());
    }
    camera.GetIntermediateRenderers().Clear();
}

TEST_F(LODTreeRendererTests, LightProbesAreRetargetedOnlyWhenTheOffsetChanges)
{
    TerrainData& data = SampleData();
    Prefab p = ThreeLevels();
    p.a->m_LightProbeUsage = 1;
    p.b->m_LightProbeUsage = 0;
    p.billboard->m_LightProbeUsage = 1;
    TreeRenderer renderer(Plant(data, *p.root, {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0.25f)}),
                          Vector3f(0, 0, 0));
    const dynamic_array<Orvex::SceneNode>& nodes = renderer.GetLODTreeNodes();
    ASSERT_EQ(8u, nodes.size());
    std::vector<TreeIntermediateRenderer*> users;
    for (const Orvex::SceneNode& node : nodes)
    {
        TreeIntermediateRenderer* tree = RendererOf<TreeIntermediateRenderer>(node);
        // B does not use probes and is never touched.
        if (tree->GetLightProbeUsage() != 0)
            users.push_back(tree);
    }
    ASSERT_EQ(6u, users.size());
    renderer.UpdateProbeIndex(10);
    for (TreeIntermediateRenderer* tree : users)
    {
        EXPECT_EQ(2, tree->GetLightProbeUsage());
        EXPECT_EQ(10 + tree->GetInstanceIndex(), tree->GetLightProbeIndex());
        tree->m_LightProbeIndex = 77;
    }
    renderer.UpdateProbeIndex(10);
    for (TreeIntermediateRenderer* tree : users)
        EXPECT_EQ(77, tree->GetLightProbeIndex());
    renderer.UpdateProbeIndex(-1);
    for (TreeIntermediateRenderer* tree : users)
    {
        EXPECT_EQ(1, tree->GetLightProbeUsage());
        EXPECT_EQ(-1, tree->GetLightProbeIndex());
    }
    for (const Orvex::SceneNode& node : nodes)
    {
        const TreeIntermediateRenderer& tree = *RendererOf<TreeIntermediateRenderer>(node);
        EXPECT_TRUE(tree.GetLightProbeUsage() != 0 || tree.GetLightProbeIndex() == -1);
    }
}

// A wind asset that goes away is dropped from every record on the next frame and never read
// again; a renderer the prototype table does not know (the group gained it later) is skipped.
TEST_F(LODTreeRendererTests, WindAssetsAndRenderersThatChangeAreNeverReadStale)
{
    TerrainData& data = SampleData();
    SpeedTreeWindAsset& wind = Produce<SpeedTreeWindAsset>();
    Prefab p = ThreeLevels(&wind);
    TreeRenderer renderer(Plant(data, *p.root, {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0.25f)}),
                          Vector3f(0, 0, 0));
    ASSERT_EQ(2u, renderer.GetLODTreeInstanceData().size());
    for (const TreeRenderer::LODTreeInstanceData& record : renderer.GetLODTreeInstanceData())
        EXPECT_EQ(&wind, record.windAsset);
    EXPECT_EQ(&wind, renderer.GetPrototypeInfos()[0].resolvedWindAsset);
    EXPECT_TRUE(renderer.ComputeWindProperties(1, true).block != nullptr);
    EXPECT_EQ(1, renderer.GetWindTickCount());

    DestroySingleObject(&wind);
    Camera& camera = NewCamera(Vector3f(16, 1, 10));
    renderer.Render(camera, {}, 100, 50, 5, 50, 0);
    for (const TreeRenderer::LODTreeInstanceData& record : renderer.GetLODTreeInstanceData())
        EXPECT_EQ(nullptr, record.windAsset);
    dynamic_array<Orvex::SceneNode, 16> nodes(kMemTempAlloc);
    dynamic_array<AABB, 16> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    for (int windIndex : {0, 1, 2, -1})
    {
        const TreeRenderer::WindProperties none = renderer.ComputeWindProperties(windIndex, false);
        EXPECT_EQ(nullptr, none.block);
        EXPECT_FALSE(none.hasWind);
    }
    EXPECT_EQ(1, renderer.GetWindTickCount());

    // C joins level 1 after the table was built: the injected tree gets A, A and B only.
    MeshRenderer& c = MeshPart(Vector3f(0, 0, 0));
    LODGroup::LODArray lods = p.root->QueryComponent<LODGroup>()->GetLODs();
    lods[1].renderers.push_back(LODGroup::LODRenderer{PPtr<Renderer>(&c)});
    p.root->QueryComponent<LODGroup>()->SetLODArray(lods);
    TreeInstance tree = data.GetTreeDatabase().GetInstances()[0];
    data.GetTreeDatabase().GetInstances().push_back(tree);
    renderer.InjectTree(tree);
    ASSERT_EQ(12u, renderer.GetLODTreeNodes().size());
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(2, RendererOf<TreeIntermediateRenderer>(renderer.GetLODTreeNodes()[i])->GetInstanceIndex());
    EXPECT_EQ(3u, renderer.GetLODTreeInstanceData().size());
    camera.GetIntermediateRenderers().Clear();
}
} // namespace
