/*
 * Checks what an Animator reports about its states, transitions, layers, blend trees and
 * statistics, and how state jumps behave. Each test builds its own Animator on the fixture's
 * three-layer controller: layer 0 is "Base Layer", layer 1 plays layer 0's state machine with
 * another motion set, and layer 2 is "Upper" with states of its own. Time moves only through Step,
 * so a test requests a change, steps, and then reads the result. The expected normalized times and
 * weights are sums of those step lengths.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorLayeredFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using AnimatorStateQueryTests = AnimatorLayeredFixture;

TEST_F(AnimatorStateQueryTests, StateInfoHoldsTheStateAndTheNextOrExitStateOnlyWhenThereIsOne)
{
    Animator& animator = MakeMover(MakeLayeredController());
    ASSERT_TRUE(animator.IsInitialize());
    Step(animator, 0.25f);
    AnimatorStateInfo info = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kCurrentState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Idle"));
    EXPECT_EQ(info.pathHash, (SInt32)Hash("Base Layer.Idle"));
    EXPECT_EQ(info.fullPathHash, (SInt32)Hash("Base Layer.Idle"));
    // The state lasts 1 s, so one step of 0.25 s puts it at 0.25 of its length.
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(info.length, 1.0f);
    EXPECT_EQ(info.tagHash, (SInt32)Hash("tag"));
    EXPECT_EQ(info.loop, 1);
    // Without a transition there is no next state, and a selector of 3 matches no state either.
    // Both are answered by returning false, so a caller must test the result before reading the
    // struct.
    EXPECT_FALSE(animator.GetAnimatorStateInfo(0, Animator::kNextState, info));
    EXPECT_FALSE(animator.GetAnimatorStateInfo(0, 3, info));
    AnimatorTransitionInfo transition;
    EXPECT_FALSE(animator.GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(animator.GetAnimatorStateName(0, true), "Base Layer.Idle");
    // The flag picks the current state (true) or the next one (false). With no next state the name
    // is empty.
    EXPECT_EQ(animator.GetAnimatorStateName(0, false), "");

    // A jump to "Walk": "Idle" becomes the exit state, reported at its end.
    animator.Play((int)Hash("Walk"), 0, 0.0f);
    Step(animator, 0.1f);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kCurrentState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Walk"));
    EXPECT_EQ(info.loop, 0);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kExitState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Idle"));
    // "Idle" had played only about a quarter of its length when the jump came, so 1.0 is the fixed
    // end position given to an exit state and not its elapsed time.
    EXPECT_FLOAT_EQ(info.normalizedTime, 1.0f);
    // The state is looked up in the given layer alone: "Walk" exists on layer 0, yet layer 2 does
    // not have it.
    EXPECT_TRUE(animator.HasState(2, (int)Hash("Upper.Wave")));
    EXPECT_FALSE(animator.HasState(2, (int)Hash("Walk")));
}

TEST_F(AnimatorStateQueryTests, ACrossFadeBlendsTheClipsAndReportsATransitionWithoutHashes)
{
    Animator& animator = MakeMover(MakeLayeredController());
    Step(animator, 0.1f);
    std::vector<AnimatorClipInfo> clips;
    // Asking for the next state's clips outside a transition still succeeds. It is the empty list,
    // not the return value, that says there are none.
    ASSERT_TRUE(animator.GetAnimationClipState(0, false, clips));
    EXPECT_TRUE(clips.empty());
    // 0.4 of a 1 s state, stepped by 0.1: a quarter of the fade per step.
    animator.CrossFade((int)Hash("Walk"), 0.4f, 0, 0.0f);
    Step(animator, 0.1f);
    ASSERT_TRUE(animator.IsInTransition(0));
    AnimatorTransitionInfo transition = {};
    ASSERT_TRUE(animator.GetAnimatorTransitionInfo(0, transition));
    // This fade was requested by code and is not a transition stored in the controller, so it has
    // no name or path to hash. The three hashes are 0 and it counts as coming from any state.
    EXPECT_EQ(transition.fullPathHash, 0);
    EXPECT_EQ(transition.userNameHash, 0);
    EXPECT_EQ(transition.nameHash, 0);
    EXPECT_TRUE(transition.anyState);
    EXPECT_NEAR(transition.normalizedTime, 0.25f, 1e-5f);
    AnimationClip* slide = animator.GetClipCache()[0];
    ASSERT_TRUE(animator.GetAnimationClipState(0, true, clips));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clipInstanceID, slide->GetInstanceID());
    // The two states share the weight by fade progress: at 0.25 the current clip keeps 1 - 0.25 =
    // 0.75 and the next one gets 0.25.
    EXPECT_NEAR(clips[0].weight, 0.75f, 1e-5f);
    ASSERT_TRUE(animator.GetAnimationClipState(0, false, clips));
    // The vector still held the current state's clip before this call. A size of 1 shows that the
    // list is replaced, not appended to.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NEAR(clips[0].weight, 0.25f, 1e-5f);
    AnimatorStateInfo next = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kNextState, next));
    EXPECT_EQ(next.nameHash, (SInt32)Hash("Walk"));
    EXPECT_EQ(animator.GetAnimatorStateName(0, false), "Base Layer.Walk");
}

TEST_F(AnimatorStateQueryTests, AStoredTransitionReportsItsHashes)
{
    Animator& animator = MakeMover(MakeLayeredController());
    // Steps until layer 2 starts its stored transition by itself. The limit of 20 steps, or 2 s,
    // ends the loop if it never starts, and the assertion after it then fails.
    for (int s = 0; s < 20 && !animator.IsInTransition(2); ++s)
        Step(animator, 0.1f);
    ASSERT_TRUE(animator.IsInTransition(2));
    EXPECT_FALSE(animator.IsInTransition(0));
    AnimatorTransitionInfo transition = {};
    ASSERT_TRUE(animator.GetAnimatorTransitionInfo(2, transition));
    // The three hashes differ from one another, so a value copied into the wrong field would be
    // noticed.
    EXPECT_EQ(transition.fullPathHash, 0x111);
    EXPECT_EQ(transition.nameHash, 0x222);
    EXPECT_EQ(transition.userNameHash, 0x333);
    EXPECT_FALSE(transition.anyState);
    EXPECT_EQ(transition.transitionType, (SInt32)kinetra::statemachine::kTransitionTypeNormal);
}

TEST_F(AnimatorStateQueryTests, LayersAreNamedWeightedAndFoundByHashedName)
{
    Animator& bare = MakeAnimator("Bare");
    // Without a controller, layer 0 still reports full weight while a higher index reports 0, and
    // a name lookup gives -1.
    EXPECT_FLOAT_EQ(bare.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(bare.GetLayerWeight(3), 0.0f);
    EXPECT_EQ(bare.GetLayerIndex("Base Layer"), -1);
    EXPECT_EQ(bare.GetStats(), "Not initialized");
    EXPECT_EQ(bare.GetPerformanceHints(), "Not initialized");

    Animator& animator = MakeMover(MakeLayeredController());
    EXPECT_EQ(animator.GetLayerCount(), 3);
    EXPECT_EQ(animator.GetLayerName(0), "Base Layer");
    EXPECT_EQ(animator.GetLayerName(2), "Upper");
    EXPECT_EQ(animator.GetLayerIndex("Upper"), 2);
    EXPECT_EQ(animator.GetLayerIndex("Nothing"), -1);
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(2), 0.5f);
    animator.SetLayerWeight(2, 0.125f);
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(2), 0.125f);
    {
        // The capture covers just the three calls below. Valid layers are 0 to 2, so 7, -1 and 3
        // each log one message, making 3, and the getters fall back to 0 and an empty name.
        LogCapture log;
        EXPECT_FLOAT_EQ(animator.GetLayerWeight(7), 0.0f);
        animator.SetLayerWeight(-1, 0.3f);
        EXPECT_EQ(animator.GetLayerName(3), "");
        EXPECT_EQ(log.Count("Invalid Layer Index"), 3);
    }
    // Only the first 127 bytes of a long name count.
    const std::string prefix(127, 'n');
    EXPECT_EQ(animator.GetLayerIndex(prefix + std::string(73, 'x')), animator.GetLayerIndex(prefix + "y"));
}

TEST_F(AnimatorStateQueryTests, GotoStateSearchesTheLayersAndSaysWhyItCannotGo)
{
    Animator& animator = MakeMover(MakeLayeredController());
    Step(animator, 0.1f);
    // Only "Upper" has "Wave".
    animator.GotoState(-1, (int)Hash("Wave"), 0.5f, 0, 0);
    Step(animator, 0.1f);
    AnimatorStateInfo info = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(2, Animator::kCurrentState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Wave"));
    // The state is entered at 0.5 and the following 0.1 s step carries it to 0.6.
    EXPECT_NEAR(info.normalizedTime, 0.6f, 1e-5f);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kCurrentState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Idle"));

    // -infinity keeps a state already playing, and starts another at 0.
    animator.GotoState(2, (int)Hash("Upper.Wave"), -std::numeric_limits<float>::infinity(), 0, 0);
    Step(animator, 0.1f);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(2, Animator::kCurrentState, info));
    // Had the state restarted, it would read 0.1 here. Going on from 0.6 gives 0.7.
    EXPECT_NEAR(info.normalizedTime, 0.7f, 1e-5f);
    animator.GotoState(2, (int)Hash("Rest"), -std::numeric_limits<float>::infinity(), 0, 0);
    Step(animator, 0.1f);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(2, Animator::kCurrentState, info));
    EXPECT_EQ(info.nameHash, (SInt32)Hash("Rest"));
    EXPECT_NEAR(info.normalizedTime, 0.1f, 1e-5f);

    const struct
    {
        int layer;
        const char* state;
        const char* said;
    } kRefusals[] = {
        {-1, "Nowhere", "Animator.GotoState: State could not be found"},
        {1, "Idle", "Calling Animator.GotoState on Synchronize layer"},
        {5, "Idle", "Invalid Layer Index"},
    };
    for (const auto& refusal : kRefusals)
    {
        LogCapture log;
        animator.GotoState(refusal.layer, (int)Hash(refusal.state), 0, 0, 0);
        EXPECT_TRUE(log.Contains(refusal.said)) << refusal.state << ": " << LogCapture::All();
        // A search of all layers that finds nothing leaves no valid layer to play on, so the index
        // message is logged besides the one about the state.
        if (refusal.layer == -1)
        {
            EXPECT_TRUE(log.Contains("Invalid Layer Index"));
        }
    }
    // A damaged controller whose layer names a machine it lacks.
    kinetra::animation::LayerConstant& upper =
        const_cast<kinetra::animation::LayerConstant&>(*animator.GetEvaluationDataSet().m_ControllerConstant->m_LayerArray[2]);
    // The controller's constant data is edited in place, so the real index is kept and put back at
    // the end. The check in between is an EXPECT, which lets the test run on to that restore even
    // when it fails.
    const UInt32 machine = upper.m_StateMachineIndex;
    upper.m_StateMachineIndex = 7;
    {
        LogCapture log;
        animator.GotoState(2, (int)Hash("Wave"), 0, 0, 0);
        EXPECT_TRUE(log.Contains("Animator.GotoState: Cannot find statemachine")) << LogCapture::All();
    }
    upper.m_StateMachineIndex = machine;
}

TEST_F(AnimatorStateQueryTests, AStatesRootBlendTreeIsTheOneOfTheLayersMotionSet)
{
    namespace sm = kinetra::statemachine;
    Animator& animator = MakeMover(MakeLayeredController());
    ASSERT_TRUE(animator.IsInitialize());
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    const sm::StateMachineConstant& machine = *set.m_ControllerConstant->m_StateMachineArray[0];
    const sm::StateWorkspace& states = *set.m_AvatarWorkspace->m_ControllerWorkspace->m_StateMachineWorkspace[0]->m_StateWorkspace;
    // "Sync" plays the base machine through its second motion set.
    for (int layer : {0, 1})
    {
        // Both pointers start as null for each layer, so a result from layer 0 cannot pass for one
        // of layer 1.
        const kinetra::animation::BlendTreeNodeConstant* node = nullptr;
        kinetra::animation::BlendTreeWorkspace* workspace = nullptr;
        animator.GetRootBlendTreeConstantAndWorkspace(layer, (int)Hash("Base Layer.Walk"), node, workspace);
        // State 1 of the machine is "Walk". The layer number doubles as the motion set index here:
        // layer 0 must get the tree of set 0 and layer 1 that of set 1, each with the workspace of
        // the same index.
        EXPECT_EQ(node, sm::GetBlendTreeConstant(*machine.m_StateConstantArray[1], (UInt32)layer)->m_NodeArray[0].Get());
        EXPECT_EQ(workspace, states.m_BlendTreeWorkspaceArray[layer]);
    }
    // No state of the layer's machine: the outputs stay.
    const kinetra::animation::BlendTreeNodeConstant* node = nullptr;
    kinetra::animation::BlendTreeWorkspace* workspace = nullptr;
    animator.GetRootBlendTreeConstantAndWorkspace(2, (int)Hash("Walk"), node, workspace);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(workspace, nullptr);
}

TEST_F(AnimatorStateQueryTests, StatsCountTheControllersClips)
{
    Animator& animator = MakeMover(MakeLayeredController());
    const std::string stats = animator.GetStats();
    // A find result of 0 means the report begins with this text, so the order and the line breaks
    // are part of the check.
    EXPECT_EQ(stats.find("Clip Count: 1\nCurves Pos: 1 Rot: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"), 0u) << stats;
    // The single position curve counts as 3 here, one for each axis. The number after "Constant: "
    // is left open.
    EXPECT_NE(stats.find("Curves Count: 3 Constant: "), std::string::npos) << stats;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the memory size open.
    EXPECT_EQ(animator.GetPerformanceHints().rfind("Instance memory: ", 0), 0u);
    EXPECT_FALSE(animator.IsOptimizable());
    EXPECT_FLOAT_EQ(animator.GetHumanScale(), 1.0f);
    EXPECT_FALSE(animator.GetLayersAffectMassCenter());
    animator.SetLayersAffectMassCenter(true);
    EXPECT_TRUE(animator.GetLayersAffectMassCenter());
    EXPECT_EQ(bool(MakeAnimator("Bare").GetAnimationSetBindings()), false);
}
} // namespace
