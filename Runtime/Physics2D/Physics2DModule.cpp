/*
 * Registers the 2D physics module with the module manager as four callbacks: class registration,
 * script bindings, start-up and cleanup. Start-up builds the manager and publishes it through
 * SetIPhysics2D. Cleanup fetches that same pointer with GetIPhysics2D, so the published pointer is
 * the only record this code keeps of the object it must destroy.
 */
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Runtime/Physics2D/Joint2DKinds.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <new>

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
    RegisterClass_Joint2D();
    RegisterClass_AnchoredJoint2D();
    RegisterClass_SpringJoint2D();
    RegisterClass_DistanceJoint2D();
    RegisterClass_HingeJoint2D();
    RegisterClass_SliderJoint2D();
    RegisterClass_WheelJoint2D();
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
    // Raw aligned memory and placement new are used as a pair, so cleanup has to undo them in two
    // separate steps.
    void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), alignof(Physics2DManager));
    SetIPhysics2D(new (memory) Physics2DManager());
}

void CleanupModule_Physics2D()
{
    if (IPhysics2D* manager = GetIPhysics2D())
    {
        // The destructor is virtual, so the call through the interface destroys the whole manager.
        // It must run before the memory is released, under the same label that allocated it.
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
    // The pointer is stored in either case; when the manager has already loaded, registration is
    // also run at once.
    g_Physics2DModuleRegistration = RegisterModule_Physics2D;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_Physics2D();
}
