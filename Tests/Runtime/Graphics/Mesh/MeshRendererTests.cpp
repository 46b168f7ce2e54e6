/*
 * Checks how a mesh set on a MeshFilter reaches the MeshRenderer of the same game object, and what
 * that renderer then caches, bounds and draws. The fixture sets up messages and converters, and
 * its helpers build small meshes and objects whose bounds and index offsets can be worked out by
 * hand. Tests mostly write through the filter and read back through the renderer, so the hand-over
 * between the two components is exercised each time. The drawing test installs a recording device
 * and reads the calls it logged. Device and graphics caps are global state, which the fixture
 * resets after each test.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Graphics/Mesh/DeclarationRecordingDevice.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <vector>

namespace
{
class MeshRendererTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first here and the base clean-up last in TearDown, so everything
        // this fixture adds is set up and taken down within the base fixture's lifetime.
        RegisteredClassesTest::SetUp();
        // The classes' message handlers, as engine start installs them.
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        InitializeStdConverters();
    }
    void TearDown() override
    {
        CleanupStdConverters();
        // The pointer is non-null only in a test that installed its own device; without this check
        // the other tests would try to destroy a device they never set.
        if (m_Device != nullptr)
            DestroyGfxDevice();
        // Puts the whole caps structure back to its defaults, which undoes the
        // vertexStreamCapsMask a test may have changed.
        gGraphicsCaps = GraphicsCaps();
        RegisteredClassesTest::TearDown();
    }
    // A registered mesh of count vertices along x, one triangle submesh per entry of firstVertices.
    Mesh& NewMesh(int count, const std::vector<UInt32>& firstVertices = {0})
    {
        // Each triangle uses three consecutive vertices, so every entry of firstVertices must be
        // at most count - 3. The y values alternate between 0 and 1: three vertices lie at
        // (0,0,0), (1,1,0) and (2,0,0), which gives a box centred on (1, 0.5, 0).
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        std::vector<Vector3f> positions((size_t)count);
        for (int i = 0; i < count; ++i)
            positions[(size_t)i] = Vector3f((float)i, (float)(i % 2), 0.0f);
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount((unsigned)firstVertices.size());
        for (size_t s = 0; s < firstVertices.size(); ++s)
        {
            const UInt32 first = firstVertices[s];
            const UInt32 triangle[3] = {first, first + 1, first + 2};
            mesh->SetIndices(triangle, 3, (unsigned)s, kPrimitiveTriangles);
        }
        return *mesh;
    }
    Orvex::GameObject& NewObject(bool withRenderer)
    {
        // The nullptr ends the variable list of component names and must stay last.
        return withRenderer ? CreateGameObject("Shown", "Transform", "MeshFilter", "MeshRenderer", nullptr)
                            : CreateGameObject("Shown", "Transform", "MeshFilter", nullptr);
    }
    static MeshFilter& FilterOf(Orvex::GameObject& go)
    {
        return *static_cast<MeshFilter*>(go.QueryComponentImplementation(MeshFilter::GetClassIDStatic()));
    }
    static MeshRenderer& RendererOf(Orvex::GameObject& go)
    {
        // The lookup result is dereferenced unchecked, so the object must already have a renderer,
        // either from NewObject(true) or from a later AddComponent.
        return *static_cast<MeshRenderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic()));
    }

    // Set by a test that also passes the device to SetGfxDevice; TearDown then destroys it through
    // DestroyGfxDevice, so a test must not delete it itself.
    DeclarationRecordingDevice* m_Device = nullptr;
};

TEST_F(MeshRendererTest, TheFilterPassesItsMeshToARendererAddedLater)
{
    Mesh& mesh = NewMesh(3);
    Orvex::GameObject& go = NewObject(false);
    // The mesh is set while no renderer exists, so the renderer can only learn of it when it is
    // added.
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&mesh));
    std::string error;
    Orvex::Component* added = AddComponent(go, "MeshRenderer", &error);
    ASSERT_NE(nullptr, added) << error;
    MeshRenderer& renderer = RendererOf(go);
    EXPECT_EQ(&mesh, renderer.GetCachedMesh());
    EXPECT_EQ(mesh.GetInstanceID(), renderer.GetSharedMesh().GetInstanceID());
}

// The filter's own mesh is made once, kept in the filter and passed on to its renderer.
TEST_F(MeshRendererTest, AFilterMakesItsOwnMeshOnceAndPassesItOn)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    Mesh& shared = NewMesh(3);
    Orvex::GameObject& go = NewObject(true);
    MeshFilter& filter = FilterOf(go);
    filter.SetSharedMesh(PPtr<Mesh>(&shared));
    // Asking for the instantiated mesh replaces the shared one: the filter's shared pointer, the
    // owner ID and the renderer's cache must all agree on the new mesh. A second request returns
    // the same object instead of another copy.
    Mesh* own = filter.GetInstantiatedMesh();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(&shared, own);
    EXPECT_EQ(filter.GetInstanceID(), own->GetOwner());
    EXPECT_EQ(own->GetInstanceID(), filter.GetSharedMesh().GetInstanceID());
    EXPECT_EQ(own, RendererOf(go).GetCachedMesh());
    EXPECT_EQ(own, filter.GetInstantiatedMesh());
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(MeshRendererTest, ChangingAStaticallyBatchedRenderersMeshEmptiesItsSubsetIndices)
{
    Mesh& first = NewMesh(3);
    Mesh& second = NewMesh(3);
    Orvex::GameObject& go = NewObject(true);
    MeshFilter& filter = FilterOf(go);
    MeshRenderer& renderer = RendererOf(go);
    filter.SetSharedMesh(PPtr<Mesh>(&first));
    renderer.SetMaterialCount(1);
    // Index 0 is a real subset, so this alone makes the renderer part of a static batch, and the
    // batch index is then the instance ID of the mesh. The material count is set first so that
    // slot 0 exists.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(first.GetInstanceID(), renderer.GetStaticBatchIndex());
    filter.SetSharedMesh(PPtr<Mesh>(&first)); // the same mesh changes nothing
    EXPECT_TRUE(renderer.IsPartOfStaticBatch());
    filter.SetSharedMesh(PPtr<Mesh>(&second));
    EXPECT_FALSE(renderer.IsPartOfStaticBatch());
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());
    EXPECT_EQ(&second, renderer.GetCachedMesh());
}

TEST_F(MeshRendererTest, BatchedRenderersBoundTheUnionOfTheirSubmeshes)
{
    // Submeshes 0..5 start at x = 0, 3, 6, ...; slots name submeshes 2 and 5.
    Mesh& combined = NewMesh(18, {0, 3, 6, 9, 12, 15});
    Orvex::GameObject& go = NewObject(true);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&combined));
    MeshRenderer& renderer = RendererOf(go);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 2);
    renderer.SetSubsetIndex(1, 5);
    AABB local;
    renderer.GetLocalAABB(local);
    // Submesh 2 covers vertices 6 to 8 and submesh 5 covers 15 to 17, so the union runs from x = 6
    // to x = 17 and from y = 0 to y = 1. The gap between them is inside the box, while vertices 0
    // to 5 are not.
    EXPECT_EQ(Vector3f(6.0f, 0.0f, 0.0f), local.GetCenter() - local.GetExtent());
    EXPECT_EQ(Vector3f(17.0f, 1.0f, 0.0f), local.GetCenter() + local.GetExtent());
    // Not batched: the whole mesh.
    renderer.ClearSubsetIndices();
    renderer.GetLocalAABB(local);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), local.GetCenter() - local.GetExtent());
}

TEST_F(MeshRendererTest, ADeletedMeshLeavesNothingCachedAndNothingDrawn)
{
    Mesh& mesh = NewMesh(3);
    Orvex::GameObject& go = NewObject(true);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&mesh));
    MeshRenderer& renderer = RendererOf(go);
    ASSERT_EQ(&mesh, renderer.GetCachedMesh());
    // From here on the mesh reference is dangling, so the checks go through the renderer alone.
    // With no mesh it must report an empty box, not the bounds it had before.
    DestroyObjectHighLevel(&mesh);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_EQ(AABB::zero.GetExtent(), local.GetExtent());
}

TEST_F(MeshRendererTest, RenderAppliesThePropertyBlockThenDrawsTheSubmesh)
{
    m_Device = ORVEX_NEW(DeclarationRecordingDevice, kMemGfxDevice)();
    SetGfxDevice(m_Device);
    gGraphicsCaps.vertexStreamCapsMask = 0;
    Mesh& mesh = NewMesh(6, {0, 3});
    Orvex::GameObject& go = NewObject(true);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&mesh));
    MeshRenderer& renderer = RendererOf(go);
    MaterialPropertyBlock block;
    Glintwork::FastPropertyName tint;
    tint.Init("_MeshRendererTint");
    block.AddPropertyFloat(tint, 1.0f);
    renderer.SetPropertyBlock(block);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // Drops what was logged while the device and mesh were being set up, so that the log holds
    // only what Render causes.
    m_Device->log.clear();
    renderer.Render(1, channels);
    std::vector<std::string> calls;
    // Other device calls may come between these two; filtering them out leaves their relative
    // order and their number as the thing tested.
    for (const std::string& call : m_Device->log)
        if (call == "SetMaterialProperties" || call == "DrawBuffers")
            calls.push_back(call);
    EXPECT_EQ((std::vector<std::string>{"SetMaterialProperties", "DrawBuffers"}), calls);
    ASSERT_EQ(1u, m_Device->drawnRanges.size());
    // Submesh 1 starts after the three 16-bit indices of submesh 0, so its first byte is 3 * 2 =
    // 6.
    EXPECT_EQ(6u, m_Device->drawnRanges[0].firstIndexByte);
    // Past the last submesh the last one draws.
    renderer.Render(9, channels);
    EXPECT_EQ(6u, m_Device->drawnRanges[0].firstIndexByte);
}

TEST_F(MeshRendererTest, AFilterStoredUnderTheOldFieldNameReadsItsMesh)
{
    Mesh& mesh = NewMesh(3);
    MeshFilter* source = static_cast<MeshFilter*>(ProduceNew(MeshFilter::GetClassIDStatic()));
    source->SetSharedMesh(PPtr<Mesh>(&mesh));
    TypeTree tree;
    BuildTypeTree(*source, tree, kTransferSkipObjectLinks);
    TypeTreeIterator field = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Mesh");
    ASSERT_FALSE(field.IsNull());
    // Only the tree is renamed. The streamed bytes hold values without field names, so they then
    // pass for data stored under the old name, and the reader has to match m_LodMesh to m_Mesh.
    tree.AssignNameString(field, "m_LodMesh");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source, kTransferSkipObjectLinks);
    MeshFilter* read = static_cast<MeshFilter*>(ProduceNew(MeshFilter::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size(), kTransferSkipObjectLinks));
    EXPECT_EQ(mesh.GetInstanceID(), read->GetSharedMesh().GetInstanceID());
}

TEST_F(MeshRendererTest, PrimitivesAndBoundsReachTheRenderersThroughTheirSlots)
{
    Mesh& mesh = NewMesh(3);
    Orvex::GameObject& go = NewObject(true);
    MeshFilterSetSharedMesh(FilterOf(go), PPtr<Object>(&mesh));
    MeshRenderer& renderer = RendererOf(go);
    EXPECT_EQ(&mesh, renderer.GetCachedMesh());
    // No material count was set before: writing slot 0 has to grow the list to one entry. No
    // object with ID 55 is made, since only the stored ID is compared.
    RendererSetMaterial(renderer, PPtr<Object>(55), 0);
    ASSERT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(55, renderer.GetMaterial(0).GetInstanceID());
    RendererBounds parts;
    ASSERT_TRUE(GetRendererBounds(renderer, parts));
    // The object keeps its default transform, so the world centre equals the local one: x from 0
    // to 2 and y from 0 to 1 give (1, 0.5, 0).
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.0f), parts.world.GetCenter());
    AABB bounds;
    ASSERT_TRUE(CalculateWorldAABB(go, &bounds));
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.0f), bounds.GetCenter());
}
} // namespace
