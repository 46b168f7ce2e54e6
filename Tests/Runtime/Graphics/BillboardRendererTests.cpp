/*
 * Checks billboard renderers and assets against a recording device, so drawing is judged by logged
 * calls and counts instead of pixels. A renderer made by the fixture holds its asset but is not
 * registered with the batch manager until Renderer::UpdateAllRenderersInternal() has run, so the
 * tests that need a mesh or a batch material call that first. The single draw also goes through
 * Manager().BeforeRender(), which supplies the camera's properties. Bounds, instance values and
 * the serialised form are checked without a draw.
 */
#include "Runtime/Graphics/BillboardRenderer.h"

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Graphics/BillboardTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <string>
#include <vector>

namespace
{
typedef BillboardTest BillboardRendererTest;

Transform& TransformOfRenderer(BillboardRenderer& renderer)
{
    return *renderer.GetGameObject().QueryComponentTransform();
}

// Walks the direct children of the root in stored order and does not go down into nested nodes, so
// the result can be compared with the expected key order.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(BillboardRendererTest, BoundsAndMatrixOnlyMoveTheBillboardTheShaderTurnsAndScales)
{
    struct Case
    {
        float yawDegrees;
        float instanceZ;
    };
    // The angle arrives in radians, wrapped into one turn: -90 degrees is 270, or 3 * pi / 2 =
    // 4.712389, while 360 comes back as 0.
    const Case cases[] = {{-90.0f, 4.712389f}, {90.0f, 1.5707964f}, {360.0f, 0.0f}, {0.0f, 0.0f}};
    Orvex::Material& material = NewMaterial();
    BillboardAsset& asset = NewAsset("Tree", 1, &material); // width 2, bottom 1, height 4
    for (const Case& c : cases)
    {
        BillboardRenderer& renderer = NewRenderer(&asset);
        EXPECT_EQ(kRendererBillboard, renderer.GetRendererType());
        Transform& transform = TransformOfRenderer(renderer);
        transform.SetLocalPosition(Vector3f(5, 0, -1));
        transform.SetLocalEulerAngles(Vector3f(0, c.yawDegrees, 0));
        transform.SetLocalScale(Vector3f(2, 3, 4));
        AABB local, world;
        renderer.GetLocalAABB(local);
        renderer.GetWorldAABB(world);
        // The box ignores both yaw and scale. Its centre is at bottom + height / 2 = 1 + 4 / 2 = 3
        // and its half height is 2; adding the position (5, 0, -1) gives the world centre (5, 3,
        // -1) and leaves the extent as it was.
        EXPECT_EQ(Vector3f(0, 3, 0), local.GetCenter());
        EXPECT_EQ(Vector3f(1, 2, 2), local.GetExtent());
        EXPECT_EQ(Vector3f(5, 3, -1), world.GetCenter());
        EXPECT_EQ(Vector3f(1, 2, 2), world.GetExtent());
        const Vector4f& data = renderer.GetInstanceData();
        EXPECT_FLOAT_EQ(2.0f, data.x);
        EXPECT_FLOAT_EQ(3.0f, data.y);
        EXPECT_NEAR(c.instanceZ, data.z, 1e-5f) << c.yawDegrees;
        EXPECT_EQ(0.0f, data.w);
        const BaseRenderer::TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_EQ(0, info.transformType);
        Matrix4x4f expected;
        expected.SetTranslate(Vector3f(5, 0, -1));
        // The matrix holds the translation alone. Yaw and scale travel in the instance data, so
        // having them here as well would apply them twice.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected[i], info.worldMatrix[i], 1e-6f) << i;
    }
    // Without an asset the bounds are empty at the renderer's position.
    BillboardRenderer& bare = NewRenderer(nullptr);
    TransformOfRenderer(bare).SetLocalPosition(Vector3f(7, 0, 0));
    AABB world;
    bare.GetWorldAABB(world);
    EXPECT_EQ(Vector3f(7, 0, 0), world.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), world.GetExtent());
}

