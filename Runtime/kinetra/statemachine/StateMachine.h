/*
 * Defines the data a layer's state machine is stored in and stepped with, and declares the
 * functions that build, search and evaluate it. A step reads StateMachineConstant, takes time,
 * parameter values and goto requests from StateMachineInput, advances StateMachineMemory and
 * leaves clips, weights and messages in StateMachineOutput. Some results are reused by the next
 * step: the memory, and the output's left side together with the workspace's kept state, so these
 * three must be passed in together each time. The Transfer methods serve two layouts: a blob
 * layout, where an array's count is a field of its own, and others, where only the array wrapper
 * is handed the count.
 */
#pragma once
// State machines of controller layers: the shared constant (states with their transitions and
// blend trees, any-state transitions, entry and exit selectors) and the per-animator records that
// one evaluation step reads and writes.

#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArray;

namespace animation
{
struct AnimationSet;
}

namespace statemachine
{
// Which modes make sense depends on the parameter's type: bools and triggers answer to If and
// IfNot, ints to the four comparisons, floats to Greater and Less only. Any other pairing
// evaluates to false, which blocks the transition that holds the condition.
enum ConditionMode
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    // EvaluateCondition answers false for this mode whatever the value is. Exit times are tested
    // from the transition's own m_HasExitTime and m_ExitTime.
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

// GetTransitionInterruptionSourceCount and GetTransitionSource turn one of these into a series of
// TransitionSource lists, consulted in that order while the transition runs until one transition
// is taken. With ordered interruption the value also decides, in OrderedLimit, how much of each
// list may fire.
enum TransitionInterruptionSource
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

// Names the list a transition is looked for in. Outside a transition the any-state list is
// consulted before the current state's, so an any-state transition wins when both could fire in
// the same step.
enum TransitionSource
{
    kSourceAnyState = 0,
    kSourceCurrentState = 1,
    kSourceNextState = 2
};

// Bits, because one route can collect several. A taken transition starts as normal and each
// selector passed adds its own bit: going through an exit selector and then an entry selector
// gives 1 | 4 | 2 = 7.
enum TransitionType
{
    kTransitionTypeNormal = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4
};

// Bits, so that one m_Message can carry several at once. The move and IK bits are part of the
// enter, update and exit messages alike; only the first bit tells these three phases apart.
enum StateMachineMessage
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    kMessageEnter = kOnStateEnter | kOnStateMove | kOnStateIK,   // 25
    kMessageUpdate = kOnStateUpdate | kOnStateMove | kOnStateIK, // 28
    kMessageExit = kOnStateExit | kOnStateMove | kOnStateIK,     // 26
    // Marks a record that has no message yet. Both sides are set to it before the current state is
    // stepped; StepState then replaces it with an enter or update message but leaves a message
    // that was already chosen.
    kMessageNone = 128
};

// Destinations at or above this name a selector.
const UInt32 kSelectorStateEncoding = 30000;

// One test on one parameter. The conditions of a transition are joined by "and"; there is no "or"
// within a list.
struct ConditionConstant
{
    UInt32 m_ConditionMode;
    // An identifier, not a position: each test looks it up in the value layout, and an identifier
    // the layout lacks makes the condition false, even with mode IfNot.
    UInt32 m_EventID;
    // Used by the comparison modes only. An int parameter is converted to float before it is
    // compared, which is exact for magnitudes up to 2^24.
    float m_EventThreshold;
    float m_ExitTime; // kept in the format; evaluation never reads it

    ConditionConstant()
        : m_ConditionMode(kConditionModeIf)
        , m_EventID(0)
        , m_EventThreshold(0)
        , m_ExitTime(0)
    {
    }
    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ConditionMode);
        TRANSFER(m_EventID);
        TRANSFER(m_EventThreshold);
        TRANSFER(m_ExitTime);
    }
};

