// The realtime GI calls (indirect weight, emission, material and environment updates, synchronous
// mode) and the GI debug visualisation's (shown texture, cycling through the lightmapped
// objects). Without the realtime GI runtime or its overlay manager they do nothing and read as
// false or 0; only the indirect-scale pair works without them.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Renderer> RendererArgument;
typedef ReadOnlyScriptingObjectOfType<Object> TerrainArgument;

EnlightenRuntimeManager* Runtime()
{
    return EnlightenRuntimeManager::IsAvailable() ? &EnlightenRuntimeManager::Get() : nullptr;
}

// Without lightmap settings there is no scene: the weight reads 1 and writes are dropped.
float DynamicGI_Get_Custom_PropIndirectScale()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->m_GISettings.m_IndirectOutputScale : 1.0f;
}
void DynamicGI_Set_Custom_PropIndirectScale(float value)
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->m_GISettings.m_IndirectOutputScale = value;
}
void DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive(RendererArgument renderer, const ColorRGBAf& colour)
{
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->FastUpdateEmissive(renderer.GetPtr(), colour);
}
void DynamicGI_CUSTOM_UpdateMaterialsForRenderer(RendererArgument renderer)
{
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->ScheduleMaterialUpdate(renderer->GetInstanceID());
}
void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(TerrainArgument terrain, const Rectf& rect)
{
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->ScheduleTerrainMaterialUpdate(terrain->GetInstanceID(), rect);
}
void DynamicGI_CUSTOM_UpdateEnvironment()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->CalculateAmbientProbeFromSkybox();
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->ScheduleEnvironmentUpdate();
}
bool DynamicGI_Get_Custom_PropSynchronousMode()
{
    EnlightenRuntimeManager* runtime = Runtime();
    return runtime != nullptr && runtime->GetSynchronousMode();
}
void DynamicGI_Set_Custom_PropSynchronousMode(bool value)
{
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->SetSynchronousMode(value);
}

const char* const s_DynamicGI_IcallNames[] = {
    "OrvexEngine.DynamicGI::get_indirectScale",
    "OrvexEngine.DynamicGI::set_indirectScale",
    "OrvexEngine.DynamicGI::INTERNAL_CALL_SetEmissive",
    "OrvexEngine.DynamicGI::UpdateMaterialsForRenderer",
    "OrvexEngine.DynamicGI::INTERNAL_CALL_UpdateMaterialsForTerrain",
    "OrvexEngine.DynamicGI::UpdateEnvironment",
    "OrvexEngine.DynamicGI::get_synchronousMode",
    "OrvexEngine.DynamicGI::set_synchronousMode",
    nullptr,
};
const void* const s_DynamicGI_IcallFuncs[] = {
    (const void*)&DynamicGI_Get_Custom_PropIndirectScale,
    (const void*)&DynamicGI_Set_Custom_PropIndirectScale,
    (const void*)&DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive,
    (const void*)&DynamicGI_CUSTOM_UpdateMaterialsForRenderer,
    (const void*)&DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain,
    (const void*)&DynamicGI_CUSTOM_UpdateEnvironment,
    (const void*)&DynamicGI_Get_Custom_PropSynchronousMode,
    (const void*)&DynamicGI_Set_Custom_PropSynchronousMode,
};
static_assert(sizeof(s_DynamicGI_IcallNames) / sizeof(s_DynamicGI_IcallNames[0]) ==
                  sizeof(s_DynamicGI_IcallFuncs) / sizeof(s_DynamicGI_IcallFuncs[0]) + 1,
              "one function per name, then the null name");

OverlayManager* Overlays()
{
    return OverlayManager::IsAvailable() ? OverlayManager::Get() : nullptr;
}

void GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures()
{
    if (EnlightenRuntimeManager* runtime = Runtime())
        runtime->InvalidateMaterialHashes();
    if (OverlayManager* overlays = Overlays())
        overlays->ResetTextures();
}
void GIDebugVisualisation_CUSTOM_PlayCycleMode()
{
    if (OverlayManager* overlays = Overlays())
    {
        overlays->SetCycleMode(true);
        overlays->SetPauseCycleMode(false);
    }
}
void GIDebugVisualisation_CUSTOM_PauseCycleMode()
{
    if (OverlayManager* overlays = Overlays())
        overlays->SetPauseCycleMode(true);
}
void GIDebugVisualisation_CUSTOM_StopCycleMode()
{
    if (OverlayManager* overlays = Overlays())
    {
        overlays->SetCycleMode(false);
        overlays->SetPauseCycleMode(false);
    }
}
bool GIDebugVisualisation_Get_Custom_PropCycleMode()
{
    OverlayManager* overlays = Overlays();
    return overlays != nullptr && overlays->GetCycleMode();
}
bool GIDebugVisualisation_Get_Custom_PropPauseCycleMode()
{
    OverlayManager* overlays = Overlays();
    return overlays != nullptr && overlays->GetPauseCycleMode();
}
int GIDebugVisualisation_Get_Custom_PropTexType()
{
    OverlayManager* overlays = Overlays();
    return overlays != nullptr ? overlays->GetTexType() : 0;
}
void GIDebugVisualisation_Set_Custom_PropTexType(int value)
{
    if (OverlayManager* overlays = Overlays())
        overlays->SetTexType(value);
}
void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int n)
{
    if (OverlayManager* overlays = Overlays())
        overlays->DoCycleSkipInstances(n);
}
void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int n)
{
    if (OverlayManager* overlays = Overlays())
        overlays->DoCycleSkipSystems(n);
}

const char* const s_GIDebugVisualisation_IcallNames[] = {
    "OrvexEngineInternal.GIDebugVisualisation::ResetRuntimeInputTextures",
    "OrvexEngineInternal.GIDebugVisualisation::PlayCycleMode",
    "OrvexEngineInternal.GIDebugVisualisation::PauseCycleMode",
    "OrvexEngineInternal.GIDebugVisualisation::StopCycleMode",
    "OrvexEngineInternal.GIDebugVisualisation::get_cycleMode",
    "OrvexEngineInternal.GIDebugVisualisation::get_pauseCycleMode",
    "OrvexEngineInternal.GIDebugVisualisation::get_texType",
    "OrvexEngineInternal.GIDebugVisualisation::set_texType",
    "OrvexEngineInternal.GIDebugVisualisation::CycleSkipInstances",
    "OrvexEngineInternal.GIDebugVisualisation::CycleSkipSystems",
    nullptr,
};
const void* const s_GIDebugVisualisation_IcallFuncs[] = {
    (const void*)&GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures,
    (const void*)&GIDebugVisualisation_CUSTOM_PlayCycleMode,
    (const void*)&GIDebugVisualisation_CUSTOM_PauseCycleMode,
    (const void*)&GIDebugVisualisation_CUSTOM_StopCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropPauseCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropTexType,
    (const void*)&GIDebugVisualisation_Set_Custom_PropTexType,
    (const void*)&GIDebugVisualisation_CUSTOM_CycleSkipInstances,
    (const void*)&GIDebugVisualisation_CUSTOM_CycleSkipSystems,
};
static_assert(sizeof(s_GIDebugVisualisation_IcallNames) / sizeof(s_GIDebugVisualisation_IcallNames[0]) ==
                  sizeof(s_GIDebugVisualisation_IcallFuncs) / sizeof(s_GIDebugVisualisation_IcallFuncs[0]) +
                      1,
              "one function per name, then the null name");
} // namespace

void ExportDynamicGIBindings()
{
    RegisterInternalCalls(s_DynamicGI_IcallNames, s_DynamicGI_IcallFuncs,
                          sizeof(s_DynamicGI_IcallFuncs) / sizeof(s_DynamicGI_IcallFuncs[0]));
}

void ExportGIDebugVisualisationBindings()
{
    RegisterInternalCalls(s_GIDebugVisualisation_IcallNames, s_GIDebugVisualisation_IcallFuncs,
                          sizeof(s_GIDebugVisualisation_IcallFuncs) /
                              sizeof(s_GIDebugVisualisation_IcallFuncs[0]));
}
