#pragma once
// Between a humanoid's skeleton poses and the muscle-space HumanPose, and the fix-up solvers that
// clean a skeleton pose so that muscles can express it.

#include "Runtime/kinetra/human/HumanPose.h"

namespace kinetra
{
namespace human
{
// Muscle pose to skeleton pose: the root and hips from pose, the limbs, muscles and goals from
// limbPose when given. out receives the world-space root and goals, local the local pose; global
// is the work pose of the body placement (not kept current afterwards). pose may be out.
void RetargetTo(const Human* human, const HumanPose* pose, const HumanPose* limbPose, const math::xform& x,
                HumanPose* out, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
// Skeleton pose (local, of the human skeleton) to muscle pose; a to d are work poses.
void RetargetFrom(const Human* human, const skeleton::SkeletonPose* source, HumanPose* out,
                  skeleton::SkeletonPose* a, skeleton::SkeletonPose* b, skeleton::SkeletonPose* c,
                  skeleton::SkeletonPose* d, int mode);

void HumanAlignSkeletonPose(const Human* human, const skeleton::SkeletonPose* sourceGlobal, HumanPose* pose,
                            skeleton::SkeletonPose* global, skeleton::SkeletonPose* local, int bone,
                            int referenceBone);
// Moves the knee's or elbow's rotation about its y axis to the upper bone.
void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                    int bone, int midBone, float tolerance, int iterations);
// Moves the hand's or foot's twist to the middle bone.
void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                    int midBone, int endBone, float tolerance, int iterations);
// The bone keeps the fraction twist of its own twist; the child keeps its orientation.
void HumanFixTwist(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                   int bone, int childBone, const math::float1& twist);
void Human2LimbAlign(const Human* human, const skeleton::SkeletonPose* sourceGlobal,
                     skeleton::SkeletonPose* global, skeleton::SkeletonPose* workspace, int endBone,
                     int topBone);
void HumanFixEndPointsSkeletonPose(const Human* human, const skeleton::SkeletonPose* sourceGlobal,
                                   HumanPose* pose, skeleton::SkeletonPose* global,
                                   skeleton::SkeletonPose* local, skeleton::SkeletonPose* workspace,
                                   int bone);
void ReachGoalRotation(const Human* human, const math::float4& goalRotation, int goal,
                       skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                       skeleton::SkeletonPose* workspace);

// The shortest rotation turning from towards to (x, y, z); identity for a zero vector.
math::float4 ShortestRotation(const math::float4& from, const math::float4& to);
} // namespace human
} // namespace kinetra
