/*
 * Advances a state machine by one step: first the current state's clips and time, then gotos and
 * transitions, then, while a transition runs, the next state and the blend between them.
 * EvaluateStateMachine chooses between a step at rest, a step that keeps the left side's clips and
 * a step that evaluates the blend trees afresh. The order matters, because transitions are tested
 * against the time span the current state has just covered, and the next state can be stepped only
 * once it has been chosen. Selectors on the way can fire behaviours that disable the sender, so
 * the code asks IsDisabled after them and then ends the step early.
 */
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachineRest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetra
{
namespace statemachine
{
namespace
{
// Cuts towards zero, so the sign is kept: 2.25 gives 0.25 and -0.25 stays -0.25.
float Fraction(float t)
{
    return t - std::trunc(t);
}

// An empty list passes. Transitions that need at least one condition have to test for that
// themselves, while selector transitions rely on it for their defaults.
bool AllConditions(const OffsetPtr<ConditionConstant>* conditions, UInt32 count,
                   const ValueArrayConstant* layout, const ValueArray* values)
{
    for (UInt32 i = 0; i < count; ++i)
        if (!EvaluateCondition(*conditions[i], layout, values))
            return false;
    return true;
}

// Sets the counts only. The arrays keep their old contents, which is harmless as long as readers
// stop at m_BlendCount.
void ClearBlendNodes(StateBlendOutput& side, UInt32 count)
{
    if (side.m_BlendNodeArray == nullptr)
        return;
    for (UInt32 m = 0; m < count; ++m)
        side.m_BlendNodeArray[m].m_BlendCount = 0;
}

bool HasClips(const StateBlendOutput& side, UInt32 m)
{
    return side.m_BlendNodeArray != nullptr && side.m_BlendNodeArray[m].m_BlendCount != 0;
}

// Whether the first motion set times a state by itself alone (no synced layer's weight takes part).
bool TimedByItself(const StateMachineInput& input)
{
    // The weight has to be exactly 1; with any other the first motion set's duration is scaled,
    // and the weight may change from step to step.
    return input.m_MotionSetTimingWeightArray == nullptr || input.m_MotionSetTimingWeightArray[0] == 1.0f;
}

// Whether a state's blend nodes and duration follow from the constants alone: at most one motion
// set, timed by itself, whose tree is one clip or nothing, so that no parameter moves a weight.
bool StateIsFixed(const StateConstant& state, const StateWorkspace& workspace, const StateMachineInput& input)
{
    const UInt32 motionSets = std::min(state.m_BlendTreeConstantIndexCount, workspace.m_MotionSetCount);
    // Without motion sets there are no nodes and the tree duration is 0, whatever the timing
    // weights are. EvaluateStateMachine makes the same exception when it tests a kept state.
    if (motionSets == 0)
        return true;
    if (motionSets > 1)
        return false;
    const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, 0);
    if (tree == nullptr)
        return true;
    // More than one node means weights that parameters may move, and a lone node with the
    // identifier -1 names no clip.
    if (tree->m_NodeCount > 1 || (tree->m_NodeCount == 1 && tree->m_NodeArray[0]->m_ClipID == (UInt32)-1))
        return false;
    return TimedByItself(input);
}

// How many transitions of a consulted list may fire while transition t (index ti, from list
// sourceState) runs with ordered interruption.
UInt32 OrderedLimit(UInt32 source, UInt32 count, UInt32 interruptionSource, int transitionSourceState,
                    UInt32 ti, const StateMachineMemory& memory)
{
    // The running transition came from the any-state list, so only any-state transitions placed
    // before it may fire. If it is number 2 of 5, the limit is 2, which leaves numbers 0 and 1;
    // the other lists give 0.
    if (transitionSourceState < 0)
        return source == kSourceAnyState ? std::min(count, ti) : 0;
    if ((UInt32)transitionSourceState == memory.m_CurrentStateIndex)
    {
        // The any-state list counts as ahead of the state's own transitions, so all of it may
        // interrupt. With interruption by the destination alone, position in the current state's
        // list plays no part.
        if (interruptionSource == kInterruptionDestination || source == kSourceAnyState)
            return count;
        // Within the same list only earlier, and so higher, entries may interrupt; the running
        // transition itself is excluded, because the limit is exclusive.
        if (source == kSourceCurrentState)
            return std::min(count, ti);
        // The next state's list is open only when the destination is asked first; with the source
        // first it stays shut.
        return interruptionSource == kInterruptionDestinationThenSource ? count : 0;
    }
    // Reached when the running transition belongs to a state other than the current one, as after
    // an interruption taken from the next state's list.
    if (interruptionSource == kInterruptionDestinationThenSource && source == kSourceCurrentState)
        return 0;
    return count;
}
} // namespace

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* layout,
                       const ValueArray* values)
{
    const UInt32 mode = condition.m_ConditionMode;
    // Every failure here and below answers false, also for IfNot. A missing or mistyped parameter
    // therefore blocks a transition and never lets it through.
    if (mode < kConditionModeIf || mode > kConditionModeNotEqual || mode == kConditionModeExitTime ||
        values == nullptr)
        return false;
    const int index = FindValueIndex(layout, condition.m_EventID);
    if (index < 0)
        return false;
    // The layout entry gives the type and the position within that type's own value array, so
    // m_Index counts bools, ints and floats separately.
    const ValueConstant& value = layout->m_ValueArray[index];
    switch (value.m_Type)
    {
    case kBoolType:
    case kTriggerType:
    {
        // Triggers are stored among the bools, so both share this range check and the test below.
        if (value.m_Index >= values->m_BoolCount)
            return false;
        const bool set = values->m_BoolValues[value.m_Index];
        // Modes other than If and IfNot have no meaning for a bool and fail.
        return mode == kConditionModeIf ? set : mode == kConditionModeIfNot ? !set : false;
    }
    case kInt32Type:
    {
        if (value.m_Index >= values->m_IntCount)
            return false;
        const float v = (float)values->m_IntValues[value.m_Index];
        switch (mode)
        {
        case kConditionModeGreater:
            return v > condition.m_EventThreshold;
        case kConditionModeLess:
            return v < condition.m_EventThreshold;
        case kConditionModeEquals:
            return v == condition.m_EventThreshold;
        case kConditionModeNotEqual:
            return v != condition.m_EventThreshold;
        default:
            return false;
        }
    }
    case kFloatType:
    {
        if (value.m_Index >= values->m_FloatCount)
            return false;
        const float v = values->m_FloatValues[value.m_Index];
        if (mode == kConditionModeGreater)
            return v > condition.m_EventThreshold;
        if (mode == kConditionModeLess)
            return v < condition.m_EventThreshold;
        // Equality is not offered for floats, so Equals and NotEqual both end here as false.
        return false;
    }
    default:
        return false;
    }
}

