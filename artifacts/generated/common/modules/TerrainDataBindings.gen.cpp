// The terrain module's internal calls: of TerrainData so far the heightmap's resolution and its
// interpolated heights; of Terrain the active terrain and its sampled heights.
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<TerrainData> TerrainDataArgument;
typedef ReadOnlyScriptingObjectOfType<Terrain> TerrainArgument;

MonoObject* Terrain_Get_Custom_PropActiveTerrain()
{
    ITerrainManager* terrains = GetITerrainManager();
    return terrains ? Scripting::ScriptingWrapperFor(terrains->GetActiveTerrain()) : nullptr;
}

float Terrain_CUSTOM_INTERNAL_CALL_SampleHeight(TerrainArgument self, const Vector3f& worldPosition)
{
    return self->SampleHeight(worldPosition);
}

const char* const s_TerrainBindings_IcallNames[] = {
    "OrvexEngine.Terrain::get_activeTerrain",
    "OrvexEngine.Terrain::INTERNAL_CALL_SampleHeight",
};
const void* const s_TerrainBindings_IcallFuncs[] = {
    (const void*)&Terrain_Get_Custom_PropActiveTerrain,
    (const void*)&Terrain_CUSTOM_INTERNAL_CALL_SampleHeight,
};

void RegisterTerrainBindings()
{
    RegisterInternalCalls(s_TerrainBindings_IcallNames, s_TerrainBindings_IcallFuncs,
                          sizeof(s_TerrainBindings_IcallFuncs) / sizeof(s_TerrainBindings_IcallFuncs[0]));
}

int TerrainData_Get_Custom_PropHeightmapResolution(TerrainDataArgument self)
{
    return self->GetHeightmap().GetWidth();
}

float TerrainData_CUSTOM_GetInterpolatedHeight(TerrainDataArgument self, float x, float y)
{
    return self->GetHeightmap().GetInterpolatedHeight(x, y);
}

const char* const s_TerrainDataBindings_IcallNames[] = {
    "OrvexEngine.TerrainData::get_heightmapResolution",
    "OrvexEngine.TerrainData::GetInterpolatedHeight",
};
const void* const s_TerrainDataBindings_IcallFuncs[] = {
    (const void*)&TerrainData_Get_Custom_PropHeightmapResolution,
    (const void*)&TerrainData_CUSTOM_GetInterpolatedHeight,
};

void RegisterTerrainDataBindings()
{
    RegisterInternalCalls(s_TerrainDataBindings_IcallNames, s_TerrainDataBindings_IcallFuncs,
                          sizeof(s_TerrainDataBindings_IcallFuncs) / sizeof(s_TerrainDataBindings_IcallFuncs[0]));
}
} // namespace

void InstallTerrainModuleBindings()
{
    g_ExportTerrainsBindings = RegisterTerrainBindings;
    g_ExportTerrainDataBindings = RegisterTerrainDataBindings;
}
