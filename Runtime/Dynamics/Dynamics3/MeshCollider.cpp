/*
 * Turns a Mesh into the kit's triangle or hull geometry and keeps the shape in step with the mesh,
 * the convex flag and the transform's scale. Create gets a kit mesh from ExtractMeshGeometry,
 * links the collider to the Mesh as a user and passes the kit mesh to CreateShape, while
 * ScaleChanged swaps a new one into the live shape. m_SharedPhysicsMesh says whether the shape's
 * kit mesh belongs to the Mesh or to this collider, and so whether Cleanup releases it. Extraction
 * overwrites that flag, so code that replaces a mesh must read it first.
 */
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IPhysics.h"

#include <cmath>

using namespace physx;

namespace
{
const char kNonConvexOnBody[] =
    "Non-convex MeshColliders with non-kinematic Rigidbodies are no longer supported in Orvex 5.0.";

void DidDeleteMeshHandler(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->DidDeleteMesh();
}

// The kit mesh a shape's geometry holds, and whether it is a hull.
void* MeshOfShape(const PxShape& shape, bool& convex)
{
    const PxGeometryHolder geometry = shape.getGeometry();
    convex = geometry.getType() == PxGeometryType::eCONVEXMESH;
    if (convex)
        return geometry.convexMesh().convexMesh;
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        return geometry.triangleMesh().triangleMesh;
    return nullptr;
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(MeshCollider, "MeshCollider", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(MeshCollider)

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Convex(false)
    , m_SharedPhysicsMesh(false)
    , m_MeshNode(this)
    , m_QueuedErrorNode(&m_QueuedError)
{
}

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex", 0);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
}

void MeshCollider::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, DidDeleteMeshHandler,
                                              Mesh::GetClassIDStatic());
}

// A scale (2, 1, 1) with no shear passes through the kit's mesh scale and returns false. The same
// scale with an off-diagonal term of 0.02, or a diagonal of (-1, 2, 1), returns true. A matrix not
// flagged as non-uniform returns false before its entries are looked at.
bool MeshCollider::IsScaleBakingRequired() const
{
    Matrix4x4f delta;
    const TransformType type = GetTransform().CalculateTransformMatrixScaleDelta(delta);
    if ((type & kTransformTypeNonUniformScale) == 0)
        return false;
    if (delta.Get(0, 0) < 0 || delta.Get(1, 1) < 0 || delta.Get(2, 2) < 0)
        return true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && std::fabs(delta.Get(r, c)) > 0.01f)
                return true;
    return false;
}

// The result depends on m_Convex as it stands now, so callers that cast the pointer rely on the
// flag and the shape's type agreeing.
void* MeshCollider::ExtractMeshGeometry(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix4x4f delta;
    const TransformType type = GetTransform().CalculateTransformMatrixScaleDelta(delta);
    CollisionMeshData& shared = mesh->GetCollisionMesh();
    void* physicsMesh = nullptr;
    bool sharedMesh;
    if (IsScaleBakingRequired() || shared.IsVertexDataDirty())
    {
        IPhysics* physics = GetIPhysics();
        physicsMesh = physics != nullptr ? physics->CreateNxMeshFromOrvexMesh(mesh, m_Convex, delta, type) : nullptr;
        sharedMesh = false;
        // The delta is already cooked into the private mesh's vertices, so a scale other than one
        // would apply it twice.
        scale = Vector3f(1, 1, 1);
    }
    else
    {
        physicsMesh = m_Convex ? shared.GetSharedNxConvexMesh(*mesh) : shared.GetSharedNxMesh(*mesh);
        sharedMesh = true;
        // The diagonal is enough here: a non-uniform scale with larger off-diagonal terms took the
        // branch above.
        scale = Vector3f(delta.Get(0, 0), delta.Get(1, 1), delta.Get(2, 2));
    }
    // The flag follows only a mesh that came back: the shape keeps its old one otherwise.
    if (physicsMesh != nullptr)
        m_SharedPhysicsMesh = sharedMesh;
    return physicsMesh;
}

void MeshCollider::ReleaseOwnMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    // Recorded before extraction, so a mesh that yields nothing still counts as tried and
    // SetSharedMesh does not attempt it again.
    m_BuiltFromMesh = m_Mesh;
    Vector3f scale;
    void* physicsMesh = ExtractMeshGeometry(scale);
    if (physicsMesh == nullptr)
        return;
    // The node can still be linked when there was no shape to clean up, for example after
    // CreateShape refused a body, so it is unlinked before it joins this mesh's users.
    m_MeshNode.RemoveFromList();
    m_Mesh->AddObjectUser(m_MeshNode);
    CreateShape(physicsMesh, scale, ignore);
    // A private mesh no shape took would be lost.
    if (m_Shape == nullptr && !m_SharedPhysicsMesh)
        ReleaseOwnMesh(physicsMesh, m_Convex);
}