void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, UInt32 count,
                            const ValueArrayConstant* layout, bool* resetFlags)
{
    if (resetFlags == nullptr)
        return;
    for (UInt32 i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        // Only a condition that needs the trigger set uses it up; one with IfNot leaves it alone.
        if (condition.m_ConditionMode != kConditionModeIf)
            continue;
        const int index = FindValueIndex(layout, condition.m_EventID);
        // Plain bools are looked up too but keep their value. The flag's place is the value's bool
        // index, not its position in the layout. The callers have already seen the conditions
        // pass, so that index has been checked against the bool count.
        if (index >= 0 && layout->m_ValueArray[index].m_Type == kTriggerType)
            resetFlags[layout->m_ValueArray[index].m_Index] = true;
    }
}

void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input,
                        TransitionOutput& output, const TransitionMemory& memory,
                        StateMachineWorkspace& workspace)
{
    const UInt32 conditionCount = transition.m_ConditionConstantCount;
    // Decides the case without an exit time: a transition with no condition can't fire. With an
    // exit time the answer is replaced below.
    output.m_DoTransition = conditionCount != 0;
    output.m_Overshoot = 0;
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        const float p = input.m_PreviousTime, c = input.m_CurrentTime;
        bool fire = false;
        if (e <= 1)
        {
            // Looks at positions within a loop, so the exit time can fire in each loop. A fraction
            // that got smaller means the step passed a loop's end.
            const float fp = Fraction(p), fc = Fraction(c);
            const bool wrapped = fp > fc;
            // On a wrap the span is laid out twice: once seen from the new loop, with the start
            // moved below 0, and once from the old loop, with the end moved above 1.
            const float ap = wrapped ? fp - 1 : fp;
            const float ac = wrapped ? fc + 1 : fc;
            // Exit time in the new loop, or no wrap. From 0.95 to 1.1 with exit time 0.05: the
            // start becomes -0.05, the end is 0.1, so it fires with overshoot 0.05. The start is
            // compared with "less than" and the end with "at most", so a step ending exactly on
            // the exit time fires and the next one doesn't.
            if (ap < e && e <= fc)
            {
                fire = true;
                output.m_Overshoot = fc - e;
            }
            else if (fp < e && e <= ac)
            {
                // Exit time in the old loop. From 0.8 to 1.1 with exit time 0.9: the end counts as
                // 1.1, so it fires with overshoot 0.2. An exit time of 1 is also caught here,
                // since a fraction never reaches 1.
                fire = true;
                output.m_Overshoot = ac - e;
            }
        }
        else if (p < e && e <= c)
        {
            // Exit times above 1 are compared with the unwrapped time, so 2.5 fires in the one
            // step that passes it and not in later loops.
            fire = true;
            output.m_Overshoot = c - e;
        }
        if (!fire)
        {
            output.m_DoTransition = false;
            output.m_Overshoot = 0;
            return;
        }
        // The exit time alone is enough when there are no conditions; otherwise they must hold in
        // this very step, as crossing it isn't remembered.
        output.m_DoTransition = true;
    }
    if (!output.m_DoTransition)
        return;
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    if (!AllConditions(conditions, conditionCount, memory.m_ValuesConstant, input.m_Values))
    {
        output.m_DoTransition = false;
        output.m_Overshoot = 0;
        return;
    }
    // Done only after the whole list has passed, so that a transition which fails on a later
    // condition uses up no trigger.
    if (conditionCount != 0)
        ResetTriggerConditions(conditions, conditionCount, memory.m_ValuesConstant,
                               workspace.m_TriggerResetArray);
}

bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition,
                                const ValueArrayConstant* layout, const ValueArray* values)
{
    return AllConditions(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                         layout, values);
}

UInt32 EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* layout,
                         const ValueArray* values, UInt32 destination, const StateMachineInput& input,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // A route through more selectors than there are has come back on itself.
    for (UInt32 hop = 0; hop <= constant.m_SelectorStateConstantCount + 1; ++hop)
    {
        // This has to come before the comparison with the encoding: as an unsigned value -1 lies
        // far above it and would be taken for a selector.
        if (IsDisabled(input) || destination == (UInt32)-1)
            return 0;
        // Each pass either returns or follows one selector, so a route through two selectors ends
        // here on its third pass.
        if (destination < kSelectorStateEncoding)
            return destination;
        const UInt32 s = destination - kSelectorStateEncoding;
        if (s >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[s];
        // Adds to the bits already there; EvaluateTransitions sets them to normal before it calls.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        if (input.m_BehaviourPlayer != nullptr)
        {
            // Fired before the selector's transitions are tested, so a route reports each selector
            // it enters, even one that then leads nowhere.
            input.m_BehaviourPlayer->FireStateMachineBehaviour(
                selector.m_FullPathID, selector.m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            if (IsDisabled(input))
                return 0;
        }
        bool found = false;
        for (UInt32 i = 0; i < selector.m_TransitionConstantCount && !found; ++i)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[i];
            if (EvaluateSelectorTransition(transition, layout, values))
            {
                // A selector's conditions use up triggers just like those of the transition that
                // led here.
                ResetTriggerConditions(transition.m_ConditionConstantArray.Get(),
                                       transition.m_ConditionConstantCount, layout,
                                       workspace.m_TriggerResetArray);
                destination = transition.m_Destination;
                found = true;
            }
        }
        if (!found)
            return 0;
    }
    return 0;
}

bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* list, UInt32 listLimit, int sourceStateIndex,
                         const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, const TransitionInput& transitionInput,
                         float& overshoot)
{
    TransitionMemory transitionMemory;
    transitionMemory.m_ValuesConstant = workspace.m_ValuesConstant;
    for (UInt32 i = 0; i < listLimit; ++i)
    {
        const TransitionConstant& t = *list[i];
        // Refreshed for each entry, since the loop changes the memory's flag once a transition
        // fires.
        transitionMemory.m_InTransition = memory.m_InTransition;
        TransitionOutput result;
        EvaluateTransition(t, transitionInput, result, transitionMemory, workspace);
        if (!result.m_DoTransition)
            continue;
        // Compares the destination as stored, before selectors are followed, and only while no
        // transition runs. The loop goes on, so a later entry can still be taken.
        if (!t.m_CanTransitionToSelf && !memory.m_InTransition &&
            t.m_DestinationState == memory.m_CurrentStateIndex)
            continue;
        // Has to read the flag before the next line sets it; otherwise every transition would
        // count as an interruption.
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        // Must come before EvaluateSelectors, which adds the entry and exit bits to it.
        memory.m_TransitionType = kTransitionTypeNormal;
        memory.m_NextStateIndex = EvaluateSelectors(constant, workspace.m_ValuesConstant, input.m_Values,
                                                    t.m_DestinationState, input, memory, workspace);
        if (IsDisabled(input))
            return false;
        // The position in the list is also the priority that OrderedLimit compares later, so the
        // list must be passed from its start.
        memory.m_TransitionIndex = (SInt32)i;
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionDuration = t.m_TransitionDuration;
        memory.m_TransitionOffset = t.m_TransitionOffset;
        memory.m_TransitionTime = 0;
        memory.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : transitionInput.m_CurrentTime;
        // Together with the identifier 0 below this tells the next state's StepState to start from
        // the request instead of from its previous time.
        memory.m_ActiveGotoState = true;
        if (GotoStateRequest* request = input.m_GotoStateInfo)
        {
            request->m_StateID = 0;
            // Turns the overshoot into seconds, because the next state may have another duration.
            // An overshoot of 0.05 in a 2 s state is 0.1 s, which moves a 4 s state by 0.025. An
            // infinite duration is treated apart, as infinity times an overshoot of 0 is not a
            // number.
            request->m_NormalizedTime = t.m_TransitionOffset;
            request->m_TimeOffset = std::isinf(memory.m_CurrentStateDuration)
                                        ? 0.0f
                                        : memory.m_CurrentStateDuration * result.m_Overshoot;
        }
        overshoot = result.m_Overshoot;
        if (memory.m_NextStateIndex < constant.m_StateConstantCount)
            output.m_Right.m_StateID = constant.m_StateConstantArray[memory.m_NextStateIndex]->m_FullPathID;
        // Chosen before the next state is stepped; StepState sees that a message is present and
        // doesn't turn it into an update.
        output.m_Right.m_Message = kMessageEnter;
        return true;
    }
    return false;
}

float DoBlendTreeEvaluation(const StateConstant& state, StateBlendOutput& stateOutput,
                            StateWorkspace& workspace, const ValueArrayConstant* layout,
                            const StateMachineInput& input, float weightScale,
                            const animation::AnimationSet* animationSet)
{
    // A state may have more motion sets than the workspace has room for, or fewer; the smaller
    // number is used.
    const UInt32 motionSets = std::min(state.m_BlendTreeConstantIndexCount, workspace.m_MotionSetCount);
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, m);
        if (tree == nullptr || stateOutput.m_BlendNodeArray == nullptr)
            continue;
        const LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
        animation::BlendTreeInput& treeInput = *workspace.m_BlendTreeInputArray[m];
        animation::BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputArray[m];
        treeInput.m_Layout = layout;
        treeInput.m_Values = input.m_Values;
        animation::EvaluateBlendTree(*tree, treeInput, treeOutput, *workspace.m_BlendTreeWorkspaceArray[m],
                                     animationSet, leaves.m_IndexOffset);

        BlendNode& node = stateOutput.m_BlendNodeArray[m];
        // Blend entries and leaves follow the same order, so the search resumes behind the last
        // match. With leaves {7, 7} and two entries for clip 7 the first gets leaf 0 and the
        // second leaf 1.
        UInt32 search = 0;
        for (UInt32 e = 0; e < treeOutput.m_MaxBlendCount; ++e)
        {
            const animation::BlendInfo& entry = treeOutput.m_OutputBlendArray[e];
            // The identifier -1 ends the list before its full capacity.
            if (entry.m_ID == (UInt32)-1)
                break;
            UInt32 j = search;
            while (j < leaves.m_Count && leaves.m_IDArray[j] != entry.m_ID)
                ++j;
            // An entry without a matching leaf is dropped and leaves the search position where it
            // was, so the entries after it can still be found.
            if (j >= leaves.m_Count || node.m_BlendCount >= treeOutput.m_MaxBlendCount)
                continue;
            search = j + 1;
            const UInt32 k = node.m_BlendCount++;
            node.m_ClipSlotArray[k] = leaves.m_IndexOffset + j;
            node.m_WeightArray[k] = entry.m_Weight * weightScale;
            // The sign of the speed is kept here, while the duration uses only its size.
            node.m_TimeScaleArray[k] = entry.m_TimeScale * state.m_Speed;
            node.m_MirrorArray[k] = entry.m_Mirror != state.m_Mirror;
            node.m_CycleOffsetArray[k] = entry.m_CycleOffset + state.m_CycleOffset;
        }
    }

    // Synced layers that affect timing share the duration: later motion sets take their weight
    // from what the earlier ones leave.
    float duration = 0, remaining = 1;
    // Runs from the last motion set down to the first, so a higher one takes its share first and
    // motion set 0 gets what is left.
    for (UInt32 m = motionSets; m-- > 0;)
    {
        if (GetBlendTreeConstant(state, m) == nullptr)
            continue;
        // Without timing weights only motion set 0 counts.
        const float w = input.m_MotionSetTimingWeightArray != nullptr ? input.m_MotionSetTimingWeightArray[m]
                                                                      : (m == 0 ? 1.0f : 0.0f);
        // With durations {2, 4} and weights {1, 0.25}: motion set 1 adds 4 * 0.25 = 1 and leaves
        // 0.75, then motion set 0 adds 2 * 1 * 0.75 = 1.5, which makes 2.5 s.
        duration += workspace.m_BlendTreeOutputArray[m]->m_Duration * w * remaining;
        remaining -= w * remaining;
    }
    return duration;
}

