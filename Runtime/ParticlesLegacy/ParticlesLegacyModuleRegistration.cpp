// The legacy particles' module: its six classes, its script calls, the player-loop slot and the
// extra update made while a level load completes.

#include "Runtime/ParticlesLegacy/ParticlesLegacyModule.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"

namespace
{
// Stays null until the bindings hand theirs over; RegisterModuleICalls_ParticlesLegacy then
// registers no script calls.
void (*s_BindingsRegistrar)() = nullptr;

// One plain function serves both the player-loop slot and the load callback, which gives the
// callback array a fixed pointer to find and remove.
void ForwardUpdateAllParticleSystems()
{
    ParticleEmitter::UpdateAllParticleSystems();
}
} // namespace

void SetParticlesLegacyBindingsRegistrar(void (*registrar)())
{
    // Only stored here and called later, so it has to be set before the module registers its
    // script calls.
    s_BindingsRegistrar = registrar;
}

void RegisterModuleClasses_ParticlesLegacy(ClassRegistrationContext&)
{
    RegisterInitializeClassCallback(ParticleAnimator::GetClassIDStatic(), ParticleAnimator::RegisterClass,
                                    ParticleAnimator::InitializeClass, nullptr, ParticleAnimator::CleanupClass);
    RegisterInitializeClassCallback(EllipsoidParticleEmitter::GetClassIDStatic(),
                                    EllipsoidParticleEmitter::RegisterClass, EllipsoidParticleEmitter::InitializeClass,
                                    nullptr, EllipsoidParticleEmitter::CleanupClass);
    // The renderer and the world collider pass null where the other four classes give initialise
    // and cleanup functions.
    RegisterInitializeClassCallback(ParticleRenderer::GetClassIDStatic(), ParticleRenderer::RegisterClass, nullptr,
                                    nullptr, nullptr);
    RegisterInitializeClassCallback(WorldParticleCollider::GetClassIDStatic(), WorldParticleCollider::RegisterClass,
                                    nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(MeshParticleEmitter::GetClassIDStatic(), MeshParticleEmitter::RegisterClass,
                                    MeshParticleEmitter::InitializeClass, nullptr, MeshParticleEmitter::CleanupClass);
    RegisterInitializeClassCallback(ParticleEmitter::GetClassIDStatic(), ParticleEmitter::RegisterClass,
                                    ParticleEmitter::InitializeClass, nullptr, ParticleEmitter::CleanupClass);
}

void RegisterModuleICalls_ParticlesLegacy()
{
    if (s_BindingsRegistrar != nullptr)
        s_BindingsRegistrar();
}

void InitializeModule_ParticlesLegacy()
{
    gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems = ForwardUpdateAllParticleSystems;
    // Once, however often the module starts.
    CallbackArray& cleanup = GlobalCallbacks::Get().cleanupAfterLoad;
    // Removing first keeps a single entry; without it a second start would leave two, and each
    // completed load would update the particles twice.
    cleanup.Unregister(ForwardUpdateAllParticleSystems);
    cleanup.Register(ForwardUpdateAllParticleSystems);
}

// The player-loop slot and the load callback stay in place after cleanup, which is why
// initialising again has to cope with an entry that already exists.
void CleanupModule_ParticlesLegacy() {}

void RegisterModule_ParticlesLegacy()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_ParticlesLegacy,
                                            RegisterModuleICalls_ParticlesLegacy, InitializeModule_ParticlesLegacy,
                                            CleanupModule_ParticlesLegacy);
}

void InstallParticlesLegacyModule()
{
    // Filling the slot is enough while the manager has yet to load. Once it is loaded, the module
    // is registered directly as well, since the slot alone would come too late.
    g_ParticlesLegacyModuleRegistration = RegisterModule_ParticlesLegacy;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_ParticlesLegacy();
}
