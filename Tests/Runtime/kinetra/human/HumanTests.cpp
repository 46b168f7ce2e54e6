/*
 * Checks the humanoid description: the bone and muscle tables, creation and destruction of a
 * Human, and the measurements derived from a T-pose. The first test reads constant tables only,
 * and the second creates a Human without a skeleton to look at defaults, memory layout and mass
 * folding. The other two use TPose, which sets up axes, root and scale in Build, and then query
 * the results. One humanoid is built with bones left out to show how neighbours and copies cope
 * with the gap.
 */
#include "Runtime/kinetra/human/Human.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/human/TPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using math::float4;
using test::ExpectNear;

TEST(HumanTests, BonesMusclesAndTheirMaps)
{
    const bool required[kLastBone] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    for (UInt32 bone = 0; bone < kLastBone; ++bone)
        EXPECT_EQ(required[bone], RequiredBone(bone)) << bone;
    EXPECT_FALSE(RequiredBone(24));
    EXPECT_FALSE(RequiredBone(1000));
    // An answer of -1 means that no muscle drives that axis. This covers the hips, which have
    // none, as well as bone 24 and axis 3, which are out of range.
    struct Case
    {
        int bone, axis, muscle;
    } cases[] = {{7, 0, 2},   {7, 2, 0},  {3, 1, -1},  {0, 0, -1},  {0, 1, -1}, {0, 2, -1},
                 {24, 0, -1}, {1, 3, -1}, {13, 0, 38}, {23, 1, 17}, {19, 2, 25}};
    for (const Case& c : cases)
        EXPECT_EQ(c.muscle, MuscleFromBone(c.bone, c.axis)) << c.bone << " " << c.axis;
    EXPECT_EQ(-1, BoneFromMuscle(52));
    // The per-bone and per-muscle tables describe one mapping.
    for (int muscle = 0; muscle < kLastDoF; ++muscle)
        EXPECT_EQ(muscle, MuscleFromBone(BoneFromMuscle(muscle), MuscleAxis(muscle))) << muscle;
    EXPECT_STREQ("Hips", BoneName(0));
    EXPECT_STREQ("Jaw", BoneName(23));
    EXPECT_STREQ("Spine Front-Back", MuscleName(0));
    EXPECT_STREQ("Left Forearm Twist In-Out", MuscleName(40));
    EXPECT_STREQ("Right Hand In-Out", MuscleName(51));
    EXPECT_EQ(5, s_HumanGoalInfo[kLeftFootGoal].m_Index);
    EXPECT_EQ(16, s_HumanGoalInfo[kRightHandGoal].m_MidIndex);

    // The axes table holds its constants exactly as written.
    EXPECT_EQ(0.839f, GetAxeInfo(kLeftLowerLeg).m_PreQ.x);
    EXPECT_EQ(-0.364f, GetAxeInfo(kRightUpperArm).m_PreQ.z);
    EXPECT_EQ(0.09f, GetAxeInfo(kJaw).m_PreQ.x);
    EXPECT_EQ(-2, GetAxeInfo(kRightFoot).m_ForceAxis);
    ExpectNear(float4(-90, -100, -60, 0), GetAxeInfo(kLeftUpperArm).m_Min, "arm minimum", 0);
    ExpectNear(float4(1, -1, -1, 1), GetAxeInfo(kRightEye).m_Sgn, "eye signs", 0);
}

