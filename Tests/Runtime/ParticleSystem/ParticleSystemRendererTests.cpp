#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
class ParticleSystemRendererTests : public ParticleSystemFixture
{
  protected:
    // A one-submesh mesh of vertexCount vertices whose submesh holds indices with that topology.
    Mesh& NewMesh(int vertexCount, const std::vector<UInt16>& indices, GfxPrimitiveType topology,
                  int submeshes = 1)
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        std::vector<Vector3f> positions((size_t)vertexCount, Vector3f(0, 0, 0));
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount((unsigned)submeshes);
        for (int s = 0; s < submeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(indices.data(), (unsigned)indices.size(), (unsigned)s, topology));
        return *mesh;
    }
    static ParticleSystemRenderer& NewRenderer()
    {
        Orvex::GameObject& go = CreateGameObject("Drawn", "Transform", "ParticleSystemRenderer", nullptr);
        return *go.QueryComponent<ParticleSystemRenderer>();
    }
};

std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(ParticleSystemRendererTests, SettingsKeysDefaultsAndLoadedClamps)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    EXPECT_EQ(kRendererParticleSystem, renderer.GetRendererType());
    EXPECT_EQ(0.5f, renderer.GetMaxParticleSize());
    EXPECT_EQ(2.0f, renderer.GetLengthScale());
    EXPECT_EQ(1.0f, renderer.GetNormalDirection());
    EXPECT_EQ(kParticleRenderBillboard, renderer.GetRenderMode());
    EXPECT_FALSE(renderer.GetVisible()); // out of the scene until a system is there

    TypeTree tree;
    BuildTypeTree(renderer, tree);
    const std::vector<std::string> names = ChildNames(tree);
    const std::vector<std::string> expected = {
        "m_RenderMode",      "m_MaxParticleSize", "m_CameraVelocityScale",
        "m_VelocityScale",   "m_LengthScale",     "m_SortingFudge",
        "m_NormalDirection", "m_SortMode",        "m_Mesh",
        "m_Mesh1",           "m_Mesh2",           "m_Mesh3"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(names.end() - (long)expected.size(), names.end()));

    struct Case
    {
        float maxSize, normal;         // written
        float loadedMax, loadedNormal; // after the load's consistency check
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{-1.0f, 2.0f, 0.0f, 1.0f}, {nan, -0.5f, 0.0f, 0.0f}, {0.25f, 0.5f, 0.25f, 0.5f}};
    for (const Case& c : cases)
    {
        renderer.SetMaxParticleSize(c.maxSize);
        renderer.SetNormalDirection(c.normal);
        renderer.SetSortMode(kSortOldestFirst);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(renderer);
        ParticleSystemRenderer& loaded = NewRenderer();
        ASSERT_FALSE(ReadStreamed<false>(loaded, bytes).failed);
        loaded.CheckConsistency();
        EXPECT_EQ(c.loadedMax, loaded.GetMaxParticleSize()) << c.maxSize;
        EXPECT_EQ(c.loadedNormal, loaded.GetNormalDirection()) << c.normal;
        EXPECT_EQ(kSortOldestFirst, loaded.GetSortMode());
    }
    // Script writes are not clamped; mesh mode is never batched.
    renderer.SetMaxParticleSize(-3.0f);
    EXPECT_EQ(-3.0f, renderer.GetMaxParticleSize());
    EXPECT_TRUE(renderer.AllowsBatching());
    renderer.SetRenderMode(kParticleRenderMesh);
    EXPECT_FALSE(renderer.AllowsBatching());
}

TEST_F(ParticleSystemRendererTests, UsableMeshesArePackedToTheFrontAsTriangleLists)
{
    Mesh& strip = NewMesh(5, {0, 1, 2, 3, 4}, kPrimitiveTriangleStrip);
    Mesh& list = NewMesh(3, {0, 1, 2}, kPrimitiveTriangles);
    Mesh& twoSubmeshes = NewMesh(3, {0, 1, 2}, kPrimitiveTriangles, 2);
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetMeshSlot(1, PPtr<Mesh>(&strip));
    renderer.SetMeshSlot(2, PPtr<Mesh>(&twoSubmeshes));
    renderer.SetMeshSlot(3, PPtr<Mesh>(&list));
    renderer.UpdateCachedMesh();
    EXPECT_EQ(&strip, renderer.GetCachedMesh(0));
    EXPECT_EQ(&list, renderer.GetCachedMesh(1));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(2));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(3));
    const dynamic_array<UInt16>& indices = renderer.GetCachedMeshIndices(0);
    const std::vector<UInt16> expected = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    EXPECT_EQ(expected, std::vector<UInt16>(indices.begin(), indices.end()));
    EXPECT_EQ(3u, renderer.GetCachedMeshIndices(1).size());

    // The "mesh" property sets slot 0 and re-caches.
    renderer.SetMesh(&list);
    EXPECT_EQ(&list, renderer.GetMesh());
    EXPECT_EQ(&list, renderer.GetCachedMesh(0));
    EXPECT_EQ(&strip, renderer.GetCachedMesh(1));

    // A deleted mesh empties its slot; the others keep theirs until the next re-cache.
    DestroySingleObject(&strip);
    EXPECT_EQ(&list, renderer.GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(1));
    EXPECT_EQ(&list, renderer.GetCachedMesh(2));
}

