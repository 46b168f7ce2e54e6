// The navigation module's internal calls: NavMesh's crowd settings and path search, the
// script-owned NavMeshPath, and the agent's destination.
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>

namespace
{
typedef ReadOnlyScriptingObjectOfType<NavMeshAgent> NavMeshAgentArgument;
typedef ReadOnlyScriptingObjectOfType<NavMeshObstacle> NavMeshObstacleArgument;

const size_t kMaxStackCornerBytes = 1999;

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

// Corners straight into the caller's array, at most its length; a null array takes none.
int NavMeshPath_CUSTOM_GetCornersNonAlloc(MonoObject* self, MonoArray* results)
{
    const NavMeshPath& path = PathOf(self);
    const int length = results ? (int)ScriptingArrayLength(results) : 0;
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager || length == 0)
        return 0;
    return manager->CalculatePathCorners(ScriptingArrayElements<Vector3f>(results), length, path);
}

// At most one corner per polygon plus the two ends; small paths use the stack.
MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath& path = PathOf(self);
    const int n = path.GetPolygonCount() + 2;
    const size_t bytes = (size_t)n * sizeof(Vector3f) + 15;
    alignas(16) char stackBuffer[kMaxStackCornerBytes];
    void* heap = bytes > kMaxStackCornerBytes ? ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16) : nullptr;
    Vector3f* corners = reinterpret_cast<Vector3f*>(heap ? heap : stackBuffer);
    NavMeshManager* manager = GetNavMeshManager();
    const int count = manager ? manager->CalculatePathCorners(corners, n, path) : 0;
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f),
                                           (size_t)count);
    if (count > 0)
        std::memcpy(ScriptingArrayElements<Vector3f>(array), corners, sizeof(Vector3f) * (size_t)count);
    if (heap)
        ORVEX_FREE(kMemTempAlloc, heap);
    return array;
}

// The polygons go; status and end points stay.
void NavMeshPath_CUSTOM_ClearCornersInternal(MonoObject* self)
{
    PathOf(self).SetPolygonCount(0);
}

int NavMeshPath_Get_Custom_PropStatus(MonoObject* self)
{
    return PathOf(self).GetStatus();
}

