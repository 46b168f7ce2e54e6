#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/dynamic_array.h"

// Euler triples (radians, z then x then y) that all describe the rotation q. The first entry is
// QuaternionToEuler(q); the second is its mirror (pi - x, y + pi, z + pi), wrapped the same way.
dynamic_array<Vector3f> GetEquivalentEulerAngles(const Quaternionf& q);
