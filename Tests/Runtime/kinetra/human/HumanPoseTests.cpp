/*
 * Exercises the operations on HumanPose: mirroring, adding, subtracting, blending, masked copies,
 * layers, folding the muscles of absent bones, and conversion to and from a skeleton. The fixture
 * makes random poses from a fixed seed, and most checks are identities that hold for any pose,
 * such as mirroring twice or adding back a difference. The helpers at the top compare poses piece
 * by piece and treat q and -q as one rotation. The last two tests build a T-pose humanoid, because
 * those operations need a bone mapping.
 */
#include "Runtime/kinetra/human/HumanPose.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/human/TPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using math::float4;
using math::xform;
using test::ExpectNear;

// Up to sign.
void ExpectSameRotation(const float4& a, const float4& b, const std::string& what, float tolerance = 1e-5f)
{
    // Flips b when it lies in the opposite half of quaternion space. For a = (0, 0, 0, 1) and b =
    // (0, 0, 0, -1) the dot product is -1, so -b is compared and matches.
    ExpectNear(a, math::dot(a, b) < 0 ? -b : b, what, tolerance);
}

void ExpectSameX(const xform& a, const xform& b, const std::string& what, float tolerance = 1e-5f)
{
    ExpectNear(a.t, b.t, what + " t", tolerance);
    ExpectSameRotation(a.q, b.q, what + " q", tolerance);
    ExpectNear(a.s, b.s, what + " s", tolerance);
}

// Covers the root, the goal transforms and the muscles of body and hands; goal weights and look-at
// settings take no part.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tolerance = 1e-5f)
{
    ExpectSameX(a.m_RootX, b.m_RootX, "root", tolerance);
    for (int g = 0; g < kLastGoal; ++g)
        ExpectSameX(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, "goal " + std::to_string(g), tolerance);
    for (int i = 0; i < kLastDoF; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], tolerance) << "muscle " << i;
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tolerance)
            << "left " << i;
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tolerance)
            << "right " << i;
    }
}

class HumanPoseTests : public ::testing::Test
{
  protected:
    float Value() { return std::uniform_real_distribution<float>(-1, 1)(m_Random); }
    xform X()
    {
        // The scale stays at 1 and the rotation is normalised, so that the transforms can be
        // undone without loss in the add and subtract tests. The compiler may evaluate the Value()
        // calls in any order, so no test may count on particular numbers.
        return xform(float4(Value(), Value(), Value(), 0),
                     math::quatNormalize(float4(Value(), Value(), Value(), Value())), float4(1, 1, 1, 1));
    }
    HumanPose Pose()
    {
        HumanPose pose;
        pose.m_RootX = X();
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = X();
        for (float& v : pose.m_DoFArray)
            v = Value();
        for (float& v : pose.m_LeftHandPose.m_DoFArray)
            v = Value();
        for (float& v : pose.m_RightHandPose.m_DoFArray)
            v = Value();
        return pose;
    }
    // Every test gets a new fixture and therefore starts from the same seed, which keeps failures
    // repeatable.
    std::mt19937 m_Random{178};
};

TEST_F(HumanPoseTests, MaskBitsAndGoalOffsets)
{
    const HumanPoseMask full = FullBodyMask();
    EXPECT_EQ(0xffffffffu, full.word(0));
    // The full mask has 32 + 27 = 59 bits set, and those above must stay clear.
    EXPECT_EQ(0x07ffffffu, full.word(1));
    HumanPoseMask mask;
    mask.set(54);
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
    ExpectNear(float4(0.5f, -0.5f, 0.5f, 0.5f), HumanGetGoalOrientationOffset(kRightFootGoal), "foot offset",
               0);
    ExpectNear(float4(0, 0.70710677f, 0, 0.70710677f), HumanGetGoalOrientationOffset(kRightHandGoal), "hand",
               0);
    HumanPose pose;
    EXPECT_EQ(0.0f, pose.m_DoFArray[51]);
    ExpectNear(math::quatIdentity(), pose.m_GoalArray[3].m_X.q, "default goal", 0);
}