// A hull goes on any body; triangles are refused when the body found is not kinematic. A refusal
// leaves m_Shape null, which Create uses to tell that the kit mesh was not taken.
void MeshCollider::CreateShape(void* physicsMesh, const Vector3f& scale, const Rigidbody* ignore)
{
    // Withdraws the error of an earlier attempt, since this one either succeeds or queues its own.
    m_QueuedErrorNode.RemoveFromList();
    const PxMeshScale meshScale(PxVec3(scale.x, scale.y, scale.z), PxQuat());
    if (m_Convex)
    {
        PxConvexMeshGeometry geometry(static_cast<PxConvexMesh*>(physicsMesh), meshScale);
        FinalizeCreate(geometry, ignore);
        return;
    }
    const Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body != nullptr && !body->GetIsKinematic())
    {
        // The queue links a node inside this collider instead of copying the message, so the node
        // has to leave the list before the collider goes away.
        m_QueuedError.message = kNonConvexOnBody;
        m_QueuedError.collider = this;
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->QueueColliderError(m_QueuedErrorNode);
        return;
    }
    PxTriangleMeshGeometry geometry(static_cast<PxTriangleMesh*>(physicsMesh), meshScale);
    FinalizeCreate(geometry, ignore);
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    m_QueuedErrorNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // The mesh pointer is fetched while the shape still exists, and a private mesh is released
    // only after the base has dropped the shape that uses it.
    bool convex = false;
    void* physicsMesh = MeshOfShape(*m_Shape, convex);
    Super::Cleanup();
    if (!m_SharedPhysicsMesh)
        ReleaseOwnMesh(physicsMesh, convex);
}

// Replaces the geometry of the live shape instead of building a new shape. When extraction gives
// nothing, the old geometry and its ownership flag both stay as they were.
void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Saved now because ExtractMeshGeometry overwrites the flag with the new mesh's ownership.
    // Going from a sheared scale to a plain one turns it from private to shared, and the old
    // private mesh would otherwise never be released.
    const bool previousOwn = !m_SharedPhysicsMesh;
    bool convex = false;
    void* previous = MeshOfShape(*m_Shape, convex);
    Vector3f scale;
    void* physicsMesh = ExtractMeshGeometry(scale);
    if (physicsMesh == nullptr)
        return;
    const PxMeshScale meshScale(PxVec3(scale.x, scale.y, scale.z), PxQuat());
    if (convex)
    {
        PxConvexMeshGeometry geometry;
        // Starts from the shape's current geometry, so that fields other than the mesh and its
        // scale keep their values.
        m_Shape->getConvexMeshGeometry(geometry);
        geometry.convexMesh = static_cast<PxConvexMesh*>(physicsMesh);
        geometry.scale = meshScale;
        m_Shape->setGeometry(geometry);
    }
    else
    {
        PxTriangleMeshGeometry geometry;
        m_Shape->getTriangleMeshGeometry(geometry);
        geometry.triangleMesh = static_cast<PxTriangleMesh*>(physicsMesh);
        geometry.scale = meshScale;
        m_Shape->setGeometry(geometry);
    }
    // Comes after setGeometry, so the shape has let go of the old mesh before the collider gives
    // it back.
    if (previousOwn && previous != physicsMesh)
        ReleaseOwnMesh(previous, convex);
}

// Without a shape, a transform change is another chance to build one. The base goes first, and
// Create runs only if that still left no shape on an active, enabled collider.
void MeshCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
    {
        Collider::TransformChanged(mask);
        if (m_Shape == nullptr && IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    RePoseAfterTransformChange(mask);
}

// Rebuilds even when the value is the same. On an inactive object only the flag is stored.
void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // Compares with the mesh of the last Create, not with the previous m_Mesh, so assigning the
    // mesh already built costs no new shape.
    if (m_Mesh != m_BuiltFromMesh && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    // Loading writes the fields directly, past the setters, so the live shape is checked against
    // them here. If both flag and mesh changed, this first Create also updates m_BuiltFromMesh and
    // the second test finds nothing left to do.
    if (m_Shape != nullptr && (m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH) != m_Convex && active)
        Create(nullptr);
    if (m_Shape != nullptr && m_Mesh != m_BuiltFromMesh && active)
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_Convex = false;
    // A mesh already assigned is kept; only an empty reference is filled from the MeshFilter on
    // the same game object.
    if (m_Mesh.GetInstanceID() != 0 || GetGameObjectPtr() == nullptr)
        return;
    if (const MeshFilter* filter = GetGameObject().QueryComponent<MeshFilter>())
    {
        const PPtr<Mesh> mesh = filter->GetSharedMesh();
        if (mesh != m_Mesh)
        {
            m_Mesh = mesh;
            if (GetGameObject().IsActive())
                Create(nullptr);
        }
    }
}

void MeshCollider::MainThreadCleanup()
{
    // Both nodes are members of this object, so a list still holding one would point into freed
    // memory once the collider is destroyed.
    m_MeshNode.RemoveFromList();
    m_QueuedErrorNode.RemoveFromList();
    Super::MainThreadCleanup();
}
