#pragma once
// A humanoid's bone colliders (box-like volumes in each bone's axis frame with motion limits),
// handle frames and foot measures, kept in the Human.

#include "Runtime/kinetra/human/Human.h"

namespace kinetra
{
namespace human
{
// After HumanSetupAxes, with the same global reference pose: one collider per present bone, in
// bone order, as many as the human has slots for.
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* globalPose);
// A bone's collider frame from the bone's global transform; identity for a bone without node,
// collider or axes.
math::xform HumanGetColliderXform(const Human* human, const math::xform& boneGlobal, int bone);
// The inverse: the bone's global transform from its collider frame.
math::xform HumanSubColliderXform(const Human* human, const math::xform& colliderGlobal, int bone);
// The foot's height above the ground in the reference pose (its node's axis length).
float HumanGetFootHeight(const Human* human, bool left);
math::float1 HumanGetFootBottom(const Human* human, bool left);
// A handle's frame in the axis frame of its bone in the reference pose.
math::xform NormalizedHandleX(const Human* human, int handle);
} // namespace human
} // namespace kinetra
