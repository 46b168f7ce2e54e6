/*
 * Checks the finger rig on a small synthetic hand: name and muscle tables, the hand controls,
 * conversion between muscles and bone rotations, and finger IK. The fixture lays out straight
 * fingers in the global pose but leaves the hand unmapped. Tests that pose the skeleton first map
 * bones to nodes, then set up the axes from the global pose, then derive the local pose; the
 * conversions depend on all three steps. Later conversions write only the local pose, so the
 * global one keeps the straight layout.
 */
#include "Runtime/kinetra/human/Hand.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

// Named, so that its using-directives stay out of the files it is compiled with.
namespace hand_tests
{
namespace
{
using namespace kinetra;
using namespace kinetra::hand;
using math::float4;

// A wrist at node 0 and five fingers of three bones along +x, one row each in z.
class HandTests : public ::testing::Test
{
  protected:
    HandTests()
        : m_Allocator(kMemAnimation)
    {
        m_Skeleton = skeleton::CreateSkeleton(1 + s_BoneCount, s_BoneCount, m_Allocator);
        m_Local = skeleton::CreateSkeletonPose(m_Skeleton, m_Allocator);
        m_Global = skeleton::CreateSkeletonPose(m_Skeleton, m_Allocator);
        m_Hand = CreateHand(m_Allocator);
        for (int b = 0; b < s_BoneCount; ++b)
        {
            const int node = 1 + b;
            // The first bone of each finger hangs off the wrist and the other two off the node
            // before them. Bone 4, for example, is node 5 with parent 4, placed at x = 0.13, z =
            // 0.02.
            m_Skeleton->m_Node[node].m_ParentId = b % 3 == 0 ? 0 : node - 1;
            m_Skeleton->m_Node[node].m_AxesId = b;
            m_Global->m_X[node].t = float4(0.1f + 0.03f * (b % 3), 0, 0.02f * (b / 3), 0);
        }
    }
    ~HandTests()
    {
        DestroyHand(m_Hand, m_Allocator);
        skeleton::DestroySkeletonPose(m_Global, m_Allocator);
        skeleton::DestroySkeletonPose(m_Local, m_Allocator);
        skeleton::DestroySkeleton(m_Skeleton, m_Allocator);
    }
    // Uses the same offset of 1 as the constructor, as node 0 is the wrist. It has to run before
    // HandSetupAxes, because a new hand has -1 for every bone.
    void MapAll()
    {
        for (int b = 0; b < s_BoneCount; ++b)
            m_Hand->m_HandBoneIndex[b] = 1 + b;
    }

