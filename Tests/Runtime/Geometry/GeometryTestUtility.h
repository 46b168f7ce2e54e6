/*
 * Shares one box, -1 to 1 per axis, among geometry tests.
 */
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Tests/Runtime/Math/VectorTestUtility.h"

inline const AABB kUnitCube(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
