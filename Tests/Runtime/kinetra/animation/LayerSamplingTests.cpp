/*
 * Checks how one animation layer samples its clips, from clip curves to value arrays, masks,
 * humanoid poses, motion and played-clip records. Most tests build a LayerRig around a clip, call
 * List to set what the state plays and at what time, then call Sample and read the results back
 * from the controller workspace or the avatar output. List has to come before Sample, and changes
 * to the state side have to follow List where List would overwrite them. The one-clip comparison,
 * the curve-to-value copy and the root-motion adjustment are tested by calling their functions
 * directly on arrays filled by hand.
 */
#include "Runtime/kinetra/animation/LayerSampling.h"

#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/AvatarEvaluation.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/human/TPose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kinetra
{
namespace layersampling_test
{
namespace
{
using namespace animation;

// One layer whose state machine plays clip slots 0 (the clip given) and 1 (empty), values of the
// given types, at least two floats (the clip animates the first through curve `curve`; the test
// binds any other), float defaults 0.25 and 0.5. The test fills the state machine's side records
// itself.
class LayerRig
{
  public:
    // The rig stores the address of the clip, so the clip must outlive it. A curve of -1 leaves
    // the first float unbound as well, so that a test can bind other values or none. A skeleton
    // and pose passed in stay the caller's; with a null skeleton the rig makes and frees its own.
    LayerRig(const ClipMuscleConstant& clip, SInt16 curve, human::Human* human, skeleton::Skeleton* skeleton,
             skeleton::SkeletonPose* pose, bool applyRootMotion = false,
             const std::vector<UInt32>& types = {kFloatType, kFloatType})
        : allocator(kMemAnimation)
    {
        // The same flag goes to the controller memory, the controller workspace and the avatar
        // output below, so the buffers made there agree with the input.
        input.m_ApplyRootMotion = applyRootMotion;
        // One layout describes the defaults, the controller memory and workspace and the output
        // values, so a value index means the same value in each of them.
        ValueArrayConstant* layout = CreateValueArrayConstant(types.data(), (UInt32)types.size(), allocator);
        defaults = CreateValueArray(layout, allocator);
        defaults->m_FloatValues[0] = 0.25f;
        defaults->m_FloatValues[1] = 0.5f;

        // A generic avatar still needs a skeleton, so a single node stands in. The own pointers
        // are set only here, which is how the destructor avoids freeing a caller's skeleton.
        if (skeleton == nullptr)
        {
            skeleton = ownSkeleton = skeleton::CreateSkeleton(1, 0, allocator);
            pose = ownPose = skeleton::CreateSkeletonPose(skeleton, allocator);
        }
        // A null human makes the avatar generic, and the -1 means that it has no root-motion bone.
        avatar = CreateAvatarConstant(skeleton, pose, pose, human, nullptr, -1, math::xform(), allocator);
        animation::BlendTreeConstant* tree = CreateBlendTreeConstant(5, allocator);
        trees.push_back(tree);
        state = statemachine::CreateStateConstant(nullptr, 0, 1, false, true, false, 0, &tree, 1, 1, 1, 1, 0,
                                                  true, allocator);
        machine =
            statemachine::CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator);
        layer = CreateLayerConstant(0, 0, allocator);
        layer->m_BodyMask = human::FullBodyMask();
        controller = CreateControllerConstant(1, &layer, 1, &machine, nullptr, nullptr, allocator);
        set = CreateAnimationSet(controller, 2, allocator);
        set->m_DynamicFullValuesConstant = layout;
        AnimationSetClip& record = set->m_ClipConstant[0];
        record.m_Clip = &clip;
        // The clip index differs from the slot number 0, so a played-clip record that held the
        // slot instead would fail the check for 3.
        record.m_ClipIndex = 3;
        record.m_UsedCurveCount = GetClipCurveCount(clip);
        ClipBindings& bindings = record.m_Bindings;
        // Gives each value of one kind the index -1, which means that no curve drives it. A test
        // then overwrites the entries it wants bound.
        const auto unbound = [&](SInt16*& indices, UInt32 count)
        {
            // A kind with no values gets no array, and its pointer stays as the set created it.
            if (count == 0)
                return;
            indices = (SInt16*)allocator.Allocate(count * sizeof(SInt16), 2);
            std::fill(indices, indices + count, (SInt16)-1);
        };
        unbound(bindings.m_PositionIndex, defaults->m_PositionCount);
        unbound(bindings.m_QuaternionIndex, defaults->m_QuaternionCount);
        unbound(bindings.m_ScaleIndex, defaults->m_ScaleCount);
        unbound(bindings.m_FloatIndex, defaults->m_FloatCount);
        unbound(bindings.m_IntIndex, defaults->m_IntCount);
        // Float 1 keeps its -1, so it is the value that shows where unanimated values come from.
        bindings.m_FloatIndex[0] = curve;
        setMemory = CreateAnimationSetMemory(set, false, allocator);

        binding.m_DynamicValuesConstant = layout;
        binding.m_DynamicValuesDefault = defaults;
        binding.m_Avatar = avatar;
        binding.m_Controller = controller;
        binding.m_AnimationSet = set;
        memory = CreateControllerMemory(controller, avatar, set, layout, applyRootMotion, allocator);
        controllerWorkspace =
            CreateControllerWorkspace(controller, avatar, set, layout, applyRootMotion, allocator);
        workspace = CreateAvatarWorkspace(avatar, allocator);
        // The avatar workspace only points at the controller workspace; the destructor destroys
        // the two separately.
        workspace->m_ControllerWorkspace = controllerWorkspace;
        output = CreateAvatarOutput(avatar, false, applyRootMotion, allocator);
        output->m_DynamicValuesOutput = CreateValueArray(layout, allocator);
    }
    ~LayerRig()
    {
        // Everything goes in the reverse of the order of creation, so an object is destroyed
        // before the ones it was built from.
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyControllerWorkspace(controllerWorkspace, allocator);
        DestroyControllerMemory(memory, allocator);
        DestroyAnimationSetMemory(setMemory, allocator);
        DestroyAnimationSet(set, allocator);
        DestroyControllerConstant(controller, allocator);
        DestroyLayerConstant(layer, allocator);
        statemachine::DestroyStateMachineConstant(machine, allocator);
        statemachine::DestroyStateConstant(state, allocator);
        for (BlendTreeConstant* tree : trees)
            DestroyBlendTreeConstant(tree, allocator);
        DestroyAvatarConstant(avatar, allocator);
        skeleton::DestroySkeletonPose(ownPose, allocator);
        skeleton::DestroySkeleton(ownSkeleton, allocator);
        DestroyValueArray(defaults, allocator);
    }

    // A reference into the controller workspace, so writes through it are what the next Sample
    // reads. They last until List or a test changes the same field again.
    statemachine::StateBlendOutput& Left() { return controllerWorkspace->m_StateMachineOutput[0]->m_Left; }

    // The left side lists these slots with these weights at normalised time `time`.
    void List(std::vector<UInt32> slots, std::vector<float> weights, float time, float previous)
    {
        // The two vectors must have the same length, because the weights are indexed by the slot
        // count. The write-defaults flag is not touched here and carries over from one List to the
        // next.
        statemachine::StateBlendOutput& side = Left();
        statemachine::BlendNode& node = side.m_BlendNodeArray[0];
        // An empty list gives a count of 0, which is how the tests describe a state that plays
        // nothing.
        node.m_BlendCount = (UInt32)slots.size();
        for (UInt32 k = 0; k < slots.size(); ++k)
        {
            node.m_ClipSlotArray[k] = slots[k];
            node.m_WeightArray[k] = weights[k];
            // Neutral scale, mirror and offset leave the clip time to follow from the normalised
            // time alone.
            node.m_TimeScaleArray[k] = 1;
            node.m_MirrorArray[k] = false;
            node.m_CycleOffsetArray[k] = 0;
        }
        side.m_NormalizedTime = time;
        side.m_PreviousNormalizedTime = previous;
        side.m_StateID = 1;
        // The message goes back to a plain update on each call, so a test of entering or leaving a
        // state must set its own message after List.
        side.m_Message = statemachine::kMessageUpdate;
    }

    // Evaluates the listed clips as layer 0 and returns how many blend entries they made. Without
    // the output, the call behaves as it does for a later layer, and the first clip goes to a
    // scratch entry. The weight multiplies the clip weights: 0.6 at a weight of 0.5 gives a blend
    // factor of 0.3.
    UInt32 Sample(bool withOutput, float weight = 1, bool additive = false)
    {
        UInt32 count = 0;
        // The tests read record 0 and expect one record for one clip, so records of an earlier
        // call must not count.
        controllerWorkspace->m_PlayedClipCount = 0;
        // EvaluateBlendNode is called here without the layer code around it, so the mask is
        // cleared by hand; flags seen afterwards then come from this call.
        SetValueMask(controllerWorkspace->m_BlendMask, false);
        EvaluateBlendNode(binding, input, 0, additive, true, count, *memory, *workspace,
                          withOutput ? output : nullptr, *setMemory,
                          controllerWorkspace->m_BlendingClipState->m_BlendFactor, weight);
        return count;
    }

    // The scratch values of blend entry e. The index is not checked, so ask only for entries that
    // the set's blend capacity covers.
    ValueArray& Entry(UInt32 e)
    {
        return *controllerWorkspace->m_BlendingClipState->m_DynamicValuesBlending[e];
    }

    // Declared first, so it is ready before the constructor body allocates from it and is
    // destroyed after the destructor body has handed everything back.
    memory::KinetraAllocator allocator;
    ValueArray* defaults;
    skeleton::Skeleton* ownSkeleton = nullptr;
    skeleton::SkeletonPose* ownPose = nullptr;
    AvatarConstant* avatar;
    std::vector<BlendTreeConstant*> trees;
    statemachine::StateConstant* state;
    statemachine::StateMachineConstant* machine;
    LayerConstant* layer;
    ControllerConstant* controller;
    AnimationSet* set;
    AnimationSetMemory* setMemory;
    ControllerBindingConstant binding;
    ControllerMemory* memory;
    ControllerWorkspace* controllerWorkspace;
    AvatarWorkspace* workspace;
    AvatarOutput* output;
    AvatarInput input;
};

// The clip fixture is a member, so the clip lives on until the rigs in the test body, which point
// at it, are gone.
class LayerSamplingTests : public ::testing::Test
{
  protected:
    // A generic clip of one constant curve, 0.75.
    const ClipMuscleConstant& GenericClip()
    {
        clip.Constant(kMuscleCurveFirst, 0.75f);
        // With a length of 1, a normalised time of 0.5 is also 0.5 seconds, so the expected times
        // need no conversion.
        return clip.Build(1);
    }
    test::MuscleClipFixture clip;
};

TEST_F(LayerSamplingTests, LayerZerosSingleClipLandsInTheOutput)
{
    // Curve 0 drives float 0, which should become 0.75, while float 1 has no curve and should show
    // its default of 0.5.
    LayerRig rig(GenericClip(), 0, nullptr, nullptr, nullptr);
    rig.List({0}, {1}, 0.5f, 0.4f);
    ASSERT_EQ(1u, rig.Sample(true));
    EXPECT_EQ(0.75f, rig.output->m_DynamicValuesOutput->m_FloatValues[0]);
    EXPECT_EQ(0.5f, rig.output->m_DynamicValuesOutput->m_FloatValues[1]); // not animated: the default
    EXPECT_EQ(0.0f, rig.Entry(0).m_FloatValues[0]);                       // the scratch entry is skipped
    // The mask tells which values the clip animates, not which were written: float 1 received its
    // default in the output and still has no flag.
    EXPECT_TRUE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[0]);
    EXPECT_FALSE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[1]);
    EXPECT_EQ(1.0f, rig.controllerWorkspace->m_BlendingClipState->m_BlendFactor[0]);

    // A fatal check, since the lines after it read record 0.
    ASSERT_EQ(1u, rig.controllerWorkspace->m_PlayedClipCount);
    const PlayedClip& played = rig.controllerWorkspace->m_PlayedClips[0];
    EXPECT_EQ(3, played.m_ClipIndex);
    EXPECT_EQ(0, played.m_LayerIndex);
    EXPECT_NEAR(0.5f, played.m_Time, 1e-6f);
    EXPECT_NEAR(0.4f, played.m_PreviousTime, 1e-6f);
    EXPECT_EQ(1u, played.m_StateID);

    // Without the output (a later layer) the first clip goes to its entry.
    ASSERT_EQ(1u, rig.Sample(false));
    EXPECT_EQ(0.75f, rig.Entry(0).m_FloatValues[0]);
}

