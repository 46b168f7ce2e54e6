#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

struct Collision;

// The instance fields of the scripting API's Collision, in their managed order.
struct MonoCollision
{
    Vector3f relativeVelocity;
    MonoObject* rigidbody; // wrapper of the other side's rigid body, or null
    MonoObject* collider;  // wrapper of the other side's collider, or null
    MonoArray* contacts;   // ContactPoint values
};

// One element of the managed contacts array; scripts read it by value, so its 32 bytes are fixed.
struct MonoContactPoint
{
    Vector3f point;
    Vector3f normal;
    int thisColliderInstanceID;  // 0 when none
    int otherColliderInstanceID; // 0 when none
};
static_assert(sizeof(MonoContactPoint) == 32, "the managed ContactPoint is 32 bytes");

// The managed Collision a script's collision message receives for a 3D contact report, seen from
// the receiving side; null while no scripting host is installed.
MonoObject* ConvertContactToMono(Collision* collision);
