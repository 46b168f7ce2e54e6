/*
 * Follows a mesh on its way to a PhysX shape and checks each stage. ExtractDataFromMesh welds
 * equal positions and gathers the submeshes into one triangle list, CreatePxMeshFromOrvexMesh
 * cooks a mesh into a convex or triangle shape, and the physics module does the same by way of
 * baked bytes. Meshes that cannot give triangles must fail in extraction and cook to nothing.
 * MemoryStream, a growing byte buffer with a read position, is tested by itself.
 */
#include "Runtime/Dynamics/CollisionMeshCooking.h"

#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Math/Matrix4x4.h"

#include "Tests/Runtime/Dynamics/CubeMesh.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

void InitializeModule_Physics();
void CleanupModule_Physics();

namespace
{
class CollisionMeshCookingTests : public PhysicsTest
{
  protected:
    static TestMeshPtr Cube()
    {
        TestMeshPtr mesh = NewTestMesh();
        FillCubeMesh(*mesh);
        return mesh;
    }
    struct Extracted
    {
        dynamic_array<Vector3f> vertices;
        // Indices refer to the welded vertices; remap has an entry for each source vertex, naming
        // the welded one it became.
        dynamic_array<unsigned short> indices, remap;
    };
};

TEST_F(CollisionMeshCookingTests, ACubeWeldsToEightCornersAndCooksToAnEightPointHull)
{
    TestMeshPtr cube = Cube();
    Extracted out;
    ASSERT_TRUE(ExtractDataFromMesh(*cube, out.vertices, out.indices, out.remap));
    // The cube's 24 vertices are four for each of six faces, so every corner is there three times
    // and welds to one. The 36 indices stay, as twelve triangles.
    EXPECT_EQ(8u, out.vertices.size());
    EXPECT_EQ(36u, out.indices.size());
    ASSERT_EQ(24u, out.remap.size());
    Vector3f positions[24];
    cube->ExtractVertexArray(positions);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(positions[i], out.vertices[out.remap[i]]) << "vertex " << i << " keeps its position";

    // The flag picks the kind of mesh returned, so the cast must agree with it. Whoever receives
    // the mesh also releases it.
    physx::PxConvexMesh* hull = static_cast<physx::PxConvexMesh*>(
        CreatePxMeshFromOrvexMesh(cube.get(), true, Matrix4x4f::identity, kTransformTypeNoScale));
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(8u, hull->getNbVertices());
    EXPECT_EQ(12u, hull->getNbTriangles());
    hull->release();
    physx::PxTriangleMesh* triangles = static_cast<physx::PxTriangleMesh*>(
        CreatePxMeshFromOrvexMesh(cube.get(), false, Matrix4x4f::identity, kTransformTypeNoScale));
    ASSERT_NE(nullptr, triangles);
    EXPECT_EQ(8u, triangles->getNbVertices());
    EXPECT_EQ(12u, triangles->getNbTriangles());
    triangles->release();
}

// A list submesh of one triangle and a strip of 5 indices (3 triangles) give 3 + 9 indices, the
// strip's odd triangles turned to keep the winding.
TEST_F(CollisionMeshCookingTests, StripsAreConvertedAfterTheLists)
{
    // All six positions differ, so welding merges none and the indices keep their numbers.
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(1, 1, 0), Vector3f(0, 2, 0), Vector3f(1, 2, 0)};
    const UInt16 list[] = {0, 1, 2};
    const UInt16 strip[] = {0, 1, 2, 3, 4};
    TestMeshPtr mesh = NewTestMesh();
    mesh->SetVertices(vertices, 6);
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(list, 3, 0, kPrimitiveTriangles);
    mesh->SetIndices(strip, 5, 1, kPrimitiveTriangleStrip);
    Extracted out;
    ASSERT_TRUE(ExtractDataFromMesh(*mesh, out.vertices, out.indices, out.remap));
    // The strip reads as 0 1 2, 1 2 3 and 2 3 4; the middle one has its first two indices swapped
    // to 2 1 3, or it would face the other way.
    const std::vector<unsigned short> expected = {0, 1, 2, 0, 1, 2, 2, 1, 3, 2, 3, 4};
    EXPECT_EQ(expected, std::vector<unsigned short>(out.indices.begin(), out.indices.end()));
}