TEST_F(LayerSamplingTests, PlayedClipsOfEnteredAndLeftStatesKeepTheirEvents)
{
    clip.Constant(kMuscleCurveFirst, 0.75f);
    // The reference is not const because the loop flag is switched on later in this test. The rig
    // holds a pointer to the same clip, so it sees the change without being rebuilt.
    ClipMuscleConstant& once = clip.Build(1);
    LayerRig rig(once, 0, nullptr, nullptr, nullptr);
    // Entered at the start of a clip that does not loop: the previous time stays before 0 (it is
    // not clamped), so that the events at 0 fire.
    rig.List({0}, {1}, 0, -0.25f);
    // Set after List, which would otherwise reset it to an update.
    rig.Left().m_Message = statemachine::kMessageEnter;
    rig.Sample(false);
    EXPECT_NEAR(-0.25f, rig.controllerWorkspace->m_PlayedClips[0].m_PreviousTime, 1e-5f);
    EXPECT_EQ(0.0f, rig.controllerWorkspace->m_PlayedClips[0].m_Time);

    // Left while looping: its events stop where the transition ends.
    once.m_LoopTime = true;
    statemachine::StateMachineMemory& machine = *rig.memory->m_StateMachineMemory[0];
    // The transition ends at 0.5 + 0.25 = 0.75, and this is the time the record must carry
    // although the state itself is only at 0.6.
    machine.m_TransitionStartTime = 0.5f;
    machine.m_TransitionDuration = 0.25f;
    rig.List({0}, {1}, 0.6f, 0.55f);
    rig.Left().m_Message = statemachine::kMessageExit;
    rig.Sample(false);
    EXPECT_NEAR(0.75f, rig.controllerWorkspace->m_PlayedClips[0].m_Time, 1e-5f);
}

