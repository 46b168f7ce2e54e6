/*
 * Checks the animation module's service, the mapping of bone path hashes to skeleton indices, and
 * the manager that lists Animators and runs their passes. The mapping is tested on a bare avatar
 * constant and then through an Animator that uses it. For the manager, the tests compare its two
 * lists as text and replace its evaluation function with a recorder, so they see which passes run
 * and with what times. Error messages gather in s_Errors, which a test clears just before the call
 * it examines.
 */
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstdio>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Declared outside the unnamed namespace, since inside it these would name other functions, local
// to this file.
void InitializeModule_Animation();
void CleanupModule_Animation();

namespace
{
class AnimationModuleTest : public AnimatorFixture
{
};

TEST_F(AnimationModuleTest, InitialiseInstallsTheServiceAndCleanUpRemovesIt)
{
    InitializeModule_Animation();
    ASSERT_NE(GetIAnimation(), nullptr);
    EXPECT_EQ(gCalculateAnimatorSkinMatricesFunc, DoCalculateAnimatorSkinMatrices);
    CleanupModule_Animation();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(gCalculateAnimatorSkinMatricesFunc, nullptr);
}

// This test calls no module initialisation itself, so the slots must already be filled when it
// starts.
TEST_F(AnimationModuleTest, AnimatorClassInitialisationFillsTheFourAnimatorSlots)
{
    ASSERT_NE(GetAnimatorManagerPtr(), nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.AnimatorFixedUpdateRetargetIKWrite, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.AnimatorUpdateRetargetIKWrite, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.AnimatorUpdateFKMove, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.AnimatorFixedUpdateFKMove, nullptr);
}

// An Animator that still has its transforms gets false without any error, and the output keeps its
// 7.
TEST_F(AnimationModuleTest, PathHashesOfAnAnimatorWithItsHierarchyGiveFalse)
{
    InitializeModule_Animation();
    Animator& animator = MakeAnimator("Hero");
    const UInt32 hashes[1] = {1234};
    UInt16 indices[1] = {7};
    s_Errors.clear();
    EXPECT_FALSE(GetIAnimation()->PathHashesToIndices(animator, hashes, 1, indices));
    EXPECT_EQ(indices[0], 7);
    EXPECT_TRUE(s_Errors.empty());
    CleanupModule_Animation();
}

// A two-node skeleton (IDs 10 and 20) in an avatar constant.
struct SkeletonAvatar
{
    // The skeleton and the constant are both made from this allocator, so it is a member and not a
    // local of the constructor.
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    kinetra::animation::AvatarConstant* constant = nullptr;
    SkeletonAvatar()
    {
        kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(2, 0, allocator);
        skeleton->m_ID[0] = 10;
        skeleton->m_ID[1] = 20;
        skeleton->m_Node[1].m_ParentId = 0;
        constant = kinetra::animation::CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, nullptr, -1,
                                                            math::xform(), allocator);
    }
};

TEST_F(AnimationModuleTest, PathHashesMapToSkeletonNodesAndStopAtTheFirstMiss)
{
    SkeletonAvatar avatar;
    struct Case
    {
        std::vector<UInt32> hashes;
        bool result;
        std::vector<UInt16> indices; // 99: untouched
        size_t errors;
    };
    // A hash is looked up among the node IDs, so {20, 10} gives {1, 0}. In {10, 55, 20} the
    // unknown 55 writes 0xFFFF, reports one error and ends the work, so the last entry keeps its
    // 99. An empty request succeeds.
    const Case cases[] = {
        {{}, true, {}, 0},
        {{20, 10}, true, {1, 0}, 0},
        {{10, 55, 20}, false, {0, 0xFFFF, 99}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt16> indices(c.hashes.size(), 99);
        s_Errors.clear();
        EXPECT_EQ(PathHashesToSkeletonIndices(avatar.constant, nullptr, 0, c.hashes.data(), c.hashes.size(),
                                              indices.data()),
                  c.result);
        EXPECT_EQ(indices, c.indices);
        ASSERT_EQ(s_Errors.size(), c.errors);
    }
    // Repeats the miss to check the text: without an avatar object, the message names it as NULL.
    const UInt32 unknown = 55;
    UInt16 index = 0;
    s_Errors.clear();
    PathHashesToSkeletonIndices(avatar.constant, nullptr, 0, &unknown, 1, &index);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(
        s_Errors[0].find("The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if "
                         "the Avatar is generated in optimized mode"),
        std::string::npos);
    // No skeleton, or no room for the answer.
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    kinetra::animation::AvatarConstant* empty = kinetra::animation::CreateAvatarConstant(
        nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), allocator);
    EXPECT_FALSE(PathHashesToSkeletonIndices(empty, nullptr, 0, &unknown, 1, &index));
    EXPECT_FALSE(PathHashesToSkeletonIndices(avatar.constant, nullptr, 0, &unknown, 1, nullptr));
}

