#pragma once

// A mesh's cooked collision meshes: one triangle and one convex mesh shared by the mesh colliders
// that use the mesh unscaled, each from the mesh file's pre-cooked bytes or cooked once from the
// vertices at the identity, and whether the vertices changed after a cook. Everything goes through
// the physics module's interface; the handles stay null while no module is there. Loading thread
// while the mesh loads, main thread afterwards.

#include <cstddef>

class Mesh;
struct PhysicsModuleMesh;

class CollisionMeshData
{
  public:
    CollisionMeshData() {}
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // Marks the cooked meshes stale when one exists; they stay cached.
    void VertexDataHasChanged();
    PhysicsModuleMesh* GetSharedNxMesh(Mesh& mesh);
    PhysicsModuleMesh* GetSharedNxConvexMesh(Mesh& mesh);
    // Builds the shapes the usage flags ask for (4 triangle, 2 convex) that are not there yet.
    void AwakeFromLoadThreaded(Mesh& mesh, unsigned usageFlags);
    void AwakeFromLoad() {}
    // Gives both shapes back to the physics module.
    void Cleanup();
    // The baked arrays: read into physics meshes (dropped without a physics module), written empty.
    template <class TransferFunction> void Transfer(TransferFunction& transfer, Mesh& mesh);
    // Meshes from pre-cooked bytes; an empty array keeps its mesh. The module refuses bytes that
    // are not its own checked format, which leaves the mesh to be cooked from the vertices.
    void SetBakedMeshes(const void* convex, size_t convexSize, const void* triangles, size_t trianglesSize);

    // Set once the vertices changed after a cook, never cleared: colliders then cook their own.
    bool IsVertexDataDirty() const { return m_VertexDataDirty; }

  private:
    PhysicsModuleMesh* m_SharedPxMesh = nullptr;
    PhysicsModuleMesh* m_SharedPxConvexMesh = nullptr;
    bool m_VertexDataDirty = false;
};