// A way out of a state, or out of any state. With an exit time it fires when the state's time
// crosses that point and all conditions hold; without one it needs at least one condition, so a
// transition with neither never fires.
struct TransitionConstant
{
    UInt32 m_ConditionConstantCount;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // Values below 30000 index the machine's state array. From there on the rest is a selector
    // index: 30002 means selector 2, and EvaluateSelectors follows it to a state.
    UInt32 m_DestinationState; // state index or selector code
    UInt32 m_FullPathID;
    UInt32 m_ID;
    UInt32 m_UserID;
    // Leaving a state of 2 s with a duration of 0.25 takes 0.5 s, so a step of 0.1 s moves the
    // blend by (0.1 / 2) / 0.25 = 0.2. A duration of 0 finishes in the step that takes the
    // transition.
    float m_TransitionDuration; // normalised time of the state being left
    // Normalised time at which the destination state starts, before the time passed beyond the
    // exit time is added.
    float m_TransitionOffset;
    // Up to 1 it is a point within each loop, so 0.9 can fire in every loop. Above 1 it is
    // compared with the total normalised time: 2.5 is crossed once, halfway through the third
    // loop.
    float m_ExitTime;
    bool m_HasExitTime;
    UInt32 m_InterruptionSource;
    // When set, only part of each consulted list may interrupt this transition; OrderedLimit works
    // out how much from this transition's own place in its list.
    bool m_OrderedInterruption;
    // When false, the transition is passed over if its destination is the current state and no
    // transition is running.
    bool m_CanTransitionToSelf;

    TransitionConstant()
        : m_ConditionConstantCount(0)
        , m_DestinationState(0)
        , m_FullPathID(0)
        , m_ID(0)
        , m_UserID(0)
        , m_TransitionDuration(0)
        , m_TransitionOffset(0)
        , m_ExitTime(0.9f)
        , m_HasExitTime(false)
        , m_InterruptionSource(kInterruptionNone)
        , m_OrderedInterruption(true)
        , m_CanTransitionToSelf(false)
    {
    }
    static const char* GetTypeString() { return "TransitionConstant"; }
    // The order of the calls is the stored order, so moving, adding or removing one changes the
    // format.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The array wrapper below is sized by this count, so in a blob the count has to be
        // transferred before its array.
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ConditionConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<ConditionConstant>> conditions(m_ConditionConstantArray,
                                                                        m_ConditionConstantCount);
        transfer.Transfer(conditions, "m_ConditionConstantArray");
        TRANSFER(m_DestinationState);
        TRANSFER(m_FullPathID);
        TRANSFER(m_ID);
        TRANSFER(m_UserID);
        TRANSFER(m_TransitionDuration);
        TRANSFER(m_TransitionOffset);
        TRANSFER(m_ExitTime);
        TRANSFER(m_HasExitTime);
        // The bool before this takes one byte, so the stream is aligned before the four-byte value
        // that follows.
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
        // Stored as a signed int.
        transfer.Transfer(reinterpret_cast<SInt32&>(m_InterruptionSource), "m_InterruptionSource");
        TRANSFER(m_OrderedInterruption);
        TRANSFER(m_CanTransitionToSelf);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

// Ties the clips of one blend tree to slots of the animation set, so that a blend result naming a
// clip by identifier can be turned into a slot number.
struct LeafInfoConstant
{
    UInt32 m_Count;
    // The order matters: DoBlendTreeEvaluation searches forward only, so that a clip used twice in
    // a tree gets two different slots.
    OffsetPtr<UInt32> m_IDArray; // the tree's leaf clips in node order
    // The slot of leaf j is this offset plus j. With an offset of 4 and identifiers {7, 9}, clip 9
    // plays from slot 5.
    UInt32 m_IndexOffset;        // first clip slot of this tree in the animation set

    LeafInfoConstant()
        : m_Count(0)
        , m_IndexOffset(0)
    {
    }
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<UInt32> ids(m_IDArray, m_Count);
        transfer.Transfer(ids, "m_IDArray");
        TRANSFER(m_IndexOffset);
    }
};