TEST_F(BillboardRendererTest, ARendererHoldsOneRegistrationWhileInTheScene)
{
    Orvex::Material& material = NewMaterial();
    BillboardAsset& asset = NewAsset("Tree", 2, &material);
    BillboardAsset& other = NewAsset("Other", 2, &material);
    BillboardRenderer& renderer = NewRenderer(&asset);
    EXPECT_EQ(0, renderer.m_CastShadows);
    EXPECT_EQ(0, renderer.m_ReceiveShadows);
    EXPECT_EQ(0, renderer.m_LightProbeUsage);
    EXPECT_EQ(0, renderer.m_ReflectionProbeUsage);
    // Creating the renderer and giving it an asset registers nothing; the manager has no entry for
    // the asset until the first update.
    EXPECT_FALSE(renderer.IsRegistered());
    EXPECT_EQ(nullptr, Manager().FindAssetData(asset.GetInstanceID()));

    Renderer::UpdateAllRenderersInternal();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsRegistered());
    EXPECT_EQ(1, Manager().FindAssetData(asset.GetInstanceID())->referenceCount);
    Orvex::Material* batch = Manager().GetMaterial(PPtr<BillboardAsset>(&asset));
    EXPECT_EQ(batch, renderer.GetBatchMaterial());
    EXPECT_EQ(Manager().GetMesh(PPtr<BillboardAsset>(&asset)), renderer.GetBillboardMesh());
    EXPECT_EQ(1, renderer.GetMaterialCount());
    // Index 3 is past the single material reported above, yet the batch material comes back for
    // it.
    EXPECT_EQ(batch, (Orvex::Material*)renderer.GetMaterial(3));
    EXPECT_TRUE(renderer.AllowsBatching());
    // Looked at again at every renderer update while active.
    EXPECT_TRUE(renderer.IsInUpdateList());

    // The same asset again changes nothing; another moves the registration.
    renderer.SetBillboard(PPtr<BillboardAsset>(&asset));
    EXPECT_EQ(1, Manager().FindAssetData(asset.GetInstanceID())->referenceCount);
    renderer.SetBillboard(PPtr<BillboardAsset>(&other));
    // The manager keeps the entry of an asset whose count has dropped to 0, so FindAssetData still
    // returns a pointer here, unlike before the first registration.
    EXPECT_EQ(0, Manager().FindAssetData(asset.GetInstanceID())->referenceCount);
    EXPECT_EQ(1, Manager().FindAssetData(other.GetInstanceID())->referenceCount);
    // The registration moves at once, but the new asset's batch material and mesh are picked up at
    // the next update. Until then the renderer has no batch material and does not batch.
    EXPECT_EQ(nullptr, renderer.GetBatchMaterial());
    EXPECT_FALSE(renderer.AllowsBatching());
    Renderer::UpdateAllRenderersInternal();
    EXPECT_EQ(Manager().GetMesh(PPtr<BillboardAsset>(&other)), renderer.GetBillboardMesh());

    // Leaving the scene gives the registration back.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsRegistered());
    EXPECT_EQ(0, Manager().FindAssetData(other.GetInstanceID())->referenceCount);
    Renderer::UpdateAllRenderersInternal();
    EXPECT_EQ(nullptr, renderer.GetBillboardMesh());
    renderer.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal();
    EXPECT_EQ(1, Manager().FindAssetData(other.GetInstanceID())->referenceCount);
    // Destroying the object while it is registered has to give the registration back too, or the
    // asset would go on counting a renderer that no longer exists.
    DestroyObjectHighLevel(&renderer.GetGameObject());
    EXPECT_EQ(0, Manager().FindAssetData(other.GetInstanceID())->referenceCount);
}

