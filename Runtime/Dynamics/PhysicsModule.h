/*
 * Declares the adapter that lets other engine code use physics through IPhysics alone, without the
 * kit's types. Its overrides keep no data here and pass each call on to the object or function
 * concerned. InitializePhysicsModule must have run before the interface is used, and
 * CleanupPhysicsModule ends its use.
 */
#pragma once

#include "Runtime/Interfaces/IPhysics.h"

// The physics module's services to code outside 3D physics, installed with SetIPhysics from module
// initialisation to module clean-up.
class PhysicsModule : public IPhysics
{
  public:
    // Clean-up calls this by hand, since the instance is not made with plain new.
    virtual ~PhysicsModule() {}

    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) override;
    void GetRigidBodyState(const Rigidbody& body, RigidBodyState* state) override;
    Vector3f GetRigidBodyVelocity(const Rigidbody& body) override;
    Vector3f GetGravity() override;
    void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) override;
    MonoObject* ConvertContactToMono(Collision* collision) override;
    int GetColliderMaterialInstanceID(Collider& collider) override;
    int GetColliderSharedMeshInstanceID(MeshCollider& collider) override;
    // The convex flag decides which release method the returned handle needs later.
    PhysicsModuleMesh* CreateNxMeshFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scale,
                                                 TransformType transformType) override;
    void BakeNxMeshStreamFromOrvexMesh(Mesh* mesh, bool convex, bool bigEndianTarget,
                                       dynamic_array<unsigned char, 16>& out) override;
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth& cloth, void* vertices, void* normals, void* tangents,
                                           unsigned long count, bool readBack) override;
    void ReleaseHeightField(void* heightField) override;
    // The description is passed untyped and read as the kit's height field description; null gives
    // null.
    void* CreateNxHeightField(void* description) override;
    void ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh) override;
    void ReleaseNxConvexMesh(PhysicsModuleMesh* mesh) override;
    PhysicsModuleMesh* CreateNxMeshFromNxStream(bool convex, const void* data, unsigned long size) override;
    void DeleteMemoryStream(PhysicsModuleStream* stream) override;
};

void InitializePhysicsModule();
void CleanupPhysicsModule();

// InstallPhysicsClasses puts it into the module manager's slot.
void RegisterModule_Physics();
