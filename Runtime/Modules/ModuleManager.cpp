/*
 * Holds the single module manager and fills it from the registration slots of the modules linked
 * in. Load calls each filled slot, whose function is expected to come back through
 * RegisterModuleOnce, then runs the pending initialisations and the extra callbacks. The order of
 * the slot calls decides the order within the callback arrays.
 */
#include "Runtime/Modules/ModuleManager.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Constant-initialised, so it exists before any static constructor asks for it.
ModuleManager s_ModuleManager;
} // namespace

void ValidateRegisteredClassID(ClassRegistrationContext&, int, const char*) {}

ModuleManager& ModuleManager::Get()
{
    return s_ModuleManager;
}

void ModuleManager::Load()
{
    if (m_Loaded)
        return;
    // Modules register first, so their entries are in the arrays when the init callbacks receive
    // the manager. The flag is set last, so IsLoaded is still false inside those callbacks.
    RegisterStaticallyLinkedModules();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    m_InitCallbacks.Invoke(*this);
    m_Loaded = true;
}

// Has to come before Load: a callback added later is stored, but Load returns early and does not
// run it.
void ModuleManager::AddInitCallback(InitCallback callback)
{
    m_InitCallbacks.Register(callback);
}

void ModuleManager::RegisterModuleOnce(ClassRegistrationFunc registerClasses, void (*registerICalls)(),
                                       void (*initialize)(), void (*cleanup)())
{
    // Taking each function out before putting it in leaves one entry after a repeated call, so a
    // module is not initialised or cleaned up twice.
    m_ModuleRegisterClasses.Unregister(registerClasses);
    m_ModuleRegisterICalls.Unregister(registerICalls);
    m_ModuleInitialize.Unregister(initialize);
    m_ModuleCleanup.Unregister(cleanup);
    m_ModuleRegisterClasses.Register(registerClasses);
    m_ModuleRegisterICalls.Register(registerICalls);
    m_ModuleInitialize.Register(initialize);
    m_ModuleCleanup.Register(cleanup);
}

// A null slot is skipped without holding a place in the arrays. Reordering these calls reorders
// every module callback.
void RegisterStaticallyLinkedModules()
{
    if (g_UIModuleRegistration != nullptr)
        g_UIModuleRegistration();
    if (g_NScreenModuleRegistration != nullptr)
        g_NScreenModuleRegistration();
    if (g_AnimationModuleRegistration != nullptr)
        g_AnimationModuleRegistration();
    if (g_ParticleSystemModuleRegistration != nullptr)
        g_ParticleSystemModuleRegistration();
    if (g_ParticlesLegacyModuleRegistration != nullptr)
        g_ParticlesLegacyModuleRegistration();
    if (g_TerrainModuleRegistration != nullptr)
        g_TerrainModuleRegistration();
    if (g_NavMeshModuleRegistration != nullptr)
        g_NavMeshModuleRegistration();
    // Terrain physics is called ahead of 3D physics, and its functions therefore run ahead too.
    if (g_TerrainPhysicsModuleRegistration != nullptr)
        g_TerrainPhysicsModuleRegistration();
    if (g_PhysicsModuleRegistration != nullptr)
        g_PhysicsModuleRegistration();
    if (g_Physics2DModuleRegistration != nullptr)
        g_Physics2DModuleRegistration();
    if (g_AudioModuleRegistration != nullptr)
        g_AudioModuleRegistration();
    if (g_TextRenderingModuleRegistration != nullptr)
        g_TextRenderingModuleRegistration();
    if (g_UmbraModuleRegistration != nullptr)
        g_UmbraModuleRegistration();
}