// One state: its way out, its blend trees for each motion set, and the settings that are laid over
// every clip of those trees.
struct StateConstant
{
    UInt32 m_TransitionConstantCount;
    // The first entry that fires is taken, and its position is what the memory records as the
    // running transition, which ordered interruption compares against.
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray; // in priority order
    // One per motion set; the leaf infos share the count.
    UInt32 m_BlendTreeConstantIndexCount;
    // Read through GetBlendTreeConstant, whose result must be tested for null, since a motion set
    // may have no tree in this state.
    OffsetPtr<SInt32> m_BlendTreeConstantIndexArray;
    // Parallel to the index array: entry m describes the tree of motion set m.
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    UInt32 m_BlendTreeCount;
    OffsetPtr<OffsetPtr<animation::BlendTreeConstant>> m_BlendTreeConstantArray;
    UInt32 m_NameID;
    UInt32 m_PathID;
    // This identifier goes into the output records as their m_StateID.
    UInt32 m_FullPathID;
    UInt32 m_TagID;
    // Multiplies each clip's time scale and divides the state's duration by its absolute value:
    // trees lasting 3 s at speed 2 or -2 make a state of 1.5 s. At speed 0 such a state has
    // infinite duration, so its normalised time stands still.
    float m_Speed;
    // Added to the cycle offset of each blended clip.
    float m_CycleOffset;
    bool m_IKOnFeet;
    bool m_WriteDefaultValues;
    bool m_Loop;
    // Combined with the clip's own mirror flag by exclusive or, so a mirrored clip in a mirrored
    // state plays unmirrored.
    bool m_Mirror;

    StateConstant()
        : m_TransitionConstantCount(0)
        , m_BlendTreeConstantIndexCount(0)
        , m_BlendTreeCount(0)
        , m_NameID(0)
        , m_PathID(0)
        , m_FullPathID(0)
        , m_TagID(0)
        , m_Speed(1)
        , m_CycleOffset(0)
        , m_IKOnFeet(true)
        , m_WriteDefaultValues(true)
        , m_Loop(false)
        , m_Mirror(false)
    {
    }
    // Older data named the path identifier m_ID.
    static void InitializeClass();
    static const char* GetTypeString() { return "StateConstant"; }
    // The blob layout holds the count shared by the motion set arrays once, before both. In other
    // layouts each array has its own stored length, so the two go through TransferMotionSetArrays,
    // which compares them.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_TransitionConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<TransitionConstant>> transitions(m_TransitionConstantArray,
                                                                          m_TransitionConstantCount);
        transfer.Transfer(transitions, "m_TransitionConstantArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
        {
            TRANSFER(m_BlendTreeConstantIndexCount);
            OffsetPtrArrayTransfer<SInt32> indices(m_BlendTreeConstantIndexArray,
                                                   m_BlendTreeConstantIndexCount);
            transfer.Transfer(indices, "m_BlendTreeConstantIndexArray");
            OffsetPtrArrayTransfer<LeafInfoConstant> leaves(m_LeafInfoArray, m_BlendTreeConstantIndexCount);
            transfer.Transfer(leaves, "m_LeafInfoArray");
        }
        else
            TransferMotionSetArrays(transfer);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_BlendTreeCount);
        OffsetPtrArrayTransfer<OffsetPtr<animation::BlendTreeConstant>> trees(m_BlendTreeConstantArray,
                                                                              m_BlendTreeCount);
        transfer.Transfer(trees, "m_BlendTreeConstantArray");
        TRANSFER(m_NameID);
        TRANSFER(m_PathID);
        TRANSFER(m_FullPathID);
        TRANSFER(m_TagID);
        TRANSFER(m_Speed);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_IKOnFeet);
        TRANSFER(m_WriteDefaultValues);
        TRANSFER(m_Loop);
        TRANSFER(m_Mirror);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }

  private:
    // The two per-motion-set arrays share one count: the writer writes it for both, the readers
    // keep the leaf infos' count. Stored lengths that differ leave both arrays null, which the
    // controller's check then refuses (unless the kept count is 0).
    template <class TransferFunction> void TransferMotionSetArrays(TransferFunction& transfer)
    {
        // Each array gets its own copy of the count, so that the length read for one can't hide a
        // different length read for the other.
        UInt32 indexCount = m_BlendTreeConstantIndexCount;
        OffsetPtrArrayTransfer<SInt32> indices(m_BlendTreeConstantIndexArray, indexCount);
        transfer.Transfer(indices, "m_BlendTreeConstantIndexArray");
        UInt32 leafCount = m_BlendTreeConstantIndexCount;
        OffsetPtrArrayTransfer<LeafInfoConstant> leaves(m_LeafInfoArray, leafCount);
        transfer.Transfer(leaves, "m_LeafInfoArray");
        m_BlendTreeConstantIndexCount = leafCount;
        // For example, stored lengths of 2 and 1 keep the count 1 and null both pointers, so that
        // no index is ever paired with the wrong leaf info.
        if (indexCount != leafCount)
        {
            m_BlendTreeConstantIndexArray = nullptr;
            m_LeafInfoArray = nullptr;
        }
    }
};

