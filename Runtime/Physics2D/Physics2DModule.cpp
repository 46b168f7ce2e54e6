#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <new>

// The module's classes not built yet keep their stand-in rows.
#define ORVEX_PHYSICS2D_STAND_IN_JOINTS(X)                                                     \
    X(Joint2D) X(AnchoredJoint2D) X(SpringJoint2D) X(DistanceJoint2D) X(HingeJoint2D) X(SliderJoint2D)       \
        X(WheelJoint2D)
#define ORVEX_DECLARE_PHYSICS2D_REGISTRAR(Name) void RegisterClass_##Name();
#define ORVEX_CALL_PHYSICS2D_REGISTRAR(Name) RegisterClass_##Name();
ORVEX_PHYSICS2D_STAND_IN_JOINTS(ORVEX_DECLARE_PHYSICS2D_REGISTRAR)

void RegisterModuleClasses_Physics2D(ClassRegistrationContext&)
{
    RegisterClass_Physics2DSettings();
    RegisterClass_Rigidbody2D();
    RegisterClass_PhysicsMaterial2D();
    RegisterClass_Collider2D();
    RegisterClass_CircleCollider2D();
    RegisterClass_PolygonCollider2D();
    RegisterClass_BoxCollider2D();
    RegisterClass_EdgeCollider2D();
    ORVEX_PHYSICS2D_STAND_IN_JOINTS(ORVEX_CALL_PHYSICS2D_REGISTRAR)
    RegisterClass_PhysicsUpdateBehaviour2D();
    RegisterClass_ConstantForce2D();
    RegisterClass_Effector2D();
    RegisterClass_AreaEffector2D();
    RegisterClass_PointEffector2D();
    RegisterClass_PlatformEffector2D();
    RegisterClass_SurfaceEffector2D();
}

void RegisterModuleICalls_Physics2D()
{
    ExportPhysics2DBindings();
}

void InitializeModule_Physics2D()
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), alignof(Physics2DManager));
    SetIPhysics2D(new (memory) Physics2DManager());
}

void CleanupModule_Physics2D()
{
    if (IPhysics2D* manager = GetIPhysics2D())
    {
        manager->~IPhysics2D();
        ORVEX_FREE(kMemPhysics2D, manager);
    }
    SetIPhysics2D(nullptr);
}

void RegisterModule_Physics2D()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Physics2D, RegisterModuleICalls_Physics2D,
                                            InitializeModule_Physics2D, CleanupModule_Physics2D);
}

void InstallPhysics2DModule()
{
    g_Physics2DModuleRegistration = RegisterModule_Physics2D;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_Physics2D();
}
