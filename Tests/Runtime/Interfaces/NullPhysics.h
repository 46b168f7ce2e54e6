/*
 * Lets code that needs an IPhysics run without a physics engine behind it. Calls that change state
 * drop their arguments, and queries return fixed neutral values. Gravity is the one answer a test
 * can change without deriving a class.
 */
#pragma once

// A physics service that does nothing and answers zero, null or its gravity; tests derive from it
// and record or answer the calls they are about.

#include "Runtime/Interfaces/IPhysics.h"

class NullPhysics : public IPhysics
{
  public:
    void SetRigidBodyState(Rigidbody&, const RigidBodyState&) override {}
    // The output state is not written, so a caller sees whatever it held before the call.
    void GetRigidBodyState(const Rigidbody&, RigidBodyState*) override {}
    Vector3f GetRigidBodyVelocity(const Rigidbody&) override { return Vector3f::zero; }
    Vector3f GetGravity() override { return gravity; }
    void CapsuleColliderSetHeight(CapsuleCollider&, float) override {}
    MonoObject* ConvertContactToMono(Collision*) override { return nullptr; }
    int GetColliderMaterialInstanceID(Collider&) override { return 0; }
    int GetColliderSharedMeshInstanceID(MeshCollider&) override { return 0; }
    // Callers get null for a mesh; the release functions below ignore their argument, so passing
    // that null back is harmless.
    PhysicsModuleMesh* CreateNxMeshFromOrvexMesh(Mesh*, bool, const Matrix4x4f&, TransformType) override
    {
        return nullptr;
    }
    void BakeNxMeshStreamFromOrvexMesh(Mesh*, bool, bool, dynamic_array<unsigned char, 16>&) override {}
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth&, void*, void*, void*, unsigned long, bool) override {}
    void ReleaseHeightField(void*) override {}
    void* CreateNxHeightField(void*) override { return nullptr; }
    void ReleaseNxTriangleMesh(PhysicsModuleMesh*) override {}
    void ReleaseNxConvexMesh(PhysicsModuleMesh*) override {}
    PhysicsModuleMesh* CreateNxMeshFromNxStream(bool, const void*, unsigned long) override { return nullptr; }
    void DeleteMemoryStream(PhysicsModuleStream*) override {}

    // Read on each GetGravity call, so a test can change it at any point.
    Vector3f gravity = Vector3f::zero;
};
