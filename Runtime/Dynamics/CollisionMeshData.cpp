/*
 * Caches one triangle and one convex shape per mesh, built on first request or ahead of time from
 * usage flags, and hands them back through the physics interface. A build that yields null leaves
 * its slot empty, so the next request tries again.
 */
#include "Runtime/Dynamics/CollisionMeshData.h"

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
PhysicsModuleMesh* CreateShape(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return nullptr;
    return physics->CreateNxMeshFromOrvexMesh(&mesh, convex, Matrix4x4f::identity, kTransformTypeNoScale);
}
} // namespace

void CollisionMeshData::VertexDataHasChanged()
{
    // A change before the first cook needs no mark, since that cook will read the new vertices.
    if (m_SharedPxMesh != nullptr || m_SharedPxConvexMesh != nullptr)
        m_VertexDataDirty = true;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxMesh(Mesh& mesh)
{
    if (m_SharedPxMesh == nullptr)
        m_SharedPxMesh = CreateShape(mesh, false);
    return m_SharedPxMesh;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxConvexMesh(Mesh& mesh)
{
    if (m_SharedPxConvexMesh == nullptr)
        m_SharedPxConvexMesh = CreateShape(mesh, true);
    return m_SharedPxConvexMesh;
}

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh, unsigned usageFlags)
{
    // Flags of 6 build both shapes; a slot already filled, for example from baked bytes, is kept.
    if ((usageFlags & 4) && m_SharedPxMesh == nullptr)
        m_SharedPxMesh = CreateShape(mesh, false);
    if ((usageFlags & 2) && m_SharedPxConvexMesh == nullptr)
        m_SharedPxConvexMesh = CreateShape(mesh, true);
}

void CollisionMeshData::Cleanup()
{
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr)
    {
        if (m_SharedPxMesh != nullptr)
            physics->ReleaseNxTriangleMesh(m_SharedPxMesh);
        if (m_SharedPxConvexMesh != nullptr)
            physics->ReleaseNxConvexMesh(m_SharedPxConvexMesh);
    }
    // Cleared even without a physics module, so a repeated call, such as the destructor's,
    // releases nothing twice.
    m_SharedPxMesh = nullptr;
    m_SharedPxConvexMesh = nullptr;
}