// One way out of a selector. Unlike a TransitionConstant it passes when it has no conditions,
// which makes such an entry a default; entries placed after it are not reached.
struct SelectorTransitionConstant
{
    // Encoded like a transition's destination, so it may name another selector and routes can be
    // chained.
    UInt32 m_Destination;
    UInt32 m_ConditionConstantCount;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    SelectorTransitionConstant()
        : m_Destination(0)
        , m_ConditionConstantCount(0)
    {
    }
    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Destination);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ConditionConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<ConditionConstant>> conditions(m_ConditionConstantArray,
                                                                        m_ConditionConstantCount);
        transfer.Transfer(conditions, "m_ConditionConstantArray");
    }
};

// A junction that is never a current state itself. EvaluateSelectors passes through it within one
// step and takes its first transition whose conditions hold.
struct SelectorStateConstant
{
    UInt32 m_TransitionConstantCount;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    // Handed to the behaviour player with the state machine enter or exit message when a route
    // passes this selector.
    UInt32 m_FullPathID;
    bool m_IsEntry; // false for an exit selector

    SelectorStateConstant()
        : m_TransitionConstantCount(0)
        , m_FullPathID(0)
        , m_IsEntry(false)
    {
    }
    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_TransitionConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<SelectorTransitionConstant>> transitions(m_TransitionConstantArray,
                                                                                  m_TransitionConstantCount);
        transfer.Transfer(transitions, "m_TransitionConstantArray");
        TRANSFER(m_FullPathID);
        TRANSFER(m_IsEntry);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

// The constant side of one machine. Evaluation takes it by const reference and keeps what changes
// in the memory, so several instances can share one.
struct StateMachineConstant
{
    UInt32 m_StateConstantCount;
    // The memory's state indices and the destinations below 30000 are positions in this array.
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    UInt32 m_AnyStateTransitionConstantCount;
    // Consulted whatever the current state is, and before that state's own transitions when no
    // transition is running.
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    UInt32 m_SelectorStateConstantCount;
    // Destination 30000 + s selects entry s. A code beyond the array resolves to state 0.
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // The evaluation step doesn't read this; a route that resolves to no state falls back to state
    // 0.
    UInt32 m_DefaultState;
    UInt32 m_MotionSetCount;

