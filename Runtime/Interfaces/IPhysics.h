/*
 * Lets engine code call a physics module through an abstract class while knowing its types only by
 * forward declaration. Bodies and colliders go in by reference, and simulation state comes back by
 * value or through an out pointer. Cooked meshes travel as opaque PhysicsModuleMesh pointers: a
 * create call returns one, and a release call takes it back. Callers fetch the interface with
 * GetIPhysics and must test it for null.
 */
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstddef>

class Rigidbody;
class Collider;
class CapsuleCollider;
class MeshCollider;
class Mesh;
class Matrix4x4f;
struct Collision;
enum TransformType : unsigned char;
// Only declared here, so no default for Align is visible and uses below spell out the 16.
template <class T, size_t Align> class dynamic_array;
namespace Orvex
{
class Cloth;
}

// Cooked physics data handed through the interface without being looked into.
struct PhysicsModuleMesh;
struct PhysicsModuleStream;

// The physics module's services to the core, the terrain and the network code. Null while the
// module is absent.
class IPhysics
{
  public:
    // Exchanged by value.
    struct RigidBodyState
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f velocity;
        Vector3f angularVelocity;
    };

    virtual void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) = 0;
    virtual void GetRigidBodyState(const Rigidbody& body, RigidBodyState* state) = 0;
    virtual Vector3f GetRigidBodyVelocity(const Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) = 0;
    // The managed collision object for a contact report.
    virtual MonoObject* ConvertContactToMono(Collision* collision) = 0;
    virtual int GetColliderMaterialInstanceID(Collider& collider) = 0;
    virtual int GetColliderSharedMeshInstanceID(MeshCollider& collider) = 0;
    virtual PhysicsModuleMesh* CreateNxMeshFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scale,
                                                         TransformType transformType) = 0;
    virtual void BakeNxMeshStreamFromOrvexMesh(Mesh* mesh, bool convex, bool bigEndianTarget,
                                               dynamic_array<unsigned char, 16>& out) = 0;
    virtual void SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth& cloth, void* vertices, void* normals,
                                                   void* tangents, unsigned long count, bool readBack) = 0;
    virtual void ReleaseHeightField(void* heightField) = 0;
    virtual void* CreateNxHeightField(void* description) = 0;
    // Triangle and convex meshes share one handle type, so the compiler cannot catch a mix-up; the
    // caller has to remember which kind it created.
    virtual void ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh) = 0;
    virtual void ReleaseNxConvexMesh(PhysicsModuleMesh* mesh) = 0;
    virtual PhysicsModuleMesh* CreateNxMeshFromNxStream(bool convex, const void* data,
                                                        unsigned long size) = 0;
    // Null is ignored.
    virtual void DeleteMemoryStream(PhysicsModuleStream* stream) = 0;

  protected:
    // Protected and non-virtual, so outside code cannot delete the module through an IPhysics
    // pointer; its lifetime stays with the implementing side.
    ~IPhysics() {}
};

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
