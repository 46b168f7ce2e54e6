#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"

// A mesh collider (class 64): the convex hull of a mesh, or the mesh's triangles on a static actor
// or a kinematic body. The mesh's own cooked meshes serve an axis-aligned positive scale through
// the kit's mesh scale; a mirrored or sheared scale, or vertices changed since the mesh cooked,
// make the collider cook a private mesh with the scale built in, which it owns and releases.
class MeshCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64)
    MeshCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // Version 2: the collider, "m_Convex", aligned, "m_Mesh".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Whether the shape's mesh is the Mesh's own (false: the collider's private one).
    bool UsesSharedPhysicsMesh() const { return m_SharedPhysicsMesh; }

    void DidDeleteMesh() { Cleanup(); }
    // The kit mesh (triangle or convex by the flag) and the scale to give it; null when the mesh is
    // missing, empty or cooks to nothing.
    void* ExtractMeshGeometry(Vector3f& scale);
    // A non-uniform scale that is mirrored or sheared by more than 0.01.
    bool IsScaleBakingRequired() const;

    static void InitializeClass();
    static void CleanupClass() {}

  private:
    void CreateShape(void* mesh, const Vector3f& scale, const Rigidbody* ignore);
    // Gives a private mesh back to the kit; the Mesh's own stay.
    void ReleaseOwnMesh(void* mesh, bool convex);

    bool m_Convex;
    bool m_SharedPhysicsMesh;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_BuiltFromMesh;
    MeshUserNode m_MeshNode;
    QueuedColliderError m_QueuedError;
    ListNode<QueuedColliderError> m_QueuedErrorNode;
};

void RegisterClass_MeshCollider();