TEST_F(AnimationModuleTest, AnAnimatorWithoutItsHierarchyMapsBonesThroughItsAvatarsSkeleton)
{
    InitializeModule_Animation();
    SkeletonAvatar skeleton;
    Avatar& avatar = *static_cast<Avatar*>(ProduceNew(Avatar::GetClassIDStatic()));
    avatar.SetName("Hero Avatar");
    // The avatar uses the constant built above, so the local skeleton has to outlive it. The
    // avatar is destroyed at the end of the test, before the local goes.
    avatar.SetAsset(skeleton.constant, Avatar::TOSMap());
    Animator& animator = MakeAnimator("Hero");
    animator.SetHasTransformHierarchy(false);
    animator.SetAvatarInstanceID(avatar.GetInstanceID());
    // The data set runs on the avatar's own constant, and follows the avatar's changes.
    EXPECT_EQ(animator.GetAvatarConstant(), avatar.GetAsset());
    // The constant is borrowed from the avatar and is not the data set's to free.
    EXPECT_FALSE(animator.GetEvaluationDataSet().m_OwnsAvatarConstant);

    const UInt32 hashes[2] = {20, 10};
    UInt16 indices[2] = {99, 99};
    s_Errors.clear();
    EXPECT_TRUE(GetIAnimation()->PathHashesToIndices(animator, hashes, 2, indices));
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 0);
    EXPECT_TRUE(s_Errors.empty());
    // The same miss as before, but now there is an avatar and the message carries its name.
    const UInt32 unknown = 55;
    EXPECT_FALSE(GetIAnimation()->PathHashesToIndices(animator, &unknown, 1, indices));
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(s_Errors[0].find("skeleton of the Avatar(Hero Avatar)."), std::string::npos);

    // A change of the avatar makes the Animator let go of its evaluation memory, which was built
    // on the old constant.
    avatar.NotifyObjectUsers(kDidModifyAvatar);
    EXPECT_EQ(animator.GetEvaluationDataSet().m_AvatarMemory, nullptr);
    DestroySingleObject(&avatar);
    // The Animator was given the avatar by instance ID, so after the destruction it finds none.
    EXPECT_EQ(animator.GetAvatar(), nullptr);
    CleanupModule_Animation();
}

// The manager's lists as "name:index" per slot, normal list then fixed list.
std::string Lists(const AnimatorManager& manager)
{
    // The index stored in each Animator is printed beside its place in the list, so a wrong back
    // reference shows up as text. Two empty lists give "|".
    std::string text;
    for (Animator* a : manager.GetAnimators())
        text += std::string(a->GetGameObjectPtr()->GetName()) + ":" + std::to_string(a->m_ManagerIndex) + " ";
    text += "|";
    for (Animator* a : manager.GetFixedAnimators())
        text += " " + std::string(a->GetGameObjectPtr()->GetName()) + ":" +
                std::to_string(a->m_FixedManagerIndex);
    return text;
}