    StateMachineConstant()
        : m_StateConstantCount(0)
        , m_AnyStateTransitionConstantCount(0)
        , m_SelectorStateConstantCount(0)
        , m_DefaultState(0)
        , m_MotionSetCount(0)
    {
    }
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_StateConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<StateConstant>> states(m_StateConstantArray, m_StateConstantCount);
        transfer.Transfer(states, "m_StateConstantArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_AnyStateTransitionConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<TransitionConstant>> any(m_AnyStateTransitionConstantArray,
                                                                  m_AnyStateTransitionConstantCount);
        transfer.Transfer(any, "m_AnyStateTransitionConstantArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_SelectorStateConstantCount);
        OffsetPtrArrayTransfer<OffsetPtr<SelectorStateConstant>> selectors(m_SelectorStateConstantArray,
                                                                           m_SelectorStateConstantCount);
        transfer.Transfer(selectors, "m_SelectorStateConstantArray");
        TRANSFER(m_DefaultState);
        TRANSFER(m_MotionSetCount);
    }
};

// Per instance.

struct StateMachineMemory
{
    // Sizes the weight array, so it is transferred before it.
    UInt32 m_MotionSetCount;
    OffsetPtr<float> m_MotionSetAutoWeightArray; // how much the machine animates each motion set
    // Stays on the state being left until a transition has ended; only then does it take over the
    // next state's index, time and duration.
    UInt32 m_CurrentStateIndex;
    UInt32 m_NextStateIndex;
    // Filled when a transition ends, with the state that was left; its duration is stored beside
    // it.
    UInt32 m_ExitStateIndex;
    // Position in the list named by m_TransitionSourceStateIndex. The two are set and cleared
    // together, since GetTransitionConstant finds the running transition from this memory.
    SInt32 m_TransitionIndex;            // -1 for none or a goto
    SInt32 m_TransitionSourceStateIndex; // -1 for the any-state list
    UInt32 m_TransitionType;             // TransitionType bits
    // The normalised time the last step ended at, where the next step begins. It isn't wrapped:
    // 2.25 means a quarter into the third loop.
    float m_CurrentStatePreviousTime;
    float m_NextStatePreviousTime;
    // Seconds for one loop at the state's speed. It can be 0 for a state without clips, and the
    // evaluation then divides by 1 instead.
    float m_CurrentStateDuration;
    float m_NextStateDuration;
    float m_ExitStateDuration;
    // The exit time for a transition that has one, otherwise the normalised time of the current
    // state when the transition was taken.
    float m_TransitionStartTime;
    // Progress of the blend, from 0 to its end at 1. It isn't clamped here; only the output's
    // blend factor is.
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    // Set when a goto or a transition took over from a running one. The current state then stays
    // the one being left and only the next state is replaced.
    bool m_InInterruptedTransition;
    bool m_InTransition;
    // Set for a transition started by a goto. Until it ends no listed transition is consulted, so
    // only another goto can replace it.
    bool m_InDynamicTransition;
    // Says that the input's goto request is waiting. An outside goto uses it, and so does
    // EvaluateTransitions, to hand the start time of the destination to the step of the next
    // state.
    bool m_ActiveGotoState;

    StateMachineMemory()
        : m_MotionSetCount(0)
        , m_CurrentStateIndex(0)
        , m_NextStateIndex(0)
        , m_ExitStateIndex(0)
        , m_TransitionIndex(-1)
        , m_TransitionSourceStateIndex(-1)
        , m_TransitionType(kTransitionTypeNormal)
        , m_CurrentStatePreviousTime(0)
        , m_NextStatePreviousTime(0)
        , m_CurrentStateDuration(0)
        , m_NextStateDuration(0)
        , m_ExitStateDuration(0)
        , m_TransitionStartTime(0)
        , m_TransitionTime(0)
        , m_TransitionDuration(0)
        , m_TransitionOffset(0)
        , m_InInterruptedTransition(false)
        , m_InTransition(false)
        , m_InDynamicTransition(false)
        , m_ActiveGotoState(false)
    {
    }
    static const char* GetTypeString() { return "StateMachineMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_MotionSetCount);
        OffsetPtrArrayTransfer<float> weights(m_MotionSetAutoWeightArray, m_MotionSetCount);
        transfer.Transfer(weights, "m_MotionSetAutoWeightArray");
        TRANSFER(m_CurrentStateIndex);
        TRANSFER(m_NextStateIndex);
        TRANSFER(m_ExitStateIndex);
        TRANSFER(m_TransitionIndex);
        TRANSFER(m_TransitionSourceStateIndex);
        TRANSFER(m_TransitionType);
        TRANSFER(m_CurrentStatePreviousTime);
        TRANSFER(m_NextStatePreviousTime);
        TRANSFER(m_CurrentStateDuration);
        TRANSFER(m_NextStateDuration);
        TRANSFER(m_ExitStateDuration);
        TRANSFER(m_TransitionStartTime);
        TRANSFER(m_TransitionTime);
        TRANSFER(m_TransitionDuration);
        TRANSFER(m_TransitionOffset);
        TRANSFER(m_InInterruptedTransition);
        TRANSFER(m_InTransition);
        TRANSFER(m_InDynamicTransition);
        TRANSFER(m_ActiveGotoState);
    }
};

// Serves two senders, told apart by m_StateID. A goto with an identifier is started by the
// transition steps; a request with 0 only carries a start time and is used up by StepState.
struct GotoStateRequest
{
    UInt32 m_StateID; // 0 when a transition filled the request
    float m_NormalizedTime;
    float m_TransitionDuration;
    // Progress the blend starts with: 0.5 begins a goto halfway through its transition.
    float m_TransitionTime;
    // Divided by the duration of the state it is applied to, then cleared so that it counts once.
    float m_TimeOffset; // seconds