TEST_F(ParticleSystemRendererTests, AMeshWhoseIndicesPassItsVerticesIsDropped)
{
    Mesh& mesh = NewMesh(4, {0, 1, 3}, kPrimitiveTriangles);
    Mesh& good = NewMesh(3, {0, 1, 2}, kPrimitiveTriangles);
    ParticleSystemRenderer& renderer = NewRenderer();
    renderer.SetMeshSlot(0, PPtr<Mesh>(&mesh));
    renderer.SetMeshSlot(1, PPtr<Mesh>(&good));
    renderer.UpdateCachedMesh();
    ASSERT_EQ(&mesh, renderer.GetCachedMesh(0));

    // An edit leaves index 3 without its vertex: the edit's notice re-caches without the mesh.
    mesh.ResizeVertices(2, mesh.GetAvailableChannels());
    mesh.NotifyObjectUsers(kDidModifyMesh);
    EXPECT_EQ(&good, renderer.GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(1));
    EXPECT_EQ(3u, renderer.GetCachedMeshIndices(0).size());
}

TEST_F(ParticleSystemRendererTests, AttachedSystemsStopAtOwnRenderersAndAtObjectsWithoutSystems)
{
    ParticleSystem& root = NewSystem(true);
    ParticleSystem& child = NewSystem(false, &root, "Child");
    ParticleSystem& grandchild = NewSystem(false, &child, "Grandchild");
    ParticleSystem& drawsItself = NewSystem(true, &root, "Own Renderer");
    ParticleSystem& underOwn = NewSystem(false, &drawsItself, "Under Own Renderer");
    Orvex::GameObject& plain = CreateGameObject("Plain", "Transform", nullptr);
    TransformOf(plain).SetParent(&TransformOf(root));
    ParticleSystem& underPlain = NewSystem(false, nullptr, "Under Plain");
    TransformOf(underPlain).SetParent(&TransformOf(plain));
    AddParticles(root, {1});
    AddParticles(child, {1, 2});
    AddParticles(grandchild, {1, 2, 3});
    AddParticles(drawsItself, {1, 2, 3, 4});
    AddParticles(underOwn, {1, 2, 3, 4, 5});
    AddParticles(underPlain, {1, 2, 3, 4, 5, 6});

    size_t count = 0;
    ParticleSystemRenderer::CalculateTotalParticleCount(count, root, true);
    EXPECT_EQ(6u, count);
    count = 0;
    ParticleSystemRenderer::CalculateTotalParticleCount(count, drawsItself, true);
    EXPECT_EQ(9u, count);
    count = 0;
    ParticleSystemRenderer::CalculateTotalParticleCount(count, drawsItself, false);
    EXPECT_EQ(0u, count);

    ParticleSystemRenderer::SetUsesAxisOfRotationRec(root, true);
    EXPECT_TRUE(grandchild.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(drawsItself.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(underPlain.GetParticles().usesAxisOfRotation);
}

TEST_F(ParticleSystemRendererTests, BoundsOfChildrenReachTheRootRenderersSpace)
{
    // The root at (10, 0, 0) turned 90 degrees about y; a local child 2 further along the root's
    // x axis (world -z); a world-space child with a box around (10, 0, 5).
    ParticleSystem& root = NewSystem(true);
    TransformOf(root).SetPosition(Vector3f(10, 0, 0));
    TransformOf(root).SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 1.5707964f));
    ParticleSystem& local = NewSystem(false, &root, "Local");
    TransformOf(local).SetLocalPosition(Vector3f(2, 0, 0));
    TransformOf(local).SetLocalRotation(Quaternionf::identity());
    ParticleSystem& world = NewSystem(false, &root, "World");
    world.SetSimulationSpace(kSimWorld);
    TransformOf(world).SetLocalPosition(Vector3f(-7, 3, 3)); // ignored: its box is in world space
    root.GetState().minMaxAABB = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    local.GetState().minMaxAABB = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    world.GetState().minMaxAABB = MinMaxAABB(Vector3f(9.5f, -0.5f, 4.5f), Vector3f(10.5f, 0.5f, 5.5f));

    MinMaxAABB bounds;
    ParticleSystemRenderer::CombineBoundsRec(root, bounds, true);
    // In the root's space: the world box at (10, 0, 5) lies at local x = -5.
    EXPECT_NEAR(-5.5f, bounds.GetMin().x, 1e-4f);
    EXPECT_NEAR(2.5f, bounds.GetMax().x, 1e-4f);
    EXPECT_NEAR(-1.0f, bounds.GetMin().y, 1e-4f);
    EXPECT_NEAR(1.0f, bounds.GetMax().z, 1e-4f);

    // The system hands the renderer its bounds after an update; the renderer joins the scene.
    root.Clear(true);
    ParticleSystemRenderer& renderer = *root.GetRenderer();
    EXPECT_TRUE(renderer.IsInUpdateList());
    Renderer::UpdateAllRenderersInternal();
    EXPECT_TRUE(renderer.GetVisible());
    EXPECT_TRUE(renderer.IsInScene());
    // The emptied root is a point at its origin; the children's boxes stay as they were.
    const MinMaxAABB handed(renderer.GetLocalBounds());
    EXPECT_NEAR(-5.5f, handed.GetMin().x, 1e-4f);
    EXPECT_NEAR(2.5f, handed.GetMax().x, 1e-4f);
    // World bounds: the renderer's position and rotation (local x along world -z).
    AABB worldBox;
    renderer.GetWorldAABB(worldBox);
    EXPECT_NEAR(1.5f, worldBox.GetCenter().z, 1e-4f);
    EXPECT_NEAR(4.0f, worldBox.GetExtent().z, 1e-4f);
}
} // namespace