TEST_F(LayerSamplingTests, EmptySlotsAddNoEntryAndTheScratchNeverOverflows)
{
    LayerRig rig(GenericClip(), 0, nullptr, nullptr, nullptr);
    // Slot 1 holds no clip, so the clip in slot 0 becomes entry 0 although it is listed second.
    rig.List({1, 0}, {0.4f, 0.6f}, 0.5f, 0.4f);
    ASSERT_EQ(1u, rig.Sample(false, 0.5f));
    // The factor is 0.6 * 0.5 = 0.3. The 0.4 of the empty slot is not shared out among the
    // remaining clips.
    EXPECT_NEAR(0.3f, rig.controllerWorkspace->m_BlendingClipState->m_BlendFactor[0], 1e-6f);

    // The three clips listed next exceed this capacity by one, so the returned count must stop at
    // 2. With a larger capacity the check would prove nothing, hence the fatal assertion.
    ASSERT_EQ(2u, rig.set->m_BlendCapacity);
    rig.List({0, 0, 0}, {0.2f, 0.3f, 0.5f}, 0.5f, 0.4f);
    EXPECT_EQ(2u, rig.Sample(false));
}

TEST_F(LayerSamplingTests, AnEmptyStateWithoutDefaultsKeepsTheLayersLastResult)
{
    LayerRig rig(GenericClip(), 0, nullptr, nullptr, nullptr);
    // The layer's record from its previous evaluation, filled by hand with a value that neither
    // the clip (0.75) nor the defaults (0.25) would give.
    BlendingState& last = rig.memory->m_BlendingStateArray[0];
    last.m_DynamicValuesBlending->m_FloatValues[0] = 0.9f;
    SetValueMask(last.m_DynamicValuesBlendingMask.Get(), true);
    rig.List({}, {}, 0.5f, 0.4f);
    rig.Left().m_WriteDefaultValues = false;
    // The kept result counts as one entry, and its factor is the whole layer weight because no
    // clip weight takes part.
    ASSERT_EQ(1u, rig.Sample(false, 0.6f));
    EXPECT_EQ(0.9f, rig.Entry(0).m_FloatValues[0]);
    EXPECT_EQ(0.6f, rig.controllerWorkspace->m_BlendingClipState->m_BlendFactor[0]);
    // No clip animates float 1, so its flag can only have come from the kept mask, which was set
    // to true throughout.
    EXPECT_TRUE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[1]);

    // Writing defaults, the empty state adds nothing.
    rig.Left().m_WriteDefaultValues = true;
    EXPECT_EQ(0u, rig.Sample(false, 0.6f));
}