namespace
{
// A state's step into its record: the blend trees evaluated, or with kept the nodes the record
// already holds for this state (of duration *kept) left as they are; then its time advanced. Inline
// so that a kept state's step pays for no call. StepStateMachineAtRest repeats its kept branch:
// a change here must be made there too.
__attribute__((always_inline)) inline void StepState(const ValueArrayConstant* layout, const StateConstant& state,
                                                     const StateMachineInput& input, StateMachineMemory& memory,
                                                     StateOutput& stateOutput, StateWorkspace& workspace,
                                                     bool isCurrent, const animation::AnimationSet* animationSet,
                                                     const float* kept)
{
    StateBlendOutput& record = *stateOutput.m_StateBlendOutput;
    // DoBlendTreeEvaluation appends, so without this the clips of the last step would remain. Kept
    // nodes are the result itself and must not be cleared.
    if (kept == nullptr)
        ClearBlendNodes(record, std::min(state.m_BlendTreeConstantIndexCount, workspace.m_MotionSetCount));
    record.m_IKOnFeet = state.m_IKOnFeet;
    record.m_WriteDefaultValues = state.m_WriteDefaultValues;

    // The kept duration already includes the speed, so the division belongs to the evaluated case
    // alone.
    const float d = kept != nullptr
                        ? *kept
                        : DoBlendTreeEvaluation(state, record, workspace, layout, input, 1.0f, animationSet) /
                              std::fabs(state.m_Speed);
    stateOutput.m_Duration = d;
    // A state without duration still needs a running time; dividing by 1 lets its normalised time
    // count seconds.
    const float dPrime = d == 0 ? 1.0f : d;

    float time, previous;
    GotoStateRequest* request = memory.m_ActiveGotoState ? input.m_GotoStateInfo : nullptr;
    // The identifier 0 marks a request filled by EvaluateTransitions. One with a real identifier
    // is left for the transition steps, and the state meanwhile moves on as usual.
    if (request != nullptr && request->m_StateID == 0)
    {
        // With 0.1 s of offset, a duration of 4 s and a start at 0.2 the time becomes 0.225. A
        // step of 0.2 s then puts the previous time at 0.175, so the record still spans one whole
        // step.
        time = request->m_TimeOffset / dPrime + request->m_NormalizedTime;
        previous = time - input.m_DeltaTime / dPrime;
        // Used up at once, otherwise the next step would start the state over again.
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0;
    }
    else
    {
        previous = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = previous + input.m_DeltaTime / dPrime;
    }
    if (isCurrent)
    {
        // Becomes the start of the next step's span, although the member is named for the previous
        // time.
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = d;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = d;
    }
    record.m_NormalizedTime = time;
    record.m_PreviousNormalizedTime = previous;
    record.m_StateID = state.m_FullPathID;
    // A message set earlier, such as the enter message of a state just chosen, stays.
    if (record.m_Message == kMessageNone)
        record.m_Message = input.m_FirstEval == 1 ? kMessageEnter : kMessageUpdate;
}

// Steps 4 to 9, apart so that a step ending at 3 sets up none of their frame.
__attribute__((noinline)) void EvaluateTransitionSteps(const StateMachineConstant& constant,
                                                       const StateMachineInput& input, StateMachineOutput& output,
                                                       StateMachineMemory& memory,
                                                       StateMachineWorkspace& workspace,
                                                       const animation::AnimationSet* animationSet);

// Null for a machine without states and for an index outside the array, so callers have one test
// for both.
const StateConstant* CurrentState(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    return constant.m_StateConstantCount != 0 && memory.m_CurrentStateIndex < constant.m_StateConstantCount
               ? constant.m_StateConstantArray[memory.m_CurrentStateIndex].Get()
               : nullptr;
}

// Steps 1 to 3, then the rest when anything is left to consult. Kept: the left side still holds
// what the current state's trees gave at the last step (the test in EvaluateStateMachine). Built
// twice so that a kept state's step takes a copy that calls no tree (a machine at rest in one
// takes StepStateMachineAtRest before either).
template <bool Kept>
__attribute__((always_inline)) inline void EvaluateSteps(const StateMachineConstant& constant,
                                                         const StateMachineInput& input, StateMachineOutput& output,
                                                         StateMachineMemory& memory,
                                                         StateMachineWorkspace& workspace,
                                                         const animation::AnimationSet* animationSet)
{
    const StateConstant* current = CurrentState(constant, memory);
    const UInt32 motionSets = std::min(constant.m_MotionSetCount, output.m_MotionSetCount);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    output.m_BlendFactor = 0;
    output.m_Interrupted = false;
    StateWorkspace& stateWorkspace = *workspace.m_StateWorkspace;
    if (!Kept)
    {
        // Forgotten before anything can return, so that no later step takes the nodes cleared here
        // for the kept ones.
        workspace.m_KeptState = nullptr;
        ClearBlendNodes(output.m_Left, motionSets);
    }
    // The right side is cleared even on a kept step, because only a running transition fills it.
    ClearBlendNodes(output.m_Right, motionSets);
    // A kept step leaves this test out, as a kept state is never null. Without a current state the
    // machine animates nothing, so its weights go to 0.
    if (!Kept && current == nullptr)
    {
        for (UInt32 m = 0; m < memory.m_MotionSetCount; ++m)
            autoWeights[m] = 0;
        return;
    }

    // 2. The current state.
    output.m_Left.m_Message = kMessageNone;
    // Reset before the step, so that a transition taken below can set the enter message and
    // StepState can tell that it did.
    output.m_Right.m_Message = kMessageNone;
    StateOutput left;
    left.m_StateBlendOutput = &output.m_Left;
    StepState(workspace.m_ValuesConstant, *current, input, memory, left, stateWorkspace, true, animationSet,
              Kept ? &workspace.m_KeptStateDuration : nullptr);
    // A kept state stays kept, with the same duration.
    if (!Kept && StateIsFixed(*current, stateWorkspace, input))
    {
        // Remembered only after the step has filled the left side. When a transition later ends,
        // the current state differs from this pointer, and the next step evaluates afresh.
        workspace.m_KeptState = current;
        workspace.m_KeptStateDuration = left.m_Duration;
    }

    // 3.
    // Stored only when the bits change (a machine at rest keeps them): the line then stays clean.
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        // The weight for a machine outside a transition; a running transition adjusts it in step
        // 8, for motion sets that only one side plays.
        const float weight = HasClips(output.m_Left, m) ? 1.0f : 0.0f;
        if (std::memcmp(&autoWeights[m], &weight, sizeof(weight)) != 0)
            autoWeights[m] = weight;
    }
    // Outside a transition, with no goto waiting and no transition to consult, the steps below
    // change nothing (StepStateMachineAtRest asks the same).
    if (!memory.m_InTransition && !memory.m_InDynamicTransition &&
        !(memory.m_ActiveGotoState && input.m_GotoStateInfo != nullptr) &&
        constant.m_AnyStateTransitionConstantCount == 0 && current->m_TransitionConstantCount == 0)
        return;
    EvaluateTransitionSteps(constant, input, output, memory, workspace, animationSet);
}

