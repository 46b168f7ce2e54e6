/*
 * Puts avatars, the bone and muscle numbering of HumanTrait and the bone frame queries through
 * their paces on small constants built by TestAvatarConstant, either a plain rig or a humanoid. A
 * test hands such a constant to SetAsset and then works on the avatar's own copy through GetAsset,
 * so later edits to the first constant do not reach the avatar. Message checks share the gSeen
 * list, which is cleared just before the step being measured. The name lists need InitializeClass
 * first and are emptied by CleanupClass.
 */
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarTransfer.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"

#include <glm/gtc/quaternion.hpp>

#include <cstring>

namespace
{
using kinetra::animation::AvatarConstant;
using AvatarTests = AnimationClipTest;
using HumanTraitTests = AnimationClipTest;
using BoneFramesTests = AnimationClipTest;

// An avatar with one recording user: the messages it hears go into gSeen.
struct Watched
{
    // Filling in the struct does not connect the two. AddObjectUser must be called with the user's
    // m_Users before messages arrive.
    Avatar* avatar;
    RecordingUser* user;
};

TEST_F(AvatarTests, AFreshAvatarHoldsNothingAndAnswersNeutrally)
{
    Avatar* avatar = New<Avatar>();
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    EXPECT_EQ(1.0f, avatar->GetHumanScale());
    EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
    EXPECT_EQ(0.0f, avatar->GetRightFeetBottomHeight());
    EXPECT_TRUE(avatar->GetTOS().empty());
    // With no constant to write to, the call must simply return; GetAsset still being null shows
    // that it created nothing.
    avatar->SetParameter(0, 1.0f);
    EXPECT_EQ(nullptr, avatar->GetAsset());

    // A generic rig: valid, not human, root motion; a human without skeleton nodes is not human.
    TestAvatarConstant rig(TestAvatarConstant::kRig);
    avatar->SetAsset(rig.constant, {});
    EXPECT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_TRUE(avatar->HasRootMotion());
    // The avatar took a copy at the first SetAsset, so the human is added to the rig's constant
    // and SetAsset is called again to bring it in.
    rig.constant->m_Human = kinetra::memory::Construct<kinetra::human::Human>(rig.allocator, 16);
    rig.constant->m_Human->m_Skeleton = kinetra::skeleton::CreateSkeleton(0, 0, rig.allocator);
    avatar->SetAsset(rig.constant, {});
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_EQ(1.0f, avatar->GetHumanScale());
}

TEST_F(AvatarTests, SetAssetCopiesEvenItsOwnConstantAndTellsTheUsersOnce)
{
    Watched watched{New<Avatar>("Rig"), New<RecordingUser>("user")};
    watched.avatar->AddObjectUser(watched.user->m_Users);
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    watched.avatar->SetAsset(made.constant, {{7, "Spinner"}});
    // The bytes are recorded before the avatar is given its own constant, because that call
    // replaces the very data it reads from.
    const std::vector<UInt8> expected = AvatarBlobBytes(*made.constant);
    gSeen.clear();
    // Both arguments refer to what the avatar already holds. The new copy has to be finished
    // before the old constant and names are let go, or it would read released memory.
    watched.avatar->SetAsset(watched.avatar->GetAsset(), watched.avatar->GetTOS());
    EXPECT_EQ(std::vector<std::string>{"avatar user"}, gSeen);
    EXPECT_EQ(0u, (uintptr_t)watched.avatar->GetAsset() % 16);
    EXPECT_EQ(expected.size(), watched.avatar->GetAssetSize());
    EXPECT_EQ(expected, AvatarBlobBytes(*watched.avatar->GetAsset()));
    EXPECT_EQ("Spinner", watched.avatar->GetTOS().at(7));
    EXPECT_TRUE(watched.avatar->IsHuman());
    // A missing human gives a scale of 1, so 1.25 proves that the value comes from the copied
    // human.
    EXPECT_EQ(1.25f, watched.avatar->GetHumanScale());
    EXPECT_GT(watched.avatar->GetLeftFeetBottomHeight(), 0.0f);

    // Loading, in any mode, and cleaning up tell them once each.
    gSeen.clear();
    watched.avatar->AwakeFromLoad(kAwakeFromLoadDefault);
    watched.avatar->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(2u, gSeen.size());
}

TEST_F(AvatarTests, ParametersChangeTheHumanInPlaceWithoutAMessage)
{
    Watched watched{New<Avatar>("Body"), New<RecordingUser>("user")};
    watched.avatar->AddObjectUser(watched.user->m_Users);
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    watched.avatar->SetAsset(made.constant, {});
    // This refers into the avatar's own copy and stays valid for the whole test only because
    // SetParameter writes in place and does not replace the constant.
    kinetra::human::Human& human = *watched.avatar->GetAsset()->m_Human;
    gSeen.clear();
    // The order of this list is the parameter numbering: 0 is the arm twist, 6 the feet spacing.
    const float* fields[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist,
                             &human.m_LegTwist,   &human.m_ArmStretch,   &human.m_LegStretch,
                             &human.m_FeetSpacing};
    for (int parameter = 0; parameter < 7; ++parameter)
    {
        // The values run from 0.125 to 0.875 in steps of an eighth, which floats hold exactly.
        // They all differ, so two swapped parameters would be noticed.
        watched.avatar->SetParameter(parameter, 0.125f * (parameter + 1));
        EXPECT_EQ(0.125f * (parameter + 1), *fields[parameter]) << parameter;
    }
    const std::vector<UInt8> before = AvatarBlobBytes(*watched.avatar->GetAsset());
    // 7 and -1 lie just outside the range 0 to 6 and must leave the constant's bytes unchanged.
    watched.avatar->SetParameter(7, 9.0f);
    watched.avatar->SetParameter(-1, 9.0f);
    EXPECT_EQ(before, AvatarBlobBytes(*watched.avatar->GetAsset()));
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(AvatarTests, ConsistencyRebuildsAMissingHumanIndex)
{
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    Avatar* avatar = New<Avatar>();
    avatar->SetAsset(made.constant, {});
    AvatarConstant& c = *avatar->GetAsset();
    // Count and array are cleared together, which gives a constant whose human index has not been
    // built.
    c.m_HumanSkeletonIndexCount = 0;
    c.m_HumanSkeletonIndexArray = nullptr;
    c.m_Human->m_Skeleton->m_ID[5] = 77; // not in the avatar skeleton
    avatar->CheckConsistency();
    ASSERT_EQ(16u, c.m_HumanSkeletonIndexCount);
    // Entry i holds the avatar skeleton's index for node i of the human skeleton, found by ID.
    // Node 4 is found at 4, while node 5, with its ID changed to 77, gets -1.
    EXPECT_EQ(4, c.m_HumanSkeletonIndexArray[4]);
    EXPECT_EQ(-1, c.m_HumanSkeletonIndexArray[5]);
    // An index that is already there must be kept. The same address after the second call shows
    // that it was not built again.
    const SInt32* built = c.m_HumanSkeletonIndexArray.Get();
    avatar->CheckConsistency();
    EXPECT_EQ(built, avatar->GetAsset()->m_HumanSkeletonIndexArray.Get());
}

TEST_F(HumanTraitTests, TheNumberingMapsBonesAxesAndMuscles)
{
    // Pairs of muscle and bone. Two muscles may share a bone, as 52 and 53 do on bone 24; 92 and
    // -1 are just out of range and give -1.
    const int fromMuscle[][2] = {{0, 7},   {51, 18}, {52, 24}, {53, 24}, {55, 26},
                                 {71, 38}, {72, 39}, {91, 53}, {92, -1}, {-1, -1}};
    for (const auto& c : fromMuscle)
        EXPECT_EQ(c[1], HumanTrait::BoneFromMuscle(c[0])) << c[0];
    // Bone, axis and expected muscle. -1 is the answer for an axis without a muscle, such as axis
    // 1 of bone 25, and also for a bone or axis out of range.
    const int fromBone[][3] = {{0, 0, -1},  {1, 0, 20},  {1, 2, 18},  {24, 2, 52}, {24, 1, 53},  {24, 0, -1},
                               {25, 2, 54}, {25, 1, -1}, {53, 2, 91}, {10, 3, -1}, {30, -1, -1}, {54, 2, -1}};
    for (const auto& c : fromBone)
        EXPECT_EQ(c[2], HumanTrait::MuscleFromBone(c[0], c[1])) << c[0] << " " << c[1];
    // Each muscle must be found again on exactly one axis of its bone. Muscle 53 gives bone 24,
    // whose axes 0, 1 and 2 give -1, 53 and 52, so the sum is 1.
    for (int m = 0; m < HumanTrait::kMuscleCount; ++m)
    {
        int axes = 0;
        for (int a = 0; a < 3; ++a)
            axes += HumanTrait::MuscleFromBone(HumanTrait::BoneFromMuscle(m), a) == m ? 1 : 0;
        EXPECT_EQ(1, axes) << m;
    }
    // Pairs of bone and parent. The root and a number past the end both give -1, so -1 alone does
    // not tell them apart.
    const int parents[][2] = {{0, -1},  {11, 8},  {17, 15}, {19, 5},  {23, 10},
                              {24, 17}, {26, 25}, {39, 18}, {53, 52}, {54, -1}};
    for (const auto& c : parents)
        EXPECT_EQ(c[1], HumanTrait::GetParent(c[0])) << c[0];
    // Bone 8 is optional although it is the parent of bone 11, so code that walks up the parents
    // has to expect gaps.
    EXPECT_FALSE(HumanTrait::RequiredBone(8));
    EXPECT_TRUE(HumanTrait::RequiredBone(10));
    EXPECT_FALSE(HumanTrait::RequiredBone(24));
    EXPECT_EQ(15, HumanTrait::RequiredBoneCount());
    UInt32 mask = 0;
    for (int b = 0; b < 24; ++b)
        mask |= HumanTrait::RequiredBone(b) ? 1u << b : 0;
    // The bits set are 0 to 7, 10 and 13 to 18, which makes 15. As that equals RequiredBoneCount,
    // no finger bone from 24 on is required.
    EXPECT_EQ(0x7E4FFu, mask);
}

TEST_F(HumanTraitTests, NamesAreBuiltForTheFingers)
{
    // The Animator's class start-up builds the lists; this library's tests have no Animator.
    HumanTrait::InitializeClass();
    // The lists are copied into locals, so the checks do not depend on storage that CleanupClass
    // empties.
    const std::vector<std::string> muscles = HumanTrait::GetMuscleName();
    const std::vector<std::string> bones = HumanTrait::GetBoneName();
    // Ten fingers add four muscles and three bones each: 52 + 40 = 92 muscles and 24 + 30 = 54
    // bones.
    ASSERT_EQ(92u, muscles.size());
    ASSERT_EQ(54u, bones.size());
    EXPECT_EQ("Spine Front-Back", muscles[0]);
    EXPECT_EQ("Left Thumb 1 Stretched", muscles[52]);
    EXPECT_EQ("Left Thumb Spread", muscles[53]);
    EXPECT_EQ("Right Little 3 Stretched", muscles[91]);
    EXPECT_EQ("Hips", bones[0]);
    EXPECT_EQ("Left Thumb Proximal", bones[24]);
    EXPECT_EQ("Right Thumb Proximal", bones[39]);
    EXPECT_EQ("Right Little Distal", bones[53]);
    // A finger number out of range leaves just the side's prefix, with its trailing space.
    EXPECT_EQ("Left ", HumanTrait::GetFingerMuscleName(20, true));
    EXPECT_EQ("Right ", HumanTrait::GetFingerName(-1, false));
    HumanTrait::CleanupClass();
    EXPECT_TRUE(HumanTrait::GetMuscleName().empty());
}

TEST_F(HumanTraitTests, BonesAndCollidersOfAnAvatar)
{
    Avatar* none = New<Avatar>();
    TestAvatarConstant withHands(TestAvatarConstant::kHumanoid);
    // The hand is removed before SetAsset, so the avatar's copy has a right hand alone.
    withHands.constant->m_Human->m_LeftHand = nullptr;
    Avatar* rightOnly = New<Avatar>();
    rightOnly->SetAsset(withHands.constant, {});
    // The loop takes in one number below and one above the valid bones 0 to 53.
    for (int bone = -1; bone <= 54; ++bone)
        EXPECT_EQ(-1, HumanTrait::GetBoneId(*none, bone)) << bone;
    // The result is an index into the skeleton, not the bone number: bone 0 sits at node 1, and
    // the right thumb's bone 39 at node 15.
    EXPECT_EQ(1, HumanTrait::GetBoneId(*rightOnly, 0));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*rightOnly, 8)); // no chest
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*rightOnly, 24));
    EXPECT_EQ(15, HumanTrait::GetBoneId(*rightOnly, 39));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*rightOnly, 54));
    EXPECT_TRUE(HumanTrait::HasCollider(*rightOnly, 0));
    // Bone 24 belongs to the missing left hand. Without a skeleton node there is no collider
    // either.
    EXPECT_FALSE(HumanTrait::HasCollider(*rightOnly, 24));
    EXPECT_FALSE(HumanTrait::HasCollider(*none, 0));
    EXPECT_EQ(-1, HumanTrait::GetColliderId(*rightOnly, -1));
}

