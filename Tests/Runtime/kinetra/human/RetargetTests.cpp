/*
 * Checks that muscle poses become skeleton transforms and come back unchanged within a tolerance.
 * The fixture owns one test humanoid and six poses made for its skeleton. Retarget writes the
 * local pose through RetargetTo and then derives the global pose from it, and the tests read joint
 * positions and rotations from that global pose. Any later call that changes the local pose leaves
 * the global one stale until SkeletonPoseComputeGlobal runs again. The other four poses are work
 * room for the solvers.
 */
#include "Runtime/kinetra/human/Retarget.h"

#include "Runtime/kinetra/human/FullBodyIK.h"
#include "Runtime/kinetra/human/HumanCollider.h"
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <gtest/gtest.h>

#include <vector>

namespace kinetra
{
namespace retarget_test
{
namespace
{
using math::float4;
using math::xform;

// The test humanoid with two work poses of its skeleton and more for the solvers.
class HumanoidRig : public ::testing::Test
{
  protected:
    HumanoidRig()
        : allocator(kMemAnimation)
        , body(allocator)
    {
        // The poses take their node count from the body's skeleton, so body has to be fully
        // constructed first.
        for (skeleton::SkeletonPose*& pose : poses)
            pose = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
    }
    ~HumanoidRig() override
    {
        // This runs before the members are destroyed, so the skeleton's allocator is still alive
        // here.
        for (skeleton::SkeletonPose* pose : poses)
            skeleton::DestroySkeletonPose(pose, allocator);
    }
    const human::Human* Human() const { return body.m_Human; }
    skeleton::SkeletonPose* Local() { return poses[0]; }
    skeleton::SkeletonPose* Global() { return poses[1]; }
    // Retargets pose and brings Global up to date.
    void Retarget(const human::HumanPose& pose, human::HumanPose& out)
    {
        // RetargetTo fills Local, so the global pass has to follow it.
        human::RetargetTo(Human(), &pose, nullptr, xform(), &out, Local(), Global());
        skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, Local(), Global());
    }
    float4 NodePosition(int bone) { return Global()->m_X[Human()->m_HumanBoneIndex[bone]].t; }