    GotoStateRequest()
        : m_StateID(0)
        , m_NormalizedTime(0)
        , m_TransitionDuration(0)
        , m_TransitionTime(0)
        , m_TimeOffset(0)
    {
    }
};

// What one step is given. It is passed as const, but the goto request it points to is written
// during the step.
struct StateMachineInput
{
    float m_DeltaTime;
    ValueArray* m_Values;
    // One weight per motion set, saying how much its duration counts towards the state's. Null
    // means that motion set 0 alone decides.
    const float* m_MotionSetTimingWeightArray;
    GotoStateRequest* m_GotoStateInfo;
    // With the value 1, a state that has no message yet gets the enter message instead of the
    // update message.
    SInt32 m_FirstEval;
    // May be null, in which case no behaviour is fired and the machine counts as enabled.
    const StateMachineBehaviourPlayer* m_BehaviourPlayer;

    StateMachineInput()
        : m_DeltaTime(0)
        , m_Values(nullptr)
        , m_MotionSetTimingWeightArray(nullptr)
        , m_GotoStateInfo(nullptr)
        , m_FirstEval(0)
        , m_BehaviourPlayer(nullptr)
    {
    }
};

// The clips one side plays in one motion set; arrays hold the blend capacity.
struct BlendNode
{
    // Only the first m_BlendCount entries of the arrays are valid. Clearing a node resets just
    // this count and leaves old values behind it.
    UInt32 m_BlendCount;
    UInt32* m_ClipSlotArray;
    float* m_WeightArray;
    float* m_TimeScaleArray;
    bool* m_MirrorArray;
    float* m_CycleOffsetArray;

    BlendNode()
        : m_BlendCount(0)
        , m_ClipSlotArray(nullptr)
        , m_WeightArray(nullptr)
        , m_TimeScaleArray(nullptr)
        , m_MirrorArray(nullptr)
        , m_CycleOffsetArray(nullptr)
    {
    }
};

// What one side of the blend shows after a step: its clips, the span of time covered and the
// message for its state.
struct StateBlendOutput
{
    BlendNode* m_BlendNodeArray; // one per motion set
    // Together with the previous time this spans the current step; EvaluateTransition looks for
    // the exit time between the two.
    float m_NormalizedTime;
    float m_PreviousNormalizedTime;
    UInt32 m_StateID;
    UInt32 m_Message;
    bool m_IKOnFeet;
    bool m_WriteDefaultValues;

    StateBlendOutput()
        : m_BlendNodeArray(nullptr)
        , m_NormalizedTime(0)
        , m_PreviousNormalizedTime(0)
        , m_StateID(0)
        , m_Message(kMessageNone)
        , m_IKOnFeet(true)
        , m_WriteDefaultValues(true)
    {
    }
};

struct StateMachineOutput
{
    // 0 outside a transition. It is 1 in the step that ends one, when the memory already names the
    // next state as current; in the following step that state moves to the left side.
    float m_BlendFactor;      // weight of the right side
    StateBlendOutput m_Left;  // the current state
    StateBlendOutput m_Right; // the next state
    UInt32 m_MotionSetCount;
    UInt32 m_BlendCapacity;
    bool m_Interrupted;

    StateMachineOutput()
        : m_BlendFactor(0)
        , m_MotionSetCount(0)
        , m_BlendCapacity(0)
        , m_Interrupted(false)
    {
    }
};

// Scratch for the blend trees, one set per motion set. Both sides of a transition use it in turn,
// so a state's results must be copied to its blend nodes before the other state is evaluated.
struct StateWorkspace
{
    UInt32 m_MotionSetCount;
    animation::BlendTreeInput** m_BlendTreeInputArray;
    animation::BlendTreeOutput** m_BlendTreeOutputArray;
    animation::BlendTreeWorkspace** m_BlendTreeWorkspaceArray;