TEST_F(HumanPoseTests, MirrorTwiceAddOfSubAndOppositeRotationsHold)
{
    for (int round = 0; round < 20; ++round)
    {
        const HumanPose a = Pose(), b = Pose();
        HumanPose mirrored = a;
        // Source and destination are the same object here, so left and right have to be swapped
        // without overwriting a value that is still needed.
        HumanPoseMirror(mirrored, mirrored);
        EXPECT_EQ(a.m_DoFArray[18], mirrored.m_DoFArray[26]);
        // Muscle 17 has no partner on the other side; mirroring changes only its sign.
        EXPECT_EQ(-a.m_DoFArray[17], mirrored.m_DoFArray[17]);
        EXPECT_EQ(a.m_DoFArray[12], mirrored.m_DoFArray[12]); // eyes keep their side
        EXPECT_EQ(a.m_LeftHandPose.m_DoFArray[3], mirrored.m_RightHandPose.m_DoFArray[3]);
        HumanPoseMirror(mirrored, mirrored);
        ExpectSamePose(a, mirrored);

        HumanPose difference, sum;
        HumanPoseSub(difference, a, b);
        // The base goes first and the difference second. Rotations do not commute, so swapping the
        // two would not give back a.
        HumanPoseAdd(sum, b, difference);
        ExpectSamePose(a, sum);
        // In place: dst may be an input.
        HumanPose inPlace = a;
        HumanPoseSub(inPlace, inPlace, b);
        HumanPoseAdd(inPlace, b, inPlace);
        ExpectSamePose(a, inPlace);

        // q and -q blend to q, not to nothing.
        HumanPose negated = a;
        negated.m_RootX.q = -a.m_RootX.q;
        for (HumanGoal& goal : negated.m_GoalArray)
            goal.m_X.q = -goal.m_X.q;
        // The blend takes pointers to non-const poses. Since a is const, this is valid only as
        // long as the inputs are not written to.
        HumanPose* both[2] = {const_cast<HumanPose*>(&a), &negated};
        float halves[2] = {0.5f, 0.5f};
        HumanPose blended;
        HumanPoseBlend(blended, both, halves, 2);
        ExpectSamePose(a, blended);
    }
}

TEST_F(HumanPoseTests, BlendAndWeightScaleTowardsIdentity)
{
    const HumanPose a = Pose();
    HumanPose* one[1] = {const_cast<HumanPose*>(&a)};
    float half[1] = {0.5f};
    HumanPose blended;
    HumanPoseBlend(blended, one, half, 1);
    ExpectNear(a.m_RootX.t * 0.5f, blended.m_RootX.t, "half position");
    // Weights that sum to less than 1 are filled up with the default pose, so the missing half
    // goes to the identity rotation before normalising.
    ExpectNear(math::quatNormalize(a.m_RootX.q * 0.5f + float4(0, 0, 0, 0.5f)), blended.m_RootX.q,
               "half rotation");
    EXPECT_FLOAT_EQ(0.5f * a.m_DoFArray[9], blended.m_DoFArray[9]);
    EXPECT_FLOAT_EQ(0.5f * a.m_RightHandPose.m_DoFArray[19], blended.m_RightHandPose.m_DoFArray[19]);
    // With a count of 0 there is no input at all, and the result is the default pose.
    HumanPoseBlend(blended, one, half, 0);
    ExpectSamePose(HumanPose(), blended);

    HumanPose weighted;
    HumanPoseWeight(weighted, a, 0.25f);
    EXPECT_FLOAT_EQ(0.25f * a.m_DoFArray[3], weighted.m_DoFArray[3]);
    ExpectNear(math::quatWeight(a.m_GoalArray[2].m_X.q, 0.25f), weighted.m_GoalArray[2].m_X.q,
               "weighted goal");
}

TEST_F(HumanPoseTests, CopiesAndLayersTouchOnlyWhatTheMaskNames)
{
    const HumanPose src = Pose();
    HumanPose dst = Pose();
    HumanPoseMask mask;
    mask.set(kMaskDoFStartIndex + 5);
    mask.set(kMaskGoalStartIndex + kLeftHandGoal);
    mask.set(kMaskRightHand);
    HumanPose copied = dst;
    // A masked copy writes the whole destination: what the mask leaves out is reset to its
    // default, not kept. The layers below differ in this, as they leave such parts alone.
    HumanPoseCopy(copied, src, mask);
    ExpectSameX(xform(), copied.m_RootX, "root cleared");
    ExpectSameX(src.m_GoalArray[kLeftHandGoal].m_X, copied.m_GoalArray[kLeftHandGoal].m_X, "goal copied");
    ExpectSameX(xform(), copied.m_GoalArray[kLeftFootGoal].m_X, "goal cleared");
    EXPECT_EQ(src.m_DoFArray[5], copied.m_DoFArray[5]);
    EXPECT_EQ(0.0f, copied.m_DoFArray[6]);
    EXPECT_EQ(src.m_RightHandPose.m_DoFArray[0], copied.m_RightHandPose.m_DoFArray[0]);
    EXPECT_EQ(0.0f, copied.m_LeftHandPose.m_DoFArray[0]);
    HumanPoseCopy(copied, src, FullBodyMask());
    ExpectSamePose(src, copied, 0);

    HumanPose layered = dst;
    HumanPoseAddOverrideLayer(layered, src, 1, mask);
    EXPECT_EQ(src.m_DoFArray[5], layered.m_DoFArray[5]);
    EXPECT_EQ(dst.m_DoFArray[4], layered.m_DoFArray[4]);
    ExpectSameX(dst.m_RootX, layered.m_RootX, "root kept", 0);
    ExpectSameX(src.m_GoalArray[kLeftHandGoal].m_X, layered.m_GoalArray[kLeftHandGoal].m_X, "goal replaced",
                0);
    layered = dst;
    HumanPoseAddOverrideLayer(layered, src, 0.5f, mask);
    // At half weight the layer moves the muscle halfway from its old value to the source, which is
    // their mean.
    EXPECT_FLOAT_EQ(0.5f * (dst.m_DoFArray[5] + src.m_DoFArray[5]), layered.m_DoFArray[5]);
    layered = dst;
    HumanPoseAddOverrideLayer(layered, src, 0, FullBodyMask());
    ExpectSamePose(dst, layered, 0);

    // Carries on with the layered pose, which the check above has just shown to equal dst.
    HumanPoseAddAdditiveLayer(layered, src, 0, FullBodyMask());
    ExpectSamePose(dst, layered, 0);
    HumanPose identity;
    // A default pose is the neutral element of an additive layer, so even at full weight nothing
    // may change.
    HumanPoseAddAdditiveLayer(layered, identity, 1, FullBodyMask());
    ExpectSamePose(dst, layered);
    HumanPoseAddAdditiveLayer(layered, src, 1, mask);
    EXPECT_FLOAT_EQ(dst.m_DoFArray[5] + src.m_DoFArray[5], layered.m_DoFArray[5]);
    // The layer's transform is applied on the right of the existing one; the reverse order would
    // give a different goal.
    ExpectSameX(math::xformMul(dst.m_GoalArray[kLeftHandGoal].m_X, src.m_GoalArray[kLeftHandGoal].m_X),
                layered.m_GoalArray[kLeftHandGoal].m_X, "additive goal");

    HumanPose cleared = src;
    HumanPoseClear(cleared);
    EXPECT_EQ(0.0f, cleared.m_DoFArray[30]);
    ExpectSameX(xform(), cleared.m_GoalArray[1].m_X, "cleared goal", 0);
}

