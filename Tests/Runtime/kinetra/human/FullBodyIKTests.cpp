/*
 * Poses a test humanoid, asks FullBodySolve to meet goals or a look-at target, and checks where
 * the bones end up. The fixture fills local and global with the same bent pose, and each test
 * writes the goal fields it needs into pose before solving. The solver changes local and global in
 * place, so results are read straight from global with no recomputation in between. The tests hand
 * over work but do not read it back.
 */
#include "Runtime/kinetra/human/FullBodyIK.h"

#include "Runtime/kinetra/human/Retarget.h"
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kinetra
{
namespace fullbodyik_test
{
namespace
{
using math::float4;
using math::xform;

// The test humanoid retargeted from a slightly bent pose, with its global pose current.
class FullBodyIKTests : public ::testing::Test
{
  protected:
    FullBodyIKTests()
        : allocator(kMemAnimation)
        , body(allocator)
    {
        local = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
        global = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
        work = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
        human::HumanPose muscles;
        // Muscle 0 stays at 0 and muscle 1 gets 0.2 * sin(0.7), about 0.13; no value leaves -0.2
        // to 0.2, so the bend is slight but differs from bone to bone.
        for (int m = 0; m < human::kLastDoF; ++m)
            muscles.m_DoFArray[m] = 0.2f * std::sin(0.7f * m);
        human::RetargetTo(body.m_Human, &muscles, nullptr, xform(), &pose, local, global);
        skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, local, global);
    }
    ~FullBodyIKTests() override
    {
        skeleton::DestroySkeletonPose(work, allocator);
        skeleton::DestroySkeletonPose(global, allocator);
        skeleton::DestroySkeletonPose(local, allocator);
    }
    // The result is used directly as an index into the pose arrays, so the bone has to be mapped
    // to a node.
    int Node(int bone) const { return body.m_Human->m_HumanBoneIndex[bone]; }

    // Declared before body, which is built from it and has to be destroyed first.
    memory::KinetraAllocator allocator;
    test::TestHumanoid body;
    human::HumanPose pose;
    skeleton::SkeletonPose* local;
    skeleton::SkeletonPose* global;
    skeleton::SkeletonPose* work;
};

TEST_F(FullBodyIKTests, NoWeightsLeaveThePoseAlone)
{
    std::vector<xform> before(local->m_X.Get(), local->m_X.Get() + local->m_Count);
    // Only the position is set. Without a weight it must not move anything, and the memcmp below
    // allows no rounding change either.
    pose.m_LookAtPosition = float4(0, 1.6f, 5, 0);
    human::FullBodySolve(body.m_Human, &pose, local, global, work);
    EXPECT_EQ(0, memcmp(before.data(), local->m_X.Get(), before.size() * sizeof(xform)));
    const float4 q = human::GetLookAtDeltaQ(float4(), float4(0, 1, 0, 0), math::quatIdentity(),
                                            float4(0, 0, 1, 0), float4(3, 0, 0, 0), math::float1(0));
    test::ExpectNear(math::quatIdentity(), q, "look-at of weight 0");
}

TEST_F(FullBodyIKTests, AReachableFootGoalPutsTheFootOnIt)
{
    const float4 foot = global->m_X[Node(human::kLeftFoot)].t;
    const float4 target = foot + float4(0.05f, 0.15f, 0.1f, 0);
    // A reference, so the writes below land in the pose that is passed to the solver.
    human::HumanGoal& goal = pose.m_GoalArray[human::kLeftFootGoal];
    goal.m_X.t = target;
    goal.m_WeightT = 1;
    human::FullBodySolve(body.m_Human, &pose, local, global, work);
    test::ExpectNear(target, global->m_X[Node(human::kLeftFoot)].t, "left foot", 1e-3f);
    // The other foot stays where it was.
    const float4 right = global->m_X[Node(human::kRightFoot)].t;
    // The right foot was read after the first solve, so this compares two solves in a row: with
    // the left foot already on its goal, a repeat must leave the right one in place.
    human::FullBodySolve(body.m_Human, &pose, local, global, work);
    test::ExpectNear(right, global->m_X[Node(human::kRightFoot)].t, "right foot", 1e-5f);
}

TEST_F(FullBodyIKTests, AHandGoalRotationTurnsTheHandInItsAxisFrame)
{
    const int hand = Node(human::kRightHand);
    human::HumanGoal& goal = pose.m_GoalArray[human::kRightHandGoal];
    const math::Axes& axes = body.m_Skeleton->m_AxesArray[body.m_Skeleton->m_Node[hand].m_AxesId];
    // Normalised, this is a turn of about 35 degrees around z, which takes the x axis to roughly
    // (0.82, 0.57, 0).
    const float4 wanted = math::quatNormalize(float4(0, 0, 0.3f, 0.95f));
    goal.m_X.q = wanted;
    goal.m_WeightR = 1;
    human::FullBodySolve(body.m_Human, &pose, local, global, work);
    // Goal rotations are given in the axis frame of the bone, so the node's rotation is multiplied
    // by m_PostQ before the two can be compared.
    const float4 got = math::quatNormalize(math::quatMul(global->m_X[hand].q, axes.m_PostQ));
    // The hand's twist goes to the forearm; its aim follows the goal.
    const float4 aim = math::quatMulVec(got, float4(1, 0, 0, 0));
    test::ExpectNear(math::quatMulVec(wanted, float4(1, 0, 0, 0)), aim, "hand aim", 2e-2f);
}

TEST_F(FullBodyIKTests, LookAtTurnsTheHeadTowardTheTargetWithinTheClamp)
{
    const int head = Node(human::kHead);
    const std::vector<xform> start(local->m_X.Get(), local->m_X.Get() + local->m_Count);
    auto lookFrom = [&](float clamp)
    {
        // Each call starts again from the saved local pose. Otherwise a second solve would begin
        // with the head already turned and the cosines could not be compared.
        std::copy(start.begin(), start.end(), local->m_X.Get());
        skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, local, global);
        const float4 before = global->m_X[head].q;
        pose.m_LookAtPosition = global->m_X[head].t + float4(3, 0, 0.5f, 0);
        pose.m_LookAtWeight = float4(clamp, 0, 1, 0);
        human::FullBodySolve(body.m_Human, &pose, local, global, work);
        // The absolute value makes q and -q count as the same rotation. A result of 1 means no
        // turn, and 0.99 a turn of about 16 degrees, so smaller values mean larger turns.
        return std::fabs(math::dot(before, global->m_X[head].q)); // cosine of half the turn
    };
    EXPECT_LT(lookFrom(0), 0.99f);           // turned
    EXPECT_NEAR(1.0f, lookFrom(1), 1e-5f);   // a clamp of 1 allows no deviation
    EXPECT_GT(lookFrom(0.75f), lookFrom(0)); // a narrow cone turns the head less
}
} // namespace
} // namespace fullbodyik_test
} // namespace kinetra
