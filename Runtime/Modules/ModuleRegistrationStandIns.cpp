// The modules' binding registrars: stand-ins until a binding unit fills the registrar's slot.

#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"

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

void ExportTerrains()
{
    RunBindingSlot(g_ExportTerrainsBindings, "ExportTerrains");
}

void ExportTerrainPhysics()
{
    RunBindingSlot(g_ExportTerrainPhysicsBindings, "ExportTerrainPhysics");
}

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

void ExportNavMeshObstacleBindings()
{
    RunBindingSlot(g_ExportNavMeshObstacleBindings, "ExportNavMeshObstacleBindings");
}

void ExportOffMeshLinkBindings()
{
    RunBindingSlot(g_ExportOffMeshLinkBindings, "ExportOffMeshLinkBindings");
}

void ExportTerrainDataBindings()
{
    if (g_ExportTerrainDataBindings != nullptr)
        g_ExportTerrainDataBindings();
    else
        RunStandInBindingRegistrar("ExportTerrainDataBindings");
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
