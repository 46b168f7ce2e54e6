#pragma once

// A mesh's physics shapes: its shared convex and triangle physics meshes, made on first use
// through the physics module, and whether the mesh changed since they were made. The least of the
// physics subsystem's mesh data; the handles stay null while no physics module is there.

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

    // Marks the shapes stale when one exists.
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
    // Physics meshes from the physics kit's cooked streams; an empty stream keeps its shape.
    void SetBakedMeshes(const void* convex, size_t convexSize, const void* triangles, size_t trianglesSize);

    bool HasChanged() const { return m_Changed; }
    void ClearChanged() { m_Changed = false; }

  private:
    PhysicsModuleMesh* m_SharedPhysicsMesh = nullptr;
    PhysicsModuleMesh* m_SharedConvexPhysicsMesh = nullptr;
    bool m_Changed = false;
};
