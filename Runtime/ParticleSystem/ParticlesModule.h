#pragma once

// The particle system module: its registration with the module manager and, while initialised, the
// particle service interface, the manager's two frame passes in the player loop and the one whole
// frame after a level load.

struct ClassRegistrationContext;

void RegisterModule_ParticleSystem();
void RegisterModuleClasses_ParticleSystem(ClassRegistrationContext& context);
void RegisterModuleICalls_ParticleSystem();
void InitializeModule_ParticleSystem();
void CleanupModule_ParticleSystem();
// One manager frame: the first pass and the jobs, then the finish.
void ParticleSystemCleanupAfterLoad();

// The registrar of the particle system's script calls (ExportParticleSystemBindings), which the
// module's internal-call registration runs; its unit sits above this library. Null leaves them out.
void SetParticleSystemBindingsRegistrar(void (*registrar)());
