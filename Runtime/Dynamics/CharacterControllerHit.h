#pragma once

#include "Runtime/Math/Vector3.h"

#include "Runtime/Scripting/Backend/ScriptingTypes.h"
class Collider;
class CharacterController;

// The managed "ControllerColliderHit" a controller's hit message carries: controller, collider,
// point, normal, move direction and length. Its fields are found by name in the managed class and
// found again when the runtime hands out another class (a new domain). Null without the class.
MonoObject* MakeControllerColliderHit(CharacterController* controller, Collider* collider, const Vector3f& point,
                                      const Vector3f& normal, const Vector3f& moveDirection, float moveLength);
