#include "Runtime/Animation/Animation.h"

#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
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
    zero.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 0)));
    zero.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0, 0)));
    clip.GetRotationCurves().push_back(AnimationClip::QuaternionCurve());
    clip.GetRotationCurves().back().path = "Child";
    clip.GetRotationCurves().back().curve = zero;
    clip.ClipWasModified();
    child.QueryComponentTransform()->SetLocalRotation(Quaternionf(1, 0, 0, 0));

    const struct
    {
        float time;
        int wrapMode;
        float x;
    } cases[] = {{2.25f, 2, 0.25f}, {3.0f, 1, 1.0f}, {1.25f, 4, 0.75f}, {0.5f, 0, 0.5f}};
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
    EXPECT_TRUE(animation.SampleDefaultClip(1.5f));
    EXPECT_NEAR(X(go), 0.5f, 1e-5);
    animation.SetClip(nullptr);
    EXPECT_FALSE(animation.SampleDefaultClip(0.5f));
}
} // namespace