// Each Animator stores its own slot, and the manager must keep that number right through every
// change, because removal relies on it to find the entry. An index of -1 means that the Animator
// is not in the list.
TEST_F(AnimationModuleTest, TheManagerListsFollowAddRemoveAndUpdateModeChanges)
{
    AnimatorManager& manager = GetAnimatorManager();
    Animator& a = MakeAnimator("a", 5);
    Animator& b = MakeAnimator("b", 5);
    Animator& c = MakeAnimator("c", 5);
    Animator& f = MakeAnimator("f", 5, Animator::kAnimatePhysics);
    Animator& none = MakeAnimator("none", 0);
    EXPECT_EQ(Lists(manager), "a:0 b:1 c:2 | f:0");
    EXPECT_EQ(none.m_ManagerIndex, -1);

    manager.RemoveAnimator(a); // the last moves into the first slot
    EXPECT_EQ(Lists(manager), "c:0 b:1 | f:0");
    EXPECT_EQ(a.m_ManagerIndex, -1);
    manager.RemoveAnimator(b); // the last leaves the others where they are
    EXPECT_EQ(Lists(manager), "c:0 | f:0");

    // A change of update mode moves the Animator to the end of the other list, so c comes after f.
    c.SetUpdateMode(Animator::kAnimatePhysics);
    EXPECT_EQ(Lists(manager), "| f:0 c:1");
    // Unscaled time belongs to the normal list. When f leaves the fixed list, c moves up from 1 to
    // 0.
    f.SetUpdateMode(Animator::kUnscaledTime);
    EXPECT_EQ(Lists(manager), "f:0 | c:0");

    // Disabled and inactive Animators are never listed.
    f.SetEnabled(false);
    EXPECT_EQ(Lists(manager), "| c:0");
    c.GetGameObjectPtr()->SetSelfActive(false);
    EXPECT_EQ(Lists(manager), "|");
    // The test took a out of the list by hand earlier. Disabling it while unlisted must do no
    // harm, and enabling it lists it again.
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(Lists(manager), "a:0 |");
}

std::vector<std::string> s_Passes;
// Takes the place of the real evaluation and writes one line per call: count, delta time, FK or
// IK, unscaled delta time. "1 0.02 FK 0" is one Animator, a step of 0.02, the FK pass and no
// unscaled time.
void RecordUpdateAvatars(Animator**, int count, float deltaTime, bool doFKMove, bool doRetargetIKWrite,
                         float unscaledDeltaTime)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%d %g %s%s %g", count, deltaTime, doFKMove ? "FK" : "",
                  doRetargetIKWrite ? "IK" : "", unscaledDeltaTime);
    s_Passes.push_back(line);
}

TEST_F(AnimationModuleTest, PassesRunByTheirTimeTable)
{
    AnimatorManager& manager = GetAnimatorManager();
    MakeAnimator("normal", 5);
    MakeAnimator("fixed", 5, Animator::kAnimatePhysics);
    // The manager calls its evaluation through this pointer, so the passes below are only
    // recorded.
    manager.m_UpdateAvatars = RecordUpdateAvatars;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        AnimatorPassTime time;
        std::vector<std::string> passes; // fixed FK, fixed IK, FK, IK
    };
    // The fixed pass runs unless the second value is 0; a NaN is not 0, so it runs too. The normal
    // pass runs when the first value is not 0, or when the third is 0 and the fourth is not. The
    // second row shows that case: a delta of 0, but an unscaled delta of 0.016.
    const Case cases[] = {
        {{0.016f, 0.0f, 1.0f, 0.016}, {"1 0.016 FK 0.016", "1 0.016 IK 0.016"}},
        {{0.0f, 0.02f, 0.0f, 0.016}, {"1 0.02 FK 0", "1 0.02 IK 0", "1 0 FK 0.016", "1 0 IK 0.016"}},
        {{0.0f, 0.02f, 1.0f, 0.016}, {"1 0.02 FK 0", "1 0.02 IK 0"}},
        {{0.0f, 0.02f, 0.0f, 0.0}, {"1 0.02 FK 0", "1 0.02 IK 0"}},
        {{0.0f, nan, 1.0f, 0.0}, {"1 nan FK 0", "1 nan IK 0"}},
    };
    for (const Case& c : cases)
    {
        s_Passes.clear();
        manager.RunFixedPass(c.time, true, false);
        manager.RunFixedPass(c.time, false, true);
        manager.RunPass(c.time, true, false);
        manager.RunPass(c.time, false, true);
        EXPECT_EQ(s_Passes, c.passes);
    }
}

TEST_F(AnimationModuleTest, WithoutATimeManagerTheFrameLoopsPassesRunNothing)
{
    AnimatorManager& manager = GetAnimatorManager();
    MakeAnimator("normal", 5);
    MakeAnimator("fixed", 5, Animator::kAnimatePhysics);
    manager.m_UpdateAvatars = RecordUpdateAvatars;
    // The frame loop's functions take their times from this manager, so without it they must
    // return before any evaluation. Both lists hold an Animator, so an empty record cannot come
    // from empty lists.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    s_Passes.clear();
    manager.FixedUpdateFKMove();
    manager.FixedUpdateRetargetIKWrite();
    manager.UpdateFKMove();
    manager.UpdateRetargetIKWrite();
    EXPECT_TRUE(s_Passes.empty());
    // Put back, because the context is shared with code that runs after this test.
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
}
} // namespace
