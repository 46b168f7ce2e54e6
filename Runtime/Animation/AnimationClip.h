#pragma once

// The least of the animation clip that its compressed rotation curves need: one rotation curve
// is a transform path with its quaternion curve.

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"

#include <string>

class AnimationClip
{
  public:
    struct QuaternionCurve
    {
        std::string path;
        AnimationCurveTpl<Quaternionf> curve;
    };
};
