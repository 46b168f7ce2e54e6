#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The animator's root motion of one step, the parameter of kAnimatorMoveBuiltin: the first body
// that applies it (3D or 2D) sets didApply, and later receivers skip it.
struct RootMotionData
{
    Vector3f deltaPosition;     // world-space displacement of the root over the animation step
    Quaternionf targetRotation; // world rotation the root should have
    float gravityWeight;        // 0 to 1: how much of the body's own vertical velocity and gravity remain
    bool didApply;
};
