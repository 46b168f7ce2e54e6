// The navigation module's internal calls: NavMesh's crowd settings and path search, the
// script-owned NavMeshPath, and the agent's destination.
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstddef>
#include <cstring>

namespace
{
// Connects the managed navigation classes to native code: mesh queries, script-owned paths,
// agents, obstacles and off-mesh links. Component calls arrive through a wrapper argument and are
// forwarded, while calls on NavMesh go to the manager or the project's areas and give a neutral
// answer when those are absent. A managed path holds a pointer to a native NavMeshPath, created by
// its constructor call, fetched through PathOf and freed by the destroy call.
// InstallNavMeshModuleBindings stores five registrars in global slots, and the names are bound
// when those run.
typedef ReadOnlyScriptingObjectOfType<NavMeshAgent> NavMeshAgentArgument;
typedef ReadOnlyScriptingObjectOfType<NavMeshObstacle> NavMeshObstacleArgument;
typedef ReadOnlyScriptingObjectOfType<OffMeshLink> OffMeshLinkArgument;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArgument;

// Largest corner buffer, in bytes, that stays on the stack, slack included. With 12-byte vectors,
// 163 polygons need 165 * 12 + 15 = 1995 bytes and fit, while 164 need 2007 and go to the heap.
const size_t kMaxStackCornerBytes = 1999;

// The managed path's native path, made by its constructor: a null path object raises without a
// message, a destroyed one "GetRef".
NavMeshPath& PathOf(MonoObject* self)
{
    // A raise does not come back, so the lines below can rely on a non-null object.
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    // The pointer is null once DestroyNavMeshPath has cleared it, so using a destroyed path ends
    // in an exception and not in freed memory.
    NavMeshPath* path = GetNativeWrapperPointer<NavMeshPath>(self);
    if (path == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The reference is borrowed. The managed object still owns the path, and the reference is
    // valid only until that object's path is destroyed.
    return *path;
}

void NavMeshPath_CUSTOM_NavMeshPath(MonoObject* self)
{
    // The slot is the address of the pointer field inside the managed object. Storing the new path
    // there is what lets PathOf find it later and makes the managed object its owner.
    void** slot = NativeWrapperPointerSlot(self);
    // Tested before the allocation, so a raise leaves no path without an owner.
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    *slot = new NavMeshPath();
}

// Frees the path once: the field is cleared, so a second call frees nothing.
void NavMeshPath_CUSTOM_DestroyNavMeshPath(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    // Returns silently where PathOf would raise, because destroying an object that has no native
    // path is a normal case here.
    if (slot == nullptr || *slot == nullptr)
        return;
    // The cast back to NavMeshPath is needed for the destructor to run; deleting a void pointer
    // would not call it.
    delete static_cast<NavMeshPath*>(*slot);
    *slot = nullptr;
}

// Corners straight into the caller's array, at most its length; a null array takes none.
int NavMeshPath_CUSTOM_GetCornersNonAlloc(MonoObject* self, MonoArray* results)
{
    // The path is checked before the array and the manager, so a destroyed path raises even when
    // no corners could be returned.
    const NavMeshPath& path = PathOf(self);
    const int length = results ? (int)ScriptingArrayLength(results) : 0;
    NavMeshManager* manager = GetNavMeshManager();
    // With no manager or no room the answer is 0 and the caller's array is left as it was.
    if (!manager || length == 0)
        return 0;
    // The array length is passed as the limit, so a path with more corners than elements is cut to
    // fit. The script uses the returned count to know how many elements belong to this path.
    return manager->CalculatePathCorners(ScriptingArrayElements<Vector3f>(results), length, path);
}

// At most one corner per polygon plus the two ends; small paths use the stack.
MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath& path = PathOf(self);
    // Upper bound for the corner count: 3 polygons give room for 5 corners, and an emptied path
    // still gives room for 2.
    const int n = path.GetPolygonCount() + 2;
    // The extra 15 bytes are one less than the 16-byte alignment asked of both buffers. They also
    // count towards the stack limit.
    const size_t bytes = (size_t)n * sizeof(Vector3f) + 15;
    alignas(16) char stackBuffer[kMaxStackCornerBytes];
    // A null heap pointer means that the stack buffer is in use, and the same pointer later
    // decides whether there is anything to free.
    void* heap = bytes > kMaxStackCornerBytes ? ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16) : nullptr;
    Vector3f* corners = reinterpret_cast<Vector3f*>(heap ? heap : stackBuffer);
    NavMeshManager* manager = GetNavMeshManager();
    // Without a manager the count is 0, so the script receives an empty array and not null.
    const int count = manager ? manager->CalculatePathCorners(corners, n, path) : 0;
    // Created only after the corners are known, because a managed array has a fixed length and n
    // is just the upper bound.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f),
                                           (size_t)count);
    if (count > 0)
        std::memcpy(ScriptingArrayElements<Vector3f>(array), corners, sizeof(Vector3f) * (size_t)count);
    // Freed after the copy above, with the same memory label that it was allocated with.
    if (heap)
        ORVEX_FREE(kMemTempAlloc, heap);
    return array;
}

// The polygons go; status and end points stay.
void NavMeshPath_CUSTOM_ClearCornersInternal(MonoObject* self)
{
    // With no polygons left, a later corner calculation works from a bound of 0 + 2.
    PathOf(self).SetPolygonCount(0);
}

int NavMeshPath_Get_Custom_PropStatus(MonoObject* self)
{
    // The status crosses as a plain integer, so its values have to agree with the managed
    // enumeration.
    return PathOf(self).GetStatus();
}

