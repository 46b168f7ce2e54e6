/*
 * Drives the legacy Animation component together with managed scripts. Two tests run a sample
 * method that reports its results as one text, which is compared whole. The event test builds a
 * clip by hand, plays it on a game object with receiving scripts, moves it on with
 * UpdateAnimation, and reads through Take what the scripts recorded.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
using LegacyAnimationBindingsTests = ScriptingRuntimeTest;

TEST_F(LegacyAnimationBindingsTests, ScriptsPlaySampleAndTuneStatesThroughTheirProxies)
{
    LoadedMonoManager();
    // The adjacent literals join into a single string, so the pieces must stay in the order in
    // which the sample reports them, separators included.
    EXPECT_EQ("clips 2 states 2"
              " | same True missing True"
              " | play True True True True"
              " | x 0.5"
              " | time 1 length 2 nspeed 1 speed 0.5"
              " | 3 Additive 0.5 Stroll True"
              " | Stroll,Run,"
              " | queued Run - Queued Clone"
              " | OrvexException Animation State out of bounds! | OrvexException Animation State out of bounds!"
              " | culling 1 1 True 0"
              " | bounds (0.0, 0.0, 0.0) (0.0, 0.0, 0.0)"
              " | removed 1 NullReferenceException GetRef NullReferenceException GetRef"
              " | NullReferenceException ",
              CallStaticForString("LegacyAnimationSamples", "Component"));
}

TEST_F(LegacyAnimationBindingsTests, SamplingAClipPosesTheGameObjectAndNeedsOne)
{
    LoadedMonoManager();
    EXPECT_EQ("x 1.5 | NullReferenceException ", CallStaticForString("LegacyAnimationSamples", "Sample"));
}

using LegacyAnimationEventTests = ScriptComponentTest;

// A looping state that wraps within one step fires the events up to the clip's end, then those from
// its start; the scripts see the legacy state as the sender.
TEST_F(LegacyAnimationEventTests, ALoopWrapFiresTheEventsToTheEndThenFromTheStart)
{
    Orvex::GameObject& go = NewGameObject();
    AddScript(go, "EventReceiver");
    AddScript(go, "LegacyEventSender");
    AddComponent(go, "Animation", nullptr);
    Animation& animation = *go.QueryComponent<Animation>();
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip.Reset();
    clip.SetName("Loop");
    clip.SetLegacy(true);
    // Mode 2 makes the state loop, which the step over the clip's end below depends on.
    clip.SetWrapMode(2);
    AnimationCurveTpl<Vector3f> curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
    clip.AddPositionCurve(curve, "");
    AnimationEvent early, late;
    early.time = 0.2f;
    early.functionName = "WithInt";
    early.intParameter = 2;
    late.time = 0.8f;
    late.functionName = "WithEvent";
    late.data = "late";
    late.intParameter = 8;
    AnimationEvent sender;
    sender.time = 0.9f;
    sender.functionName = "Sender";
    // The events are passed out of time order, late before early, yet the calls expected below
    // follow their times.
    clip.SetRuntimeEvents({late, early, sender});
    clip.ClipWasModified();
    // Turned off so that playback starts only with the explicit Play below.
    animation.SetPlayAutomatically(false);
    animation.SetClips({PPtr<AnimationClip>(&clip)});
    animation.SetClip(&clip);
    ASSERT_TRUE(animation.Play(Animation::kStopAll));

    // The argument is the time reached, not the length of a step: going from 0 to 0.7 passes only
    // the event at 0.2.
    animation.UpdateAnimation(0.7);
    EXPECT_EQ("Int 2", Take());
    // From 0.7 to 1.3 the state passes 0.8 and 0.9, wraps at 1, and passes 0.2 again on its way to
    // 0.3.
    animation.UpdateAnimation(1.3);
    EXPECT_EQ("Event WithEvent late 8 legacy True animator False Sender Loop True Int 2", Take());
    // This moves the looped time from 0.3 to 0.5, where no event lies. The empty text also shows
    // that Take returns only what was recorded since its previous call.
    animation.UpdateAnimation(1.5);
    EXPECT_EQ("", Take());
}
} // namespace