    StateWorkspace()
        : m_MotionSetCount(0)
        , m_BlendTreeInputArray(nullptr)
        , m_BlendTreeOutputArray(nullptr)
        , m_BlendTreeWorkspaceArray(nullptr)
    {
    }
};

struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace;
    const ValueArrayConstant* m_ValuesConstant;
    // Evaluation only raises these flags and leaves the trigger values alone, so a used trigger
    // still reads as set for the rest of the step.
    bool* m_TriggerResetArray; // one per bool or trigger value, by the value's bool index
    // The current state whose blend nodes (the output's left side) and duration the last step
    // left, when its blend trees read no parameter: a later step in that state would fill them
    // with the same values, so it keeps them. Null when the left side holds anything else. A
    // workspace is evaluated with the one animation set it was built with (the animator builds
    // both together), so the set takes no part in the match.
    const StateConstant* m_KeptState;
    // Stored because a kept state's step evaluates no tree and could not find the duration again.
    // Valid only while m_KeptState is set.
    float m_KeptStateDuration;

    StateMachineWorkspace()
        : m_StateWorkspace(nullptr)
        , m_ValuesConstant(nullptr)
        , m_TriggerResetArray(nullptr)
        , m_KeptState(nullptr)
        , m_KeptStateDuration(0)
    {
    }
};

// Carries the record a state's step has to fill in, and brings back the duration it found.
struct StateOutput
{
    float m_Duration;
    StateBlendOutput* m_StateBlendOutput;

    StateOutput()
        : m_Duration(0)
        , m_StateBlendOutput(nullptr)
    {
    }
};

struct TransitionInput
{
    const ValueArray* m_Values;
    float m_CurrentStateDuration;
    float m_CurrentTime;
    float m_PreviousTime;

    TransitionInput()
        : m_Values(nullptr)
        , m_CurrentStateDuration(0)
        , m_CurrentTime(0)
        , m_PreviousTime(0)
    {
    }
};

// Overshoot is 0 unless the transition fires through its exit time.
struct TransitionOutput
{
    bool m_DoTransition;
    float m_Overshoot; // normalised time passed beyond the exit time

    TransitionOutput()
        : m_DoTransition(false)
        , m_Overshoot(0)
    {
    }
};

struct TransitionMemory
{
    const ValueArrayConstant* m_ValuesConstant;
    bool m_InTransition;

    TransitionMemory()
        : m_ValuesConstant(nullptr)
        , m_InTransition(false)
    {
    }
};

// Build time: each links what it is given, copying only index and pointer arrays; null when the
// allocator runs out.
ConditionConstant* CreateConditionConstant(UInt32 mode, UInt32 eventID, float threshold,
                                           memory::Allocator& allocator);
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator);
TransitionConstant* CreateTransitionConstant(ConditionConstant** conditions, UInt32 conditionCount,
                                             UInt32 destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, UInt32 interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf,
                                             UInt32 fullPathID, UInt32 id, UInt32 userID,
                                             memory::Allocator& allocator);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator);
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant** conditions,
                                                             UInt32 conditionCount, UInt32 destination,
                                                             memory::Allocator& allocator);
void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator);
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant** transitions,
                                                   UInt32 transitionCount, UInt32 fullPathID, bool isEntry,
                                                   memory::Allocator& allocator);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator);
// blendTrees: one per motion set, null for none.
StateConstant* CreateStateConstant(TransitionConstant** transitions, UInt32 transitionCount, float speed,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, float cycleOffset,
                                   animation::BlendTreeConstant** blendTrees, UInt32 motionSetCount,
                                   UInt32 nameID, UInt32 pathID, UInt32 fullPathID, UInt32 tagID, bool loop,
                                   memory::Allocator& allocator);
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant** states, UInt32 stateCount,
                                                 UInt32 defaultState,
                                                 TransitionConstant** anyStateTransitions,
                                                 UInt32 anyStateCount, SelectorStateConstant** selectors,
                                                 UInt32 selectorCount, UInt32 motionSetCount,
                                                 memory::Allocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator);

