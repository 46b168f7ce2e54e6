#pragma once
// Bends a retargeted humanoid pose toward the pose's look-at target and limb goals, and shares
// twist between the bones of each limb.

#include "Runtime/kinetra/human/HumanPose.h"

namespace kinetra
{
namespace human
{
// local and global (its global form) are updated in place; workspace is a third pose of the
// human skeleton.
void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local,
                   skeleton::SkeletonPose* global, skeleton::SkeletonPose* workspace);
// Eight HumanFixTwist calls: lower bones before upper, left before right, arms before legs.
void TwistSolve(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
math::float4 GetLookAtDeltaQ(const math::float4& pivot, const math::float4& eyePosition,
                             const math::float4& eyeRotation, const math::float4& eyeAxis,
                             const math::float4& target, const math::float1& weight);
// The knee or elbow of the goal's limb in global.
math::float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, Goal goal);
} // namespace human
} // namespace kinetra