TEST_F(LayerSamplingTests, ALayerThatAddsNoEntryLeavesAnEmptyBlendMask)
{
    // The entries start the layer's mask, so one layer's flags must not outlive it into the next
    // layer's, which then would lay its defaults over the values the first layer wrote.
    LayerRig rig(GenericClip(), 0, nullptr, nullptr, nullptr);
    rig.List({0}, {1}, 0.5f, 0.4f);
    ASSERT_EQ(1u, rig.Sample(true));
    // Makes sure that a flag is left over from the first evaluation; otherwise the checks for an
    // empty mask could pass without anything having been cleared.
    ASSERT_TRUE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[0]);
    // This memory borrows the rig's controller memory. Destroying it at the end of the test leaves
    // that memory to the rig's destructor.
    AvatarMemory* avatarMemory = CreateAvatarMemory(rig.avatar, rig.allocator);
    avatarMemory->m_ControllerMemory = rig.memory;
    rig.List({}, {}, 0.5f, 0.4f); // an empty state writing defaults
    LayerOutputWrite wroteOutput = kLayerOutputBlended;
    // Called directly and not through Sample, because Sample clears the mask itself and would hide
    // flags that outlive a layer.
    EXPECT_EQ(0u, EvaluateOneLayer(&rig.binding, &rig.input, 0, &rig.memory->m_BlendingStateArray[0],
                                   avatarMemory, rig.workspace, rig.output, rig.setMemory, wroteOutput));
    EXPECT_FALSE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[0]);
    EXPECT_FALSE(rig.controllerWorkspace->m_BlendMask->m_FloatValues[1]);
    DestroyAvatarMemory(avatarMemory, rig.allocator);
}

