/*
 * Implements the IPhysics services by forwarding them to bodies, colliders, the physics manager
 * and the mesh cooking functions, and wires the module into the engine. RegisterModule_Physics
 * gives the module manager four callbacks: class registration, internal calls, initialisation and
 * clean-up. The initialisation callback builds one PhysicsModule, keeps it in s_PhysicsModule and
 * installs it with SetIPhysics; the clean-up callback destroys it and clears the interface.
 * Meshes, height fields and streams leave here as opaque pointers and are cast back without a
 * check, so each must return to the release method of its own kind.
 */
#include "Runtime/Dynamics/PhysicsModule.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ConvertContactToMono.h"
#include "Runtime/Dynamics/CollisionMeshCooking.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/Cloth.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"

#include <new>

// The module's classes in registration order; rows not built yet reach their stand-in registrars.
#define ORVEX_PHYSICS_MODULE_CLASSES(X)                                                                      \
    X(Rigidbody)                                                                                             \
    X(PhysicsManager) X(Collider) X(Joint) X(HingeJoint) X(MeshCollider) X(BoxCollider) X(ConstantForce)     \
        X(PhysicMaterial) X(SphereCollider) X(CapsuleCollider) X(FixedJoint) X(CharacterController)          \
            X(CharacterJoint) X(SpringJoint) X(WheelCollider) X(ConfigurableJoint) X(Cloth)
// The class list is expanded twice: here into declarations, and in RegisterModuleClasses_Physics
// into calls. A name added to the list therefore gets both, and must have a RegisterClass_
// function to link against.
#define ORVEX_DECLARE_PHYSICS_REGISTRAR(Name) void RegisterClass_##Name();
#define ORVEX_CALL_PHYSICS_REGISTRAR(Name) RegisterClass_##Name();
ORVEX_PHYSICS_MODULE_CLASSES(ORVEX_DECLARE_PHYSICS_REGISTRAR)

void PhysicsModule::SetRigidBodyState(Rigidbody& body, const RigidBodyState& state)
{
    // The pose goes in first and the velocities last, as four separate calls. GetRigidBodyState
    // reads the same four values, so a state read from one body can be given to another.
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidBodyState(const Rigidbody& body, RigidBodyState* state)
{
    state->position = body.GetPosition();
    state->rotation = body.GetRotation();
    state->velocity = body.GetVelocity();
    state->angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidBodyVelocity(const Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    return GetPhysicsManager().GetGravity();
}

void PhysicsModule::CapsuleColliderSetHeight(CapsuleCollider& collider, float height)
{
    collider.SetHeight(height);
}

MonoObject* PhysicsModule::ConvertContactToMono(Collision* collision)
{
    // The leading :: picks the free function. Without it the name would find this member, which
    // would call itself without end.
    return ::ConvertContactToMono(collision);
}

int PhysicsModule::GetColliderMaterialInstanceID(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int PhysicsModule::GetColliderSharedMeshInstanceID(MeshCollider& collider)
{
    return collider.GetSharedMesh().GetInstanceID();
}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromOrvexMesh(Mesh* mesh, bool convex, const Matrix4x4f& scale,
                                                            TransformType transformType)
{
    return static_cast<PhysicsModuleMesh*>(CreatePxMeshFromOrvexMesh(mesh, convex, scale, transformType));
}

void PhysicsModule::BakeNxMeshStreamFromOrvexMesh(Mesh* mesh, bool convex, bool bigEndianTarget,
                                                  dynamic_array<unsigned char, 16>& out)
{
    BakePxMeshStreamFromOrvexMesh(mesh, convex, bigEndianTarget, out);
}

void PhysicsModule::SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth& cloth, void* vertices, void* normals,
                                                      void* tangents, unsigned long stride, bool readBack)
{
    cloth.SetUpSkinnedBuffers(vertices, normals, tangents, stride);
    // The buffers must be set first, because the read-back takes no arguments and works on what
    // the cloth was given.
    if (readBack)
        cloth.ReadBackSkinnedBuffers();
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    // release drops one reference: the kit keeps the height field alive while shapes still use it.
    // A null handle is ignored.
    if (heightField != nullptr)
        static_cast<physx::PxHeightField*>(heightField)->release();
}

// The description is the kit's; a buffer that does not hold its rows × columns samples is refused.
void* PhysicsModule::CreateNxHeightField(void* description)
{
    physx::PxPhysics* sdk = GetDynamicsSDK();
    // Without an SDK, before start-up or after shutdown, the caller gets null, which
    // ReleaseHeightField accepts.
    if (sdk == nullptr || description == nullptr)
        return nullptr;
    return physx::PxCreateHeightField(*sdk, *static_cast<const physx::PxHeightFieldDesc*>(description));
}

void PhysicsModule::ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh)
{
    // The cast is unchecked: only handles made with convex false belong here, the others go to
    // ReleaseNxConvexMesh.
    if (mesh != nullptr)
        reinterpret_cast<physx::PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseNxConvexMesh(PhysicsModuleMesh* mesh)
{
    if (mesh != nullptr)
        reinterpret_cast<physx::PxConvexMesh*>(mesh)->release();
}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromNxStream(bool convex, const void* data, unsigned long size)
{
    // The cooked format's sizes are 32-bit.
    if (data == nullptr || size > 0xFFFFFFFFul)
        return nullptr;
    // The size check above keeps this cast exact: 0x100000010 would otherwise shrink to 0x10 and
    // only 16 bytes would be read.
    MemoryStream stream(data, (UInt32)size);
    return static_cast<PhysicsModuleMesh*>(CreatePxMeshFromCookedBytes(convex, stream.GetData(), stream.GetReadableLength()));
}

void PhysicsModule::DeleteMemoryStream(PhysicsModuleStream* stream)
{
    // The cast gives delete the real type, so that the MemoryStream destructor runs. The stream
    // must have been made with new; null does nothing.
    delete reinterpret_cast<MemoryStream*>(stream);
}

namespace
{
PhysicsModule* s_PhysicsModule = nullptr;
}

void InitializePhysicsModule()
{
    // A second call builds nothing and installs the same instance again.
    if (s_PhysicsModule == nullptr)
    {
        // The instance is built in place in labelled memory, so clean-up has to call the
        // destructor itself and free under the same label instead of using delete.
        void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), alignof(PhysicsModule));
        s_PhysicsModule = new (memory) PhysicsModule();
    }
    SetIPhysics(s_PhysicsModule);
}

// Frees only the module's own instance: an interface someone else installed is not ours to free.
void CleanupPhysicsModule()
{
    if (s_PhysicsModule != nullptr)
    {
        s_PhysicsModule->~PhysicsModule();
        ORVEX_FREE(kMemPhysics, s_PhysicsModule);
        s_PhysicsModule = nullptr;
    }
    // The interface is cleared even when there was no instance of our own.
    SetIPhysics(nullptr);
}

void RegisterModuleClasses_Physics(ClassRegistrationContext&)
{
    // One call for each class, in list order, so Rigidbody is registered first.
    ORVEX_PHYSICS_MODULE_CLASSES(ORVEX_CALL_PHYSICS_REGISTRAR)
}

void RegisterModuleICalls_Physics()
{
    ExportNewDynamics();
}

void InitializeModule_Physics()
{
    InitializePhysicsModule();
}

void CleanupModule_Physics()
{
    CleanupPhysicsModule();
}

void RegisterModule_Physics()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Physics, RegisterModuleICalls_Physics,
                                            InitializeModule_Physics, CleanupModule_Physics);
}
