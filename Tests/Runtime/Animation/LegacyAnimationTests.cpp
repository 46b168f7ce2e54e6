/*
 * Runs legacy Animation components through the animation manager's update and checks poses,
 * bindings, fades, queued states and messages; one test instead reads altered serialized data. The
 * timed tests set the clock to 0 before they play, so that each later frame time is also the time
 * since the start. Frame then moves the clock and updates the manager, which samples the states
 * and poses the transforms.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

namespace
{
class LegacyAnimationTests : public LegacyAnimationFixture
{
  protected:
    // Takes an absolute time, not a step. Update has no time argument, so the clock must be set
    // before it.
    void Frame(double time)
    {
        m_Time->SetTime(time);
        GetAnimationManager().Update();
    }
};

TEST_F(LegacyAnimationTests, ALoopingClipPosesTheBoneAtTheWrappedTime)
{
    Orvex::GameObject& root = MakeObject("Walker");
    Orvex::GameObject& bone = MakeObject("Bone");
    bone.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    // The path "Bone" is resolved from the object that holds the Animation, so the child has to
    // carry that name and be parented to it.
    AnimationClip& walk = MakeClip("Walk", "Bone", 1.0f, 2);
    walk.SetSampleRate(30);
    Animation& animation = MakeAnimation(root, {&walk});
    m_Time->SetTime(0);
    ASSERT_TRUE(animation.Play(Animation::kStopAll));
    Frame(1.0);
    Frame(2.25);
    // At 2.25 the one-second loop is a quarter into its third round, and the ramp gives x 0.25.
    EXPECT_NEAR(X(bone), 0.25f, 1e-5);
    EXPECT_TRUE(animation.IsPlaying("Walk"));
}

// A bound bone that is destroyed is dropped at the next sample; the others keep moving.
TEST_F(LegacyAnimationTests, ADestroyedBoneIsUnboundAndTheOthersStillMove)
{
    Orvex::GameObject& root = MakeObject("Walker");
    Orvex::GameObject& left = MakeObject("Left");
    Orvex::GameObject& right = MakeObject("Right");
    left.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    right.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    // Ten seconds long, so the frames at 1 and 2 stay within the first round and x equals the
    // time.
    AnimationClip& walk = MakeClip("Walk", "Left", 10.0f, 2);
    AnimationCurveTpl<Vector3f> curve;
    KeyframeTpl<Vector3f> first(0.0f, Vector3f(0, 0, 0)), last(10.0f, Vector3f(10, 0, 0));
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = Vector3f(1, 0, 0);
    curve.AddKey(first);
    curve.AddKey(last);
    walk.AddPositionCurve(curve, "Right");
    // MakeClip made this call before the second curve existed, so it is repeated for the added
    // one.
    walk.ClipWasModified();
    Animation& animation = MakeAnimation(root, {&walk});
    m_Time->SetTime(0);
    ASSERT_TRUE(animation.Play(Animation::kStopAll));
    // Counts only entries with a nonzero bind type, so a dropped binding is noticed whether or not
    // its entry stays in the list.
    const auto bound = [&]
    {
        int count = 0;
        for (const BoundCurveDeprecated& curve : animation.GetBoundCurves())
            count += curve.bindType != 0;
        return count;
    };
    Frame(1.0);
    EXPECT_NEAR(X(left), 1.0f, 1e-5);
    EXPECT_EQ(bound(), 2);
    // left refers to a destroyed object from here on, so only right is read afterwards.
    DestroyObjectHighLevel(&left);
    Frame(2.0);
    EXPECT_NEAR(X(right), 2.0f, 1e-5);
    EXPECT_EQ(bound(), 1);
}

TEST_F(LegacyAnimationTests, CrossFadeMovesTheWeightsOverTheFadeLength)
{
    Orvex::GameObject& go = MakeObject("Runner");
    AnimationClip& walk = MakeClip("Walk", "", 1.0f, 2);
    AnimationClip& run = MakeClip("Run", "", 1.0f, 2);
    Animation& animation = MakeAnimation(go, {&walk, &run});
    m_Time->SetTime(0);
    animation.Play("Walk", 0);
    animation.CrossFade("Run", 0.3f, 0);
    // The fade lasts 0.3, so at 0.1 a third of it is done: Run has 1/3 and Walk 2/3. At 0.35 the
    // fade is over, and the weights stop at 1 and 0.
    const struct
    {
        double time;
        float walk;
        float run;
    } table[] = {{0.1, 2.0f / 3, 1.0f / 3}, {0.2, 1.0f / 3, 2.0f / 3}, {0.35, 0, 1}};
    for (const auto& row : table)
    {
        Frame(row.time);
        AnimationState* walkState = animation.GetState("Walk");
        // A state that has faded out may be disabled, and its stored weight then says nothing
        // about its share, so it counts as 0.
        EXPECT_NEAR(walkState->GetEnabled() ? walkState->GetWeight() : 0.0f, row.walk, 1e-4) << row.time;
        EXPECT_NEAR(animation.GetState("Run")->GetWeight(), row.run, 1e-4) << row.time;
    }
    EXPECT_FALSE(animation.IsPlaying("Walk"));
    EXPECT_TRUE(animation.IsPlaying("Run"));
}

TEST_F(LegacyAnimationTests, AQueuedCloneWaitsForTheEndAndIsDeletedWhenItStops)
{
    Orvex::GameObject& go = MakeObject("Queue");
    AnimationClip& walk = MakeClip("Walk");
    Animation& animation = MakeAnimation(go, {&walk});
    m_Time->SetTime(0);
    animation.Play("Walk", 0);
    // The clip plays once and lasts one second, so the clone has to wait until the original passes
    // 1.
    AnimationState* clone = animation.QueueCrossFade("Walk", 0, 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Walk - Queued Clone");
    EXPECT_EQ(animation.GetStateCount(), 2);
    Frame(0.5);
    EXPECT_FALSE(clone->GetEnabled());
    Frame(1.1); // the original runs out, the clone starts
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_TRUE(animation.IsPlaying("Walk"));
    Frame(1.5);
    Frame(2.3); // the clone runs out and is deleted in the next update
    Frame(2.4);
    // The clone has been deleted by now, so its pointer must not be used any more; the state count
    // shows the removal.
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(LegacyAnimationTests, MessagesNameTheMissingStateAndTheNonLegacyClip)
{
    Orvex::GameObject& go = MakeObject("Talker");
    AnimationClip& walk = MakeClip("Walk");
    AnimationClip& generic = MakeClip("Generic");
    // MakeClip makes every clip legacy, so this one is changed before it is added to the
    // component.
    generic.SetLegacy(false);
    Animation& animation = MakeAnimation(go, {&walk, &generic});
    // Cleared after the setup, so that the search below sees only what Play logs.
    s_Errors.clear();
    animation.Play("Jump", 0);
    EXPECT_TRUE(LoggedErrorContaining("The animation state Jump could not be played because it couldn't be found!\n"
                                      "Please attach an animation clip with the name 'Jump'"));
    // Two clips were given but only Walk became a state; the clip that is not legacy got none.
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(animation.GetState("Generic"), nullptr);
}

TEST_F(LegacyAnimationTests, StoredBoundsCullingReadsAsRendererCulling)
{
    for (int stored : {0, 1, 2, 3})
    {
        Orvex::GameObject& go = MakeObject("Culled");
        Animation& source = MakeAnimation(go, {});
        source.SetCullingType(0);
        // Write the field directly as older data would carry it.
        TypeTree tree;
        // The tree describes the layout of the written bytes, and ReadSafe uses it to read them
        // back.
        BuildTypeTree(source, tree);
        dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
        // Relies on the culling type being the last four bytes written. A field serialized after
        // it would make the copy below overwrite the wrong value.
        const size_t cullingOffset = bytes.size() - 4;
        memcpy(bytes.data() + cullingOffset, &stored, 4);
        Animation& read = MakeAnimation(MakeObject("Read"), {});
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        // Stored 0 stays 0, while 1, 2 and 3 all read as 1.
        EXPECT_EQ(read.GetCullingType(), stored >= 1 ? 1 : 0) << stored;
    }
}
} // namespace