__attribute__((noinline)) void EvaluateStepsAfresh(const StateMachineConstant& constant,
                                                   const StateMachineInput& input, StateMachineOutput& output,
                                                   StateMachineMemory& memory, StateMachineWorkspace& workspace,
                                                   const animation::AnimationSet* animationSet)
{
    EvaluateSteps<false>(constant, input, output, memory, workspace, animationSet);
}
} // namespace

void EvaluateState(const ValueArrayConstant* layout, const StateConstant& state,
                   const StateMachineInput& input, StateMachineMemory& memory, StateOutput& stateOutput,
                   StateWorkspace& workspace, bool isCurrent, const animation::AnimationSet* animationSet)
{
    StepState(layout, state, input, memory, stateOutput, workspace, isCurrent, animationSet, nullptr);
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace, const animation::AnimationSet* animationSet)
{
    // A true result means the whole step has been done there. It has to be asked first, as the
    // paths below would advance the time again.
    if (StepStateMachineAtRest(constant, input, output, memory, workspace))
        return;
    const StateConstant* current = CurrentState(constant, memory);
    // The left side still holds what this state's trees gave at the last step: their shape is the
    // state's own, and only the timing weight its duration took may have moved.
    const bool keep =
        current != nullptr && workspace.m_KeptState == current &&
        (std::min(current->m_BlendTreeConstantIndexCount, workspace.m_StateWorkspace->m_MotionSetCount) == 0 ||
         TimedByItself(input));
    // A kept step relies on the left side being untouched since the last step, so the same output
    // must be passed in.
    if (keep)
        EvaluateSteps<true>(constant, input, output, memory, workspace, animationSet);
    else
        EvaluateStepsAfresh(constant, input, output, memory, workspace, animationSet);
}