    memory::KinetraAllocator m_Allocator;
    skeleton::Skeleton* m_Skeleton;
    skeleton::SkeletonPose* m_Local;
    skeleton::SkeletonPose* m_Global;
    Hand* m_Hand;
};

TEST_F(HandTests, NameTablesAndMusclesMapBothWays)
{
    EXPECT_STREQ("Little", FingerName(kLittle));
    EXPECT_STREQ("Intermediate", PhalangeName(kIntermediate));
    EXPECT_STREQ("Spread", FingerDoFName(1));
    EXPECT_STREQ("3 Stretched", FingerDoFName(3));
    // Each finger owns four consecutive muscles. Bone 3 is the first bone of finger 1, so its z
    // component drives muscle 4 and its y component the spread, muscle 5; x drives nothing.
    EXPECT_EQ(4, MuscleFromBone(3, 2));
    EXPECT_EQ(5, MuscleFromBone(3, 1));
    EXPECT_EQ(-1, MuscleFromBone(3, 0));
    EXPECT_EQ(-1, MuscleFromBone(4, 1)); // an intermediate bone does not spread
    // Bone 15 is one past the last bone, and gives -1 instead of reading beyond the table.
    EXPECT_EQ(-1, MuscleFromBone(15, 2));
    EXPECT_EQ(3, BoneFromMuscle(5));
    // Every muscle drives exactly the component of its bone that names it.
    for (int muscle = 0; muscle < s_DoFCount; ++muscle)
    {
        const int bone = BoneFromMuscle(muscle);
        // Counting the matches, rather than stopping at the first, also catches two components
        // that claim the same muscle.
        int found = 0;
        for (int dof = 0; dof < 3; ++dof)
            found += MuscleFromBone(bone, dof) == muscle ? 1 : 0;
        EXPECT_EQ(1, found) << muscle;
    }
    const skeleton::SetupAxesInfo& thumb = GetAxeInfo(0);
    // A tolerance of 0 asks for the stored constants themselves; this rotation is longer than a
    // unit quaternion and must not come back normalised.
    test::ExpectNear(float4(0, 0.125f, 0.125f, 1), thumb.m_PreQ, "unnormalised pre-rotation", 0);
    test::ExpectNear(float4(0, 1, 0, 0), thumb.m_MainAxis, "thumb axis", 0);
    test::ExpectNear(float4(-1, -1, 1, -1), thumb.m_Sgn, "thumb signs", 0);
    // Bone 9 is the first bone of finger 3, since 9 / 3 = 3 with no remainder.
    const skeleton::SetupAxesInfo& ring = GetAxeInfo(9);
    test::ExpectNear(float4(0, -7.5f, -50, 0), ring.m_Min, "ring minimum", 0);
    test::ExpectNear(float4(0, 0, 1, 0), ring.m_MainAxis, "finger axis", 0);
    EXPECT_EQ(1, ring.m_Type);
    EXPECT_EQ(0, ring.m_ForceAxis);
}

TEST_F(HandTests, SolveAppliesTheControls)
{
    HandPose pose;
    for (int i = 0; i < s_DoFCount; ++i)
        pose.m_DoFArray[i] = 0.1f * (i - 10);
    // With a full override the incoming muscles no longer count: each finger's in-out muscle takes
    // m_InOut and the other three take m_CloseOpen.
    pose.m_Override = 1;
    pose.m_CloseOpen = 0.3f;
    pose.m_InOut = -0.2f;
    HandPose solved;
    HandPoseSolve(&pose, &solved);
    for (int i = 0; i < s_DoFCount; ++i)
        EXPECT_FLOAT_EQ(i % 4 == kProximalInOut ? -0.2f : 0.3f, solved.m_DoFArray[i]) << i;
    pose.m_Override = 0.5f;
    HandPoseSolve(&pose, &solved);
    // The override fades the incoming muscle, while the control is added in full: muscle 6 is 0.1
    // * (6 - 10) = -0.4, so the result is -0.2 + 0.3 = 0.1.
    EXPECT_FLOAT_EQ(0.5f * pose.m_DoFArray[6] + 0.3f, solved.m_DoFArray[6]);
}

TEST_F(HandTests, MusclesRoundTripThroughTheSkeleton)
{
    for (int b = 0; b < s_BoneCount; ++b)
        EXPECT_EQ(-1, m_Hand->m_HandBoneIndex[b]);
    MapAll();
    HandSetupAxes(m_Hand, m_Global, m_Skeleton, true);
    skeleton::SkeletonPoseComputeLocal(m_Skeleton, m_Global, m_Local);
    // A distal bone continues its intermediate bone, three quarters as long.
    EXPECT_NEAR(0.03f, m_Skeleton->m_AxesArray[1].m_Length, 1e-6f);
    EXPECT_NEAR(0.0225f, m_Skeleton->m_AxesArray[2].m_Length, 1e-6f);

    HandPose pose, back;
    // Runs from -0.9 to 0.81, a different value for each muscle, so that swapped muscles would
    // show up in the round trip.
    for (int i = 0; i < s_DoFCount; ++i)
        pose.m_DoFArray[i] = -0.9f + 0.09f * i;
    Hand2SkeletonPose(m_Hand, m_Skeleton, &pose, m_Local);
    Skeleton2HandPose(m_Hand, m_Skeleton, m_Local, &back, 0);
    for (int i = 0; i < s_DoFCount; ++i)
        EXPECT_NEAR(pose.m_DoFArray[i], back.m_DoFArray[i], 1e-3f) << i;
    // The last argument is an offset added to the muscles read back: muscle 7 was set to -0.27 and
    // returns as 0.23.
    Skeleton2HandPose(m_Hand, m_Skeleton, m_Local, &back, 0.5f);
    EXPECT_NEAR(pose.m_DoFArray[7] + 0.5f, back.m_DoFArray[7], 1e-3f);

    float lengths[kLastFinger];
    FingerLengths(m_Hand, m_Skeleton, lengths);
    // The last bone has no child to measure to, so its derived length of 0.0225 goes into the sum,
    // giving 0.0825.
    EXPECT_NEAR(0.03f + 0.03f + 0.75f * 0.03f, lengths[kRing], 1e-5f);
    float4 bases[kLastFinger], tips[kLastFinger];
    FingerBaseFromPose(m_Hand, m_Global, bases);
    FingerTipsFromPose(m_Hand, m_Skeleton, m_Global, tips);
    test::ExpectNear(float4(0.1f, 0, 0.04f, 0), bases[kMiddle], "middle base");
    // The last node of the finger lies at x = 0.16, and the tip is one derived bone length further
    // along. The global pose is still straight here, because the muscles were applied to m_Local
    // only.
    test::ExpectNear(float4(0.1f + 0.06f + 0.0225f, 0, 0.04f, 0), tips[kMiddle], "middle tip", 1e-5f);

    // Copying the axes to a second hand of the same shape copies every record.
    skeleton::Skeleton* other = skeleton::CreateSkeleton(1 + s_BoneCount, s_BoneCount, m_Allocator);
    skeleton::SkeletonCopy(m_Skeleton, other);
    // SkeletonCopy may have brought the axes along, so they are reset first; any match below then
    // comes from HandCopyAxes.
    for (UInt32 a = 0; a < other->m_AxesCount; ++a)
        other->m_AxesArray[a] = math::Axes();
    // One hand serves as source and destination, as both skeletons have the same node layout.
    HandCopyAxes(m_Hand, m_Skeleton, m_Hand, other);
    for (int b = 0; b < s_BoneCount; ++b)
    {
        EXPECT_EQ(m_Skeleton->m_AxesArray[b].m_Length, other->m_AxesArray[b].m_Length) << b;
        test::ExpectNear(m_Skeleton->m_AxesArray[b].m_PreQ, other->m_AxesArray[b].m_PreQ, "copied", 0);
        test::ExpectNear(m_Skeleton->m_AxesArray[b].m_Limit.m_Min, other->m_AxesArray[b].m_Limit.m_Min,
                         "copied", 0);
    }
    skeleton::DestroySkeleton(other, m_Allocator);
}

TEST_F(HandTests, OnlyProximalBonesAreSetUpAndPosed)
{
    // Maps bones 0, 3, 6, 9 and 12 and leaves the rest at -1.
    for (int f = 0; f < kLastFinger; ++f)
        m_Hand->m_HandBoneIndex[f * 3] = 1 + f * 3;
    HandSetupAxes(m_Hand, m_Global, m_Skeleton, true);
    skeleton::SkeletonPoseComputeLocal(m_Skeleton, m_Global, m_Local);
    HandPose pose;
    for (float& value : pose.m_DoFArray)
        value = 0.5f;
    Hand2SkeletonPose(m_Hand, m_Skeleton, &pose, m_Local);
    for (int b = 0; b < s_BoneCount; ++b)
    {
        const bool proximal = b % 3 == 0;
        if (proximal)
        {
            // With no mapped child there is no direction or distance to measure, so the axes fall
            // back to a length of 1 and an identity frame.
            EXPECT_EQ(1.0f, m_Skeleton->m_AxesArray[b].m_Length) << b;
            test::ExpectNear(math::quatIdentity(), m_Skeleton->m_AxesArray[b].m_PostQ, "identity frame");
        }
        // A rotation with w = 1 turns nothing. As every muscle is 0.5, each mapped bone has to
        // move, and an unmapped one must keep its rotation.
        const bool turned = std::fabs(m_Local->m_X[1 + b].q.w - 1) > 1e-6f;
        EXPECT_EQ(proximal, turned) << b;
    }
}

TEST_F(HandTests, FingerIKAtWeightZeroChangesNothing)
{
    MapAll();
    HandSetupAxes(m_Hand, m_Global, m_Skeleton, true);
    skeleton::SkeletonPoseComputeLocal(m_Skeleton, m_Global, m_Local);
    const std::vector<math::xform> before(m_Local->m_X.Get(), m_Local->m_X.Get() + m_Local->m_Count);
    float4 goals[kLastFinger];
    const float weights[kLastFinger] = {0, 0, 0, 0, 0};
    // The goals hold no meaningful positions. At weight 0 they must not matter, and the local pose
    // has to stay the same byte for byte.
    FingersIKSolve(m_Hand, m_Skeleton, goals, weights, m_Local, m_Global);
    EXPECT_EQ(0, memcmp(before.data(), m_Local->m_X.Get(), before.size() * sizeof(math::xform)));
}
} // namespace
} // namespace hand_tests
