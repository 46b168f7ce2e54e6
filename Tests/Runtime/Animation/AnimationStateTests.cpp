/*
 * Tests the time, weight and mixing rules of the legacy animation state. Most tests start the
 * shared state with Playing, move it with StepTo to absolute times, and read back its weight,
 * wrapped time or enabled flag. The clock in m_Time matters when a state is enabled, while StepTo
 * passes its own time to the update.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
class LegacyAnimationStateTests : public LegacyAnimationFixture
{
  protected:
    // A state of a one-second clip, enabled at full weight at time 0.
    AnimationState& Playing(int wrapMode)
    {
        m_Time->SetTime(0);
        m_State.Init("Walk", &MakeClip("Walk"), 0, wrapMode, false);
        m_State.SetEnabled(true);
        m_State.SetWeightTargetImmediate(1, false);
        return m_State;
    }
    void StepTo(double time)
    {
        // The owner is created on the first step and kept for the later ones.
        if (m_Owner == nullptr)
            m_Owner = &MakeObject("Owner");
        m_State.UpdateAnimationState(time, *m_Owner->QueryComponentTransform());
    }
    AnimationState m_State;
    Orvex::GameObject* m_Owner = nullptr;
};

TEST_F(LegacyAnimationStateTests, WrapTimeMapsTimeIntoTheRangeByMode)
{
    struct Case
    {
        int mode;
        float time;
        float expected;
    };
    // Mode 2 repeats the range, so -0.25 becomes 0.75. Mode 4 runs back and forth: 1.25 is a
    // quarter past the end and gives 0.75. Modes 1 and 8 clamp to the range, and 0 and 7 return
    // the time unchanged.
    const Case cases[] = {{2, 2.25f, 0.25f}, {2, -0.25f, 0.75f}, {4, 1.25f, 0.75f}, {4, 2.25f, 0.25f},
                          {1, 3.0f, 1.0f},   {8, -1.0f, 0.0f},   {0, 3.0f, 3.0f},   {7, 3.0f, 3.0f}};
    const std::pair<float, float> range(0.0f, 1.0f);
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.time, range, c.mode), c.expected) << c.mode << " " << c.time;
    // An empty range gives its start instead of dividing by zero.
    for (int mode : {2, 4})
        EXPECT_EQ(WrapTime(5.0f, std::make_pair(0.5f, 0.5f), mode), 0.5f) << mode;
}

TEST_F(LegacyAnimationStateTests, FadesOfAMillisecondOrTowardTheWeightCompleteInTheNextStep)
{
    AnimationState& state = Playing(2);
    state.SetWeightTarget(0.25f, 0.001f, false);
    EXPECT_FALSE(state.UpdateFading(0.0001f));
    EXPECT_EQ(state.GetWeight(), 0.25f);
    state.SetWeightTarget(0.25f, 1.0f, false);
    state.UpdateFading(0.0001f);
    EXPECT_EQ(state.GetWeight(), 0.25f);
    EXPECT_FALSE(state.GetFlags() & AnimationState::kFading);
    // With a real length the weight moves by the part of the fade that passed.
    state.SetWeightTarget(0.75f, 1.0f, false);
    // Half of the one-second fade from 0.25 to 0.75 has passed, which gives 0.5.
    state.UpdateFading(0.5f);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
}

TEST_F(LegacyAnimationStateTests, AStateThatRunsOutFadesOverItsFadeOutLengthThenStops)
{
    AnimationState& state = Playing(1);
    // In a one-second clip a fade of 0.3 begins at 0.7, where the weight is still 1. The steps of
    // 0.05 then lower it, and the state must stop after 0.9 and by 1.0, the sixth step. The 1e-9
    // absorbs rounding in the sum.
    state.SetupFadeout(0.3f);
    StepTo(0.7);
    EXPECT_EQ(state.GetWeight(), 1.0f);
    double stoppedAt = 0;
    for (int step = 1; step <= 8 && stoppedAt == 0; ++step)
    {
        StepTo(0.7 + 0.05 * step);
        if (!state.GetEnabled())
            stoppedAt = 0.7 + 0.05 * step;
        else
            EXPECT_LT(state.GetWeight(), 1.0f);
    }
    EXPECT_GT(stoppedAt, 0.9);
    EXPECT_LE(stoppedAt, 1.0 + 1e-9);
    EXPECT_EQ(state.GetTime(), 0.0);

    // Without a fade-out length the state stops in the update that passes the end, at weight 0.
    AnimationState& plain = Playing(0);
    StepTo(0.5);
    EXPECT_TRUE(plain.GetEnabled());
    StepTo(1.2);
    EXPECT_FALSE(plain.GetEnabled());
    EXPECT_EQ(plain.GetWeight(), 0.0f);
}

TEST_F(LegacyAnimationStateTests, LoopingKeepsTheWrappedTimeInTheClipAndEnablingSkipsThePause)
{
    AnimationState& state = Playing(2);
    StepTo(2.25);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.25f);
    EXPECT_TRUE(state.GetEnabled());
    state.SetEnabled(false);
    // The clock moves on while the state is disabled. From 0.25, the half second after enabling
    // gives 0.75; counting the pause as well would give 0.5.
    m_Time->SetTime(10);
    state.SetEnabled(true);
    StepTo(10.5);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.75f);

    AnimationState& ping = Playing(4);
    StepTo(1.25);
    EXPECT_FLOAT_EQ(ping.GetWrappedTime(), 0.75f);
}

TEST_F(LegacyAnimationStateTests, MixingTransformsCoverDescendantsOnlyWhenRecursive)
{
    Orvex::GameObject& root = MakeObject("Root");
    Orvex::GameObject& arm = MakeObject("Arm");
    arm.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    AnimationState state;
    // With no mixing transforms added, the state applies to the arm.
    EXPECT_TRUE(state.ShouldMixTransform(*arm.QueryComponentTransform()));
    state.AddMixingTransform(*root.QueryComponentTransform(), false);
    EXPECT_FALSE(state.ShouldMixTransform(*arm.QueryComponentTransform()));
    state.RemoveMixingTransform(*root.QueryComponentTransform());
    state.AddMixingTransform(*root.QueryComponentTransform(), true);
    EXPECT_TRUE(state.ShouldMixTransform(*arm.QueryComponentTransform()));

    s_Errors.clear();
    // The arm was covered only through the recursive root entry. Removal looks for an entry of its
    // own, finds none and logs one error.
    state.RemoveMixingTransform(*arm.QueryComponentTransform());
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(s_Errors[0].find("RemoveMixingTransform couldn't find transform 'Arm'"), std::string::npos);
}
} // namespace
