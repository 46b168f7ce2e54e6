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
    if (m_SharedPhysicsMesh != nullptr || m_SharedConvexPhysicsMesh != nullptr)
        m_Changed = true;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxMesh(Mesh& mesh)
{
    if (m_SharedPhysicsMesh == nullptr)
        m_SharedPhysicsMesh = CreateShape(mesh, false);
    return m_SharedPhysicsMesh;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxConvexMesh(Mesh& mesh)
{
    if (m_SharedConvexPhysicsMesh == nullptr)
        m_SharedConvexPhysicsMesh = CreateShape(mesh, true);
    return m_SharedConvexPhysicsMesh;
}

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh, unsigned usageFlags)
{
    if ((usageFlags & 4) && m_SharedPhysicsMesh == nullptr)
        m_SharedPhysicsMesh = CreateShape(mesh, false);
    if ((usageFlags & 2) && m_SharedConvexPhysicsMesh == nullptr)
        m_SharedConvexPhysicsMesh = CreateShape(mesh, true);
}

void CollisionMeshData::Cleanup()
{
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr)
    {
        if (m_SharedPhysicsMesh != nullptr)
            physics->ReleaseNxTriangleMesh(m_SharedPhysicsMesh);
        if (m_SharedConvexPhysicsMesh != nullptr)
            physics->ReleaseNxConvexMesh(m_SharedConvexPhysicsMesh);
    }
    m_SharedPhysicsMesh = nullptr;
    m_SharedConvexPhysicsMesh = nullptr;
}
