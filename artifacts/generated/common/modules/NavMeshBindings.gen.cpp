// The navigation module's internal calls: NavMesh's crowd settings and path search, the
// script-owned NavMeshPath, and the agent's destination.
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>

namespace
{
typedef ReadOnlyScriptingObjectOfType<NavMeshAgent> NavMeshAgentArgument;

const int kMaxPathCorners = 256;

// The managed path's native path, made by its constructor; a null or disposed one raises.
NavMeshPath& PathOf(MonoObject* self)
{
    NavMeshPath* path = GetNativeWrapperPointer<NavMeshPath>(self);
    if (path == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *path;
}

void NavMeshPath_CUSTOM_NavMeshPath(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    *slot = new NavMeshPath();
}

// Frees the path once: the field is cleared, so a second call frees nothing.
void NavMeshPath_CUSTOM_DestroyNavMeshPath(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    delete static_cast<NavMeshPath*>(*slot);
    *slot = nullptr;
}

MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath& path = PathOf(self);
    Vector3f corners[kMaxPathCorners];
    NavMeshManager* manager = GetNavMeshManager();
    const int count = manager ? manager->CalculatePathCorners(corners, kMaxPathCorners, path) : 0;
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f),
                                           (size_t)count);
    if (count > 0)
        std::memcpy(ScriptingArrayElements<Vector3f>(array), corners, sizeof(Vector3f) * (size_t)count);
    return array;
}

int NavMeshPath_Get_Custom_PropStatus(MonoObject* self)
{
    return PathOf(self).GetStatus();
}

bool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(const Vector3f& source, const Vector3f& target,
                                                        int areaMask, MonoObject* path)
{
    NavMeshPath& native = PathOf(path);
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return false;
    dtQueryFilter filter;
    filter.setIncludeFlags((unsigned int)areaMask);
    return manager->CalculatePolygonPath(&native, source, target, filter) > 0;
}

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination(NavMeshAgentArgument self, const Vector3f& target)
{
    return self->SetDestination(target);
}

bool NavMeshAgent_Get_Custom_PropIsOnNavMesh(NavMeshAgentArgument self)
{
    return self->IsOnNavMesh();
}

void RegisterNavMeshPathBindings()
{
    RegisterInternalCall("OrvexEngine.NavMeshPath::.ctor", (const void*)&NavMeshPath_CUSTOM_NavMeshPath);
    RegisterInternalCall("OrvexEngine.NavMeshPath::DestroyNavMeshPath",
                         (const void*)&NavMeshPath_CUSTOM_DestroyNavMeshPath);
    RegisterInternalCall("OrvexEngine.NavMeshPath::CalculateCornersInternal",
                         (const void*)&NavMeshPath_CUSTOM_CalculateCornersInternal);
    RegisterInternalCall("OrvexEngine.NavMeshPath::get_status",
                         (const void*)&NavMeshPath_Get_Custom_PropStatus);
}

const char* const s_NavMeshAgentBindings_IcallNames[] = {
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_SetDestination",
    "OrvexEngine.NavMeshAgent::get_isOnNavMesh",
};
const void* const s_NavMeshAgentBindings_IcallFuncs[] = {
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination,
    (const void*)&NavMeshAgent_Get_Custom_PropIsOnNavMesh,
};

void RegisterNavMeshAgentBindings()
{
    RegisterInternalCalls(s_NavMeshAgentBindings_IcallNames, s_NavMeshAgentBindings_IcallFuncs,
                          sizeof(s_NavMeshAgentBindings_IcallFuncs) /
                              sizeof(s_NavMeshAgentBindings_IcallFuncs[0]));
}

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
    "OrvexEngine.NavMesh::INTERNAL_CALL_CalculatePathInternal",
    "OrvexEngine.NavMesh::SetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::GetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::SetPathfindingIterationsPerFrame",
    "OrvexEngine.NavMesh::GetPathfindingIterationsPerFrame",
};
const void* const s_NavMeshBindings_IcallFuncs[] = {
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal,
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
    g_ExportNavMeshPathBindings = RegisterNavMeshPathBindings;
    g_ExportNavMeshAgentBindings = RegisterNavMeshAgentBindings;
}