TEST_F(BillboardRendererTest, RenderSetsTheCameraBlockAndTheInstanceValuesThenDrawsTheOutline)
{
    Orvex::Material& material = NewMaterial();
    BillboardAsset& asset = NewAsset("Tree", 2, &material);
    // An index equal to the vertex count: refused, and its renderer draws nothing.
    BillboardAsset& broken = NewAsset("Broken", 2, &material, 4, {0, 1, 4});
    BillboardRenderer& renderer = NewRenderer(&asset);
    BillboardRenderer& refused = NewRenderer(&broken);
    BillboardRenderer& empty = NewRenderer(nullptr);
    TransformOfRenderer(renderer).SetLocalScale(Vector3f(2, 3, 1));
    Renderer::UpdateAllRenderersInternal();
    // This comes before the draws because the camera properties it sets up for the view are the
    // first block that Render sends.
    Manager().BeforeRender(CameraLooking(Vector3f(0, 0, 1)));
    EXPECT_TRUE(LoggedErrorContaining("Billboard asset 'Broken' has invalid geometry"));
    AABB bounds;
    renderer.GetWorldAABB(bounds);

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelTexCoord0, 1);
    // Clearing the log drops what the update and BeforeRender recorded, so an empty log afterwards
    // shows that the refused and the empty renderer made no logged device call.
    m_Device->log.clear();
    refused.Render(0, channels);
    empty.Render(0, channels);
    EXPECT_TRUE(m_Device->log.empty());

    renderer.Render(5, channels);
    EXPECT_EQ((std::vector<std::string>{"SetMaterialProperties", "SetMaterialProperties", "DrawBuffers"}),
              m_Device->Calls({"SetMaterialProperties", "DrawBuffers"}));
    ASSERT_EQ(2u, m_Device->blocks.size());
    // The order of the two blocks is fixed: first the camera's shared properties, compared by
    // hash, then the renderer's own values.
    EXPECT_EQ(Manager().GetCameraProperties().GetHash(), m_Device->blocks[0].GetHash());
    const float* instance = m_Device->blocks[1].FindVector(Manager().GetInstanceDataName());
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ((std::vector<float>{2, 3, 0, 0}), std::vector<float>(instance, instance + 4));
    ASSERT_EQ(1u, m_Device->drawnRanges.size());
    EXPECT_EQ(6u, m_Device->drawnRanges[0].indexCount);
}

TEST_F(BillboardRendererTest, RenderMultipleCutsRunsAtTheDynamicBatchLimits)
{
    // A run ends before the instance that would break either limit. With quads, 5333 * 6 = 31998
    // indices fit and 6000 - 5333 = 667 billboards go into a second run; with 1000 vertices each,
    // 65 * 1000 = 65000 fit and 5 are left. Three quads stay in one run.
    struct Case
    {
        int instances;
        int vertices; // per billboard, 6 indices each
        std::vector<int> runs;
    };
    // The 5334th quad would bring the indices to 32004; the 66th outline the vertices to 66000.
    const Case cases[] = {{6000, 4, {5333, 667}}, {70, 1000, {65, 5}}, {3, 4, {3}}};
    Orvex::Material& material = NewMaterial();
    for (const Case& c : cases)
    {
        BillboardAsset& asset = NewAsset("Tree", 1, &material, c.vertices);
        BillboardRenderer& renderer = NewRenderer(&asset);
        Renderer::UpdateAllRenderersInternal();
        ASSERT_NE(nullptr, renderer.GetBillboardMesh());
        std::vector<BatchInstanceData> instances((size_t)c.instances);
        for (int i = 0; i < c.instances; ++i)
        {
            instances[(size_t)i].xform.SetTranslate(Vector3f((float)i, 0, 0));
            instances[(size_t)i].renderer = &renderer;
            instances[(size_t)i].subsetIndex = 0;
            instances[(size_t)i].xformType = 0;
        }
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        // The word counts are cleared for each case, while the fence counter keeps running and is
        // compared by difference. One fence is expected per run.
        m_Device->batchWordCounts.clear();
        const UInt32 fencesBefore = m_Device->fences;
        const RenderMultipleMeshData data = {instances.data(), c.instances, true};
        renderer.RenderMultiple(data, channels);
        // A billboard takes 8 words in the batch, so a run of 5333 is reported as 42664 words and
        // divides back to 5333.
        std::vector<int> runs;
        for (int words : m_Device->batchWordCounts)
            runs.push_back(words / 8);
        EXPECT_EQ(c.runs, runs) << c.instances;
        EXPECT_EQ(c.runs.size(), m_Device->fences - fencesBefore) << c.instances;
        DestroyObjectHighLevel(&renderer.GetGameObject());
    }
}

