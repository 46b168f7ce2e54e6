/*
 * Checks that an override controller presents its base controller with some clips exchanged, and
 * that Animators using it learn of changes. Each test builds a base from the slide controller,
 * puts an override over it and compares lists of clip names, or watches whether an Animator is
 * still initialized. Losing that state is the sign that the Animator was told, and its next Update
 * rebuilds it. Missing bases, cyclic bases and the cleanup of stale entries are covered as well.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include <string>
#include <vector>

namespace
{
class AnimatorOverrideControllerTests : public AnimatorPlayFixture
{
  protected:
    // All these clips have the same content and differ only in name and identity, so the tests
    // tell them apart by name, pointer or instance ID.
    static AnimationClip& Clip(const char* name)
    {
        AnimationClip& clip = MakeSlideClip(false, true, false);
        clip.SetName(name);
        return clip;
    }
    static AnimatorOverrideController& MakeOverride(RuntimeAnimatorController* base)
    {
        AnimatorOverrideController& controller = *static_cast<AnimatorOverrideController*>(Object::Produce(
            AnimatorOverrideController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.AwakeFromLoad(kAwakeFromLoadDefault);
        // The base is set after the controller has been woken, in the same way as the tests
        // replace it later.
        controller.SetAnimatorController(PPtr<RuntimeAnimatorController>(base));
        return controller;
    }
    static std::vector<std::string> Names(const RuntimeAnimatorController::AnimationClipVector& clips)
    {
        std::vector<std::string> names;
        for (const PPtr<AnimationClip>& clip : clips)
        {
            // Resolves the pointer. An entry that resolves to nothing is listed as "null" and not
            // skipped, so positions in the result match the base's order.
            AnimationClip* resolved = clip;
            names.push_back(resolved != nullptr ? resolved->GetName() : "null");
        }
        return names;
    }
};

// Follows one entry from a real override to a null one and compares three views of it: the
// effective clips, the base's clips and the overrides.
TEST_F(AnimatorOverrideControllerTests, OverridesReplaceClipsByNameOrClipKeepingTheBasesOrder)
{
    AnimatorController& base = MakeSlideController(false, true);
    AnimationClip& slide = *base.GetAnimationClips()[0];
    AnimationClip& second = Clip("Second");
    base.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&second));
    AnimatorOverrideController& override = MakeOverride(&base);
    AnimationClip& replacement = Clip("Replacement");

    override.SetClip("Second", PPtr<AnimationClip>(&replacement));
    EXPECT_EQ(Names(override.GetAnimationClips()), (std::vector<std::string>{"Slide", "Replacement"}));
    EXPECT_EQ(Names(override.GetOriginalClips()), (std::vector<std::string>{"Slide", "Second"}));
    // "Slide" has no entry and is still listed, as itself. This differs from an entry whose
    // override is null, which is listed as null further down.
    EXPECT_EQ(Names(override.GetOverrideClips()), (std::vector<std::string>{"Slide", "Replacement"}));
    // The flag asks for the effective clip: with true, a null override gives way to the original,
    // and with false the override is returned as it is. An unknown name gives null even with true.
    EXPECT_EQ(override.GetClip("Second", true), &replacement);
    EXPECT_EQ(override.GetClip(PPtr<AnimationClip>(&second), false), &replacement);
    EXPECT_EQ(override.GetClip("Nothing", true), nullptr);

    // A null override keeps its entry and plays the original.
    override.SetClip(PPtr<AnimationClip>(&second), PPtr<AnimationClip>());
    EXPECT_EQ(override.GetOverrides().size(), 1u);
    EXPECT_EQ(override.GetClip("Second", false), nullptr);
    EXPECT_EQ(override.GetClip("Second", true), &second);
    EXPECT_EQ(Names(override.GetAnimationClips()), (std::vector<std::string>{"Slide", "Second"}));
    EXPECT_EQ(Names(override.GetOverrideClips()), (std::vector<std::string>{"Slide", "null"}));

    // The base's constant and names serve; the bindings cover the effective clips.
    EXPECT_EQ(override.GetAsset(), base.GetAsset());
    EXPECT_EQ(override.StringFromID((UInt32)playfixture::ID("Base Layer")), "Base Layer");
    EXPECT_NE(override.GetAnimationSetBindings(), nullptr);
    (void)slide;
}

TEST_F(AnimatorOverrideControllerTests, AnAnimatorPlaysTheOverrideAndIsToldOfChanges)
{
    AnimatorController& base = MakeSlideController(false, true);
    AnimatorOverrideController& override = MakeOverride(&base);
    Animator& animator = MakeMover(base);
    // The Animator is first made with the base and then switched, so it is the override's ID that
    // it plays from here on.
    animator.SetControllerInstanceID(override.GetInstanceID());
    ASSERT_TRUE(animator.IsInitialize());
    AnimationClip& replacement = Clip("Replacement");
    override.SetClip("Slide", PPtr<AnimationClip>(&replacement));
    // Told, the Animator dropped what it built; its next update rebuilds over the override.
    EXPECT_FALSE(animator.IsInitialize());
    animator.Update(0.1f);
    ASSERT_TRUE(animator.IsInitialize());
    std::vector<AnimatorClipInfo> clips;
    ASSERT_TRUE(animator.GetAnimationClipState(0, true, clips));
    ASSERT_EQ(clips.size(), 1u);
    // The state machine is unchanged, so the clip's instance ID is what shows that the replacement
    // is playing.
    EXPECT_EQ(clips[0].clipInstanceID, replacement.GetInstanceID());
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 1.0f, 1e-4f);

    // A name the base lacks changes nothing and tells no one.
    override.SetClip("Nothing", PPtr<AnimationClip>(&replacement));
    EXPECT_TRUE(animator.IsInitialize());
    // A change of the base reaches the override's users too.
    base.OnInvalidateAnimatorController();
    // The Animator uses only the override, so the news has to pass from the base through the
    // override to reach it.
    EXPECT_FALSE(animator.IsInitialize());
}

TEST_F(AnimatorOverrideControllerTests, WithoutABaseOrThroughACycleTheControllerIsEmpty)
{
    AnimatorController& base = MakeSlideController(false, true);
    AnimatorOverrideController& first = MakeOverride(&base);
    first.SetClip("Slide", PPtr<AnimationClip>(&Clip("Replacement")));
    ASSERT_EQ(first.GetOverrides().size(), 1u);
    // Asking for bindings without a base empties the list.
    first.SetAnimatorController(PPtr<RuntimeAnimatorController>());
    // This call comes before the check of the list on purpose, since it is the call that empties
    // it.
    EXPECT_EQ(first.GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(first.GetOverrides().empty());
    EXPECT_TRUE(first.GetAnimationClips().empty());
    EXPECT_EQ(first.StringFromID(1), "");

    // Itself as base, or a loop of two, is no base at all.
    first.SetAnimatorController(PPtr<RuntimeAnimatorController>(&first));
    EXPECT_EQ(first.GetAsset(), nullptr);
    AnimatorOverrideController& second = MakeOverride(&first);
    // Closes the loop: second already stands on first, and now first stands on second. Each query
    // below must finish and find nothing, whichever of the two it starts from.
    first.SetAnimatorController(PPtr<RuntimeAnimatorController>(&second));
    EXPECT_EQ(first.GetAsset(), nullptr);
    EXPECT_TRUE(second.GetAnimationClips().empty());
    EXPECT_EQ(second.GetAnimationSetBindings(), nullptr);
}
TEST_F(AnimatorOverrideControllerTests, CleanupDropsEntriesWithoutAnOverrideOrABaseClipAndTellsTheUsers)
{
    AnimatorController& base = MakeSlideController(false, true);
    AnimationClip& slide = *base.GetAnimationClips()[0];
    for (const char* name : {"Second", "Third"})
        base.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&Clip(name)));
    AnimatorOverrideController& override = MakeOverride(&base);
    // The three entries differ in kind: "Slide" has a proper override, "Second" a null one, and
    // "Third" a proper one whose base clip is about to go. "Third" must be set while the base
    // still has that clip, because a name the base lacks is ignored.
    override.SetClip("Slide", PPtr<AnimationClip>(&Clip("Replacement")));
    override.SetClip("Second", PPtr<AnimationClip>());
    override.SetClip("Third", PPtr<AnimationClip>(&Clip("Other")));
    // "Third" leaves the base: its entry names no base clip any more.
    base.GetAnimationClipsForWrite().pop_back();
    Animator& animator = MakeMover(base);
    animator.SetControllerInstanceID(override.GetInstanceID());
    ASSERT_TRUE(animator.IsInitialize());
    override.PerformOverrideClipListCleanup();
    // Only "Slide" meets both conditions, having an override and a clip in the base, so one entry
    // is left.
    ASSERT_EQ(override.GetOverrides().size(), 1u);
    EXPECT_EQ(override.GetOverrides()[0].m_OriginalClip.GetInstanceID(), slide.GetInstanceID());
    EXPECT_FALSE(animator.IsInitialize());
    // With nothing to drop the users still hear of it.
    animator.Update(0.1f);
    // The Animator must be initialized again here, otherwise the second notice could not be seen
    // in the check at the end.
    ASSERT_TRUE(animator.IsInitialize());
    override.PerformOverrideClipListCleanup();
    EXPECT_EQ(override.GetOverrides().size(), 1u);
    EXPECT_FALSE(animator.IsInitialize());
}
} // namespace