// Lookups.
int GetStateIndex(const StateMachineConstant* constant, UInt32 id);
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, UInt32 motionSetIndex);
UInt32 GetTransitionInterruptionSourceCount(UInt32 interruptionSource);
UInt32 GetTransitionSource(UInt32 interruptionSource, UInt32 k);
// The result is stored with a taken transition. It depends on the memory's state indices, so it
// has to be asked for before the transition changes them.
int GetTransitionSourceStateIndex(UInt32 source, const StateMachineMemory& memory);
// Can be null, which callers test before they walk the list.
const OffsetPtr<TransitionConstant>* GetTransitionArray(const StateMachineConstant& constant, UInt32 source,
                                                        const StateMachineMemory& memory);
UInt32 GetTransitionCount(const StateMachineConstant& constant, UInt32 source,
                          const StateMachineMemory& memory);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant,
                                                const StateMachineMemory& memory);
bool IsCurrentTransitionAnyState(const StateMachineMemory& memory);

// Per-instance records.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant,
                                             memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineInput* CreateStateMachineInput(const StateMachineConstant& constant,
                                           memory::Allocator& allocator);
void DestroyStateMachineInput(StateMachineInput* input, memory::Allocator& allocator);
StateWorkspace* CreateStateWorkspace(UInt32 motionSetCount, UInt32 nodeCount, UInt32 blendCapacity,
                                     memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, UInt32 blendCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, UInt32 blendCapacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateOutput* CreateStateOutput(memory::Allocator& allocator);
void DestroyStateOutput(StateOutput* output, memory::Allocator& allocator);

// Evaluation.
// Inline: the layer pass asks after every machine step, and only a behaviour player can disable.
inline bool IsDisabled(const StateMachineInput& input)
{
    // A behaviour fired on the way can disable the sender, so code that may have fired one asks
    // again before it goes on.
    return input.m_BehaviourPlayer != nullptr && !input.m_BehaviourPlayer->IsSenderEnabled();
}
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* layout,
                       const ValueArray* values);
// Sets the reset flag of every trigger a mode-1 condition of the list reads.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, UInt32 count,
                            const ValueArrayConstant* layout, bool* resetFlags);
// Has a side effect when it succeeds: the triggers that the conditions read are flagged for reset.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input,
                        TransitionOutput& output, const TransitionMemory& memory,
                        StateMachineWorkspace& workspace);
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition,
                                const ValueArrayConstant* layout, const ValueArray* values);
// The state a destination resolves to through the selectors; 0 when none applies, when the route
// loops or when the sender was disabled on the way.
UInt32 EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* layout,
                         const ValueArray* values, UInt32 destination, const StateMachineInput& input,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace);
// listLimit: how many transitions of the list may fire, from its start. True when one was taken;
// overshoot then holds its exit-time overshoot.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* list, UInt32 listLimit, int sourceStateIndex,
                         const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, const TransitionInput& transitionInput,
                         float& overshoot);
// Appends to the blend nodes, so their counts must be cleared first. The result is the duration
// before the state's speed is applied.
float DoBlendTreeEvaluation(const StateConstant& state, StateBlendOutput& stateOutput,
                            StateWorkspace& workspace, const ValueArrayConstant* layout,
                            const StateMachineInput& input, float weightScale,
                            const animation::AnimationSet* animationSet);
// Evaluates the blend trees every time. It doesn't touch the workspace's kept state, which has to
// be dropped by the caller if the left side is refilled with another state's clips.
void EvaluateState(const ValueArrayConstant* layout, const StateConstant& state,
                   const StateMachineInput& input, StateMachineMemory& memory, StateOutput& stateOutput,
                   StateWorkspace& workspace, bool isCurrent, const animation::AnimationSet* animationSet);
// One workspace always sees the same animationSet (what it keeps from a step depends on it).
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace, const animation::AnimationSet* animationSet);
} // namespace statemachine
} // namespace kinetra
