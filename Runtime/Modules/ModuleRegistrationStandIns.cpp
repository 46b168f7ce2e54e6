// The modules' binding registrars that run a binding unit's slot: empty, the registrar reports its
// name to the stand-in hook (a build without that unit).

#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"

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
    RunBindingSlot(g_ExportTerrainDataBindings, "ExportTerrainDataBindings");
}

void ExportAvatarBuilderBindings()
{
    RunBindingSlot(g_ExportAvatarBuilderBindings, "ExportAvatarBuilderBindings");
}

void ExportOrvexEngineWebCamTexture()
{
    RunBindingSlot(g_ExportWebCamTextureBindings, "ExportOrvexEngineWebCamTexture");
}

void ExportMovieTextureBindings()
{
    RunBindingSlot(g_ExportMovieTextureBindings, "ExportMovieTextureBindings");
}

void ExportAvatar()
{
    if (g_ExportAvatarBindings != nullptr)
        g_ExportAvatarBindings();
}
