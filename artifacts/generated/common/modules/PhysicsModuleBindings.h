#pragma once

// The 3D physics module's binding unit (in the physics library): the hit record scripts see and
// the conversion of engine hits into it.

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <vector>

// The managed RaycastHit: the native record with the collider's script object in place of the
// collider (48 bytes here: the reference is 8).
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    unsigned int faceID;
    float distance;
    Vector2f uv;
    MonoObject* collider;
};
static_assert(sizeof(ManagedRaycastHit) == sizeof(RaycastHit), "the managed hit has the native layout");

// A managed RaycastHit array of the hits, colliders as their script objects; empty for none.
MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits);
// Holds the records the calls copy whole (RaycastHit, WheelHit, the joint and wheel records, the
// cloth coefficient) against the loaded engine assembly; a record that differs is logged and its
// calls stop copying it until a load matches. Run at each load of the engine assembly.
bool CheckPhysicsRecordLayouts();
// Installs the module's classes (its calls register through RegisterModuleICalls_Physics). Called
// by the player before the managed runtime starts.
void InstallPhysicsModuleBindings();