// The component order differs between the two types: glm's constructor takes w first, Quaternionf
// takes it last. The G functions turn it back.
Quaternionf Q(const glm::quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
glm::quat G(const math::float4& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
glm::quat G(const Quaternionf& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
// Compares two rotations component by component after giving both the same sign. For an expected
// identity and a result of (0, 0, 0, -1) the dot product is -1, so the result is negated and
// matches.
void ExpectNear(const glm::quat& expected, const Quaternionf& got, const char* what, float tolerance = 1e-6f)
{
    // q and -q are one rotation.
    const float sign = glm::dot(expected, G(got)) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * got.x, tolerance) << what;
    EXPECT_NEAR(expected.y, sign * got.y, tolerance) << what;
    EXPECT_NEAR(expected.z, sign * got.z, tolerance) << what;
    EXPECT_NEAR(expected.w, sign * got.w, tolerance) << what;
}

TEST_F(BoneFramesTests, TheFramesOfAHumanoid)
{
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    Avatar* avatar = New<Avatar>();
    avatar->SetAsset(made.constant, {});
    const kinetra::skeleton::Skeleton& s = *avatar->GetAsset()->m_Human->m_Skeleton;
    // Bone 7 is node 2 of the human skeleton, and the node's m_AxesId picks its frame from the
    // shared axes array. The reference points at the data the avatar's queries read.
    const math::Axes& spine = s.m_AxesArray[s.m_Node[2].m_AxesId];
    EXPECT_EQ(spine.m_Length, avatar->GetAxisLength(7));
    ExpectNear(glm::normalize(G(spine.m_PreQ)), avatar->GetPreRotation(7), "pre");
    ExpectNear(glm::normalize(G(spine.m_PostQ)), avatar->GetPostRotation(7), "post");
    EXPECT_EQ(spine.m_Sgn.y, avatar->GetLimitSign(7).y);
    ExpectNear(glm::quat(1, 0, 0, 0), avatar->GetZYRoll(7, Vector3f(0, 0, 0)), "no roll");

    // A rotation with nothing in the frame, and one that is a pure twist in it: the parent and the
    // pre-rotation remain.
    const glm::quat p = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    // A bone's rotation is composed as P * PreQ * local * conjugate(PostQ). The inputs below are
    // built that way, so the local part is known beforehand.
    const glm::quat pre = G(spine.m_PreQ), post = G(spine.m_PostQ);
    const glm::quat twist = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
    for (int type : {1, 2, 3})
    {
        // Changing the type in the avatar's own constant makes the next query take the branch for
        // that type.
        const_cast<math::Axes&>(spine).m_Type = type;
        ExpectNear(p * pre, avatar->GetZYPostQ(7, Q(p), Q(p * pre * glm::conjugate(post))), "still");
        // The expected result for a twist is checked for types 1 and 2 and left out for type 3.
        if (type != 3)
            ExpectNear(p * pre, avatar->GetZYPostQ(7, Q(p), Q(p * pre * twist * glm::conjugate(post))),
                       "twist");
    }
    // A swing survives the twist's removal: P * PreQ * swing.
    const_cast<math::Axes&>(spine).m_Type = 1;
    // The loop leaves the type at 3, which is why it is set back to 1 before this check. The swing
    // turns about z, away from the twist axis x.
    const glm::quat swing = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));
    ExpectNear(p * pre * swing, avatar->GetZYPostQ(7, Q(p), Q(p * pre * swing * glm::conjugate(post))),
               "swing",
               2e-3f); // the runtime's polynomial tangents

    // Without a frame: neutral answers.
    Avatar* none = New<Avatar>();
    EXPECT_EQ(0.0f, none->GetAxisLength(7));
    ExpectNear(glm::quat(1, 0, 0, 0), none->GetPreRotation(7), "none pre");
    // The angles and the bone number are not zero here, so the identity comes from the missing
    // frame and not from an empty roll.
    ExpectNear(glm::quat(1, 0, 0, 0), none->GetZYRoll(30, Vector3f(1, 1, 1)), "none roll");
    EXPECT_EQ(1.0f, none->GetLimitSign(7).z);
}

