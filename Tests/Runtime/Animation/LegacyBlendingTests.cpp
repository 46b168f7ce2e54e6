/*
 * Checks how playing states share their weight and how Sample turns the shares into a pose. The
 * first test passes bare states straight to CalculateWeights. The others set time, weight and
 * enabled on a component's states and call Sample themselves, without Play or a clock, so the
 * values stay as set. They cover a plain blend, the weight threshold, the choice between the
 * optimized and the generic path, and additive states.
 */
#include "Runtime/Animation/Animation.h"

#include "Tests/Runtime/Animation/LegacyAnimationFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class LegacyBlendingTests : public LegacyAnimationFixture
{
  protected:
    // Returns a reference to a state that m_States owns. Each state has its own allocation, so
    // earlier references stay valid when the vector grows.
    AnimationState& State(const char* name, int layer, float weight)
    {
        m_States.emplace_back(new AnimationState());
        AnimationState& state = *m_States.back();
        state.Init(name, &MakeClip(name), 0, 2, false);
        state.SetEnabled(true);
        state.SetLayer(layer);
        state.SetWeight(weight);
        return state;
    }
    std::vector<std::unique_ptr<AnimationState>> m_States;
};

TEST_F(LegacyBlendingTests, WeightsAreNormalisedWithHigherLayersFirst)
{
    struct Case
    {
        int layers[2];
        float weights[2];
        float expected[2];
    };
    // Within a layer the weights are scaled to fill what is left: 0.3 and 0.3 become 0.5 each, and
    // a lone 0.5 becomes 1. A higher layer takes its share first: at 0.2 it leaves 0.8 for the
    // layer below, and at 1 it leaves nothing.
    const Case cases[] = {
        {{0, 0}, {0.3f, 0.3f}, {0.5f, 0.5f}},
        {{1, 0}, {0.2f, 1.0f}, {0.2f, 0.8f}},
        {{1, 0}, {1.0f, 1.0f}, {1.0f, 0.0f}},
        {{0, 0}, {0.5f, 0.0f}, {1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        AnimationState* states[2] = {&State("A", c.layers[0], c.weights[0]), &State("B", c.layers[1], c.weights[1])};
        float weights[2];
        Animation::CalculateWeights(states, 2, 3, weights);
        EXPECT_NEAR(weights[0], c.expected[0], 1e-6) << c.weights[0] << " " << c.weights[1];
        EXPECT_NEAR(weights[1], c.expected[1], 1e-6) << c.weights[0] << " " << c.weights[1];
    }
}

TEST_F(LegacyBlendingTests, TwoStatesBlendTheirPositionsAndTheThresholdDecidesSampling)
{
    Orvex::GameObject& go = MakeObject("Blend");
    AnimationClip& a = MakeClip("A", "", 1.0f, 8);
    AnimationClip& b = MakeClip("B", "", 2.0f, 8);
    Animation& animation = MakeAnimation(go, {&a, &b});
    // Nothing is played here, so the states are built explicitly before they are looked up.
    animation.BuildAnimationStates();
    AnimationState& first = *animation.GetState("A");
    AnimationState& second = *animation.GetState("B");
    for (AnimationState* s : {&first, &second})
    {
        s->SetEnabled(true);
        s->SetTime(0.5f);
        s->SetWeight(0.3f);
    }
    second.SetTime(1.5f);
    animation.Sample();
    // Equal weights of 0.3 become shares of 0.5, so x is 0.25 + 0.75 = 1.
    EXPECT_NEAR(X(go), 0.5f * 0.5f + 0.5f * 1.5f, 1e-5);

    // A single state below the threshold is not sampled; just above it is, at full strength.
    second.SetEnabled(false);
    // No clip here reaches x 9, so finding exactly 9 afterwards means that Sample left the
    // transform alone.
    go.QueryComponentTransform()->SetLocalPosition(Vector3f(9, 0, 0));
    first.SetWeight(0.0001f);
    animation.Sample();
    EXPECT_EQ(X(go), 9.0f);
    // The weight must exceed 0.0001, not just equal it. Once it does, the only state is scaled to
    // a full share, so x is 0.5 and not a tiny fraction of it.
    first.SetWeight(0.0001001f);
    animation.Sample();
    EXPECT_NEAR(X(go), 0.5f, 1e-5);
}

TEST_F(LegacyBlendingTests, MoreThanThirtyTwoQualifyingStatesTakeTheGenericPath)
{
    Orvex::GameObject& go = MakeObject("Crowd");
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
        clips.push_back(&MakeClip(("C" + std::to_string(i)).c_str(), "", 1.0f, 8));
    // MakeAnimation takes an initializer list, which cannot be built from a vector, so the
    // component is set up by hand here.
    AddComponent(go, "Animation", nullptr);
    Animation& animation = *go.QueryComponent<Animation>();
    std::vector<PPtr<AnimationClip>> list(clips.begin(), clips.end());
    animation.SetClips(list);
    animation.BuildAnimationStates();
    for (int i = 0; i < 33; ++i)
    {
        AnimationState& s = *animation.GetStateAtIndex(i);
        s.SetEnabled(true);
        s.SetWeight(1);
        s.SetTime(0.25f);
    }
    animation.Sample();
    // The optimized path holds 32 active states; with a 33rd the generic blend writes every share.
    EXPECT_EQ(animation.GetActiveStateCount(), 0);
    // Each of the 33 states gets 1/33 of the weight, and all stand at 0.25, so the sum is 0.25
    // again.
    EXPECT_NEAR(X(go), 0.25f, 1e-5);
    // A 33rd state that does not qualify still keeps the generic path; without it the optimized
    // path takes the 32.
    animation.GetStateAtIndex(32)->SetEnabled(false);
    animation.Sample();
    EXPECT_EQ(animation.GetActiveStateCount(), 0);
    // Removing the clip also removes its state, which brings the component down to 32.
    animation.RemoveClip(*animation.GetStateAtIndex(32)->GetClip());
    animation.Sample();
    EXPECT_EQ(animation.GetActiveStateCount(), 32);
    EXPECT_NEAR(X(go), 0.25f, 1e-5);
}

TEST_F(LegacyBlendingTests, AdditiveStatesAddTheirChangeFromTheFirstKeyClampedToFullWeight)
{
    Orvex::GameObject& go = MakeObject("Add");
    AnimationClip& base = MakeClip("Base", "", 1.0f, 8);
    AnimationClip& extra = MakeClip("Extra", "", 1.0f, 8);
    Animation& animation = MakeAnimation(go, {&base, &extra});
    animation.BuildAnimationStates();
    AnimationState& b = *animation.GetState("Base");
    AnimationState& e = *animation.GetState("Extra");
    b.SetEnabled(true);
    b.SetWeight(1);
    b.SetTime(0.5f);
    e.SetEnabled(true);
    e.SetBlendMode(1);
    // The weight of 2 counts as 1. The base gives 0.5 and the additive clip its change of 0.25
    // since the first key, in sum 0.75; unclamped, it would be 1.
    e.SetWeight(2);
    e.SetTime(0.25f);
    animation.Sample();
    EXPECT_NEAR(X(go), 0.75f, 1e-5);
}
} // namespace
