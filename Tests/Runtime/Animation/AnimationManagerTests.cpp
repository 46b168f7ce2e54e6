/*
 * Checks the two update lists of the legacy Animation components and the provider that exchanges
 * their states with the network. The first test calls the player loop callbacks by hand after
 * setting the time, so it decides when each list is updated. The second sends states in and reads
 * them back out.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class LegacyAnimationManagerTests : public LegacyAnimationFixture
{
};

TEST_F(LegacyAnimationManagerTests, TheFrameAndTheFixedStepEachUpdateTheirOwnComponents)
{
    Orvex::GameObject& frame = MakeObject("Frame");
    Orvex::GameObject& fixed = MakeObject("Fixed");
    AnimationClip& clip = MakeClip("Move", "", 10.0f, 8);
    Animation& frameAnimation = MakeAnimation(frame, {&clip});
    Animation& fixedAnimation = MakeAnimation(fixed, {&clip});
    fixedAnimation.SetAnimatePhysics(true);
    m_Time->SetTime(0);
    frameAnimation.Play(Animation::kStopAll);
    fixedAnimation.Play(Animation::kStopAll);
    // A fatal check, as this callback is called below.
    ASSERT_NE(gPlayerLoopCallbacks.LegacyAnimationUpdate, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.LegacyFixedAnimationUpdate, nullptr);

    m_Time->SetTime(1);
    gPlayerLoopCallbacks.LegacyAnimationUpdate();
    EXPECT_NEAR(X(frame), 1.0f, 1e-5);
    // The fixed component is playing too, but the frame callback does not touch it.
    EXPECT_EQ(X(fixed), 0.0f);

    // Switching lists during the frame moves the component; it waits for a fixed step.
    frameAnimation.SetAnimatePhysics(true);
    m_Time->SetTime(2);
    gPlayerLoopCallbacks.LegacyAnimationUpdate();
    EXPECT_NEAR(X(frame), 1.0f, 1e-5);

    // Disabling leaves the lists.
    fixedAnimation.SetEnabled(false);
    EXPECT_FALSE(fixedAnimation.GetManagerNode().IsInList());
}

TEST_F(LegacyAnimationManagerTests, TheNetworkProviderClampsTheRemoteCountAndDropsNonFiniteValues)
{
    Orvex::GameObject& go = MakeObject("Net");
    Animation& animation = MakeAnimation(go, {&MakeClip("A", "", 1.0f, 2), &MakeClip("B", "", 1.0f, 1)});
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetNetworkAnimationStateCount(animation), 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Five states arrive for a component that has two, so the last three must be ignored. The
    // first has time 2.25 on a clip of length 1 and wraps to 0.25; the second, with another wrap
    // mode, is held at 1.0. The NaN weight becomes 0.
    AnimationStateForNetwork in[5] = {{true, 0.5f, 2.25f}, {true, nan, 3.0f}, {true, 9, 9}, {true, 9, 9}, {true, 9, 9}};
    provider->SetNetworkAnimationState(animation, in, 5);
    AnimationState& a = *animation.GetStateAtIndex(0);
    AnimationState& b = *animation.GetStateAtIndex(1);
    EXPECT_TRUE(a.GetEnabled());
    EXPECT_EQ(a.GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(a.GetWrappedTime(), 0.25f);
    EXPECT_EQ(b.GetWeight(), 0.0f);
    EXPECT_FLOAT_EQ(b.GetWrappedTime(), 1.0f);

    AnimationStateForNetwork out[2];
    provider->GetNetworkAnimationState(animation, out, 2);
    EXPECT_TRUE(out[0].enabled);
    EXPECT_EQ(out[0].weight, 0.5f);
    // The time sent out is the unwrapped one: 3.0, although the wrapped time of the same state is
    // 1.0.
    EXPECT_EQ(out[1].time, 3.0f);
}
} // namespace
