/*
 * Checks how an animator controller, its clips and its users stay linked, through three suites
 * built on one shared fixture. News travels from a clip along the controller's dependency links to
 * the controller, and from there to the users on its user list, where a recording user writes down
 * what it heard. The first suite checks the order and number of those messages, the second checks
 * real Animators as users, and the third follows a woken controller's bindings into an Animator's
 * data set. In the end-of-life cases users are told while the controller's constant can still be
 * read, and they have let go of it once destruction returns.
 */
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

#include "Runtime/Animation/AnimationClip.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(ControllerRecordingUser, "ControllerRecordingUser", false)

namespace
{
using namespace controllertest;
using RuntimeAnimatorControllerTests = ControllerTest;

TEST_F(RuntimeAnimatorControllerTests, AClipListedTwiceTellsEachUserTwiceTheLastLinkedFirst)
{
    AnimationClip& clip = New<AnimationClip>("Slide");
    AnimatorController& controller = FixtureController("Walk");
    // The same clip goes into slots 0 and 3, so two links lead from one clip to the controller.
    // The dependency count of 2 below comes from these two slots.
    controller.GetAnimationClipsForWrite()[0] = PPtr<AnimationClip>(&clip);
    controller.GetAnimationClipsForWrite()[3] = PPtr<AnimationClip>(&clip);
    ControllerRecordingUser& first = New<ControllerRecordingUser>("first");
    ControllerRecordingUser& second = New<ControllerRecordingUser>("second");
    first.Watch(controller);
    second.Watch(controller);
    // Woken twice: linked once per listed clip, not twice over.
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(2, controller.GetDependencyList().GetSize());

    // One notification runs over both links, and each link passes it to both users, so four
    // entries are recorded. Within a pass "second" comes before "first" because it was linked
    // later.
    clip.NotifyObjectUsers(kDidModifyMotion);
    const std::vector<std::string> expected = {"controller second layers 2", "controller first layers 2",
                                               "controller second layers 2", "controller first layers 2"};
    EXPECT_EQ(expected, ControllerRecordingUser::s_Seen);
    EXPECT_EQ(PPtr<AnimationClip>(&clip), controller.GetAnimationClipsToRegister()[3]);

    // A controller without a constant links nothing.
    AnimatorController& empty = New<AnimatorController>("Empty");
    // The clip is listed here as well, so the count of 0 comes from the absent constant and not
    // from an empty clip list.
    empty.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&clip));
    empty.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(0, empty.GetDependencyList().GetSize());
}

TEST_F(RuntimeAnimatorControllerTests, UsersHearOfTheEndWhileTheConstantIsStillThere)
{
    AnimatorController& controller = FixtureController("Run");
    ControllerRecordingUser& first = New<ControllerRecordingUser>("first");
    ControllerRecordingUser& second = New<ControllerRecordingUser>("second");
    first.Watch(controller);
    second.Watch(controller);
    // The recorded text holds the layer count, which comes from the constant. Reading "layers 2"
    // therefore proves that the users were told before the constant was dropped, while the checks
    // that follow prove that it is gone afterwards.
    controller.ClearAsset();
    EXPECT_EQ(nullptr, controller.GetAsset());
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_EQ("", controller.StringFromID(0x5eed));
    const std::vector<std::string> cleared = {"controller second layers 2", "controller first layers 2"};
    EXPECT_EQ(cleared, ControllerRecordingUser::s_Seen);

    AnimatorController& destroyed = FixtureController("Jog");
    ControllerRecordingUser::s_Seen.clear();
    // The same two users are linked again, in the same order, so the expected list can be reused
    // for destruction. The record was emptied just before, which keeps the entries of the clearing
    // out of the comparison.
    first.Watch(destroyed);
    second.Watch(destroyed);
    DestroySingleObject(&destroyed);
    EXPECT_EQ(cleared, ControllerRecordingUser::s_Seen);
    // A node that stayed connected would still point into the user list of a destroyed controller.
    EXPECT_FALSE(first.m_Node.IsConnected());
    EXPECT_FALSE(second.m_Node.IsConnected());
}
} // namespace

#include "Runtime/Animation/Animator.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
using RuntimeAnimatorControllerUsersTests = ControllerTest;

// Makes a game object whose Animator already runs the given controller. The controller is named by
// instance ID, and that ID is set before CreateObject so that the data set is built with the
// controller's constant in it.
Animator& AnimatorPlaying(AnimatorController& controller, const char* name)
{
    Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    AddComponent(go, "Animator", nullptr);
    Animator& animator = *go.QueryComponent<Animator>();
    animator.SetControllerInstanceID(controller.GetInstanceID());
    animator.CreateObject();
    return animator;
}