// A fresh filter for the NavMesh queries: every area costs 1, the mask picks the areas.
dtQueryFilter QueryFilter(int areaMask)
{
    dtQueryFilter filter;
    filter.setIncludeFlags((unsigned int)areaMask);
    return filter;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_Raycast(const Vector3f& source, const Vector3f& target, NavMeshHit& hit,
                                          int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
    {
        InvalidateNavMeshHit(&hit);
        return false;
    }
    return manager->Raycast(&hit, source, target, QueryFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(const Vector3f& source, const Vector3f& target,
                                                        int areaMask, MonoObject* path)
{
    NavMeshPath& native = PathOf(path);
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return false;
    return manager->CalculatePolygonPath(&native, source, target, QueryFilter(areaMask)) > 0;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge(const Vector3f& position, NavMeshHit& hit, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
    {
        InvalidateNavMeshHit(&hit);
        return false;
    }
    return manager->DistanceToEdge(&hit, position, QueryFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition(const Vector3f& position, NavMeshHit& hit, float maxDistance,
                                                 int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
    {
        InvalidateNavMeshHit(&hit);
        return false;
    }
    return manager->SamplePosition(&hit, position, QueryFilter(areaMask), maxDistance);
}

// The project's area costs; indices outside 0..31 (negative ones arrive as large) log and change
// nothing. Without the project's areas the costs are 1 and nothing is stored.
void NavMesh_CUSTOM_SetAreaCost(int index, float cost)
{
    if (NavMeshAreas* areas = GetNavMeshAreasPtr())
        areas->SetAreaCost((unsigned int)index, cost);
}

float NavMesh_CUSTOM_GetAreaCost(int index)
{
    NavMeshAreas* areas = GetNavMeshAreasPtr();
    return areas ? areas->GetAreaCost((unsigned int)index) : 1.0f;
}

int NavMesh_CUSTOM_GetAreaFromName(ICallString name)
{
    NavMeshAreas* areas = GetNavMeshAreasPtr();
    return areas ? areas->GetAreaFromName(name.AsUTF8()) : -1;
}

MonoArray* NewVector3Array(const dynamic_array<Vector3f>& values)
{
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f), values.size());
    if (!values.empty())
        std::memcpy(ScriptingArrayElements<Vector3f>(array), values.data(), sizeof(Vector3f) * values.size());
    return array;
}

MonoArray* NewInt32Array(const dynamic_array<int>& values)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().int32, sizeof(int), values.size());
    if (!values.empty())
        std::memcpy(ScriptingArrayElements<int>(array), values.data(), sizeof(int) * values.size());
    return array;
}

// The loaded mesh's triangles into the outputs given (a null reference is skipped).
void TriangulateInto(MonoArray** vertices, MonoArray** indices, MonoArray** areas)
{
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    if (vertices)
        *vertices = NewVector3Array(triangulation.vertices);
    if (indices)
        *indices = NewInt32Array(triangulation.indices);
    if (areas)
        *areas = NewInt32Array(triangulation.areas);
}

void NavMesh_CUSTOM_TriangulateInternal(MonoArray** vertices, MonoArray** indices, MonoArray** areas)
{
    TriangulateInto(vertices, indices, areas);
}

void NavMesh_CUSTOM_Triangulate(MonoArray** vertices, MonoArray** indices)
{
    TriangulateInto(vertices, indices, nullptr);
}

// Kept for old scripts: links are built with the mesh, so there is nothing to add or restore.
void NavMesh_CUSTOM_AddOffMeshLinks()
{
}

void NavMesh_CUSTOM_RestoreNavMesh()
{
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
    RegisterInternalCall("OrvexEngine.NavMeshPath::GetCornersNonAlloc",
                         (const void*)&NavMeshPath_CUSTOM_GetCornersNonAlloc);
    RegisterInternalCall("OrvexEngine.NavMeshPath::CalculateCornersInternal",
                         (const void*)&NavMeshPath_CUSTOM_CalculateCornersInternal);
    RegisterInternalCall("OrvexEngine.NavMeshPath::ClearCornersInternal",
                         (const void*)&NavMeshPath_CUSTOM_ClearCornersInternal);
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
    "OrvexEngine.NavMesh::INTERNAL_CALL_Raycast",
    "OrvexEngine.NavMesh::INTERNAL_CALL_CalculatePathInternal",
    "OrvexEngine.NavMesh::INTERNAL_CALL_FindClosestEdge",
    "OrvexEngine.NavMesh::INTERNAL_CALL_SamplePosition",
    "OrvexEngine.NavMesh::SetLayerCost",
    "OrvexEngine.NavMesh::GetLayerCost",
    "OrvexEngine.NavMesh::GetNavMeshLayerFromName",
    "OrvexEngine.NavMesh::SetAreaCost",
    "OrvexEngine.NavMesh::GetAreaCost",
    "OrvexEngine.NavMesh::GetAreaFromName",
    "OrvexEngine.NavMesh::TriangulateInternal",
    "OrvexEngine.NavMesh::Triangulate",
    "OrvexEngine.NavMesh::AddOffMeshLinks",
    "OrvexEngine.NavMesh::RestoreNavMesh",
    "OrvexEngine.NavMesh::SetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::GetAvoidancePredictionTime",
    "OrvexEngine.NavMesh::SetPathfindingIterationsPerFrame",
    "OrvexEngine.NavMesh::GetPathfindingIterationsPerFrame",
};
const void* const s_NavMeshBindings_IcallFuncs[] = {
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_Raycast,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition,
    (const void*)&NavMesh_CUSTOM_SetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaFromName,
    (const void*)&NavMesh_CUSTOM_SetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaFromName,
    (const void*)&NavMesh_CUSTOM_TriangulateInternal,
    (const void*)&NavMesh_CUSTOM_Triangulate,
    (const void*)&NavMesh_CUSTOM_AddOffMeshLinks,
    (const void*)&NavMesh_CUSTOM_RestoreNavMesh,
    (const void*)&NavMesh_CUSTOM_SetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_GetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_SetPathfindingIterationsPerFrame,
    (const void*)&NavMesh_CUSTOM_GetPathfindingIterationsPerFrame,
};

static_assert(sizeof(s_NavMeshBindings_IcallNames) / sizeof(s_NavMeshBindings_IcallNames[0]) ==
                  sizeof(s_NavMeshBindings_IcallFuncs) / sizeof(s_NavMeshBindings_IcallFuncs[0]),
              "one function per name");

void RegisterNavMeshBindings()
{
    RegisterInternalCalls(s_NavMeshBindings_IcallNames, s_NavMeshBindings_IcallFuncs,
                          sizeof(s_NavMeshBindings_IcallFuncs) / sizeof(s_NavMeshBindings_IcallFuncs[0]));
}
// The obstacle's radius is its x extent and its height twice its y extent; size is the full box.
float NavMeshObstacle_Get_Custom_PropHeight(NavMeshObstacleArgument self)
{
    return self->GetExtents().y * 2.0f;
}

void NavMeshObstacle_Set_Custom_PropHeight(NavMeshObstacleArgument self, float value)
{
    self->SetHeight(value);
}

float NavMeshObstacle_Get_Custom_PropRadius(NavMeshObstacleArgument self)
{
    return self->GetExtents().x;
}

void NavMeshObstacle_Set_Custom_PropRadius(NavMeshObstacleArgument self, float value)
{
    self->SetRadius(value);
}

void NavMeshObstacle_CUSTOM_INTERNAL_get_velocity(NavMeshObstacleArgument self, Vector3f& value)
{
    value = self->GetVelocity();
}

void NavMeshObstacle_CUSTOM_INTERNAL_set_velocity(NavMeshObstacleArgument self, const Vector3f& value)
{
    self->SetVelocity(value);
}

bool NavMeshObstacle_Get_Custom_PropCarving(NavMeshObstacleArgument self)
{
    return self->GetCarving();
}

void NavMeshObstacle_Set_Custom_PropCarving(NavMeshObstacleArgument self, bool value)
{
    self->SetCarving(value);
}

bool NavMeshObstacle_Get_Custom_PropCarveOnlyStationary(NavMeshObstacleArgument self)
{
    return self->GetCarveOnlyStationary();
}

void NavMeshObstacle_Set_Custom_PropCarveOnlyStationary(NavMeshObstacleArgument self, bool value)
{
    self->SetCarveOnlyStationary(value);
}

float NavMeshObstacle_Get_Custom_PropCarvingMoveThreshold(NavMeshObstacleArgument self)
{
    return self->GetMoveThreshold();
}

void NavMeshObstacle_Set_Custom_PropCarvingMoveThreshold(NavMeshObstacleArgument self, float value)
{
    self->SetMoveThreshold(value);
}

float NavMeshObstacle_Get_Custom_PropCarvingTimeToStationary(NavMeshObstacleArgument self)
{
    return self->GetTimeToStationary();
}

void NavMeshObstacle_Set_Custom_PropCarvingTimeToStationary(NavMeshObstacleArgument self, float value)
{
    self->SetTimeToStationary(value);
}

int NavMeshObstacle_Get_Custom_PropShape(NavMeshObstacleArgument self)
{
    return self->GetShape();
}

void NavMeshObstacle_Set_Custom_PropShape(NavMeshObstacleArgument self, int value)
{
    self->SetShape(value);
}

void NavMeshObstacle_CUSTOM_INTERNAL_get_center(NavMeshObstacleArgument self, Vector3f& value)
{
    value = self->GetCenter();
}

void NavMeshObstacle_CUSTOM_INTERNAL_set_center(NavMeshObstacleArgument self, const Vector3f& value)
{
    self->SetCenter(value);
}

void NavMeshObstacle_CUSTOM_INTERNAL_get_size(NavMeshObstacleArgument self, Vector3f& value)
{
    value = self->GetExtents() * 2.0f;
}

void NavMeshObstacle_CUSTOM_INTERNAL_set_size(NavMeshObstacleArgument self, const Vector3f& value)
{
    self->SetExtents(value * 0.5f);
}

void NavMeshObstacle_CUSTOM_FitExtents(NavMeshObstacleArgument self)
{
    self->FitExtents();
}

const char* const s_NavMeshObstacleBindings_IcallNames[] = {
    "OrvexEngine.NavMeshObstacle::get_height",
    "OrvexEngine.NavMeshObstacle::set_height",
    "OrvexEngine.NavMeshObstacle::get_radius",
    "OrvexEngine.NavMeshObstacle::set_radius",
    "OrvexEngine.NavMeshObstacle::INTERNAL_get_velocity",
    "OrvexEngine.NavMeshObstacle::INTERNAL_set_velocity",
    "OrvexEngine.NavMeshObstacle::get_carving",
    "OrvexEngine.NavMeshObstacle::set_carving",
    "OrvexEngine.NavMeshObstacle::get_carveOnlyStationary",
    "OrvexEngine.NavMeshObstacle::set_carveOnlyStationary",
    "OrvexEngine.NavMeshObstacle::get_carvingMoveThreshold",
    "OrvexEngine.NavMeshObstacle::set_carvingMoveThreshold",
    "OrvexEngine.NavMeshObstacle::get_carvingTimeToStationary",
    "OrvexEngine.NavMeshObstacle::set_carvingTimeToStationary",
    "OrvexEngine.NavMeshObstacle::get_shape",
    "OrvexEngine.NavMeshObstacle::set_shape",
    "OrvexEngine.NavMeshObstacle::INTERNAL_get_center",
    "OrvexEngine.NavMeshObstacle::INTERNAL_set_center",
    "OrvexEngine.NavMeshObstacle::INTERNAL_get_size",
    "OrvexEngine.NavMeshObstacle::INTERNAL_set_size",
    "OrvexEngine.NavMeshObstacle::FitExtents",
};
const void* const s_NavMeshObstacleBindings_IcallFuncs[] = {
    (const void*)&NavMeshObstacle_Get_Custom_PropHeight,
    (const void*)&NavMeshObstacle_Set_Custom_PropHeight,
    (const void*)&NavMeshObstacle_Get_Custom_PropRadius,
    (const void*)&NavMeshObstacle_Set_Custom_PropRadius,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_get_velocity,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_set_velocity,
    (const void*)&NavMeshObstacle_Get_Custom_PropCarving,
    (const void*)&NavMeshObstacle_Set_Custom_PropCarving,
    (const void*)&NavMeshObstacle_Get_Custom_PropCarveOnlyStationary,
    (const void*)&NavMeshObstacle_Set_Custom_PropCarveOnlyStationary,
    (const void*)&NavMeshObstacle_Get_Custom_PropCarvingMoveThreshold,
    (const void*)&NavMeshObstacle_Set_Custom_PropCarvingMoveThreshold,
    (const void*)&NavMeshObstacle_Get_Custom_PropCarvingTimeToStationary,
    (const void*)&NavMeshObstacle_Set_Custom_PropCarvingTimeToStationary,
    (const void*)&NavMeshObstacle_Get_Custom_PropShape,
    (const void*)&NavMeshObstacle_Set_Custom_PropShape,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_get_center,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_set_center,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_get_size,
    (const void*)&NavMeshObstacle_CUSTOM_INTERNAL_set_size,
    (const void*)&NavMeshObstacle_CUSTOM_FitExtents,
};
static_assert(sizeof(s_NavMeshObstacleBindings_IcallNames) / sizeof(s_NavMeshObstacleBindings_IcallNames[0]) ==
                  sizeof(s_NavMeshObstacleBindings_IcallFuncs) / sizeof(s_NavMeshObstacleBindings_IcallFuncs[0]),
              "one function per name");

void RegisterNavMeshObstacleBindings()
{
    RegisterInternalCalls(s_NavMeshObstacleBindings_IcallNames, s_NavMeshObstacleBindings_IcallFuncs,
                          sizeof(s_NavMeshObstacleBindings_IcallFuncs) /
                              sizeof(s_NavMeshObstacleBindings_IcallFuncs[0]));
}
} // namespace

void InstallNavMeshModuleBindings()
{
    g_ExportNavMeshBindings = RegisterNavMeshBindings;
    g_ExportNavMeshPathBindings = RegisterNavMeshPathBindings;
    g_ExportNavMeshAgentBindings = RegisterNavMeshAgentBindings;
    g_ExportNavMeshObstacleBindings = RegisterNavMeshObstacleBindings;
}