namespace
{
void EvaluateTransitionSteps(const StateMachineConstant& constant, const StateMachineInput& input,
                             StateMachineOutput& output, StateMachineMemory& memory,
                             StateMachineWorkspace& workspace, const animation::AnimationSet* animationSet)
{
    const UInt32 motionSets = std::min(constant.m_MotionSetCount, output.m_MotionSetCount);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    StateWorkspace& stateWorkspace = *workspace.m_StateWorkspace;
    const ValueArrayConstant* layout = workspace.m_ValuesConstant;
    // The current state's step left its duration in the memory and its times in the left record.
    TransitionInput transitionInput;
    transitionInput.m_Values = input.m_Values;
    transitionInput.m_CurrentStateDuration = memory.m_CurrentStateDuration;
    transitionInput.m_CurrentTime = output.m_Left.m_NormalizedTime;
    transitionInput.m_PreviousTime = output.m_Left.m_PreviousNormalizedTime;
    // Taken now, since a goto or a transition taken below sets the flag in the memory and an
    // interruption could no longer be told from a new start.
    const bool wasInTransition = memory.m_InTransition;

    // 4. A goto takes over at once; one to a state no one has waits.
    bool gotoStarted = false;
    GotoStateRequest* request = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && request != nullptr)
    {
        // An identifier that no state has gives a negative index. The flag then stays set and the
        // request is looked up again in the next step, unless a transition taken meanwhile
        // overwrites it.
        const int state = GetStateIndex(&constant, request->m_StateID);
        if (state >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = (UInt32)state;
            // A goto has no entry in any list. With both indices at -1 and the dynamic flag set,
            // nothing looks for a running transition constant.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_NextStatePreviousTime = request->m_TransitionTime + request->m_NormalizedTime;
            memory.m_InInterruptedTransition = wasInTransition;
            output.m_Interrupted = wasInTransition;
            output.m_Right.m_StateID = request->m_StateID;
            // Set before the next state is stepped, which keeps it.
            output.m_Right.m_Message = kMessageEnter;
            gotoStarted = true;
        }
    }

