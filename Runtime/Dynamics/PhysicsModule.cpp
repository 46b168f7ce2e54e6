#include "Runtime/Dynamics/PhysicsModule.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ConvertContactToMono.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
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
#define ORVEX_DECLARE_PHYSICS_REGISTRAR(Name) void RegisterClass_##Name();
#define ORVEX_CALL_PHYSICS_REGISTRAR(Name) RegisterClass_##Name();
ORVEX_PHYSICS_MODULE_CLASSES(ORVEX_DECLARE_PHYSICS_REGISTRAR)

void PhysicsModule::SetRigidBodyState(Rigidbody& body, const RigidBodyState& state)
{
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
    return ::ConvertContactToMono(collision);
}

int PhysicsModule::GetColliderMaterialInstanceID(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

// Mesh colliders, cooking, cloth and height fields are not built yet: the mesh and height-field
// operations make nothing and release nothing, so callers keep their null handles.
int PhysicsModule::GetColliderSharedMeshInstanceID(MeshCollider&)
{
    return 0;
}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromOrvexMesh(Mesh*, bool, const Matrix4x4f&, TransformType)
{
    return nullptr;
}

void PhysicsModule::BakeNxMeshStreamFromOrvexMesh(Mesh*, bool, bool, dynamic_array<unsigned char, 16>&) {}

void PhysicsModule::SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth&, void*, void*, void*, unsigned long, bool) {}

void PhysicsModule::ReleaseHeightField(void*) {}

void* PhysicsModule::CreateNxHeightField(void*)
{
    return nullptr;
}

void PhysicsModule::ReleaseNxTriangleMesh(PhysicsModuleMesh*) {}

void PhysicsModule::ReleaseNxConvexMesh(PhysicsModuleMesh*) {}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromNxStream(bool, const void*, unsigned long)
{
    return nullptr;
}

void PhysicsModule::DeleteMemoryStream(PhysicsModuleStream*) {}

void InitializePhysicsModule()
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), alignof(PhysicsModule));
    SetIPhysics(new (memory) PhysicsModule());
}

void CleanupPhysicsModule()
{
    if (PhysicsModule* module = static_cast<PhysicsModule*>(GetIPhysics()))
    {
        module->~PhysicsModule();
        ORVEX_FREE(kMemPhysics, module);
    }
    SetIPhysics(nullptr);
}

void RegisterModuleClasses_Physics(ClassRegistrationContext&)
{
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