// A fresh filter for the NavMesh queries: every area costs 1, the mask picks the areas.
dtQueryFilter QueryFilter(int areaMask)
{
    dtQueryFilter filter;
    // The script's signed mask is taken bit for bit: -1 becomes 32 set bits and admits every area,
    // while 0 admits none.
    filter.setIncludeFlags((unsigned int)areaMask);
    return filter;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_Raycast(const Vector3f& source, const Vector3f& target, NavMeshHit& hit,
                                          int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
    {
        // The script can read the hit even after a false result, so it gets an invalid record and
        // not whatever the memory held before.
        InvalidateNavMeshHit(&hit);
        return false;
    }
    // The filter is a temporary that lives until the query returns. It is built from the mask
    // alone, so costs set through SetAreaCost do not enter it here.
    return manager->Raycast(&hit, source, target, QueryFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(const Vector3f& source, const Vector3f& target,
                                                        int areaMask, MonoObject* path)
{
    // Resolved before the manager is looked up, so a null or destroyed path raises whether or not
    // navigation is available.
    NavMeshPath& native = PathOf(path);
    NavMeshManager* manager = GetNavMeshManager();
    // The path is not touched on this exit and keeps the polygons and status it had.
    if (!manager)
        return false;
    // The native call reports a number, and only a positive one counts as success.
    return manager->CalculatePolygonPath(&native, source, target, QueryFilter(areaMask)) > 0;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge(const Vector3f& position, NavMeshHit& hit, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
    {
        // Marks the hit invalid for the same reason as in the ray query: false alone does not stop
        // a script from reading it.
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
    // The native call takes the filter before the distance, the reverse of the order in which the
    // script passes mask and distance.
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
    // The fallback of 1 equals the cost that a fresh query filter gives each area. An index of -1
    // is passed on as 4294967295.
    return areas ? areas->GetAreaCost((unsigned int)index) : 1.0f;
}

int NavMesh_CUSTOM_GetAreaFromName(ICallString name)
{
    NavMeshAreas* areas = GetNavMeshAreasPtr();
    // The answer is -1 when the project has no areas, because 0 is a usable area index.
    return areas ? areas->GetAreaFromName(name.AsUTF8()) : -1;
}

MonoArray* NewVector3Array(const dynamic_array<Vector3f>& values)
{
    // The managed array gets exactly the number of values, so an empty input gives an array of
    // length 0 and not null.
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f), values.size());
    // Skips the copy when there is nothing to copy, since an empty container's data pointer may be
    // null.
    if (!values.empty())
        std::memcpy(ScriptingArrayElements<Vector3f>(array), values.data(), sizeof(Vector3f) * values.size());
    return array;
}

MonoArray* NewInt32Array(const dynamic_array<int>& values)
{
    // The integer counterpart of NewVector3Array: the element type and size given here must both
    // describe a 32-bit integer for the raw copy to be right.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().int32, sizeof(int), values.size());
    if (!values.empty())
        std::memcpy(ScriptingArrayElements<int>(array), values.data(), sizeof(int) * values.size());
    return array;
}

// The loaded mesh's triangles into the outputs given (a null reference is skipped).
void TriangulateInto(MonoArray** vertices, MonoArray** indices, MonoArray** areas)
{
    // Starts empty, so without a manager the requested outputs become empty arrays and are still
    // assigned.
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    // The outputs point at the caller's own array references, so assigning replaces the reference
    // and leaves any earlier array alone.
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
    // The form without areas: the null third output keeps TriangulateInto from creating an array
    // that nobody receives.
    TriangulateInto(vertices, indices, nullptr);
}

// Kept for old scripts: links are built with the mesh, so there is nothing to add or restore.
void NavMesh_CUSTOM_AddOffMeshLinks()
{
}

// Does nothing, but stays registered so that a script calling it still finds a function.
void NavMesh_CUSTOM_RestoreNavMesh()
{
}

void RegisterNavMeshPathBindings()
{
    // .ctor is the runtime's name for a constructor, so creating a NavMeshPath in a script runs
    // the native function that allocates the path.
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

// SetPath and CopyPathTo take the agent as an object, so that the path is tested first.
NavMeshAgent& AgentOf(MonoObject* self)
{
    // The wrapper argument is built here from the raw object, which puts off the test of the agent
    // until the caller has finished with the path.
    return NavMeshAgentArgument{self}.GetReference();
}

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination(NavMeshAgentArgument self, const Vector3f& target)
{
    // The agent's answer is returned to the script. The destination setter below makes the same
    // request and drops that answer.
    return self->SetDestination(target);
}

void NavMeshAgent_CUSTOM_INTERNAL_get_destination(NavMeshAgentArgument self, Vector3f& value)
{
    // Vectors are returned through a reference supplied by the caller, unlike floats and flags,
    // which are plain return values.
    value = self->GetDestination();
}

void NavMeshAgent_CUSTOM_INTERNAL_set_destination(NavMeshAgentArgument self, const Vector3f& value)
{
    // Assigning the property is the same request as SetDestination. A refusal is not visible here,
    // so a script that needs to know has to call the method.
    self->SetDestination(value);
}

float NavMeshAgent_Get_Custom_PropStoppingDistance(NavMeshAgentArgument self)
{
    return self->GetStoppingDistance();
}

void NavMeshAgent_Set_Custom_PropStoppingDistance(NavMeshAgentArgument self, float value)
{
    self->SetStoppingDistance(value);
}

void NavMeshAgent_CUSTOM_INTERNAL_get_velocity(NavMeshAgentArgument self, Vector3f& value)
{
    value = self->GetVelocity();
}

void NavMeshAgent_CUSTOM_INTERNAL_set_velocity(NavMeshAgentArgument self, const Vector3f& value)
{
    self->SetVelocity(value);
}

void NavMeshAgent_CUSTOM_INTERNAL_get_nextPosition(NavMeshAgentArgument self, Vector3f& value)
{
    // The script's nextPosition is the native agent's own position, read from the agent and not
    // from a transform.
    value = self->GetPosition();
}

void NavMeshAgent_CUSTOM_INTERNAL_set_nextPosition(NavMeshAgentArgument self, const Vector3f& value)
{
    // Writes the same agent position that the getter reads.
    self->SetPosition(value);
}

void NavMeshAgent_CUSTOM_INTERNAL_get_steeringTarget(NavMeshAgentArgument self, Vector3f& value)
{
    // The steering target is the next corner that the agent reports, which need not be its
    // destination.
    value = self->GetNextCorner();
}

void NavMeshAgent_CUSTOM_INTERNAL_get_desiredVelocity(NavMeshAgentArgument self, Vector3f& value)
{
    value = self->GetDesiredVelocity();
}

float NavMeshAgent_Get_Custom_PropRemainingDistance(NavMeshAgentArgument self)
{
    return self->GetRemainingDistance();
}

float NavMeshAgent_Get_Custom_PropBaseOffset(NavMeshAgentArgument self)
{
    return self->GetBaseOffset();
}

void NavMeshAgent_Set_Custom_PropBaseOffset(NavMeshAgentArgument self, float value)
{
    self->SetBaseOffset(value);
}

bool NavMeshAgent_Get_Custom_PropIsOnOffMeshLink(NavMeshAgentArgument self)
{
    return self->IsOnOffMeshLink();
}

void NavMeshAgent_CUSTOM_ActivateCurrentOffMeshLink(NavMeshAgentArgument self, bool activated)
{
    self->ActivateCurrentOffMeshLink(activated);
}

OffMeshLinkData NavMeshAgent_CUSTOM_GetCurrentOffMeshLinkDataInternal(NavMeshAgentArgument self)
{
    // Zeroed first, so if the agent fills in nothing the script gets a record whose flags are
    // false and whose instance ID is 0. GetOffMeshLinkInternal turns that ID into null.
    OffMeshLinkData data = {};
    self->GetCurrentOffMeshLinkData(&data);
    return data;
}

OffMeshLinkData NavMeshAgent_CUSTOM_GetNextOffMeshLinkDataInternal(NavMeshAgentArgument self)
{
    // Cleared for the same reason as the current link's record: the call's outcome is not looked
    // at, so the record itself must show that there is no link.
    OffMeshLinkData data = {};
    self->GetNextOffMeshLinkData(&data);
    return data;
}

void NavMeshAgent_CUSTOM_CompleteOffMeshLink(NavMeshAgentArgument self)
{
    self->CompleteOffMeshLink();
}

bool NavMeshAgent_Get_Custom_PropAutoTraverseOffMeshLink(NavMeshAgentArgument self)
{
    return self->GetAutoTraverseOffMeshLink();
}

void NavMeshAgent_Set_Custom_PropAutoTraverseOffMeshLink(NavMeshAgentArgument self, bool value)
{
    self->SetAutoTraverseOffMeshLink(value);
}

bool NavMeshAgent_Get_Custom_PropAutoBraking(NavMeshAgentArgument self)
{
    return self->GetAutoBraking();
}

void NavMeshAgent_Set_Custom_PropAutoBraking(NavMeshAgentArgument self, bool value)
{
    self->SetAutoBraking(value);
}

bool NavMeshAgent_Get_Custom_PropAutoRepath(NavMeshAgentArgument self)
{
    return self->GetAutoRepath();
}

void NavMeshAgent_Set_Custom_PropAutoRepath(NavMeshAgentArgument self, bool value)
{
    self->SetAutoRepath(value);
}

bool NavMeshAgent_Get_Custom_PropHasPath(NavMeshAgentArgument self)
{
    return self->HasPath();
}

bool NavMeshAgent_Get_Custom_PropPathPending(NavMeshAgentArgument self)
{
    return self->PathPending();
}

bool NavMeshAgent_Get_Custom_PropIsPathStale(NavMeshAgentArgument self)
{
    return self->IsPathStale();
}

int NavMeshAgent_Get_Custom_PropPathStatus(NavMeshAgentArgument self)
{
    // Returned as an integer, so the native and managed status values have to stay numerically
    // equal.
    return self->GetPathStatus();
}

void NavMeshAgent_CUSTOM_INTERNAL_get_pathEndPosition(NavMeshAgentArgument self, Vector3f& value)
{
    // Off the crowd there is no path to end: the infinity vector, as destination answers.
    value = self->InCrowdSystem() ? self->GetEndPositionOfCurrentPath() : Vector3f::infinityVec;
}

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_Warp(NavMeshAgentArgument self, const Vector3f& position)
{
    // The result tells the script whether the agent accepted the new position, so it is passed
    // back and not dropped.
    return self->Warp(position);
}

void NavMeshAgent_CUSTOM_INTERNAL_CALL_Move(NavMeshAgentArgument self, const Vector3f& offset)
{
    self->Move(offset);
}

void NavMeshAgent_CUSTOM_StopInternal(NavMeshAgentArgument self)
{
    self->Stop();
}

void NavMeshAgent_CUSTOM_Resume(NavMeshAgentArgument self)
{
    self->Resume();
}

void NavMeshAgent_CUSTOM_ResetPath(NavMeshAgentArgument self)
{
    self->ResetPath();
}

bool NavMeshAgent_CUSTOM_SetPath(MonoObject* selfObject, MonoObject* path)
{
    // The path is tested before the agent.
    const NavMeshPath& native = PathOf(path);
    // Only here is the agent resolved, so with both arguments null the exception is the one for
    // the path.
    return AgentOf(selfObject).SetPath(&native);
}

void NavMeshAgent_CUSTOM_CopyPathTo(MonoObject* selfObject, MonoObject* path)
{
    // The path is the target here and gets written, so it is taken without const, and it is tested
    // before the agent just as in SetPath.
    NavMeshPath& native = PathOf(path);
    AgentOf(selfObject).CopyPath(&native);
}

bool NavMeshAgent_CUSTOM_FindClosestEdge(NavMeshAgentArgument self, NavMeshHit& hit)
{
    // The agent fills the caller's hit record in place, and the result says whether an edge was
    // found.
    return self->DistanceToEdge(&hit);
}

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_Raycast(NavMeshAgentArgument self, const Vector3f& target, NavMeshHit& hit)
{
    // Passes the hit last and by pointer. No filter is built here, unlike in NavMesh's own ray
    // query, because the agent is asked directly.
    return self->Raycast(target, &hit);
}

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_CalculatePathInternal(NavMeshAgentArgument self, const Vector3f& target, MonoObject* path)
{
    // The script supplies the path object to fill, and its native path must still exist.
    NavMeshPath& native = PathOf(path);
    // A positive number from the agent means success, the same rule as in NavMesh's path search.
    return self->CalculatePolygonPath(target, &native) > 0;
}

bool NavMeshAgent_CUSTOM_SamplePathPosition(NavMeshAgentArgument self, int areaMask, float maxDistance, NavMeshHit& hit)
{
    return self->SamplePathPosition(areaMask, maxDistance, &hit);
}

void NavMeshAgent_CUSTOM_SetAreaCost(NavMeshAgentArgument self, int index, float cost)
{
    // Negative indices arrive as large ones and are refused as those are.
    self->SetAreaCost((unsigned int)index, cost);
}

float NavMeshAgent_CUSTOM_GetAreaCost(NavMeshAgentArgument self, int index)
{
    // Uses the same conversion as the setter, so -1 arrives as 4294967295 in both directions.
    return self->GetAreaCost((unsigned int)index);
}

int NavMeshAgent_Get_Custom_PropAreaMask(NavMeshAgentArgument self)
{
    // The cast keeps the bits and changes only how they are read: a mask with all 32 bits set
    // appears to scripts as -1.
    return (int)self->GetAreaMask();
}

void NavMeshAgent_Set_Custom_PropAreaMask(NavMeshAgentArgument self, int value)
{
    // The reverse of the getter's cast, so a script can write -1 to select every area and read the
    // same value back.
    self->SetAreaMask((unsigned int)value);
}

float NavMeshAgent_Get_Custom_PropSpeed(NavMeshAgentArgument self)
{
    return self->GetSpeed();
}

void NavMeshAgent_Set_Custom_PropSpeed(NavMeshAgentArgument self, float value)
{
    self->SetSpeed(value);
}

float NavMeshAgent_Get_Custom_PropAngularSpeed(NavMeshAgentArgument self)
{
    return self->GetAngularSpeed();
}

void NavMeshAgent_Set_Custom_PropAngularSpeed(NavMeshAgentArgument self, float value)
{
    self->SetAngularSpeed(value);
}

float NavMeshAgent_Get_Custom_PropAcceleration(NavMeshAgentArgument self)
{
    return self->GetAcceleration();
}

void NavMeshAgent_Set_Custom_PropAcceleration(NavMeshAgentArgument self, float value)
{
    self->SetAcceleration(value);
}

bool NavMeshAgent_Get_Custom_PropUpdatePosition(NavMeshAgentArgument self)
{
    return self->GetUpdatePosition();
}

void NavMeshAgent_Set_Custom_PropUpdatePosition(NavMeshAgentArgument self, bool value)
{
    self->SetUpdatePosition(value);
}

bool NavMeshAgent_Get_Custom_PropUpdateRotation(NavMeshAgentArgument self)
{
    return self->GetUpdateRotation();
}

void NavMeshAgent_Set_Custom_PropUpdateRotation(NavMeshAgentArgument self, bool value)
{
    self->SetUpdateRotation(value);
}

float NavMeshAgent_Get_Custom_PropRadius(NavMeshAgentArgument self)
{
    return self->GetRadius();
}

void NavMeshAgent_Set_Custom_PropRadius(NavMeshAgentArgument self, float value)
{
    self->SetRadius(value);
}

float NavMeshAgent_Get_Custom_PropHeight(NavMeshAgentArgument self)
{
    return self->GetHeight();
}

void NavMeshAgent_Set_Custom_PropHeight(NavMeshAgentArgument self, float value)
{
    self->SetHeight(value);
}

int NavMeshAgent_Get_Custom_PropObstacleAvoidanceType(NavMeshAgentArgument self)
{
    return self->GetObstacleAvoidanceType();
}

void NavMeshAgent_Set_Custom_PropObstacleAvoidanceType(NavMeshAgentArgument self, int value)
{
    // The integer goes on unchanged, so its numbering has to match the managed enumeration, and
    // any range rule is the agent's.
    self->SetObstacleAvoidanceType(value);
}

int NavMeshAgent_Get_Custom_PropAvoidancePriority(NavMeshAgentArgument self)
{
    return self->GetAvoidancePriority();
}

void NavMeshAgent_Set_Custom_PropAvoidancePriority(NavMeshAgentArgument self, int value)
{
    // The priority is forwarded as given; a limit on its range has to be kept by the agent.
    self->SetAvoidancePriority(value);
}

bool NavMeshAgent_Get_Custom_PropIsOnNavMesh(NavMeshAgentArgument self)
{
    return self->IsOnNavMesh();
}

// Managed names, paired by position with the function table that follows. The older layer and
// walkable-mask names stay listed beside the area names and lead to the same functions, so old and
// new scripts act on the same settings.
const char* const s_NavMeshAgentBindings_IcallNames[] = {
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_SetDestination",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_destination",
    "OrvexEngine.NavMeshAgent::INTERNAL_set_destination",
    "OrvexEngine.NavMeshAgent::get_stoppingDistance",
    "OrvexEngine.NavMeshAgent::set_stoppingDistance",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_velocity",
    "OrvexEngine.NavMeshAgent::INTERNAL_set_velocity",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_nextPosition",
    "OrvexEngine.NavMeshAgent::INTERNAL_set_nextPosition",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_steeringTarget",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_desiredVelocity",
    "OrvexEngine.NavMeshAgent::get_remainingDistance",
    "OrvexEngine.NavMeshAgent::get_baseOffset",
    "OrvexEngine.NavMeshAgent::set_baseOffset",
    "OrvexEngine.NavMeshAgent::get_isOnOffMeshLink",
    "OrvexEngine.NavMeshAgent::ActivateCurrentOffMeshLink",
    "OrvexEngine.NavMeshAgent::GetCurrentOffMeshLinkDataInternal",
    "OrvexEngine.NavMeshAgent::GetNextOffMeshLinkDataInternal",
    "OrvexEngine.NavMeshAgent::CompleteOffMeshLink",
    "OrvexEngine.NavMeshAgent::get_autoTraverseOffMeshLink",
    "OrvexEngine.NavMeshAgent::set_autoTraverseOffMeshLink",
    "OrvexEngine.NavMeshAgent::get_autoBraking",
    "OrvexEngine.NavMeshAgent::set_autoBraking",
    "OrvexEngine.NavMeshAgent::get_autoRepath",
    "OrvexEngine.NavMeshAgent::set_autoRepath",
    "OrvexEngine.NavMeshAgent::get_hasPath",
    "OrvexEngine.NavMeshAgent::get_pathPending",
    "OrvexEngine.NavMeshAgent::get_isPathStale",
    "OrvexEngine.NavMeshAgent::get_pathStatus",
    "OrvexEngine.NavMeshAgent::INTERNAL_get_pathEndPosition",
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_Warp",
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_Move",
    "OrvexEngine.NavMeshAgent::StopInternal",
    "OrvexEngine.NavMeshAgent::Resume",
    "OrvexEngine.NavMeshAgent::ResetPath",
    "OrvexEngine.NavMeshAgent::SetPath",
    "OrvexEngine.NavMeshAgent::CopyPathTo",
    "OrvexEngine.NavMeshAgent::FindClosestEdge",
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_Raycast",
    "OrvexEngine.NavMeshAgent::INTERNAL_CALL_CalculatePathInternal",
    "OrvexEngine.NavMeshAgent::SamplePathPosition",
    "OrvexEngine.NavMeshAgent::SetLayerCost",
    "OrvexEngine.NavMeshAgent::GetLayerCost",
    "OrvexEngine.NavMeshAgent::SetAreaCost",
    "OrvexEngine.NavMeshAgent::GetAreaCost",
    "OrvexEngine.NavMeshAgent::get_walkableMask",
    "OrvexEngine.NavMeshAgent::set_walkableMask",
    "OrvexEngine.NavMeshAgent::get_areaMask",
    "OrvexEngine.NavMeshAgent::set_areaMask",
    "OrvexEngine.NavMeshAgent::get_speed",
    "OrvexEngine.NavMeshAgent::set_speed",
    "OrvexEngine.NavMeshAgent::get_angularSpeed",
    "OrvexEngine.NavMeshAgent::set_angularSpeed",
    "OrvexEngine.NavMeshAgent::get_acceleration",
    "OrvexEngine.NavMeshAgent::set_acceleration",
    "OrvexEngine.NavMeshAgent::get_updatePosition",
    "OrvexEngine.NavMeshAgent::set_updatePosition",
    "OrvexEngine.NavMeshAgent::get_updateRotation",
    "OrvexEngine.NavMeshAgent::set_updateRotation",
    "OrvexEngine.NavMeshAgent::get_radius",
    "OrvexEngine.NavMeshAgent::set_radius",
    "OrvexEngine.NavMeshAgent::get_height",
    "OrvexEngine.NavMeshAgent::set_height",
    "OrvexEngine.NavMeshAgent::get_obstacleAvoidanceType",
    "OrvexEngine.NavMeshAgent::set_obstacleAvoidanceType",
    "OrvexEngine.NavMeshAgent::get_avoidancePriority",
    "OrvexEngine.NavMeshAgent::set_avoidancePriority",
    "OrvexEngine.NavMeshAgent::get_isOnNavMesh",
};
// Entry i implements name i. A new call has to be inserted at the same position in both tables:
// moving an entry in only one would bind names to functions with other signatures, and the casts
// keep the compiler from noticing.
const void* const s_NavMeshAgentBindings_IcallFuncs[] = {
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_destination,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_set_destination,
    (const void*)&NavMeshAgent_Get_Custom_PropStoppingDistance,
    (const void*)&NavMeshAgent_Set_Custom_PropStoppingDistance,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_velocity,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_set_velocity,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_nextPosition,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_set_nextPosition,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_steeringTarget,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_desiredVelocity,
    (const void*)&NavMeshAgent_Get_Custom_PropRemainingDistance,
    (const void*)&NavMeshAgent_Get_Custom_PropBaseOffset,
    (const void*)&NavMeshAgent_Set_Custom_PropBaseOffset,
    (const void*)&NavMeshAgent_Get_Custom_PropIsOnOffMeshLink,
    (const void*)&NavMeshAgent_CUSTOM_ActivateCurrentOffMeshLink,
    (const void*)&NavMeshAgent_CUSTOM_GetCurrentOffMeshLinkDataInternal,
    (const void*)&NavMeshAgent_CUSTOM_GetNextOffMeshLinkDataInternal,
    (const void*)&NavMeshAgent_CUSTOM_CompleteOffMeshLink,
    (const void*)&NavMeshAgent_Get_Custom_PropAutoTraverseOffMeshLink,
    (const void*)&NavMeshAgent_Set_Custom_PropAutoTraverseOffMeshLink,
    (const void*)&NavMeshAgent_Get_Custom_PropAutoBraking,
    (const void*)&NavMeshAgent_Set_Custom_PropAutoBraking,
    (const void*)&NavMeshAgent_Get_Custom_PropAutoRepath,
    (const void*)&NavMeshAgent_Set_Custom_PropAutoRepath,
    (const void*)&NavMeshAgent_Get_Custom_PropHasPath,
    (const void*)&NavMeshAgent_Get_Custom_PropPathPending,
    (const void*)&NavMeshAgent_Get_Custom_PropIsPathStale,
    (const void*)&NavMeshAgent_Get_Custom_PropPathStatus,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_get_pathEndPosition,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_Warp,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_Move,
    (const void*)&NavMeshAgent_CUSTOM_StopInternal,
    (const void*)&NavMeshAgent_CUSTOM_Resume,
    (const void*)&NavMeshAgent_CUSTOM_ResetPath,
    (const void*)&NavMeshAgent_CUSTOM_SetPath,
    (const void*)&NavMeshAgent_CUSTOM_CopyPathTo,
    (const void*)&NavMeshAgent_CUSTOM_FindClosestEdge,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_Raycast,
    (const void*)&NavMeshAgent_CUSTOM_INTERNAL_CALL_CalculatePathInternal,
    (const void*)&NavMeshAgent_CUSTOM_SamplePathPosition,
    (const void*)&NavMeshAgent_CUSTOM_SetAreaCost,
    (const void*)&NavMeshAgent_CUSTOM_GetAreaCost,
    (const void*)&NavMeshAgent_CUSTOM_SetAreaCost,
    (const void*)&NavMeshAgent_CUSTOM_GetAreaCost,
    (const void*)&NavMeshAgent_Get_Custom_PropAreaMask,
    (const void*)&NavMeshAgent_Set_Custom_PropAreaMask,
    (const void*)&NavMeshAgent_Get_Custom_PropAreaMask,
    (const void*)&NavMeshAgent_Set_Custom_PropAreaMask,
    (const void*)&NavMeshAgent_Get_Custom_PropSpeed,
    (const void*)&NavMeshAgent_Set_Custom_PropSpeed,
    (const void*)&NavMeshAgent_Get_Custom_PropAngularSpeed,
    (const void*)&NavMeshAgent_Set_Custom_PropAngularSpeed,
    (const void*)&NavMeshAgent_Get_Custom_PropAcceleration,
    (const void*)&NavMeshAgent_Set_Custom_PropAcceleration,
    (const void*)&NavMeshAgent_Get_Custom_PropUpdatePosition,
    (const void*)&NavMeshAgent_Set_Custom_PropUpdatePosition,
    (const void*)&NavMeshAgent_Get_Custom_PropUpdateRotation,
    (const void*)&NavMeshAgent_Set_Custom_PropUpdateRotation,
    (const void*)&NavMeshAgent_Get_Custom_PropRadius,
    (const void*)&NavMeshAgent_Set_Custom_PropRadius,
    (const void*)&NavMeshAgent_Get_Custom_PropHeight,
    (const void*)&NavMeshAgent_Set_Custom_PropHeight,
    (const void*)&NavMeshAgent_Get_Custom_PropObstacleAvoidanceType,
    (const void*)&NavMeshAgent_Set_Custom_PropObstacleAvoidanceType,
    (const void*)&NavMeshAgent_Get_Custom_PropAvoidancePriority,
    (const void*)&NavMeshAgent_Set_Custom_PropAvoidancePriority,
    (const void*)&NavMeshAgent_Get_Custom_PropIsOnNavMesh,
};
// Stops the build when an entry was added to one table only. It compares lengths and not order, so
// the pairing itself still has to be kept by hand.
static_assert(sizeof(s_NavMeshAgentBindings_IcallNames) / sizeof(s_NavMeshAgentBindings_IcallNames[0]) ==
                  sizeof(s_NavMeshAgentBindings_IcallFuncs) / sizeof(s_NavMeshAgentBindings_IcallFuncs[0]),
              "one function per name");

void RegisterNavMeshAgentBindings()
{
    // The count comes from the function table. The assertion above makes it valid for the names as
    // well.
    RegisterInternalCalls(s_NavMeshAgentBindings_IcallNames, s_NavMeshAgentBindings_IcallFuncs,
                          sizeof(s_NavMeshAgentBindings_IcallFuncs) /
                              sizeof(s_NavMeshAgentBindings_IcallFuncs[0]));
}

void NavMesh_CUSTOM_SetAvoidancePredictionTime(float t)
{
    // Without a manager the value is dropped and not remembered for later.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetAvoidancePredictionTime(t);
}

float NavMesh_CUSTOM_GetAvoidancePredictionTime()
{
    NavMeshManager* manager = GetNavMeshManager();
    // Answers 0 when there is no manager, so a value set in that state does not read back.
    return manager ? manager->GetAvoidancePredictionTime() : 0.0f;
}

void NavMesh_CUSTOM_SetPathfindingIterationsPerFrame(int iter)
{
    // As with the prediction time, the number is kept by the manager alone and is lost when there
    // is none.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetPathfindingIterationsPerFrame(iter);
}

int NavMesh_CUSTOM_GetPathfindingIterationsPerFrame()
{
    NavMeshManager* manager = GetNavMeshManager();
    // A result of 0 can therefore mean that no manager exists, and not only that the limit is 0.
    return manager ? manager->GetPathfindingIterationsPerFrame() : 0;
}

// Names of the static NavMesh calls, in the order of the function table below. The three layer
// names are older spellings of the area calls and share their functions.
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
// The area functions appear twice on purpose, once for the layer names and once for the area
// names, which keeps both tables the same length.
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

// Guards against a read past the shorter table, since registration walks both with a single count.
static_assert(sizeof(s_NavMeshBindings_IcallNames) / sizeof(s_NavMeshBindings_IcallNames[0]) ==
                  sizeof(s_NavMeshBindings_IcallFuncs) / sizeof(s_NavMeshBindings_IcallFuncs[0]),
              "one function per name");

void CheckNavMeshRecordLayoutsOnLoad()
{
    // Adapts the check to a function without a result. The outcome is dropped here, so a mismatch
    // does not stop the caller.
    CheckNavMeshRecordLayouts();
}

void RegisterNavMeshBindings()
{
    RegisterInternalCalls(s_NavMeshBindings_IcallNames, s_NavMeshBindings_IcallFuncs,
                          sizeof(s_NavMeshBindings_IcallFuncs) / sizeof(s_NavMeshBindings_IcallFuncs[0]));
    // The check is handed over as a callback and not run at once, because comparing managed field
    // offsets needs the managed classes to be available.
    RegisterRecordLayoutCheck(&CheckNavMeshRecordLayoutsOnLoad);
}
// The obstacle's radius is its x extent and its height twice its y extent; size is the full box.
float NavMeshObstacle_Get_Custom_PropHeight(NavMeshObstacleArgument self)
{
    // Extents are half sizes, so a y extent of 1 reads as a height of 2.
    return self->GetExtents().y * 2.0f;
}

void NavMeshObstacle_Set_Custom_PropHeight(NavMeshObstacleArgument self, float value)
{
    // The full height is passed on without halving, so turning it into an extent is left to
    // SetHeight.
    self->SetHeight(value);
}

float NavMeshObstacle_Get_Custom_PropRadius(NavMeshObstacleArgument self)
{
    // Needs no doubling: a radius is itself a half width, so an x extent of 0.5 is a radius of
    // 0.5.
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
    // The shape arrives as a bare integer, so the managed enumeration must use the same numbers as
    // the native one.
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
    // Doubles all three axes: extents of (0.5, 1, 0.5) are reported as a size of (1, 2, 1).
    value = self->GetExtents() * 2.0f;
}

void NavMeshObstacle_CUSTOM_INTERNAL_set_size(NavMeshObstacleArgument self, const Vector3f& value)
{
    // Halves what the getter doubles, so a size reads back as written. Setting (1, 2, 1) passes
    // (0.5, 1, 0.5), and if stored so, height then reads 2 and radius 0.5, because these
    // properties share the same extents.
    self->SetExtents(value * 0.5f);
}

void NavMeshObstacle_CUSTOM_FitExtents(NavMeshObstacleArgument self)
{
    self->FitExtents();
}

// Obstacle names in the order of the function table below. Vector properties carry the INTERNAL_
// prefix because they pass their value by reference.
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
// Getter and setter alternate in the same order as the names. Swapping a pair would still compile
// and would make a read call the setter.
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
    // Both tables are passed with one count, and index i of each forms one binding.
    RegisterInternalCalls(s_NavMeshObstacleBindings_IcallNames, s_NavMeshObstacleBindings_IcallFuncs,
                          sizeof(s_NavMeshObstacleBindings_IcallFuncs) /
                              sizeof(s_NavMeshObstacleBindings_IcallFuncs[0]));
}
// The link component of an instance ID (loaded when not in memory); null for 0 or another class.
// The record the call is made on is not read.
MonoObject* OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal(void* record, int instanceID)
{
    // An ID of 0 is what a zeroed link record carries, so asking such a record for its link gives
    // null without a lookup.
    if (instanceID == 0)
        return nullptr;
    // Resolved as a plain Object first, because the ID comes from a script-side record and may
    // name an object of some other class.
    Object* object = PPtr<Object>(instanceID);
    // Accepts OffMeshLink and classes derived from it. The null test has to come first, since the
    // class is read from the object.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), OffMeshLink::GetClassIDStatic()))
        return nullptr;
    return Scripting::ScriptingWrapperFor(object);
}

bool OffMeshLink_Get_Custom_PropActivated(OffMeshLinkArgument self)
{
    return self->GetActivated();
}

void OffMeshLink_Set_Custom_PropActivated(OffMeshLinkArgument self, bool value)
{
    self->SetActivated(value);
}

bool OffMeshLink_Get_Custom_PropOccupied(OffMeshLinkArgument self)
{
    // Scripts can read this but not set it: the tables below have no matching setter.
    return self->GetOccupied();
}

float OffMeshLink_Get_Custom_PropCostOverride(OffMeshLinkArgument self)
{
    return self->GetCostOverride();
}

void OffMeshLink_Set_Custom_PropCostOverride(OffMeshLinkArgument self, float value)
{
    self->SetCostOverride(value);
}

bool OffMeshLink_Get_Custom_PropBiDirectional(OffMeshLinkArgument self)
{
    return self->GetBiDirectional();
}

void OffMeshLink_Set_Custom_PropBiDirectional(OffMeshLinkArgument self, bool value)
{
    self->SetBiDirectional(value);
}

void OffMeshLink_CUSTOM_UpdatePositions(OffMeshLinkArgument self)
{
    self->UpdatePositions();
}

int OffMeshLink_Get_Custom_PropArea(OffMeshLinkArgument self)
{
    // The area index is unsigned natively and crosses as a signed integer. The same function
    // serves the older navMeshLayer property.
    return (int)self->GetArea();
}

void OffMeshLink_Set_Custom_PropArea(OffMeshLinkArgument self, int value)
{
    // A negative value becomes a large unsigned one, -1 turning into 4294967295, so it can only be
    // refused as an index that is too high.
    self->SetArea((unsigned int)value);
}

bool OffMeshLink_Get_Custom_PropAutoUpdatePositions(OffMeshLinkArgument self)
{
    return self->GetAutoUpdatePositions();
}

void OffMeshLink_Set_Custom_PropAutoUpdatePositions(OffMeshLinkArgument self, bool value)
{
    self->SetAutoUpdatePositions(value);
}

MonoObject* OffMeshLink_Get_Custom_PropStartTransform(OffMeshLinkArgument self)
{
    // The cast picks the Object base that the wrapper lookup is given. Casting a null transform
    // keeps it null.
    return Scripting::ScriptingWrapperFor(static_cast<Object*>(self->GetStartTransform()));
}

void OffMeshLink_Set_Custom_PropStartTransform(OffMeshLinkArgument self, TransformArgument value)
{
    // The transform is handed over as a pointer with no test here, so what a cleared reference
    // means is settled by the link.
    self->SetStartTransform(value.GetPtr());
}

MonoObject* OffMeshLink_Get_Custom_PropEndTransform(OffMeshLinkArgument self)
{
    return Scripting::ScriptingWrapperFor(static_cast<Object*>(self->GetEndTransform()));
}

void OffMeshLink_Set_Custom_PropEndTransform(OffMeshLinkArgument self, TransformArgument value)
{
    // Handled like the start transform. The positions are not recomputed by this function, which
    // only changes the reference.
    self->SetEndTransform(value.GetPtr());
}

// Covers two managed types: the first name belongs to the OffMeshLinkData record and the others to
// the OffMeshLink component. The navMeshLayer names are listed beside area and share its
// functions.
const char* const s_OffMeshLinkBindings_IcallNames[] = {
    "OrvexEngine.OffMeshLinkData::GetOffMeshLinkInternal",
    "OrvexEngine.OffMeshLink::get_activated",
    "OrvexEngine.OffMeshLink::set_activated",
    "OrvexEngine.OffMeshLink::get_occupied",
    "OrvexEngine.OffMeshLink::get_costOverride",
    "OrvexEngine.OffMeshLink::set_costOverride",
    "OrvexEngine.OffMeshLink::get_biDirectional",
    "OrvexEngine.OffMeshLink::set_biDirectional",
    "OrvexEngine.OffMeshLink::UpdatePositions",
    "OrvexEngine.OffMeshLink::get_navMeshLayer",
    "OrvexEngine.OffMeshLink::set_navMeshLayer",
    "OrvexEngine.OffMeshLink::get_area",
    "OrvexEngine.OffMeshLink::set_area",
    "OrvexEngine.OffMeshLink::get_autoUpdatePositions",
    "OrvexEngine.OffMeshLink::set_autoUpdatePositions",
    "OrvexEngine.OffMeshLink::get_startTransform",
    "OrvexEngine.OffMeshLink::set_startTransform",
    "OrvexEngine.OffMeshLink::get_endTransform",
    "OrvexEngine.OffMeshLink::set_endTransform",
};
// The order follows the names above, so the area getter and setter each appear twice, once for
// each spelling.
const void* const s_OffMeshLinkBindings_IcallFuncs[] = {
    (const void*)&OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal,
    (const void*)&OffMeshLink_Get_Custom_PropActivated,
    (const void*)&OffMeshLink_Set_Custom_PropActivated,
    (const void*)&OffMeshLink_Get_Custom_PropOccupied,
    (const void*)&OffMeshLink_Get_Custom_PropCostOverride,
    (const void*)&OffMeshLink_Set_Custom_PropCostOverride,
    (const void*)&OffMeshLink_Get_Custom_PropBiDirectional,
    (const void*)&OffMeshLink_Set_Custom_PropBiDirectional,
    (const void*)&OffMeshLink_CUSTOM_UpdatePositions,
    (const void*)&OffMeshLink_Get_Custom_PropArea,
    (const void*)&OffMeshLink_Set_Custom_PropArea,
    (const void*)&OffMeshLink_Get_Custom_PropArea,
    (const void*)&OffMeshLink_Set_Custom_PropArea,
    (const void*)&OffMeshLink_Get_Custom_PropAutoUpdatePositions,
    (const void*)&OffMeshLink_Set_Custom_PropAutoUpdatePositions,
    (const void*)&OffMeshLink_Get_Custom_PropStartTransform,
    (const void*)&OffMeshLink_Set_Custom_PropStartTransform,
    (const void*)&OffMeshLink_Get_Custom_PropEndTransform,
    (const void*)&OffMeshLink_Set_Custom_PropEndTransform,
};
// Checks that adding a property under two names has also added two function entries.
static_assert(sizeof(s_OffMeshLinkBindings_IcallNames) / sizeof(s_OffMeshLinkBindings_IcallNames[0]) ==
                  sizeof(s_OffMeshLinkBindings_IcallFuncs) / sizeof(s_OffMeshLinkBindings_IcallFuncs[0]),
              "one function per name");

void RegisterOffMeshLinkBindings()
{
    // Binds the record's lookup function together with the component's calls, so scripts can go
    // from link data to the link once this has run.
    RegisterInternalCalls(s_OffMeshLinkBindings_IcallNames, s_OffMeshLinkBindings_IcallFuncs,
                          sizeof(s_OffMeshLinkBindings_IcallFuncs) / sizeof(s_OffMeshLinkBindings_IcallFuncs[0]));
}
} // namespace

// Compares, for each record shared with scripts, the offset of every listed managed field with the
// native member's offsetof. Returns true only if both records agree. A field renamed, moved or
// retyped on either side has to be changed on the other and in these lists, otherwise scripts
// would read one member's bytes as another's.
bool CheckNavMeshRecordLayouts()
{
    // The hit and the link data cross as raw records: the managed fields must sit where these read.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "NavMeshHit",
                                         {{"m_Position", (int)offsetof(NavMeshHit, position)},
                                          {"m_Normal", (int)offsetof(NavMeshHit, normal)},
                                          {"m_Distance", (int)offsetof(NavMeshHit, distance)},
                                          {"m_Mask", (int)offsetof(NavMeshHit, mask)},
                                          {"m_Hit", (int)offsetof(NavMeshHit, hit)}});
    // Using &= and not a short-circuiting && means the link record is checked even after the hit
    // record has failed.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "OffMeshLinkData",
                                     {{"m_Valid", (int)offsetof(OffMeshLinkData, m_Valid)},
                                      {"m_Activated", (int)offsetof(OffMeshLinkData, m_Activated)},
                                      {"m_InstanceID", (int)offsetof(OffMeshLinkData, m_InstanceID)},
                                      {"m_LinkType", (int)offsetof(OffMeshLinkData, m_LinkType)},
                                      {"m_StartPos", (int)offsetof(OffMeshLinkData, m_StartPos)},
                                      {"m_EndPos", (int)offsetof(OffMeshLinkData, m_EndPos)}});
    return same;
}

void InstallNavMeshModuleBindings()
{
    // Only function pointers are stored here, so this has to happen before the slots are used to
    // register the calls. Each slot takes the registrar of one managed class, and since all five
    // have the same signature, a mix-up would compile.
    g_ExportNavMeshBindings = RegisterNavMeshBindings;
    g_ExportNavMeshPathBindings = RegisterNavMeshPathBindings;
    g_ExportNavMeshAgentBindings = RegisterNavMeshAgentBindings;
    g_ExportNavMeshObstacleBindings = RegisterNavMeshObstacleBindings;
    g_ExportOffMeshLinkBindings = RegisterOffMeshLinkBindings;
}