// Meshes that cannot give triangles say why (or, without vertices, nothing) and cook to nothing.
TEST_F(CollisionMeshCookingTests, MeshesWithoutTrianglesAreRefusedWithTheirMessage)
{
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const UInt16 lines[] = {0, 1, 1, 2};
    const UInt16 past[] = {0, 1, 3};
    // The unreadable mesh also has no vertices yet must give its message, so readability has to be
    // checked before the silent refusal of an empty mesh.
    const struct
    {
        const char* name;
        int vertexCount;
        const UInt16* indices;
        unsigned indexCount;
        GfxPrimitiveType topology;
        bool readable;
        const char* message; // null: refused silently
    } cases[] = {
        {"lines", 3, lines, 4, kPrimitiveLines, true, "Failed to extract collision data: non-triangle mesh."},
        {"no vertices", 0, nullptr, 0, kPrimitiveTriangles, true, nullptr},
        {"no indices", 3, nullptr, 0, kPrimitiveTriangles, true, "Failed getting triangles. Submesh 0 has no indices."},
        {"not readable", 0, nullptr, 0, kPrimitiveTriangles, false,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"},
        {"index past the vertices", 3, past, 3, kPrimitiveTriangles, true, "a triangle index is past the mesh's vertices"},
    };
    for (const auto& c : cases)
    {
        s_Logs.clear();
        TestMeshPtr mesh = NewTestMesh();
        if (c.vertexCount != 0)
            mesh->SetVertices(vertices, (size_t)c.vertexCount);
        mesh->SetSubMeshCount(1);
        if (c.indices != nullptr)
        {
            // As a file may hold them: sized unchecked, then the bytes put in place.
            mesh->SetIndexData(0, c.indexCount, nullptr, c.topology, kMeshIndices16 | kMeshIndicesDontCheck);
            memcpy(const_cast<UInt16*>(mesh->GetSubMeshBuffer16(0)), c.indices, c.indexCount * sizeof(UInt16));
        }
        mesh->SetIsReadable(c.readable);
        Extracted out;
        EXPECT_FALSE(ExtractDataFromMesh(*mesh, out.vertices, out.indices, out.remap)) << c.name;
        // A refusal with a message logs it exactly once; a silent one must leave the log empty.
        // The count is taken before cooking is tried, since that may log as well.
        EXPECT_EQ(c.message != nullptr ? 1 : 0, c.message != nullptr ? CountLogsContaining(c.message) : (int)s_Logs.size())
            << c.name;
        EXPECT_EQ(nullptr, CreatePxMeshFromOrvexMesh(mesh.get(), true, Matrix4x4f::identity, kTransformTypeNoScale))
            << c.name;
    }
}

TEST_F(CollisionMeshCookingTests, StreamsGrowByPagesOrTwiceTheWriteAndReadWhatRemains)
{
    std::vector<unsigned char> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)i;
    MemoryStream small(nullptr, 0);
    EXPECT_EQ(10u, small.write(bytes.data(), 10));
    // Growth is the larger of one 4096-byte page and twice the write. Ten bytes take a page; the
    // 5000 after them do not fit and add 10000, giving 14096.
    EXPECT_EQ(4096u, small.GetCapacity());
    EXPECT_EQ(5000u, small.write(bytes.data(), 5000));
    EXPECT_EQ(4096u + 10000u, small.GetCapacity());
    MemoryStream large(nullptr, 0);
    large.write(bytes.data(), 5000);
    EXPECT_EQ(10000u, large.GetCapacity());
    unsigned char read[6000];
    EXPECT_EQ(5000u, large.read(read, sizeof(read))) << "only what was written";
    EXPECT_EQ(0, memcmp(read, bytes.data(), 5000));
    EXPECT_EQ(0u, large.read(read, 1));

    MemoryStream over(bytes.data(), 100);
    EXPECT_EQ(60u, over.read(read, 60));
    // Of the 100 bytes given, 60 are gone, so 40 remain although 60 are asked for. The first of
    // them has the value 60, its place in the buffer.
    EXPECT_EQ(40u, over.read(read, 60)) << "the given length bounds the read";
    EXPECT_EQ(60, read[0]);
}

// Baked bytes come back as a convex mesh through the module; anything else gives none.
TEST_F(CollisionMeshCookingTests, BakedBytesMakeAMeshThroughTheModule)
{
    InitializeModule_Physics();
    IPhysics& physics = *GetIPhysics();
    TestMeshPtr cube = Cube();
    dynamic_array<unsigned char, 16> baked;
    physics.BakeNxMeshStreamFromOrvexMesh(cube.get(), true, false, baked);
    ASSERT_FALSE(baked.empty());
    PhysicsModuleMesh* mesh = physics.CreateNxMeshFromNxStream(true, baked.data(), baked.size());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(8u, reinterpret_cast<physx::PxConvexMesh*>(mesh)->getNbVertices());
    physics.ReleaseNxConvexMesh(mesh);
    // The bytes hold a convex mesh, so asking for triangles must fail and not return a wrongly
    // typed mesh.
    EXPECT_EQ(nullptr, physics.CreateNxMeshFromNxStream(false, baked.data(), baked.size())) << "the other kind";
    EXPECT_EQ(nullptr, physics.CreateNxMeshFromNxStream(true, baked.data(), baked.size() - 1));
    // The size is 2 to the power 32, which cut to 32 bits would be 0, so it has to be refused as
    // it comes, before the far shorter buffer is read.
    EXPECT_EQ(nullptr, physics.CreateNxMeshFromNxStream(true, baked.data(), 0x100000000ul)) << "past 32 bits";

    PhysicsModuleMesh* shared = physics.CreateNxMeshFromOrvexMesh(cube.get(), false, Matrix4x4f::identity,
                                                                  kTransformTypeNoScale);
    ASSERT_NE(nullptr, shared);
    // Meshes go back before the module that made them is shut down.
    physics.ReleaseNxTriangleMesh(shared);
    CleanupModule_Physics();
}
} // namespace
