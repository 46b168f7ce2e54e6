// The terrain module's internal calls of TerrainData: so far the heightmap's resolution and its
// interpolated heights.
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Terrain/TerrainData.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<TerrainData> TerrainDataArgument;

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
    g_ExportTerrainDataBindings = RegisterTerrainDataBindings;
}
