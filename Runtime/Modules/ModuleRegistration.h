#pragma once

// The statically linked modules, in registration order. Each RegisterModule_X stores
// RegisterModuleClasses_X, RegisterModuleICalls_X, InitializeModule_X and CleanupModule_X with the
// module manager; each is provided by its module (a stand-in until the module exists).

// The UI module sits in the canvas library, above this one: its RegisterModule_ comes through
// this slot, called first, which the player fills before the module manager loads. Empty, the
// module is left out.
typedef void ModuleRegistrationFunc();
inline ModuleRegistrationFunc* g_UIModuleRegistration = nullptr;

// The NScreen module sits in the platform library, above this one: its RegisterModule_ comes
// through this slot, which the player fills before the module manager loads. Empty, the module
// is left out.
typedef void ModuleRegistrationFunc();
inline ModuleRegistrationFunc* g_NScreenModuleRegistration = nullptr;

// The animation module sits above this library likewise; its slot is called in the module's
// place, after NScreen. Empty, the module is left out.
inline ModuleRegistrationFunc* g_AnimationModuleRegistration = nullptr;

// The particle system module sits above this library likewise; its slot is called in the
// module's place, after Animation. Empty, the module is left out.
inline ModuleRegistrationFunc* g_ParticleSystemModuleRegistration = nullptr;

// The legacy particles sit in the particle system's library likewise; their slot is called after
// ParticleSystem's. Empty, the module is left out.
inline ModuleRegistrationFunc* g_ParticlesLegacyModuleRegistration = nullptr;

// The audio module sits above this library likewise; its slot is called in the module's place,
// after Physics2D. Empty, the module is left out.
inline ModuleRegistrationFunc* g_AudioModuleRegistration = nullptr;

// The text-rendering module sits above this library likewise; its slot is called in the
// module's place, after Audio. Empty, the module is left out.
inline ModuleRegistrationFunc* g_TextRenderingModuleRegistration = nullptr;

// The 3D physics module sits above this library likewise; its slot is called in the module's
// place, after TerrainPhysics. Empty, the module is left out.
inline ModuleRegistrationFunc* g_PhysicsModuleRegistration = nullptr;
// The terrain physics module belongs to the physics library likewise.
inline ModuleRegistrationFunc* g_TerrainPhysicsModuleRegistration = nullptr;

// The terrain module sits above this library likewise; its slot is called in the module's place,
// after ParticlesLegacy. Empty, the module is left out.
inline ModuleRegistrationFunc* g_TerrainModuleRegistration = nullptr;

// The navigation module sits above this library likewise; its slot is called in the module's
// place, after Terrain. Empty, the module is left out.
inline ModuleRegistrationFunc* g_NavMeshModuleRegistration = nullptr;

// The 2D physics module sits above this library likewise; its slot is called in the module's
// place, after Physics. Empty, the module is left out.
inline ModuleRegistrationFunc* g_Physics2DModuleRegistration = nullptr;

// The occlusion module sits in the cameras' library likewise; its slot is called last, in the
// module's place. Empty, the module is left out.
inline ModuleRegistrationFunc* g_UmbraModuleRegistration = nullptr;

// Calls the RegisterModule_ functions above in that order, UI's slot first and NScreen's second.
void RegisterStaticallyLinkedModules();

// The animator's and its controllers' calls, in the animator library.
void ExportRuntimeAnimatorControllerBindings();
void ExportAnimatorBindings();
void ExportAnimatorControllerParameterBindings();
void ExportAnimatorOverrideControllerBindings();
// The transform-hierarchy utility's two calls, registered last so that scripts reach them.
void ExportAnimatorUtilityBindings();
// The animation clips' calls, in their library: the module calls ExportAnimations, which runs the
// registrar the library put into the slot (nothing while it is empty).
void ExportAnimations();
inline void (*g_ExportAnimationClipBindings)() = nullptr;
// The legacy Animation component's and its states' calls, which the animator library adds to them.
inline void (*g_ExportLegacyAnimationBindings)() = nullptr;
// The avatar's and the humanoid tables' calls, in the same library, likewise.
void ExportAvatar();
inline void (*g_ExportAvatarBindings)() = nullptr;
// The avatar builder's calls, likewise; empty, it stands in.
void ExportAvatarBuilderBindings();
inline void (*g_ExportAvatarBuilderBindings)() = nullptr;
// The 2D physics module's own, in its library.
void ExportPhysics2DBindings();
// The webcam and movie textures' calls: the audio module's binding unit fills the slots; empty,
// they stand in.
void ExportOrvexEngineWebCamTexture();
void ExportMovieTextureBindings();
inline void (*g_ExportWebCamTextureBindings)() = nullptr;
inline void (*g_ExportMovieTextureBindings)() = nullptr;
// The 3D physics module's, in its library.
void ExportNewDynamics();
// The navigation module's NavMesh calls: its binding unit fills the slot; empty, it stands in.
void ExportNavMeshBindings();
inline void (*g_ExportNavMeshBindings)() = nullptr;
// Its NavMeshPath and NavMeshAgent calls, likewise.
void ExportNavMeshPathBindings();
inline void (*g_ExportNavMeshPathBindings)() = nullptr;
void ExportNavMeshAgentBindings();
inline void (*g_ExportNavMeshAgentBindings)() = nullptr;
void ExportNavMeshObstacleBindings();
inline void (*g_ExportNavMeshObstacleBindings)() = nullptr;
void ExportOffMeshLinkBindings();
inline void (*g_ExportOffMeshLinkBindings)() = nullptr;
// The terrain module's Terrain calls, likewise.
void ExportTerrains();
inline void (*g_ExportTerrainsBindings)() = nullptr;
// The terrain module's TerrainData calls, likewise.
void ExportTerrainDataBindings();
inline void (*g_ExportTerrainDataBindings)() = nullptr;
// The terrain physics module's TerrainCollider calls, likewise.
void ExportTerrainPhysics();
inline void (*g_ExportTerrainPhysicsBindings)() = nullptr;

// Called by every stand-in binding registrar with its own name; null ignores them.
typedef void StandInBindingRegistrarHook(const char* registrar);
inline StandInBindingRegistrarHook* g_StandInBindingRegistrarHook = nullptr;
inline void RunStandInBindingRegistrar(const char* registrar)
{
    if (g_StandInBindingRegistrarHook != nullptr)
        g_StandInBindingRegistrarHook(registrar);
}
