#pragma once

// The statically linked modules, in registration order. Each RegisterModule_X stores
// RegisterModuleClasses_X, RegisterModuleICalls_X, InitializeModule_X and CleanupModule_X with the
// module manager; each is provided by its module (a stand-in until the module exists).
void RegisterModule_UI();
void RegisterModule_NScreen();
void RegisterModule_Animation();
void RegisterModule_ParticleSystem();
void RegisterModule_ParticlesLegacy();
void RegisterModule_Terrain();
void RegisterModule_NavMesh();
void RegisterModule_TerrainPhysics();
void RegisterModule_Physics();
void RegisterModule_Physics2D();
void RegisterModule_Audio();
void RegisterModule_TextRendering();
void RegisterModule_Umbra();

// Calls the thirteen RegisterModule_ functions above in that order.
void RegisterStaticallyLinkedModules();

// The scripting host's registration of internal calls; the first caller of ModuleManager::Load in
// the player. Until the host exists it has no core registrars: it loads the modules and runs
// their internal-call registration functions in slot order.
void RegisterAllInternalCalls();