TEST(HumanTests, CreateSetsDefaultsAlignsArraysAndAdjustsMass)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    // Skeleton and pose may be null; the 2 and 3 are the numbers of handles and colliders.
    Human* human = CreateHuman(nullptr, nullptr, 2, 3, allocator);
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(0u, (uintptr_t)human % 16);
    EXPECT_EQ(0u, (uintptr_t)human->m_Handles.Get() % 16);
    EXPECT_EQ(0u, (uintptr_t)human->m_ColliderArray.Get() % 16);
    EXPECT_EQ(0xffffffffu, human->m_Handles[1].m_ID);
    EXPECT_EQ(1u, human->m_ColliderArray[2].m_Type);
    EXPECT_TRUE(human->m_Skeleton.IsNull());
    EXPECT_EQ(1.0f, human->m_Scale);
    EXPECT_EQ(0.5f, human->m_LegTwist);
    EXPECT_EQ(0.05f, human->m_ArmStretch);
    float sum = 0;
    for (int bone = 0; bone < kLastBone; ++bone)
    {
        sum += human->m_HumanBoneMass[bone];
        EXPECT_EQ(-1, human->m_HumanBoneIndex[bone]);
        EXPECT_EQ(-1, human->m_ColliderIndex[bone]);
    }
    // Masses are stored as fractions of the body's total of 82.5, so they add up to 1 and the
    // chest's 24 becomes about 0.29.
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    EXPECT_FLOAT_EQ(24 / 82.5f, human->m_HumanBoneMass[kChest]);

    // No neck, chest or shoulders, no left toes: the spine carries the whole upper trunk.
    for (int bone = 0; bone < kLastBone; ++bone)
        human->m_HumanBoneIndex[bone] = bone;
    for (int bone : {kNeck, kChest, kLeftShoulder, kRightShoulder, kLeftToes})
        human->m_HumanBoneIndex[bone] = -1;
    HumanAdjustMass(human);
    // Neck and shoulders cannot stop at the chest, which is missing too, so their mass travels on
    // to the spine: 28.5 / 82.5 in all.
    EXPECT_FLOAT_EQ((2.5f + 24 + 1 + 0.5f + 0.5f) / 82.5f, human->m_HumanBoneMass[kSpine]);
    EXPECT_FLOAT_EQ((0.8f + 0.2f) / 82.5f, human->m_HumanBoneMass[kLeftFoot]);
    // The right toes are present and keep their share, so this foot stays at its own mass.
    EXPECT_FLOAT_EQ(0.8f / 82.5f, human->m_HumanBoneMass[kRightFoot]);
    for (int bone : {kNeck, kChest, kLeftShoulder, kRightShoulder, kLeftToes})
        EXPECT_EQ(0.0f, human->m_HumanBoneMass[bone]);
    DestroyHuman(human, allocator);
    DestroyHuman(nullptr, allocator);

    // Out of room at every step: null, and nothing written past the buffer.
    for (size_t size = 0; size < 432 + 2 * 64 + 3 * 80 + 48; size += 8)
    {
        alignas(16) UInt8 buffer[1024];
        memset(buffer, 0xAB, sizeof(buffer));
        memory::InPlaceAllocator small(buffer, size);
        Human* partial = CreateHuman(nullptr, nullptr, 2, 3, small);
        if (partial == nullptr)
        {
            // The first byte past the allowed size still holds the fill pattern if the failed
            // creation stayed within bounds.
            EXPECT_EQ(0xAB, buffer[size]);
        }
    }
}