TEST_F(BoneFramesTests, MuscleLimitsAreSetInPlaceAndHaveDefaults)
{
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    Avatar* avatar = New<Avatar>();
    avatar->SetAsset(made.constant, {});
    const kinetra::skeleton::Skeleton& s = *avatar->GetAsset()->m_Human->m_Skeleton;
    // A live reference into the avatar's constant, while the next line takes a copy to compare
    // with.
    const math::Limit& limit = s.m_AxesArray[s.m_Node[2].m_AxesId].m_Limit;
    const math::Limit before = limit;
    // The arguments are degrees and the stored limits radians: 30 * pi / 180 = 0.5235988. Muscle 0
    // drives the z axis of bone 7, so x and y must keep their old limits.
    avatar->SetMuscleMinMax(0, -30, 30);
    EXPECT_NEAR(-0.5235988f, limit.m_Min.z, 1e-7f);
    EXPECT_NEAR(0.5235988f, limit.m_Max.z, 1e-7f);
    EXPECT_EQ(before.m_Min.x, limit.m_Min.x);
    EXPECT_EQ(before.m_Max.y, limit.m_Max.y);
    // 92 is one past the last muscle, so the limit set above must remain.
    avatar->SetMuscleMinMax(92, -1, 1);
    EXPECT_EQ(-0.5235988f, -limit.m_Max.z);

    // Muscle, minimum and maximum in degrees. Muscles out of range have 0 for both. The rows are
    // floats because of the 7.5, hence the cast of the muscle number.
    const float defaults[][3] = {{18, -90, 50},     {53, -25, 25}, {0, -40, 40}, {12, -10, 15}, {54, -40, 35},
                                 {61, -7.5f, 7.5f}, {72, -20, 20}, {-1, 0, 0},   {92, 0, 0}};
    for (const auto& d : defaults)
    {
        EXPECT_EQ(d[1], HumanTrait::GetMuscleDefaultMin((int)d[0])) << d[0];
        EXPECT_EQ(d[2], HumanTrait::GetMuscleDefaultMax((int)d[0])) << d[0];
    }
}
} // namespace
