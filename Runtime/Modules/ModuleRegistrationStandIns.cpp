// Stand-ins for the modules whose subsystems are not built yet. Each registers like the real
// module (its four functions at the first free slots) and records the callbacks of its classes in
// the order of the class table; its internal-call function calls the module's binding registrars
// in order (stand-ins themselves, below), its initialise and clean-up functions do nothing.
// When a module's subsystem lands, it provides RegisterModule_X and the module's line goes.

#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"

#define ORVEX_DECLARE_CLASS_REGISTRAR(Name) void RegisterClass_##Name();
#define ORVEX_CALL_CLASS_REGISTRAR(Name) RegisterClass_##Name();
#define ORVEX_CALL_CLASS_REGISTRAR_PLAIN(Name) Name();

#define ORVEX_STAND_IN_MODULE(Module, CLASSES, REGISTRARS)                                                   \
    CLASSES(ORVEX_DECLARE_CLASS_REGISTRAR)                                                                   \
    void RegisterModuleClasses_##Module(ClassRegistrationContext&)                                           \
    {                                                                                                        \
        CLASSES(ORVEX_CALL_CLASS_REGISTRAR)                                                                  \
    }                                                                                                        \
    void RegisterModuleICalls_##Module()                                                                     \
    {                                                                                                        \
        REGISTRARS(ORVEX_CALL_CLASS_REGISTRAR_PLAIN)                                                         \
    }                                                                                                        \
    void InitializeModule_##Module() {}                                                                      \
    void CleanupModule_##Module() {}                                                                         \
    void RegisterModule_##Module()                                                                           \
    {                                                                                                        \
        ModuleManager& manager = ModuleManager::Get();                                                       \
        manager.m_ModuleRegisterClasses.Register(RegisterModuleClasses_##Module);                            \
        manager.m_ModuleRegisterICalls.Register(RegisterModuleICalls_##Module);                              \
        manager.m_ModuleInitialize.Register(InitializeModule_##Module);                                      \
        manager.m_ModuleCleanup.Register(CleanupModule_##Module);                                            \
    }

// The classes of each module, in table order.
#define ORVEX_TERRAIN_CLASSES(X) X(TerrainData) X(Terrain) X(Tree)
// The binding registrars each module calls, in order.
#define ORVEX_TERRAIN_REGISTRARS(X) X(ExportTerrains) X(ExportTerrainDataBindings)
#define ORVEX_NO_REGISTRARS(X)

ORVEX_STAND_IN_MODULE(Terrain, ORVEX_TERRAIN_CLASSES, ORVEX_TERRAIN_REGISTRARS)

// The modules' binding registrars register nothing until the binding subsystems exist.
#define ORVEX_DEFINE_STAND_IN_REGISTRAR(Name)                                                                \
    void Name()                                                                                              \
    {                                                                                                        \
        RunStandInBindingRegistrar(#Name);                                                                   \
    }
ORVEX_MODULE_BINDING_REGISTRARS(ORVEX_DEFINE_STAND_IN_REGISTRAR)

void ExportAnimations()
{
    if (g_ExportAnimationClipBindings != nullptr)
        g_ExportAnimationClipBindings();
    if (g_ExportLegacyAnimationBindings != nullptr)
        g_ExportLegacyAnimationBindings();
}

namespace
{
// A registrar whose binding unit fills its slot; empty, it stands in.
void RunBindingSlot(void (*slot)(), const char* name)
{
    if (slot != nullptr)
        slot();
    else
        RunStandInBindingRegistrar(name);
}
} // namespace

void ExportNavMeshBindings()
{
    RunBindingSlot(g_ExportNavMeshBindings, "ExportNavMeshBindings");
}

void ExportNavMeshPathBindings()
{
    RunBindingSlot(g_ExportNavMeshPathBindings, "ExportNavMeshPathBindings");
}

void ExportNavMeshAgentBindings()
{
    RunBindingSlot(g_ExportNavMeshAgentBindings, "ExportNavMeshAgentBindings");
}

void ExportTerrainDataBindings()
{
    if (g_ExportTerrainDataBindings != nullptr)
        g_ExportTerrainDataBindings();
    else
        RunStandInBindingRegistrar("ExportTerrainDataBindings");
}

void ExportNewDynamics()
{
    if (g_ExportNewDynamicsBindings != nullptr)
        g_ExportNewDynamicsBindings();
    else
        RunStandInBindingRegistrar("ExportNewDynamics");
}

void ExportAvatarBuilderBindings()
{
    if (g_ExportAvatarBuilderBindings != nullptr)
        g_ExportAvatarBuilderBindings();
    else
        RunStandInBindingRegistrar("ExportAvatarBuilderBindings");
}

void ExportOrvexEngineWebCamTexture()
{
    if (g_ExportWebCamTextureBindings != nullptr)
        g_ExportWebCamTextureBindings();
    else
        RunStandInBindingRegistrar("ExportOrvexEngineWebCamTexture");
}

void ExportMovieTextureBindings()
{
    if (g_ExportMovieTextureBindings != nullptr)
        g_ExportMovieTextureBindings();
    else
        RunStandInBindingRegistrar("ExportMovieTextureBindings");
}

void ExportAvatar()
{
    if (g_ExportAvatarBindings != nullptr)
        g_ExportAvatarBindings();
}