    // 5-7. Transitions.
    float overshoot = 0;
    // A goto, new or still blending, bars listed transitions for this step.
    if (!gotoStarted && !memory.m_InDynamicTransition)
    {
        const TransitionConstant* running =
            memory.m_InTransition ? GetTransitionConstant(constant, memory) : nullptr;
        // The order for a machine outside a transition, of which the first two entries are used. A
        // running transition replaces them, and the array's three places are the most its
        // interruption source may ask for.
        UInt32 sources[3] = {kSourceAnyState, kSourceCurrentState, kSourceAnyState};
        UInt32 sourceCount = 2;
        if (running != nullptr)
        {
            sourceCount = GetTransitionInterruptionSourceCount(running->m_InterruptionSource);
            for (UInt32 k = 0; k < sourceCount; ++k)
                sources[k] = GetTransitionSource(running->m_InterruptionSource, k);
        }
        // Needs a transition that ran before this step, as the limits are drawn from its place in
        // its list.
        const bool ordered = wasInTransition && running != nullptr && running->m_OrderedInterruption;
        bool taken = false;
        for (UInt32 k = 0; k < sourceCount && !taken; ++k)
        {
            const UInt32 source = sources[k];
            // The list, its length and the source index are all read from the memory before
            // EvaluateTransitions replaces the next state in it.
            const OffsetPtr<TransitionConstant>* list = GetTransitionArray(constant, source, memory);
            UInt32 limit = GetTransitionCount(constant, source, memory);
            if (ordered)
                limit = OrderedLimit(source, limit, running->m_InterruptionSource,
                                     memory.m_TransitionSourceStateIndex, (UInt32)memory.m_TransitionIndex,
                                     memory);
            if (list != nullptr && limit != 0)
                taken =
                    EvaluateTransitions(list, limit, GetTransitionSourceStateIndex(source, memory), constant,
                                        input, output, memory, workspace, transitionInput, overshoot);
            // A behaviour fired by a selector may have disabled the sender; the step then ends
            // without evaluating a next state.
            if (IsDisabled(input))
                return;
        }
        output.m_Interrupted = wasInTransition && taken;
    }

    // 8. The running transition.
    if (!memory.m_InTransition)
        return;
    // An index beyond the array falls back to state 0. Step 2 found a current state, so there is
    // at least one.
    if (memory.m_NextStateIndex >= constant.m_StateConstantCount)
        memory.m_NextStateIndex = 0;
    const float dPrime = memory.m_CurrentStateDuration == 0 ? 1.0f : memory.m_CurrentStateDuration;
    const float delta = memory.m_TransitionDuration == 0
                            ? 1.0f
                            : (input.m_DeltaTime / dPrime - overshoot) / memory.m_TransitionDuration;
    // Kept without clamping, so that step 9 sees the end even when a long step goes past 1; only
    // the blend factor is held between 0 and 1.
    memory.m_TransitionTime += delta;
    output.m_BlendFactor = std::max(0.0f, std::min(1.0f, memory.m_TransitionTime));
    StateOutput right;
    right.m_StateBlendOutput = &output.m_Right;
    // Uses the same tree workspace as the current state, whose clips and duration have already
    // been copied out. It also uses up the start time that a transition left in the goto request.
    EvaluateState(layout, *constant.m_StateConstantArray[memory.m_NextStateIndex], input, memory, right,
                  stateWorkspace, false, animationSet);
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        const bool l = HasClips(output.m_Left, m), r = HasClips(output.m_Right, m);
        // A motion set that only one side plays fades with that side. At a factor of 0.3, clips on
        // the right alone give 0.3, on the left alone 0.7; on both sides the weight stays 1 from
        // step 3, and on neither 0.
        if (r && !l)
            autoWeights[m] = output.m_BlendFactor;
        else if (l && !r)
            autoWeights[m] = 1 - output.m_BlendFactor;
    }

    // 9. Its end.
    if (memory.m_TransitionTime >= 1)
    {
        // The exit fields have to be taken before the current state is overwritten further down.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        // Replaces the message StepState gave, so the state being left reports its exit in the
        // same step in which the blend is complete.
        output.m_Left.m_Message = kMessageExit;
        memory.m_InTransition = false;
        memory.m_InInterruptedTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0;
        memory.m_TransitionOffset = 0;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        // Hands index, time and duration over together, so the next step carries on where the
        // right side stopped. The output isn't swapped: for this step the new current state is
        // still on the right, at full weight.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        output.m_BlendFactor = 1;
    }
}
} // namespace
} // namespace statemachine
} // namespace kinetra
