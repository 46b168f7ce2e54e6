/*
 * Checks when CollisionMeshData asks the physics module for shapes, when it reuses them and when
 * it gives them back. A recording module takes the place of the real one and hands out fixed fake
 * pointers, so a test can tell a cooked shape from one made of baked bytes. The data objects live
 * in inner scopes because their destruction releases shapes through the installed module, which
 * must still be set then.
 */
#include "Runtime/Dynamics/CollisionMeshData.h"

#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Interfaces/NullPhysics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Hands out numbered shapes and records what it was asked.
class CollisionMeshPhysics : public NullPhysics
{
  public:
    PhysicsModuleMesh* CreateNxMeshFromOrvexMesh(Mesh*, bool convex, const Matrix4x4f&,
                                                 TransformType) override
    {
        created.push_back(convex);
        // Never a real address: the value only tells kinds apart, 0x10 and 0x20 for cooked shapes,
        // 0x30 and 0x40 for streamed ones.
        return reinterpret_cast<PhysicsModuleMesh*>((uintptr_t)(convex ? 0x20 : 0x10));
    }
    void ReleaseNxTriangleMesh(PhysicsModuleMesh*) override { ++released; }
    void ReleaseNxConvexMesh(PhysicsModuleMesh*) override { ++released; }
    PhysicsModuleMesh* CreateNxMeshFromNxStream(bool convex, const void* data, unsigned long size) override
    {
        // A refused stream is not recorded, so streams lists only accepted ones.
        if (refuseStreams)
            return nullptr;
        streams.push_back(std::string(static_cast<const char*>(data), size) + (convex ? " convex" : " triangles"));
        return reinterpret_cast<PhysicsModuleMesh*>((uintptr_t)(convex ? 0x40 : 0x30));
    }

    bool refuseStreams = false;
    std::vector<std::string> streams;
    std::vector<bool> created;
    int released = 0;
};

TEST(CollisionMeshDataTest, ShapesComeFromThePhysicsModuleOnceAndGoBackToIt)
{
    TestMeshPtr owner = NewTestMesh();
    Mesh* mesh = owner.get();
    {
        CollisionMeshData empty;
        EXPECT_EQ(nullptr, empty.GetSharedNxMesh(*mesh)); // no physics module: no shape
        empty.VertexDataHasChanged();
        EXPECT_FALSE(empty.IsVertexDataDirty());
    }
    CollisionMeshPhysics physics;
    SetIPhysics(&physics);
    {
        CollisionMeshData data;
        data.AwakeFromLoadThreaded(*mesh, 6);
        // The second load finds both shapes in place, so created still holds one entry of each
        // kind.
        data.AwakeFromLoadThreaded(*mesh, 6);
        EXPECT_EQ((std::vector<bool>{false, true}), physics.created);
        EXPECT_EQ(reinterpret_cast<PhysicsModuleMesh*>((uintptr_t)0x20), data.GetSharedNxConvexMesh(*mesh));
        EXPECT_EQ(2u, physics.created.size());
        data.VertexDataHasChanged();
        EXPECT_TRUE(data.IsVertexDataDirty());
    }
    EXPECT_EQ(2, physics.released);
    // The module is a local object, so the global pointer must not outlive it.
    SetIPhysics(nullptr);
}

// Baked bytes become the physics module's meshes, convex first; loaded shapes are not built again.
TEST(CollisionMeshDataTest, BakedStreamsGoToThePhysicsModuleAsTheyAre)
{
    TestMeshPtr owner = NewTestMesh();
    {
        CollisionMeshData dropped;
        dropped.SetBakedMeshes("cvx", 3, "tri", 3); // no physics module: the bytes are dropped
        EXPECT_EQ(nullptr, dropped.GetSharedNxConvexMesh(*owner));
    }
    CollisionMeshPhysics physics;
    SetIPhysics(&physics);
    {
        CollisionMeshData data;
        // Null bytes with size 0 are skipped, and no triangle stream is made.
        data.SetBakedMeshes("cvx", 3, nullptr, 0);
        EXPECT_EQ((std::vector<std::string>{"cvx convex"}), physics.streams);
        data.SetBakedMeshes("cvx", 3, "tris", 4);
        // One stream from the first call and two from this one, in the order convex, triangles.
        EXPECT_EQ(3u, physics.streams.size());
        EXPECT_EQ("tris triangles", physics.streams[2]);
        EXPECT_EQ(1, physics.released); // the first convex mesh, replaced
        data.AwakeFromLoadThreaded(*owner, 6);
        EXPECT_TRUE(physics.created.empty());
        // 0x30 shows that the triangle mesh came from the baked bytes and was not cooked.
        EXPECT_EQ(reinterpret_cast<PhysicsModuleMesh*>((uintptr_t)0x30), data.GetSharedNxMesh(*owner));
    }
    SetIPhysics(nullptr);
}
// Bytes the module refuses give no mesh; loading then cooks both kinds from the vertices, and
// a later change of the vertices marks them stale without cooking again.
TEST(CollisionMeshDataTest, RefusedBakedBytesLeaveTheMeshToBeCookedFromItsVertices)
{
    TestMeshPtr owner = NewTestMesh();
    CollisionMeshPhysics physics;
    physics.refuseStreams = true;
    SetIPhysics(&physics);
    {
        CollisionMeshData data;
        data.SetBakedMeshes("foreign", 7, "foreign", 7);
        EXPECT_FALSE(data.IsVertexDataDirty());
        data.VertexDataHasChanged(); // nothing cooked yet: not stale
        EXPECT_FALSE(data.IsVertexDataDirty());
        data.AwakeFromLoadThreaded(*owner, 6);
        EXPECT_EQ((std::vector<bool>{false, true}), physics.created);
        data.VertexDataHasChanged();
        EXPECT_TRUE(data.IsVertexDataDirty());
        // The stale shape is still handed out: 0x10 is the one cooked at load, and created stays
        // at two.
        EXPECT_EQ(reinterpret_cast<PhysicsModuleMesh*>((uintptr_t)0x10), data.GetSharedNxMesh(*owner));
        EXPECT_EQ(2u, physics.created.size());
    }
    EXPECT_EQ(2, physics.released);
    SetIPhysics(nullptr);
}
} // namespace
