/*
 * Checks that sampling a clip at a given time writes the right values, and by which of two routes.
 * SampleAnimation either lets an Animator evaluate the clip through a controller built for it, or
 * has the binder write the clip's stored curves directly. The first suite covers the direct route
 * and its time wrapping. The second uses a clip whose runtime and stored curves disagree, so that
 * the resulting position tells which route ran, and a controller that counts its builds. Objects
 * come from the legacy animation fixture, and the second suite also sets up the generic binding
 * cache around each test.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
// Adds nothing to the fixture. The derived type gives these tests a suite name of their own.
class SampleAnimationTests : public LegacyAnimationFixture
{
};

TEST_F(SampleAnimationTests, CurvesAreWrittenAtTheWrappedTimeWithoutAnAnimator)
{
    Orvex::GameObject& root = MakeObject("Root");
    Orvex::GameObject& child = MakeObject("Child");
    child.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    AnimationClip& clip = MakeClip("Slide", "Child");
    // A rotation curve whose value has no length becomes the identity.
    AnimationCurveTpl<Quaternionf> zero;
    // A quaternion of length zero cannot be normalised, so both keys test the fallback and not an
    // interpolated rotation.
    zero.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 0)));
    zero.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0, 0)));
    clip.GetRotationCurves().push_back(AnimationClip::QuaternionCurve());
    clip.GetRotationCurves().back().path = "Child";
    clip.GetRotationCurves().back().curve = zero;
    // The rotation curve was pushed straight into the clip's own list, so the clip has to be told
    // that its curves changed.
    clip.ClipWasModified();
    // Starts away from the identity, so that w 1 and x 0 at the end must have been written by the
    // curve.
    child.QueryComponentTransform()->SetLocalRotation(Quaternionf(1, 0, 0, 0));

    const struct
    {
        float time;
        int wrapMode;
        float x;
    } cases[] = {{2.25f, 2, 0.25f}, {3.0f, 1, 1.0f}, {1.25f, 4, 0.75f}, {0.5f, 0, 0.5f}};
    // The clip moves x from 0 to 1 in one second, so x shows the wrapped time. Mode 2 repeats:
    // 2.25 becomes 0.25. Mode 1 stops at the end: 3.0 gives 1. Mode 4 runs back: 1.25 becomes 2 -
    // 1.25 = 0.75. Mode 0 leaves 0.5 as it is.
    for (const auto& c : cases)
    {
        SampleAnimation(root, clip, c.time, c.wrapMode);
        EXPECT_NEAR(X(child), c.x, 1e-5) << c.time << " " << c.wrapMode;
    }
    const Quaternionf q = child.QueryComponentTransform()->GetLocalRotation();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
}

TEST_F(SampleAnimationTests, TheDefaultClipSamplesWithItsOwnWrapMode)
{
    Orvex::GameObject& go = MakeObject("Default");
    Animation& animation = MakeAnimation(go, {&MakeClip("Loop", "", 1.0f, 2)});
    // No wrap mode is passed here. The clip was made one second long with mode 2, so 1.5 repeats
    // to 0.5, where stopping at the end would have given 1.
    EXPECT_TRUE(animation.SampleDefaultClip(1.5f));
    EXPECT_NEAR(X(go), 0.5f, 1e-5);
    animation.SetClip(nullptr);
    // With no default clip there is nothing to sample, and the call reports that by returning
    // false.
    EXPECT_FALSE(animation.SampleDefaultClip(0.5f));
}

// A controller that answers a sampling request with one state playing the clip, as a controller
// able to build one does.
class OneClipController : public AnimatorController
{
  public:
    OneClipController(MemLabelId label, ObjectCreationMode mode)
        : AnimatorController(label, mode)
    {
    }
    // Builds the smallest controller from the bottom up, since each constant takes the ones below
    // it as arguments: blend tree, state, state machine, layer, controller. All of them come from
    // the caller's allocator, so nothing is freed here. The clip argument is ignored because the
    // tree refers to a clip by index, here 0.
    kinetra::animation::ControllerConstant*
    BuildCustomController(const AnimationClip&, kinetra::memory::Allocator& a) const override
    {
        using namespace kinetra;
        using namespace kinetra::animation;
        using namespace kinetra::statemachine;
        ++builds;
        // There are no parameters, but the controller still takes an array description and a value
        // array made from it, so both are created with zero entries.
        ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
        BlendTreeConstant* trees[] = {CreateBlendTreeConstant(0u, a)};
        StateConstant* states[] = {
            CreateStateConstant(nullptr, 0, 1.0f, false, true, false, 0.0f, trees, 1, 1, 2, 3, 0, false, a)};
        StateMachineConstant* machine[] = {
            CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 1, a)};
        LayerConstant* layers[] = {CreateLayerConstant(0, 0, a)};
        return CreateControllerConstant(1, layers, 1, machine, values, CreateValueArray(values, a), a);
    }
    // Mutable because the build method is const. The tests read it to learn whether the Animator
    // route was tried and how often.
    mutable int builds = 0;
};

// Root with an optional Animator; its child "Bob" has a renderer. The clip's runtime curves move
// Bob along (1, 2, 3) and fade the renderer's enabled flag from 0 to 1; its stored curves, which
// the binder writes, move Bob along -x instead, so the two paths are told apart.
class AnimatorSampleTests : public LegacyAnimationFixture
{
  protected:
    void SetUp() override
    {
        LegacyAnimationFixture::SetUp();
        // Follows the base SetUp and is undone before the base TearDown, so the cache lives
        // strictly inside the fixture's lifetime.
        InitializeGenericAnimationBindingCache();
    }
    void TearDown() override
    {
        CleanupGenericAnimationBindingCache();
        LegacyAnimationFixture::TearDown();
    }
    // Builds the hierarchy the clip expects, with the path "Bob" directly below the root. Passing
    // null leaves the Animator out altogether, which is one of the cases that must fall back to
    // the binder.
    Orvex::GameObject& MakeRoot(RuntimeAnimatorController* controller)
    {
        Orvex::GameObject& root = MakeObject("Root");
        Orvex::GameObject& bob = MakeObject("Bob");
        bob.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
        AddComponent(bob, "MeshRenderer", nullptr);
        // Off at the start, so a renderer found on after sampling was switched on by the clip's
        // runtime curve.
        bob.QueryComponent<Renderer>()->SetEnabled(false);
        if (controller != nullptr)
        {
            AddComponent(root, "Animator", nullptr);
            root.QueryComponent<Animator>()->SetControllerInstanceID(controller->GetInstanceID());
        }
        return root;
    }
    // Child 0 is the one child that MakeRoot adds. It must not be called once that child has been
    // destroyed.
    static Orvex::GameObject& Bob(Orvex::GameObject& root)
    {
        return root.QueryComponentTransform()->GetChild(0).GetGameObject();
    }
    // Makes a clip with two contradicting sets of curves. The stored one goes in through
    // AddPositionCurve, and the runtime one is built separately and set as the clip's runtime
    // asset, so neither is derived from the other.
    static AnimationClip& MakeGenericClip()
    {
        AnimationClip& clip = *static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        clip.SetName("Rise");
        AnimationCurveTpl<Vector3f> stored;
        stored.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
        stored.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(-1, 0, 0)));
        clip.AddPositionCurve(stored, "Bob");
        clip.ClipWasModified();

        // Straight lines: slopes equal to the rise.
        AnimationCurveTpl<Vector3f> rise;
        KeyframeTpl<Vector3f> first(0, Vector3f(0, 0, 0)), last(1, Vector3f(1, 2, 3));
        // With both slopes equal to the rise, the cubic between the keys is a straight line. A
        // time t then gives exactly (t, 2t, 3t), which is what the tests compute with.
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = Vector3f(1, 2, 3);
        rise.AddKey(first);
        rise.AddKey(last);
        AnimationCurveTpl<float> enabled;
        KeyframeTpl<float> off(0, 0.0f), on(1, 1.0f);
        off.inSlope = off.outSlope = on.inSlope = on.outSlope = 1.0f;
        enabled.AddKey(off);
        enabled.AddKey(on);
        GenericBinding binding = {};
        CreateGenericBinding("Bob", 25, 0, "m_Enabled", false, binding);
        KinetraClipBuilder builder;
        AddPositionCurveToClipBuilder(rise, "Bob", builder);
        AddGenericCurveToClipBuilder(enabled, binding, builder);
        EXPECT_TRUE(PrepareClipBuilder(builder));
        // The builder has to be prepared, with its curves added, before this call. The bindings go
        // into the clip's own binding constant and the memory comes from the clip's allocator, so
        // the result belongs to the clip.
        kinetra::animation::ClipMuscleConstant* constant = BuildMuscleClip(
            builder, AnimationClipSettings(), false, clip.GetBindingConstant(), clip.GetClipAllocator());
        clip.SetRuntimeAsset(constant, sizeof(kinetra::animation::ClipMuscleConstant));
        return clip;
    }
    static Vector3f Position(Orvex::GameObject& go)
    {
        return go.QueryComponentTransform()->GetLocalPosition();
    }
};

TEST_F(AnimatorSampleTests, AnAnimatorWhoseControllerBuildsOneSamplesThroughItsBindings)
{
    // Created directly instead of through Object::Produce, so the instance ID and the Reset must
    // be supplied by hand. The ID is essential: MakeRoot hands the controller to the Animator by
    // ID.
    OneClipController& controller =
        *ORVEX_NEW(OneClipController, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(&controller);
    controller.Reset();
    Orvex::GameObject& root = MakeRoot(&controller);
    Animator& animator = *root.QueryComponent<Animator>();
    AnimationClip& clip = MakeGenericClip();

    // The Animator takes the unwrapped time: 1.5 clamps to the end of the clip, not 0.5.
    SampleAnimation(root, clip, 0.25f, 0);
    // At 0.25 the runtime line gives y = 2 * 0.25 = 0.5 and z = 3 * 0.25 = 0.75. The stored curve
    // has no y or z movement, so these values can only come from the Animator.
    EXPECT_NEAR(Position(Bob(root)).y, 0.5f, 1e-4);
    EXPECT_NEAR(Position(Bob(root)).z, 0.75f, 1e-4);
    // The flag's curve stands at 0.25 here, and any value other than zero counts as on.
    EXPECT_TRUE(Bob(root).QueryComponent<Renderer>()->GetEnabled());
    SampleAnimation(root, clip, 1.5f, 2);
    EXPECT_NEAR(Position(Bob(root)).x, 1.0f, 1e-4);
    // Two samples, two builds: the controller is asked for a new constant on each call.
    EXPECT_EQ(controller.builds, 2);
    EXPECT_NE(animator.GetSamplingDataSet().m_GenericBindingConstant, nullptr);

    // Cleared with the Animator's data: the renderer no longer tells the bindings of its end.
    animator.ClearObject();
    EXPECT_EQ(animator.GetSamplingDataSet().m_GenericBindingConstant, nullptr);
    EXPECT_EQ(animator.GetSamplingDataSet().m_AvatarMemory, nullptr);
    // Destroyed after the clear on purpose. Bindings that were still registered would be told
    // about the end of a target they no longer own.
    DestroyObjectHighLevel(&Bob(root));

    // A zero renderer flag at time 0 switches it off again on a fresh hierarchy.
    Orvex::GameObject& second = MakeRoot(&controller);
    // Switched on by hand first, since MakeRoot leaves it off and the check for false would
    // otherwise pass without any write.
    Bob(second).QueryComponent<Renderer>()->SetEnabled(true);
    SampleAnimation(second, clip, 0.0f, 0);
    EXPECT_FALSE(Bob(second).QueryComponent<Renderer>()->GetEnabled());
    EXPECT_NEAR(Position(Bob(second)).x, 0.0f, 1e-4);
}

TEST_F(AnimatorSampleTests, TheBinderWritesWhenTheAnimatorCannotSample)
{
    // A stock controller, which in contrast to OneClipController builds nothing for a clip, so its
    // Animator cannot sample.
    AnimatorController& plain =
        *static_cast<AnimatorController*>(ProduceNew(AnimatorController::GetClassIDStatic()));
    plain.Reset();
    OneClipController& builder =
        *ORVEX_NEW(OneClipController, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(&builder);
    builder.Reset();
    AnimationClip& clip = MakeGenericClip();
    AnimationClip& legacy = MakeClip("Slide", "Bob");
    // Without an Animator, with a controller that builds none, and for a legacy clip.
    const struct
    {
        RuntimeAnimatorController* controller;
        AnimationClip* clip;
        float x;
    } cases[] = {{nullptr, &clip, -0.5f}, {&plain, &clip, -0.5f}, {&builder, &legacy, 0.5f}};
    // At 0.5 the stored curve gives x = -0.5 for the generic clip, while its runtime curve would
    // give +0.5. The legacy clip has one set of curves and gives +0.5, so for that row the build
    // count after the loop is what shows the route.
    for (const auto& c : cases)
    {
        Orvex::GameObject& root = MakeRoot(c.controller);
        SampleAnimation(root, *c.clip, 0.5f, 0);
        EXPECT_NEAR(Position(Bob(root)).x, c.x, 1e-5) << c.clip->GetName();
        // The runtime curves would have left y at 1 and the renderer on at this time, so these two
        // checks rule out that they were applied as well.
        EXPECT_EQ(Position(Bob(root)).y, 0.0f);
        EXPECT_FALSE(Bob(root).QueryComponent<Renderer>()->GetEnabled());
    }
    // For the legacy clip the builder was not even asked, so the choice of route is made before
    // any controller is built.
    EXPECT_EQ(builder.builds, 0);
}
} // namespace