TEST_F(LayerSamplingTests, HumanoidClipsGivePoseMotionAndFeetSpeeds)
{
    test::TPose body;
    body.Build();
    const int muscle = 3;
    // The curve rises by 0.5 per second from 0, so one second into the clip the muscle stands at
    // 0.5.
    clip.Line(kMuscleCurveFirst + muscle, 0.5f);
    clip.Line(kMotionCurveFirst + 2, 1); // forward along z at 1 per second
    clip.Line(kGoalCurveFirst + 2, 1);   // the left foot goal moves with it
    const ClipMuscleConstant& humanClip = clip.Build(2, [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
    // No curve is bound to the generic floats, so float 1 must come out as its default while the
    // pose and the motion come from the humanoid curves.
    LayerRig rig(humanClip, -1, body.m_Human, body.m_Skeleton, body.m_Local);
    ASSERT_NE(nullptr, rig.controllerWorkspace->m_BlendingClipState->m_HumanPoseBlending[0]);
    rig.List({0}, {1}, 0.5f, 0.25f); // 1 s into the 2 s clip, after 0.5 s
    ASSERT_EQ(1u, rig.Sample(false));
    const human::HumanPose& pose = *rig.controllerWorkspace->m_BlendingClipState->m_HumanPoseBlending[0];
    EXPECT_NEAR(0.5f, pose.m_DoFArray[muscle], 1e-5f);
    const MotionOutput& motion = *rig.controllerWorkspace->m_BlendingClipState->m_MotionBlending[0];
    // The step runs from 0.25 to 0.5 of a 2 second clip, which is 0.5 seconds.
    EXPECT_NEAR(0.5f, motion.m_DeltaTime, 1e-5f);
    // The velocity (1 per second) is kept as the step's delta for blending.
    EXPECT_NEAR(0.5f, motion.m_Velocity.z, 1e-4f);
    // The left foot goal moves during the step, so its speed must be above zero; the exact size is
    // not checked.
    EXPECT_LT(0.0f, rig.workspace->m_LeftFootSpeedT);
    EXPECT_EQ(0.5f, rig.Entry(0).m_FloatValues[1]);

    // Additive: the difference from the clip's start pose, goals at identity, no motion.
    ASSERT_EQ(1u, rig.Sample(false, 1, true));
    EXPECT_NEAR(0.5f, pose.m_DoFArray[muscle], 1e-5f); // the line starts at 0
    EXPECT_EQ(0.0f, pose.m_DoFArray[muscle + 1]);
    test::ExpectNear(math::float4(0, 0, 0, 0), pose.m_GoalArray[human::kLeftFootGoal].m_X.t, "additive goal");
    EXPECT_EQ(0.0f, motion.m_Velocity.z);
}

TEST_F(LayerSamplingTests, AGenericAvatarMovedByItsRootCurves)
{
    clip.Line(kRootCurveFirst + 2, 1);
    const ClipMuscleConstant& rootClip = clip.Build(2);
    // The rig is made with root motion applied and without a human, so the motion has to come from
    // the root curves and not from the motion curves used for a humanoid.
    LayerRig rig(rootClip, -1, nullptr, nullptr, nullptr, true);
    rig.List({0}, {1}, 0.5f, 0.25f);
    ASSERT_EQ(1u, rig.Sample(false));
    ASSERT_NE(nullptr, rig.controllerWorkspace->m_BlendingClipState->m_MotionBlending[0]);
    const MotionOutput& motion = *rig.controllerWorkspace->m_BlendingClipState->m_MotionBlending[0];
    // One unit per second over the 0.5 second step (0.25 to 0.5 of 2 seconds) gives a delta of
    // 0.5.
    EXPECT_NEAR(0.5f, motion.m_Velocity.z, 1e-4f);
    EXPECT_EQ(1.0f, motion.m_GravityWeight); // no root-motion bone
    EXPECT_EQ(nullptr, rig.controllerWorkspace->m_BlendingClipState->m_HumanPoseBlending[0]);
}
// The one-clip layer must leave the bits of SampleBlendEntry (into the output and the kept record)
// followed by RecordPlayedClip and a full kept mask, on every path the clip's timing takes, for a
// value of each kind bound and one unbound; and the read mask where a layer mask takes from it.
TEST_F(LayerSamplingTests, TheOneClipLayerLeavesWhatTheEntryAndItsRecordLeave)
{
    struct Case
    {
        const char* name;
        UInt32 message;     // the side's
        bool loop;          // the clip's
        float timeScale;    // below 0 plays backwards
        bool writeDefaults; // without, the unbound values keep the kept record's
        float time, previous;
        bool layerMask; // the set's for the layer
    };
    const Case cases[] = {
        {"looping", statemachine::kMessageUpdate, true, 1, true, 1.3f, 1.2f, false},
        {"backwards", statemachine::kMessageUpdate, true, -1, true, 0.7f, 0.6f, false},
        {"entered at the start", statemachine::kMessageEnter, false, 1, true, 0, -0.25f, false},
        {"left while looping", statemachine::kMessageExit, true, 1, false, 0.6f, 0.55f, true},
        {"past the end", statemachine::kMessageUpdate, false, 1, false, 1.5f, 1.4f, false},
        {"a layer mask", statemachine::kMessageUpdate, true, 1, true, 1.3f, 1.2f, true},
    };
    // Value 0 of each kind is bound, value 1 is not. Curves 0-2 the position, 3-6 the rotation, 7-9
    // the scale, 10 the float (lines), 11 the int (constant 1, which the remap table makes 41).
    const std::vector<UInt32> kinds = {kPositionType, kPositionType, kQuaternionType, kQuaternionType,
                                       kScaleType,    kScaleType,    kFloatType,      kFloatType,
                                       kInt32Type,    kInt32Type};
    static const SInt32 remap[] = {40, 41, 42};
    // Each curve has its own slope and start, so a value read from the wrong curve gives a
    // different number. Curve 3, for example, rises by 1.25 per second from 0.375.
    for (int i = 0; i < 11; ++i)
        clip.Line(kMuscleCurveFirst + i, 0.5f + 0.25f * (float)i, 0.125f * (float)i);
    clip.Constant(kMuscleCurveFirst + 11, 1);
    ClipMuscleConstant& line = clip.Build(2);
    for (const Case& c : cases)
    {
        // The clip is shared by all cases, so its loop flag is set anew for each one, while the
        // rig and its memory are built afresh.
        line.m_LoopTime = c.loop;
        LayerRig rig(line, 10, nullptr, nullptr, nullptr, false, kinds);
        ClipBindings& bindings = rig.set->m_ClipConstant[0].m_Bindings;
        // A binding names the first curve of a value and the rest follow it: the rotation bound at
        // 3 takes curves 3 to 6.
        bindings.m_PositionIndex[0] = 0;
        bindings.m_QuaternionIndex[0] = 3;
        bindings.m_ScaleIndex[0] = 7;
        bindings.m_IntIndex[0] = 11;
        bindings.m_IntegerRemap = remap;
        // The size and the stride are both in bytes: 12 bytes at 4 bytes each make three entries,
        // and the curve value 1 picks the second, 41.
        bindings.m_IntegerRemapSize = sizeof(remap);
        rig.set->m_IntegerRemapStride = sizeof(SInt32);
        ValueArray& defaults = *rig.defaults;
        defaults.m_PositionValues[1] = math::float4(1, 2, 3, 0);
        // A unit quaternion, since 0.36 + 0.64 = 1, and clearly not the identity.
        defaults.m_QuaternionValues[1] = math::float4(0, 0.6f, 0, 0.8f);
        defaults.m_ScaleValues[1] = math::float4(2, 3, 4, 1);
        defaults.m_IntValues[1] = 5;
        if (c.layerMask)
        {
            ValueArrayMask* mask = CreateValueArrayMask(rig.set->m_DynamicFullValuesConstant, rig.allocator);
            // With each flag on, the mask holds no value back. It is there to send the evaluation
            // down the path that uses a layer mask.
            SetValueMask(mask, true);
            rig.set->m_DynamicValuesMaskArray[0] = mask;
        }
        rig.List({0}, {1}, c.time, c.previous);
        statemachine::StateMachineOutput& machineOutput = *rig.controllerWorkspace->m_StateMachineOutput[0];
        statemachine::StateBlendOutput& side = machineOutput.m_Left;
        // The message, the time scale and the cycle offset are set after List, which would put
        // back its neutral values.
        side.m_Message = c.message;
        side.m_WriteDefaultValues = c.writeDefaults;
        statemachine::BlendNode& node = side.m_BlendNodeArray[0];
        node.m_TimeScaleArray[0] = c.timeScale;
        node.m_CycleOffsetArray[0] = 0.125f;
        statemachine::StateMachineMemory& machine = *rig.memory->m_StateMachineMemory[0];
        machine.m_TransitionStartTime = 0.5f;
        machine.m_TransitionDuration = 0.25f;
        rig.memory->m_FirstEval = 1;
        ControllerWorkspace& cws = *rig.controllerWorkspace;
        BlendingState& last = rig.memory->m_BlendingStateArray[0];
        // Both runs work on these same arrays and masks, so each run has to refill them before it
        // starts.
        ValueArray& kept = *last.m_DynamicValuesBlending;
        ValueArrayMask& keptMask = *last.m_DynamicValuesBlendingMask;
        ValueArray& values = *rig.output->m_DynamicValuesOutput;
        // Bool values are left out because the layout of this test has none.
        const auto fill = [](ValueArray& a, float f, SInt32 i)
        {
            const math::float4 v(f, f, f, f);
            std::fill(a.m_PositionValues.Get(), a.m_PositionValues.Get() + a.m_PositionCount, v);
            std::fill(a.m_QuaternionValues.Get(), a.m_QuaternionValues.Get() + a.m_QuaternionCount, v);
            std::fill(a.m_ScaleValues.Get(), a.m_ScaleValues.Get() + a.m_ScaleCount, v);
            std::fill(a.m_FloatValues.Get(), a.m_FloatValues.Get() + a.m_FloatCount, f);
            std::fill(a.m_IntValues.Get(), a.m_IntValues.Get() + a.m_IntCount, i);
        };
        // Runs one of the two paths from the same starting contents and returns everything it left
        // behind as bytes. The flag picks the one-clip function; otherwise the separate steps give
        // the reference.
        const auto run = [&](bool oneClip)
        {
            // The -1 marks an output value that nobody wrote. The 2.5 and 9 in the kept record are
            // what unbound values must show when the state does not write defaults.
            fill(values, -1, -1);
            fill(kept, 2.5f, 9);
            SetValueMask(cws.m_ReadMask, false);
            SetValueMask(&keptMask, false);
            cws.m_PlayedClipCount = 0;
            if (oneClip)
                EXPECT_TRUE(SampleOneClipLayer(rig.binding, *rig.memory, cws, *rig.output, *rig.setMemory,
                                               machineOutput, machine, node))
                    << c.name;
            else
            {
                // Filled in by SampleBlendEntry and read by RecordPlayedClip, so the two calls
                // must stay in this order.
                SampledClipTime sampled;
                const AnimationSetClip& record = rig.set->m_ClipConstant[0];
                // Without default writing, the kept record is both the source for unbound values
                // and the place where the result is stored, so an unbound value there keeps its
                // 2.5 or 9.
                EXPECT_TRUE(SampleBlendEntry(*rig.set, record, *rig.setMemory->m_ClipMemory[0], side, node, 0,
                                             *rig.setMemory->m_ClipOutput,
                                             c.writeDefaults ? rig.defaults : &kept, &values, cws.m_ReadMask,
                                             sampled, &kept));
                RecordPlayedClip(record, side, machine, 0, 1, sampled.m_Time, node.m_TimeScaleArray[0],
                                 sampled.m_CycleOffset, true, cws);
                // The reference sets the kept mask by hand; the one-clip function has to do this
                // itself, and the comparison of the masks checks that it does.
                SetValueMask(&keptMask, true);
            }
            std::vector<char> out;
            // Raw bytes make the comparison stricter than float equality: 0.0 and -0.0 are equal
            // as floats but differ here.
            const auto put = [&](const void* p, size_t n)
            { out.insert(out.end(), (const char*)p, (const char*)p + n); };
            // Takes value arrays and masks alike, because both use the same member names. The
            // element size comes from each array, so flags and vectors are copied at their own
            // width.
            const auto putAll = [&](const auto& a)
            {
                put(a.m_BoolValues.Get(), a.m_BoolCount * sizeof(a.m_BoolValues[0]));
                put(a.m_IntValues.Get(), a.m_IntCount * sizeof(a.m_IntValues[0]));
                put(a.m_FloatValues.Get(), a.m_FloatCount * sizeof(a.m_FloatValues[0]));
                put(a.m_PositionValues.Get(), a.m_PositionCount * sizeof(a.m_PositionValues[0]));
                put(a.m_QuaternionValues.Get(), a.m_QuaternionCount * sizeof(a.m_QuaternionValues[0]));
                put(a.m_ScaleValues.Get(), a.m_ScaleCount * sizeof(a.m_ScaleValues[0]));
            };
            putAll(values);
            putAll(kept);
            // Without a layer mask the read mask is not part of the result, and the two paths may
            // leave it different.
            if (c.layerMask)
                putAll(*cws.m_ReadMask);
            putAll(keptMask);
            EXPECT_EQ(1u, cws.m_PlayedClipCount) << c.name;
            const PlayedClip& p = cws.m_PlayedClips[0];
            // The record is copied field by field so that padding bytes in the struct cannot cause
            // a false difference.
            for (const float f : {p.m_Weight, p.m_Time, p.m_PreviousTime, p.m_TimeScale})
                put(&f, sizeof(f));
            for (const SInt32 i : {p.m_ClipIndex, p.m_LayerIndex, (SInt32)p.m_StateID, (SInt32)p.m_FirstEval})
                put(&i, sizeof(i));
            return out;
        };
        // The reference runs first, so the value checks that follow the comparison read what the
        // one-clip run left in the shared arrays.
        const std::vector<char> reference = run(false);
        EXPECT_TRUE(run(true) == reference) << c.name;
        // The case reached what it is about: the clip's values, and the default or kept ones where
        // the clip binds nothing.
        for (const float f : {values.m_PositionValues[0].z, values.m_QuaternionValues[0].w,
                              values.m_ScaleValues[0].x, values.m_FloatValues[0]})
            EXPECT_NE(-1.0f, f) << c.name;
        EXPECT_EQ(41, values.m_IntValues[0]) << c.name;
        const math::float4 keptVector(2.5f, 2.5f, 2.5f, 2.5f);
        EXPECT_EQ(c.writeDefaults ? defaults.m_PositionValues[1] : keptVector, values.m_PositionValues[1])
            << c.name;
        EXPECT_EQ(c.writeDefaults ? defaults.m_QuaternionValues[1] : keptVector, values.m_QuaternionValues[1])
            << c.name;
        EXPECT_EQ(c.writeDefaults ? defaults.m_ScaleValues[1] : keptVector, values.m_ScaleValues[1])
            << c.name;
        // The default of 0.5 for float 1 comes from the rig's constructor, unlike the other
        // defaults, which this test sets.
        EXPECT_EQ(c.writeDefaults ? 0.5f : 2.5f, values.m_FloatValues[1]) << c.name;
        EXPECT_EQ(c.writeDefaults ? 5 : 9, values.m_IntValues[1]) << c.name;
    }
}

// Bound values come in runs; each value whose curves are missing or run past the output breaks the
// run, takes the default, and the next run starts after it.
TEST(ValuesFromClipTests, EveryUnboundValueTakesTheDefaultAndTheValuesAfterItStayBound)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    const UInt32 types[] = {kPositionType,   kPositionType,   kPositionType,   kPositionType, kPositionType,
                            kQuaternionType, kQuaternionType, kQuaternionType, kScaleType,    kScaleType};
    // Five positions, three rotations and two scales, in that order.
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 10, allocator);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    ValueArray* values = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    // The defaults carry their own index in one component, so a default taken from the wrong place
    // is noticed.
    for (UInt32 k = 0; k < 5; ++k)
        defaults->m_PositionValues[k] = math::float4(-1, -1, -(float)k, 0);
    for (UInt32 k = 0; k < 3; ++k)
        defaults->m_QuaternionValues[k] = math::float4(0, 0, -(float)k, 1);
    for (UInt32 k = 0; k < 2; ++k)
        defaults->m_ScaleValues[k] = math::float4(2, 2, (float)k, 1);
    float curves[10];
    // Curve i holds i + 1, so the expected vectors show where they were read: a position bound at
    // 7 gives 8, 9, 10.
    for (UInt32 i = 0; i < 10; ++i)
        curves[i] = (float)(i + 1);
    ClipOutput output;
    output.m_Values = curves;
    // A binding fits when its first curve plus its width is at most this count. A position at 7
    // ends at exactly 10 and is bound, while one at 8 would need 11; a rotation fits at 6 but not
    // at 7.
    output.m_Count = 10;
    // Bound, unbound, bound at the very end, three curves from 8 (past the end), bound.
    SInt16 positions[5] = {0, -1, 7, 8, 3};
    // Bound at the very end, four curves from 7 (past the end), bound.
    SInt16 rotations[3] = {6, 7, 0};
    ClipBindings bindings;
    bindings.m_PositionIndex = positions;
    bindings.m_QuaternionIndex = rotations; // no scale bindings: every scale takes its default
    const ClipMuscleConstant muscle;
    const math::float4 p[5] = {{1, 2, 3, 0},
                               defaults->m_PositionValues[1],
                               {8, 9, 10, 0},
                               defaults->m_PositionValues[3],
                               {4, 5, 6, 0}};
    const bool pBound[5] = {true, false, true, false, true};
    const math::float4 q[3] = {{7, 8, 9, 10}, defaults->m_QuaternionValues[1], {1, 2, 3, 4}};
    const bool qBound[3] = {true, false, true};
    for (bool defaultMask : {false, true})
    {
        // The mask starts as the opposite of what unbound values should get, so a flag that is
        // skipped keeps the wrong state. Over the two rounds this covers the bound values as well.
        SetValueMask(mask, !defaultMask); // every flag is written
        ValuesFromClip(*defaults, muscle, output, bindings, 0, *values, *mask, defaultMask);
        for (UInt32 k = 0; k < 5; ++k)
        {
            EXPECT_EQ(p[k], values->m_PositionValues[k]) << "position " << k;
            // A bound value always has its flag set; an unbound one follows the default flag.
            EXPECT_EQ(pBound[k] || defaultMask, mask->m_PositionValues[k]) << "position " << k;
        }
        for (UInt32 k = 0; k < 3; ++k)
        {
            EXPECT_EQ(q[k], values->m_QuaternionValues[k]) << "rotation " << k;
            EXPECT_EQ(qBound[k] || defaultMask, mask->m_QuaternionValues[k]) << "rotation " << k;
        }
        for (UInt32 k = 0; k < 2; ++k)
        {
            EXPECT_EQ(defaults->m_ScaleValues[k], values->m_ScaleValues[k]) << "scale " << k;
            EXPECT_EQ(defaultMask, mask->m_ScaleValues[k]) << "scale " << k;
        }
    }
    // The layout goes last, after the arrays and the mask that were created from it.
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

// Root (node 0) and the root-motion bone (node 1, its position animated by value 0).
TEST(RootMotionChainTests, TheBoneKeepsItsWorldTransformWhileTheMotionTakesTheRoot)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(2, 0, allocator);
    chain->m_Node[1].m_ParentId = 0;
    chain->m_ID[0] = 10;
    chain->m_ID[1] = 11;
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(chain, allocator);
    // A quarter turn around y, so a rotation that was reset to the identity would be noticed.
    pose->m_X[1].q = math::float4(0, 0.707106781f, 0, 0.707106781f); // not animated: comes from here
    AvatarConstant* avatar =
        CreateAvatarConstant(chain, pose, pose, nullptr, chain, 1, math::xform(), allocator);
    ASSERT_EQ(2u, avatar->m_RootMotionSkeletonIndexCount);
    SkeletonTQSMap map[2];
    // Only the position of the bone is mapped to a value. Its rotation and the whole root have no
    // value and must come from the avatar's pose.
    map[1].m_TIndex = 0;
    ControllerBindingConstant binding;
    binding.m_Avatar = avatar;
    binding.m_SkeletonTQSMap = map;
    const UInt32 type = kPositionType;
    ValueArrayConstant* layout = CreateValueArrayConstant(&type, 1, allocator);
    ValueArray* values = CreateValueArray(layout, allocator);
    values->m_PositionValues[0] = math::float4(1, 0, 0, 0);
    skeleton::SkeletonPose* a = skeleton::CreateSkeletonPose(chain, allocator);
    skeleton::SkeletonPose* b = skeleton::CreateSkeletonPose(chain, allocator);

    math::xform motion;
    // The root moves by 2 along z. For the bone to stay at (1, 0, 0) in the world, its local
    // position must become (1, 0, 0) - (0, 0, 2) = (1, 0, -2).
    motion.t = math::float4(0, 0, 2, 0);
    AdjustPoseForMotion(binding, motion, *values, *a, *b);
    test::ExpectNear(math::float4(1, 0, -2, 0), values->m_PositionValues[0], "bone under the moved root");
    test::ExpectNear(pose->m_X[1].q, a->m_X[1].q, "unanimated rotation from the avatar pose");

    // The chain form stops at its stop node: node 0 is left alone.
    a->m_X[0].t = math::float4(5, 5, 5, 0);
    SkeletonPoseFromValue(*chain, *pose, *values, map, nullptr, *a, 1, 1);
    EXPECT_EQ(5.0f, a->m_X[0].t.x);
    // Node 1 itself is still written: its x comes from value 0, which the adjustment above left at
    // 1.
    EXPECT_EQ(1.0f, a->m_X[1].t.x);

    skeleton::DestroySkeletonPose(b, allocator);
    skeleton::DestroySkeletonPose(a, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(layout, allocator);
    DestroyAvatarConstant(avatar, allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(chain, allocator);
}
} // namespace
} // namespace layersampling_test
} // namespace kinetra
