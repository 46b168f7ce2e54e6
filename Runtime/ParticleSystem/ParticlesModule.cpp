/*
 * Connects the particle system to the engine's module manager, service interface and callbacks.
 * Registration hands the manager the class, internal-call, initialise and cleanup functions.
 * Initialising then creates the service object, publishes it and hooks the two update passes into
 * the player loop. The service object and the bindings registrar are file-wide state shared by
 * these functions.
 */
#include "Runtime/ParticleSystem/ParticlesModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void RegisterClass_ParticleSystem();
void RegisterClass_ParticleSystemRenderer();

namespace
{
class ParticlesModule : public IParticleSystem
{
  public:
    void SyncJobs() override { ParticleSystem::SyncJobs(); }
};

ParticlesModule* s_Module = nullptr;
void (*s_BindingsRegistrar)() = nullptr;

void ForwardBeginUpdateAll()
{
    ParticleSystem::BeginUpdateAll();
}

void ForwardEndUpdateAll()
{
    ParticleSystem::EndUpdateAll();
}

// Runs both passes back to back in one call, so the update that the first pass begins is ended
// before the caller goes on, without waiting for the player loop.
void ForwardCleanupAfterLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}
} // namespace

void ParticleSystemCleanupAfterLoad()
{
    ForwardCleanupAfterLoad();
}

void RegisterModuleClasses_ParticleSystem(ClassRegistrationContext&)
{
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
}

void SetParticleSystemBindingsRegistrar(void (*registrar)())
{
    s_BindingsRegistrar = registrar;
}

// Runs whatever registrar is stored at this moment. One set later has no effect until this
// function runs again, so it has to be set before the module's internal calls are registered.
void RegisterModuleICalls_ParticleSystem()
{
    if (s_BindingsRegistrar != nullptr)
        s_BindingsRegistrar();
}

void InitializeModule_ParticleSystem()
{
    // An existing instance is reused, so initialising twice in a row does not allocate a second
    // service object.
    if (s_Module == nullptr)
        s_Module = ORVEX_NEW_ALIGNED(ParticlesModule, kMemParticles, 16)();
    SetIParticleSystem(s_Module);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = ForwardBeginUpdateAll;
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = ForwardEndUpdateAll;
    // Once, however often the module starts.
    CallbackArray& cleanup = GlobalCallbacks::Get().cleanupAfterLoad;
    cleanup.Unregister(ForwardCleanupAfterLoad);
    cleanup.Register(ForwardCleanupAfterLoad);
}

void CleanupModule_ParticleSystem()
{
    // Nothing may reach the service once it is gone.
    SetIParticleSystem(nullptr);
    if (s_Module != nullptr)
        ORVEX_DELETE(s_Module, kMemParticles);
}

void RegisterModule_ParticleSystem()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_ParticleSystem, RegisterModuleICalls_ParticleSystem,
                                            InitializeModule_ParticleSystem, CleanupModule_ParticleSystem);
}