TEST_F(HumanPoseTests, MissingBonesFoldTheirMusclesAndQualityWeighsByMass)
{
    test::TPose tpose;
    tpose.Build([](int bone) { return bone != kNeck && bone != kChest && bone != kRightShoulder; });
    HumanPose pose;
    for (int i = 0; i < kLastDoF; ++i)
        pose.m_DoFArray[i] = 0.01f * (i + 1);
    const HumanPose before = pose;
    HumanPoseAdjustForMissingBones(tpose.m_Human, &pose);
    // The absent neck hands its muscle to the head: 0.10 + 0.07 = 0.17.
    EXPECT_FLOAT_EQ(before.m_DoFArray[9] + before.m_DoFArray[6], pose.m_DoFArray[9]);
    EXPECT_FLOAT_EQ(before.m_DoFArray[1] + before.m_DoFArray[4], pose.m_DoFArray[1]);
    // The shoulder's muscles are scaled before they reach the upper arm, with a factor for each
    // axis: here 0.46 + 0.15 * 0.44 = 0.526.
    EXPECT_FLOAT_EQ(before.m_DoFArray[45] + 0.15f * before.m_DoFArray[43], pose.m_DoFArray[45]);
    EXPECT_FLOAT_EQ(before.m_DoFArray[46] + 0.28125f * before.m_DoFArray[44], pose.m_DoFArray[46]);
    // Folded muscles are cleared afterwards, otherwise their motion would be counted twice.
    for (int i : {3, 4, 5, 6, 7, 8, 43, 44})
        EXPECT_EQ(0.0f, pose.m_DoFArray[i]) << i;
    EXPECT_EQ(before.m_DoFArray[34], pose.m_DoFArray[34]); // the left shoulder is there

    float masses[kLastBone];
    // Returns the mass of the whole body under the hips and fills masses with the sum for each
    // bone and everything below it, so the lower leg includes foot and toes and comes to 5.
    EXPECT_FLOAT_EQ(82.5f, ComputeHierarchicMass(kHips, masses));
    EXPECT_FLOAT_EQ(4 + 0.8f + 0.2f, masses[kLeftLowerLeg]);
    HumanPose still;
    EXPECT_FLOAT_EQ(1.0f, DeltaPoseQuality(still, 0.1f));
    // The second argument is the deviation at which quality reaches 0. The values are negative to
    // show that size counts, not direction.
    for (float& v : still.m_DoFArray)
        v = -0.1f;
    EXPECT_FLOAT_EQ(0.0f, DeltaPoseQuality(still, 0.1f));
}

TEST_F(HumanPoseTests, MusclesRoundTripThroughTheSkeleton)
{
    test::TPose tpose;
    tpose.Build();
    HumanPose pose, back;
    // The factor 0.9 keeps the muscles inside -1 to 1, away from the ends of their ranges.
    for (int i = 0; i < kLastDoF; ++i)
        pose.m_DoFArray[i] = 0.9f * Value();
    Human2SkeletonPose(tpose.m_Human, &pose, tpose.m_Local);
    Skeleton2HumanPose(tpose.m_Human, tpose.m_Local, &back);
    for (int i = 0; i < kLastDoF; ++i)
        EXPECT_NEAR(pose.m_DoFArray[i], back.m_DoFArray[i], 1e-3f) << MuscleName(i);
}
} // namespace
