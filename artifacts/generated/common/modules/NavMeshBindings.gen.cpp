// The navigation module's internal calls of NavMesh: so far the crowd's two settings.
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void NavMesh_CUSTOM_SetAvoidancePredictionTime(float t)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetAvoidancePredictionTime(t);
}

float NavMesh_CUSTOM_GetAvoidancePredictionTime()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetAvoidancePredictionTime() : 0.0f;
}

void NavMesh_CUSTOM_SetPathfindingIterationsPerFrame(int iter)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetPathfindingIterationsPerFrame(iter);
}

int NavMesh_CUSTOM_GetPathfindingIterationsPerFrame()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetPathfindingIterationsPerFrame() : 0;
}

const char* const s_NavMeshBindings_IcallNames[] = {
    "OrvexEngine.NavMesh::SetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::GetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::SetPathfindingIterationsPerFrame",
    "OrvexEngine.NavMesh::GetPathfindingIterationsPerFrame",
};
const void* const s_NavMeshBindings_IcallFuncs[] = {
    (const void*)&NavMesh_CUSTOM_SetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_GetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_SetPathfindingIterationsPerFrame,
    (const void*)&NavMesh_CUSTOM_GetPathfindingIterationsPerFrame,
};

void RegisterNavMeshBindings()
{
    RegisterInternalCalls(s_NavMeshBindings_IcallNames, s_NavMeshBindings_IcallFuncs,
                          sizeof(s_NavMeshBindings_IcallFuncs) / sizeof(s_NavMeshBindings_IcallFuncs[0]));
}
} // namespace

void InstallNavMeshModuleBindings()
{
    g_ExportNavMeshBindings = RegisterNavMeshBindings;
}