TEST_F(BillboardRendererTest, StoredFormsKeepTheirKeysFlagsAndValues)
{
    Orvex::Material& material = NewMaterial();
    // Three images make the rotated array three bytes long, so the data after it is found only if
    // the writer and the readers agree on the padding.
    BillboardAsset& asset = NewAsset("Tree", 3, &material, 4);
    TypeTree tree;
    BuildTypeTree(asset, tree);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "width", "bottom", "height", "imageTexCoords", "rotated",
                                        "vertices", "indices", "material"}),
              ChildNames(tree));
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const std::string name = child.Name();
        const bool aligns = name == "rotated" || name == "vertices" || name == "indices";
        if (name != "m_Name")
        {
            EXPECT_EQ(aligns ? (UInt32)kMetaAlignBytes : 0u, child->m_MetaFlag & kMetaAlignBytes) << name;
        }
        if (name == "imageTexCoords" || name == "vertices")
        {
            TypeTreeIterator data = child.Children().Children().Next(); // Array: size, data
            EXPECT_STREQ("data", data.Name());
            EXPECT_STREQ(name == "vertices" ? "Vector2f" : "Vector4f", data.Type());
            EXPECT_EQ(0x200000u, data->m_MetaFlag & 0x200000u);
        }
        if (name == "material")
        {
            EXPECT_STREQ("PPtr<Material>", child.Type());
        }
    }

    // The streamed read and the type-tree driven read.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(asset);
    BillboardAsset& back = *static_cast<BillboardAsset*>(ProduceNew(BillboardAsset::GetClassIDStatic()));
    ASSERT_FALSE(ReadStreamed<false>(back, bytes).failed);
    BillboardAsset& safe = *static_cast<BillboardAsset*>(ProduceNew(BillboardAsset::GetClassIDStatic()));
    // ReadSafe is driven by the tree built from the asset above, so it has to run before that tree
    // is reused for the renderer further down.
    ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size()));
    // Both copies started as new assets, so their values come from the bytes. The array elements
    // compared are non-zero: image 2 starts at x = 0.2, rotated[1] is 1, vertex 3 is (1, 1) and
    // index 5 is 3. An array left at zeros would therefore not pass.
    for (BillboardAsset* read : {&back, &safe})
    {
        const Billboard& a = asset.GetBillboard();
        const Billboard& b = read->GetBillboard();
        EXPECT_STREQ("Tree", read->GetName());
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.bottom, b.bottom);
        ASSERT_EQ(3, read->GetImageCount());
        EXPECT_EQ(a.imageTexCoords[2].x, b.imageTexCoords[2].x);
        EXPECT_EQ(a.rotated[1], b.rotated[1]);
        ASSERT_EQ(4, read->GetVertexCount());
        EXPECT_EQ(a.vertices[3].y, b.vertices[3].y);
        ASSERT_EQ(6, read->GetIndexCount());
        EXPECT_EQ(a.indices[5], b.indices[5]);
        EXPECT_EQ(a.material.GetInstanceID(), b.material.GetInstanceID());
    }

    BillboardRenderer& renderer = NewRenderer(&asset);
    BuildTypeTree(renderer, tree);
    const std::vector<std::string> names = ChildNames(tree);
    // Calling back() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("m_Billboard", names.back());
    EXPECT_STREQ("PPtr<BillboardAsset>", tree.Root().Children().Last().Type());
}
} // namespace
