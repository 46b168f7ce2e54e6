#pragma once

// The 3D physics module's binding unit: what its ray calls hand to scripts, and the hand-over of
// its registrar to the module.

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
// Hands the registrar to the physics module (its ExportNewDynamics slot) and installs the module's
// classes. Called by the player before the managed runtime starts.
void InstallPhysicsModuleBindings();