TEST(HumanTests, SetupOfATPoseGivesAnUprightRootAtTheMassCentre)
{
    test::TPose tpose;
    tpose.Build();
    const Human* human = tpose.m_Human;
    ExpectNear(math::quatIdentity(), human->m_RootX.q, "root rotation", 1e-5f);
    const float4 centre = HumanComputeMassCenter(human, tpose.m_Global);
    // The scale is the height of the mass centre above the ground in the reference pose.
    EXPECT_FLOAT_EQ(centre.y, human->m_Scale);
    ExpectNear(centre, human->m_RootX.t, "root at the mass centre");
    const float4 again = HumanComputeOrientation(human, tpose.m_Global);
    // Either sign of w stands for the identity rotation, hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(again.w), 1e-5f);
    // The left forearm's centre is taken between the upper arm and the hand; the right's between
    // forearm and hand.
    ExpectNear(float4(-0.45f, 1.45f, 0, 0), HumanComputeBoneMassCenter(human, tpose.m_Global, kLeftLowerArm),
               "left forearm centre");
    ExpectNear(float4(0.575f, 1.45f, 0, 0), HumanComputeBoneMassCenter(human, tpose.m_Global, kRightLowerArm),
               "right forearm centre");
    EXPECT_GT(HumanComputeMomentumOfInertia(human, tpose.m_Global), 0.0f);

    // Feet: the axis length is the height above the ground.
    EXPECT_NEAR(0.1f, GetAxes(human, kLeftFoot).m_Length, 1e-6f);
    EXPECT_NEAR(0.45f, GetAxes(human, kLeftUpperLeg).m_Length, 1e-5f);
    float min, max;
    GetMuscleRange(human, 0, min, max);
    // Ranges come back in radians: 40 degrees times pi / 180 is about 0.698.
    EXPECT_NEAR(-40 * 0.017453292f, min, 1e-5f);
    EXPECT_NEAR(40 * 0.017453292f, max, 1e-5f);

    // The reference pose is stored local: the hand sits 0.25 beyond its forearm.
    ExpectNear(float4(-0.25f, 0, 0, 0), tpose.m_Local->m_X[kLeftHand].t, "local hand");

    // Turning the whole body turns the computed orientation with it.
    const float4 turn(0, std::sin(0.4f), 0, std::cos(0.4f));
    skeleton::SkeletonPose* turned = skeleton::CreateSkeletonPose(tpose.m_Skeleton, tpose.m_Allocator);
    for (int bone = 0; bone < kLastBone; ++bone)
        turned->m_X[bone].t = math::quatMulVec(turn, tpose.m_Global->m_X[bone].t);
    const float4 body = HumanComputeOrientation(human, turned);
    EXPECT_NEAR(1.0f, std::fabs(math::dot(body, turn)), 1e-4f);
    const math::xform root = HumanComputeRootXform(human, turned);
    ExpectNear(math::quatMulVec(turn, centre), root.t, "turned centre", 1e-5f);
    skeleton::DestroySkeletonPose(turned, tpose.m_Allocator);

    const float4 q = math::quatNormalize(float4(0.2f, -0.1f, 0.3f, 1));
    // Compared without allowing for a flipped sign: the two calls have to cancel exactly, up to
    // rounding.
    ExpectNear(q, RemoveAxis(human, kLeftUpperArm, AddAxis(human, kLeftUpperArm, q)), "axis in and out",
               1e-5f);
}

TEST(HumanTests, MissingBonesGiveEmptyRangesAndAxesCopyBetweenHumans)
{
    test::TPose source, destination;
    source.Build();
    destination.Build([](int bone) { return bone != kChest && bone != kNeck; });
    float min, max;
    GetMuscleRange(destination.m_Human, 4, min, max); // chest left-right
    // A minimum above the maximum marks the range as empty, because the chest that muscle 4 drives
    // is not there.
    EXPECT_EQ(1.0f, min);
    EXPECT_EQ(-1.0f, max);
    // The spine reaches past the missing chest and neck to the head.
    EXPECT_NEAR(0.5f, GetAxes(destination.m_Human, kSpine).m_Length, 1e-5f);

    // Fills every length with a recognisable value, so that copied axes can be told from untouched
    // ones.
    for (UInt32 a = 0; a < destination.m_Skeleton->m_AxesCount; ++a)
        destination.m_Skeleton->m_AxesArray[a].m_Length = 7;
    HumanCopyAxes(source.m_Human, destination.m_Human);
    EXPECT_EQ(GetAxes(source.m_Human, kHips).m_Length, GetAxes(destination.m_Human, kHips).m_Length);
    EXPECT_EQ(7.0f, destination.m_Skeleton->m_AxesArray[kChest].m_Length); // not mapped there: untouched
}
} // namespace