TEST_F(RuntimeAnimatorControllerUsersTests, AnimatorsFollowTheirControllerAndLeaveItWhenItGoes)
{
    AnimatorController& controller = FixtureController("Walk");
    Animator& first = AnimatorPlaying(controller, "first");
    Animator& second = AnimatorPlaying(controller, "second");
    ControllerRecordingUser& watcher = New<ControllerRecordingUser>("watcher");
    watcher.Watch(controller);
    // Two Animators and the watcher. An ASSERT is used because the rest of the test means nothing
    // if one of them failed to link.
    ASSERT_EQ(3, controller.GetUserList().GetSize());
    EXPECT_EQ(controller.GetAsset(), first.GetEvaluationDataSet().m_ControllerConstant);
    EXPECT_TRUE(second.IsLinkedToController());

    // Each Animator unlinks itself while the walk is on; every user is still reached once.
    DestroySingleObject(&controller);
    EXPECT_FALSE(first.IsLinkedToController());
    EXPECT_FALSE(second.IsLinkedToController());
    // The data set held the controller's own constant by pointer, as checked before the
    // destruction, so it has to be dropped with the controller or it would dangle.
    EXPECT_EQ(nullptr, first.GetEvaluationDataSet().m_ControllerConstant);
    EXPECT_EQ(std::vector<std::string>{"controller watcher layers 2"}, ControllerRecordingUser::s_Seen);
    EXPECT_EQ(nullptr, first.GetRuntimeAnimatorController());
}
} // namespace

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Tests/Runtime/Animation/AnimationSetTestClips.h"

#include <zlib.h>

namespace
{
using RuntimeAnimatorControllerBindingTests = ControllerTest;

TEST_F(RuntimeAnimatorControllerBindingTests,
       AnAnimatorBindsTheWokenControllersLayoutAndDropsItWhenTheControllerGoes)
{
    // The binding cache has to exist before an Animator binds, and it is cleaned up at the end of
    // the test, after the last object that took part in a binding is destroyed.
    InitializeGenericAnimationBindingCache();
    AnimatorController& controller = FixtureController("Slide Controller");
    // The curve names its target by the CRC32 of the path, here the 4 characters of "Cube" without
    // the terminator. The child made below has that name, which is how the binding finds it.
    const UInt32 cube = (UInt32)crc32(0L, (const Bytef*)"Cube", 4);
    // The clip is put in its slot before the wake so that the controller's bindings cover it: one
    // transform curve gives a transformBindingCount of 1.
    controller.GetAnimationClipsForWrite()[0] =
        PPtr<AnimationClip>(settest::MakeSetTestClip("Slide", 3, {}, {settest::TransformCurve(cube, 1)}));
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(controller.GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(controller.GetAnimationSetBindings()->transformBindingCount, 1u);

    Orvex::GameObject& root = CreateGameObject("Root", "Transform", nullptr);
    Transform& child = *CreateGameObject("Cube", "Transform", nullptr).QueryComponentTransform();
    child.SetParent(root.QueryComponentTransform(), kParentKeepLocalValues);
    // Set before CreateObject, since the Animator's starting output is taken from the scene. The
    // 2.5 turns up again as the first position value below.
    child.SetLocalPosition(Vector3f(2.5f, 0, 0));
    AddComponent(root, "Animator", nullptr);
    Animator& animator = *root.QueryComponent<Animator>();
    animator.SetControllerInstanceID(controller.GetInstanceID());
    animator.CreateObject();
    const OrvexEngine::Animation::AnimatorGenericBindingConstant* bound =
        animator.GetEvaluationDataSet().m_GenericBindingConstant;
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->boundTransformCount, 1u);
    // Shows that the path hash was resolved to the child itself and not to the root that carries
    // the Animator.
    EXPECT_EQ(bound->boundTransforms[0].targetObject, &child);
    EXPECT_NE(animator.GetEvaluationDataSet().m_AvatarBindingConstant, nullptr);
    // With its bindings the controller's part of the data set is whole and the Animator initialised.
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    EXPECT_TRUE(animator.IsInitialize());
    EXPECT_EQ(set.m_AnimationSetBindings, controller.GetAnimationSetBindings());
    EXPECT_NE(set.m_AnimationSetMemory, nullptr);
    EXPECT_NE(set.m_AvatarWorkspace->m_ControllerWorkspace, nullptr);
    ASSERT_NE(set.m_AvatarOutput->m_DynamicValuesOutput, nullptr);
    EXPECT_NE(set.m_AvatarInput->m_GotoStateInfos, nullptr);
    EXPECT_EQ(set.m_AvatarMemory->m_ControllerMemory->m_LayerCount, controller.GetAsset()->m_LayerCount);
    // The output starts at the scene's value: the child's position.
    ASSERT_EQ(set.m_AvatarOutput->m_DynamicValuesOutput->m_PositionCount, 1u);
    EXPECT_EQ(set.m_AvatarOutput->m_DynamicValuesOutput->m_PositionValues[0].x, 2.5f);

    // The controller's end takes the Animator's records first; the child no longer tells anyone.
    DestroySingleObject(&controller);
    EXPECT_EQ(animator.GetEvaluationDataSet().m_GenericBindingConstant, nullptr);
    EXPECT_FALSE(animator.IsInitialize());
    DestroyObjectHighLevel(&child.GetGameObject());
    CleanupGenericAnimationBindingCache();
}
} // namespace
