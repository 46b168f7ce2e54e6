#pragma once

// Two- and three-bone limb solvers over a local and a global pose of one skeleton. Each reads the
// globals of its chain, which the caller keeps current, and writes local rotations (the length
// adjustment local translations); callers recompute the globals before reading them again.

#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

namespace kinetra
{
namespace skeleton
{
// a the upper node, b its child, c b's child; weight in [0, 1].
void Skeleton2BoneIK(const Skeleton* skeleton, int a, int b, int c, const math::float4& goal, float weight,
                     SkeletonPose* localPose, SkeletonPose* globalPose);
// The end is the tip of c; nothing happens unless weight > 0.
void Skeleton3BoneIK(const Skeleton* skeleton, int a, int b, int c, const math::float4& goal, float weight,
                     SkeletonPose* localPose, SkeletonPose* globalPose);
// Swings the middle joint about the line a-c towards hint.
void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int a, int b, int c, const math::float4& hint,
                             float weight, SkeletonPose* localPose, SkeletonPose* globalPose,
                             float minimumBend);
// Lets the limb grow by up to 1 + stretch as the goal nears the limb's length.
void Skeleton2BoneAdjustLength(const Skeleton* skeleton, int a, int b, int c, const math::float4& goal,
                               const math::float1& stretch, SkeletonPose* localPose,
                               const SkeletonPose* globalPose);
} // namespace skeleton
} // namespace kinetra