    // Must stay declared before body: members are constructed in this order, and body keeps a
    // reference to the allocator that it uses again in its destructor.
    memory::KinetraAllocator allocator;
    test::TestHumanoid body;
    // Index 0 is the local pose, 1 its global form, and 2 to 5 are handed to the solvers as work
    // poses.
    skeleton::SkeletonPose* poses[6];
};

TEST_F(HumanoidRig, CollidersAreNumberedInBoneOrderAndConvertBothWays)
{
    EXPECT_EQ(15u, Human()->m_ColliderCount);
    // Counts the mapped bones met so far. A bone without a node must show -1 and uses up no
    // number, so the collider numbers have no gaps.
    int next = 0;
    for (int bone = 0; bone < human::kLastBone; ++bone)
    {
        const bool present = Human()->m_HumanBoneIndex[bone] >= 0;
        EXPECT_EQ(present ? next : -1, Human()->m_ColliderIndex[bone]) << bone;
        next += present ? 1 : 0;
        // The rotation has parts about all three axes, so a conversion that multiplies in the
        // wrong order does not pass by symmetry.
        xform boneX(float4(0.3f, 1.2f, -0.4f, 0), math::quatNormalize(float4(0.1f, 0.2f, -0.3f, 0.9f)),
                    float4(1, 1, 1, 1));
        const xform collider = human::HumanGetColliderXform(Human(), boneX, bone);
        const xform back = human::HumanSubColliderXform(Human(), collider, bone);
        if (!present)
        {
            // With no collider there is nothing to convert back, so the round trip is checked just
            // for mapped bones.
            test::ExpectNear(math::quatIdentity(), collider.q, "no collider");
            continue;
        }
        test::ExpectNear(boneX.t, back.t, "position of bone " + std::to_string(bone), 1e-5f);
        // q and -q are the same rotation, so the result is brought to the sign of the input before
        // comparing components.
        test::ExpectNear(boneX.q, math::quatAlign(boneX.q, back.q),
                         "rotation of bone " + std::to_string(bone), 1e-5f);
    }
    const math::Collider& foot = Human()->m_ColliderArray[Human()->m_ColliderIndex[human::kLeftFoot]];
    EXPECT_EQ(1u, foot.m_Type);
    EXPECT_EQ(-45.0f, foot.m_MinLimitX);
    // The test humanoid's ankle is placed at y = 0.1, and the collider takes its size from that.
    EXPECT_NEAR(0.1f, foot.m_X.s.x, 1e-6f); // the foot's height
}

// Muscle 0 is the middle of each range (the axes' pre-rotations bend knees and elbows), so the
// body it gives is not the reference pose; its placement is the body frame all the same.
TEST_F(HumanoidRig, ZeroMusclesPlaceTheBodyFrameAndFootGoalsComeToTheAnkle)
{
    human::HumanPose pose, out;
    Retarget(pose, out);
    // The hips stand at y = 1 in the reference pose, yet the mass centre is expected at the
    // origin: the pose's body frame decides the placement.
    test::ExpectNear(float4(0, 0, 0, 0), human::HumanComputeMassCenter(Human(), Global()), "mass centre",
                     1e-5f);
    test::ExpectNear(float4(0, 0, 0, 1), human::HumanComputeOrientation(Human(), Global()), "orientation",
                     1e-5f);
    // Moved by x, the whole body follows.
    const xform x(float4(1, 0, 2, 0), math::quatNormalize(float4(0, 0.38268343f, 0, 0.92387953f)),
                  float4(1, 1, 1, 1));
    // x turns the body 45 degrees about y (0.3827 is the sine of half that angle) and moves it by
    // (1, 0, 2).
    human::RetargetTo(Human(), &pose, nullptr, x, &out, Local(), Global());
    skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, Local(), Global());
    test::ExpectNear(x.t, human::HumanComputeMassCenter(Human(), Global()), "moved mass centre", 1e-5f);
    // Fills out again with the identity placement, so the goal checked next belongs to the unmoved
    // body.
    human::RetargetTo(Human(), &pose, nullptr, xform(), &out, Local(), Global());
    // The stored foot goal is at the sole: the ankle is one foot height along the goal's -x.
    test::ExpectNear(float4(-0.1f, 0, 0, 0), out.m_GoalArray[human::kLeftFootGoal].m_X.t, "left ankle",
                     1e-6f);
}

TEST_F(HumanoidRig, RetargetFromUndoesRetargetTo)
{
    human::HumanPose pose, out, back;
    // Muscles of the bones the humanoid has, in [-0.5, 0.5].
    for (int m = 0; m < human::kLastDoF; ++m)
    {
        // Muscles of unmapped bones stay at 0 and are not compared below, since no node could
        // carry them back. Muscle 0, if mapped, gets 0.5 * sin(0.3), about 0.148.
        const int bone = human::BoneFromMuscle(m);
        if (Human()->m_HumanBoneIndex[bone] >= 0)
            pose.m_DoFArray[m] = 0.5f * std::sin(1.7f * m + 0.3f);
    }
    Retarget(pose, out);
    // The muscles are recovered from the local pose alone; the original pose is not passed in.
    human::RetargetFrom(Human(), Local(), &back, poses[2], poses[3], poses[4], poses[5], 0);
    for (int m = 0; m < human::kLastDoF; ++m)
    {
        if (Human()->m_HumanBoneIndex[human::BoneFromMuscle(m)] >= 0)
        {
            EXPECT_NEAR(pose.m_DoFArray[m], back.m_DoFArray[m], 1e-3f) << human::MuscleName(m);
        }
    }
}

TEST_F(HumanoidRig, TwistMovesBetweenABoneAndItsChildWithoutMovingJoints)
{
    human::HumanPose pose, out;
    for (int m = 0; m < human::kLastDoF; ++m)
        if (Human()->m_HumanBoneIndex[human::BoneFromMuscle(m)] >= 0)
            pose.m_DoFArray[m] = 0.3f * std::cos(0.9f * m);
    Retarget(pose, out);
    std::vector<float4> positions, childRotations;
    for (UInt32 node = 0; node < body.m_Skeleton->m_Count; ++node)
        positions.push_back(Global()->m_X[node].t);
    // These are node numbers, used to index the poses, while HumanFixTwist takes bone numbers.
    const int lower = Human()->m_HumanBoneIndex[human::kLeftLowerArm];
    const int hand = Human()->m_HumanBoneIndex[human::kLeftHand];
    // Copied by value because Global is recomputed before the comparison.
    const float4 handGlobal = Global()->m_X[hand].q;
    // HumanFixTwist changes Local in place, so the rotations before it are kept here.
    std::vector<xform> kept(Local()->m_X.Get(), Local()->m_X.Get() + Local()->m_Count);

    // Twist 1: the bone keeps all of its own twist.
    human::HumanFixTwist(Human(), Local(), poses[2], human::kLeftLowerArm, human::kLeftHand, math::float1(1));
    test::ExpectNear(kept[lower].q, math::quatAlign(kept[lower].q, Local()->m_X[lower].q), "twist 1", 2e-3f);
    // Twist 0: the child keeps its orientation.
    human::HumanFixTwist(Human(), Local(), poses[2], human::kLeftLowerArm, human::kLeftHand, math::float1(0));
    // Local is not restored between the two calls, so this one starts from the pose that twist 1
    // left, and the hand must still match its orientation from before both.
    skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, Local(), Global());
    test::ExpectNear(handGlobal, math::quatAlign(handGlobal, Global()->m_X[hand].q), "hand", 2e-3f);

    // Runs on the pose already changed twice. The positions were taken before the first change, so
    // the loop below bounds the drift of the three steps together.
    human::TwistSolve(Human(), Local(), poses[2]);
    skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, Local(), Global());
    for (UInt32 node = 0; node < body.m_Skeleton->m_Count; ++node)
        test::ExpectNear(positions[node], Global()->m_X[node].t, "joint " + std::to_string(node), 2e-3f);
}
} // namespace
} // namespace retarget_test
} // namespace kinetra
