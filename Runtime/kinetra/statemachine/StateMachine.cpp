/*
 * Builds and frees the records of a state machine and answers lookups on them. The constant data
 * is assembled from the bottom up: conditions go into transitions, transitions into states and
 * selectors, and those into the machine, each level linking records that were created before it.
 * Linking does not take ownership, so a destroyer frees a record and its own arrays but leaves the
 * linked records to whoever created them. Memory, workspace and output are then sized from the
 * finished machine constant. The lookups combine that constant with the indices in the memory to
 * find the transitions that apply.
 */
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Runtime/Serialize/AllowNameConversion.h"

#include <algorithm>
#include <cstring>

namespace kinetra
{
namespace statemachine
{
namespace
{
// Links count given records through a new pointer array.
template <class T>
bool LinkArray(memory::Allocator& allocator, T* const* items, UInt32 count, UInt32& countField,
               OffsetPtr<OffsetPtr<T>>& array)
{
    // The count is written only after the array exists, so a failed call leaves the count field as
    // it was.
    if (!memory::ConstructArray(allocator, count, 4, array))
        return false;
    countField = count;
    for (UInt32 i = 0; i < count; ++i)
        array[i] = items[i];
    return true;
}

// A record that links count given items through its own pointer array; null when either does
// not fit.
template <class T, class Item>
T* CreateLinking(memory::Allocator& allocator, Item* const* items, UInt32 count, UInt32 T::*countField,
                 OffsetPtr<OffsetPtr<Item>> T::*arrayField)
{
    // The member pointers name which count and array of T to fill, letting transitions and
    // selectors share this one path.
    T* record = memory::Construct<T>(allocator, 4);
    if (record != nullptr && !LinkArray(allocator, items, count, record->*countField, record->*arrayField))
    {
        // The only array this record could own is the one that failed, so freeing the record
        // itself is enough.
        allocator.Deallocate(record);
        return nullptr;
    }
    return record;
}

// Frees the pointer array and the record, but not the items pointed to. The caller still has to
// destroy those, and needs its own pointers to them because the array is gone afterwards.
template <class T, class Item>
void DestroyLinking(memory::Allocator& allocator, T* record, OffsetPtr<OffsetPtr<Item>> T::*arrayField)
{
    if (record == nullptr)
        return;
    memory::DeallocateArray(allocator, record->*arrayField);
    allocator.Deallocate(record);
}

// Returns raw storage that the caller must fill. Null means either a failed allocation or a count
// of zero, so callers have to look at the count to tell them apart. The default alignment of 4
// suits UInt32 and float elements.
template <class T> T* AllocateArray(memory::Allocator& allocator, UInt32 count, size_t align = 4)
{
    return count != 0 ? (T*)allocator.Allocate(count * sizeof(T), align) : nullptr;
}

// Allocates one node per motion set and, in each node, five parallel arrays of capacity entries.
// On false the arrays made so far stay attached to side, and the caller has to release them with
// DestroyBlendNodes.
bool CreateBlendNodes(StateBlendOutput& side, UInt32 motionSetCount, UInt32 capacity,
                      memory::Allocator& allocator)
{
    side.m_BlendNodeArray = AllocateArray<BlendNode>(allocator, motionSetCount, alignof(BlendNode));
    if (motionSetCount != 0 && side.m_BlendNodeArray == nullptr)
        return false;
    // Construct all the nodes before allocating any slot array. If an allocation fails part way,
    // DestroyBlendNodes still walks every node and must not read raw storage.
    for (UInt32 m = 0; m < motionSetCount; ++m)
        new (side.m_BlendNodeArray + m) BlendNode();
    // With no capacity the nodes exist without slot arrays. Going on would treat the null that
    // AllocateArray returns for zero entries as a failure.
    if (capacity == 0)
        return true;
    for (UInt32 m = 0; m < motionSetCount; ++m)
    {
        BlendNode& node = side.m_BlendNodeArray[m];
        node.m_ClipSlotArray = AllocateArray<UInt32>(allocator, capacity);
        node.m_WeightArray = AllocateArray<float>(allocator, capacity);
        node.m_TimeScaleArray = AllocateArray<float>(allocator, capacity);
        node.m_MirrorArray = AllocateArray<bool>(allocator, capacity, 1);
        node.m_CycleOffsetArray = AllocateArray<float>(allocator, capacity);
        if (node.m_ClipSlotArray == nullptr || node.m_WeightArray == nullptr ||
            node.m_TimeScaleArray == nullptr || node.m_MirrorArray == nullptr ||
            node.m_CycleOffsetArray == nullptr)
            return false;
    }
    return true;
}

// motionSetCount must be the value given to CreateBlendNodes, since the array does not store its
// own length. The pointer is cleared at the end, so a second call returns at once.
void DestroyBlendNodes(StateBlendOutput& side, UInt32 motionSetCount, memory::Allocator& allocator)
{
    if (side.m_BlendNodeArray == nullptr)
        return;
    for (UInt32 m = 0; m < motionSetCount; ++m)
    {
        BlendNode& node = side.m_BlendNodeArray[m];
        memory::Free(allocator, node.m_ClipSlotArray);
        memory::Free(allocator, node.m_WeightArray);
        memory::Free(allocator, node.m_TimeScaleArray);
        memory::Free(allocator, node.m_MirrorArray);
        memory::Free(allocator, node.m_CycleOffsetArray);
    }
    allocator.Deallocate(side.m_BlendNodeArray);
    side.m_BlendNodeArray = nullptr;
}
} // namespace

void StateConstant::InitializeClass()
{
    // The names are plain strings that the compiler does not check, so renaming the class or
    // m_PathID means changing them here as well.
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

ConditionConstant* CreateConditionConstant(UInt32 mode, UInt32 eventID, float threshold,
                                           memory::Allocator& allocator)
{
    ConditionConstant* condition = memory::Construct<ConditionConstant>(allocator, 4);
    if (condition == nullptr)
        return nullptr;
    condition->m_ConditionMode = mode;
    // Only modes that test a parameter store its ID; other modes keep the constructed value. The
    // range test relies on the enum values from kConditionModeIf to kConditionModeLess being
    // contiguous, so a mode inserted between them would get an ID too.
    if ((mode >= kConditionModeIf && mode <= kConditionModeLess) || mode == kConditionModeEquals ||
        mode == kConditionModeNotEqual)
        condition->m_EventID = eventID;
    // The threshold matters only to the four comparing modes. A kConditionModeIf condition gets an
    // ID but ignores the threshold passed in.
    if (mode == kConditionModeGreater || mode == kConditionModeLess || mode == kConditionModeEquals ||
        mode == kConditionModeNotEqual)
        condition->m_EventThreshold = threshold;
    return condition;
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator)
{
    memory::Free(allocator, condition);
}

// The conditions are linked in the order given and must outlive the transition. Destination and
// interruption source are stored without a range check; the interruption source is interpreted
// later by GetTransitionInterruptionSourceCount and GetTransitionSource.
TransitionConstant* CreateTransitionConstant(ConditionConstant** conditions, UInt32 conditionCount,
                                             UInt32 destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, UInt32 interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf,
                                             UInt32 fullPathID, UInt32 id, UInt32 userID,
                                             memory::Allocator& allocator)
{
    TransitionConstant* transition =
        CreateLinking(allocator, conditions, conditionCount, &TransitionConstant::m_ConditionConstantCount,
                      &TransitionConstant::m_ConditionConstantArray);
    if (transition == nullptr)
        return nullptr;
    transition->m_DestinationState = destination;
    transition->m_TransitionDuration = duration;
    transition->m_TransitionOffset = offset;
    transition->m_ExitTime = exitTime;
    transition->m_HasExitTime = hasExitTime;
    transition->m_InterruptionSource = interruptionSource;
    transition->m_OrderedInterruption = orderedInterruption;
    transition->m_CanTransitionToSelf = canTransitionToSelf;
    transition->m_FullPathID = fullPathID;
    transition->m_ID = id;
    transition->m_UserID = userID;
    return transition;
}

// The conditions survive this call and are destroyed one by one with DestroyConditionConstant.
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator)
{
    DestroyLinking(allocator, transition, &TransitionConstant::m_ConditionConstantArray);
}

// A reduced transition with only conditions and a destination: it carries no timing, interruption
// settings or IDs.
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant** conditions,
                                                             UInt32 conditionCount, UInt32 destination,
                                                             memory::Allocator& allocator)
{
    SelectorTransitionConstant* transition = CreateLinking(
        allocator, conditions, conditionCount, &SelectorTransitionConstant::m_ConditionConstantCount,
        &SelectorTransitionConstant::m_ConditionConstantArray);
    if (transition != nullptr)
        transition->m_Destination = destination;
    return transition;
}

void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator)
{
    DestroyLinking(allocator, transition, &SelectorTransitionConstant::m_ConditionConstantArray);
}

// Entry and exit selectors share this record and differ only in isEntry. The transitions are
// linked, not copied, and keep their order.
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant** transitions,
                                                   UInt32 transitionCount, UInt32 fullPathID, bool isEntry,
                                                   memory::Allocator& allocator)
{
    SelectorStateConstant* selector = CreateLinking(allocator, transitions, transitionCount,
                                                    &SelectorStateConstant::m_TransitionConstantCount,
                                                    &SelectorStateConstant::m_TransitionConstantArray);
    if (selector != nullptr)
    {
        selector->m_FullPathID = fullPathID;
        selector->m_IsEntry = isEntry;
    }
    return selector;
}

void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator)
{
    DestroyLinking(allocator, selector, &SelectorStateConstant::m_TransitionConstantArray);
}

// blendTrees holds one entry per motion set, and an entry may be null when the state has no tree
// for that set. The trees are linked and stay the caller's, while the index and leaf arrays belong
// to the state. Returns null when any allocation fails.
StateConstant* CreateStateConstant(TransitionConstant** transitions, UInt32 transitionCount, float speed,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, float cycleOffset,
                                   animation::BlendTreeConstant** blendTrees, UInt32 motionSetCount,
                                   UInt32 nameID, UInt32 pathID, UInt32 fullPathID, UInt32 tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* state = memory::Construct<StateConstant>(allocator, 4);
    if (state == nullptr)
        return nullptr;
    state->m_Speed = speed;
    state->m_IKOnFeet = ikOnFeet;
    state->m_WriteDefaultValues = writeDefaultValues;
    state->m_Mirror = mirror;
    state->m_CycleOffset = cycleOffset;
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_FullPathID = fullPathID;
    state->m_TagID = tagID;
    state->m_Loop = loop;
    // Only trees that exist get a place in the tree array, so they are counted before it is
    // allocated.
    UInt32 treeCount = 0;
    for (UInt32 m = 0; m < motionSetCount; ++m)
        treeCount += blendTrees[m] != nullptr ? 1 : 0;
    bool ok = LinkArray(allocator, transitions, transitionCount, state->m_TransitionConstantCount,
                        state->m_TransitionConstantArray) &&
              memory::ConstructArray(allocator, motionSetCount, 4, state->m_BlendTreeConstantIndexArray) &&
              memory::ConstructArray(allocator, motionSetCount, 4, state->m_LeafInfoArray) &&
              memory::ConstructArray(allocator, treeCount, 4, state->m_BlendTreeConstantArray);
    if (ok)
    {
        // Set the counts before the loop: if a leaf array fails to allocate, DestroyStateConstant
        // uses the index count to find the leaf arrays already made.
        state->m_BlendTreeConstantIndexCount = motionSetCount;
        state->m_BlendTreeCount = treeCount;
        // next is the position in the packed tree array, m the motion set. For trees {T0, null,
        // T2} the packed array is {T0, T2} and the index array {0, -1, 1}.
        SInt32 next = 0;
        for (UInt32 m = 0; m < motionSetCount && ok; ++m)
        {
            animation::BlendTreeConstant* tree = blendTrees[m];
            if (tree == nullptr)
            {
                state->m_BlendTreeConstantIndexArray[m] = -1;
                continue;
            }
            state->m_BlendTreeConstantArray[next] = tree;
            state->m_BlendTreeConstantIndexArray[m] = next++;
            // Leaf infos are indexed by motion set, not by packed tree position, so a set without
            // a tree keeps an empty entry.
            LeafInfoConstant& leaves = state->m_LeafInfoArray[m];
            const UInt32 count = animation::GetLeafCount(*tree);
            ok = memory::ConstructArray(allocator, count, 4, leaves.m_IDArray);
            if (ok)
            {
                leaves.m_Count = count;
                if (count != 0)
                    animation::FillLeafIDArray(*tree, leaves.m_IDArray.Get());
            }
        }
    }
    if (!ok)
    {
        // The transitions and trees passed in are untouched by this, so the caller can still free
        // them after a null return.
        DestroyStateConstant(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    // The ID arrays can be reached only through the leaf infos, so they have to go before the
    // array that holds them. The null test covers a state whose creation stopped before that array
    // was made.
    if (!state->m_LeafInfoArray.IsNull())
        for (UInt32 m = 0; m < state->m_BlendTreeConstantIndexCount; ++m)
            memory::DeallocateArray(allocator, state->m_LeafInfoArray[m].m_IDArray);
    memory::DeallocateArray(allocator, state->m_LeafInfoArray);
    memory::DeallocateArray(allocator, state->m_BlendTreeConstantArray);
    memory::DeallocateArray(allocator, state->m_TransitionConstantArray);
    memory::DeallocateArray(allocator, state->m_BlendTreeConstantIndexArray);
    allocator.Deallocate(state);
}

// Links the states, any-state transitions and selectors, which must outlive the machine. Their
// order matters: the position of a state in this array is the index used by defaultState,
// GetStateIndex and the state machine memory.
StateMachineConstant* CreateStateMachineConstant(StateConstant** states, UInt32 stateCount,
                                                 UInt32 defaultState,
                                                 TransitionConstant** anyStateTransitions,
                                                 UInt32 anyStateCount, SelectorStateConstant** selectors,
                                                 UInt32 selectorCount, UInt32 motionSetCount,
                                                 memory::Allocator& allocator)
{
    StateMachineConstant* constant = memory::Construct<StateMachineConstant>(allocator, 4);
    if (constant == nullptr)
        return nullptr;
    // The chain stops at the first array that fails, and the destroyer then releases the ones
    // already linked.
    if (!LinkArray(allocator, states, stateCount, constant->m_StateConstantCount,
                   constant->m_StateConstantArray) ||
        !LinkArray(allocator, anyStateTransitions, anyStateCount, constant->m_AnyStateTransitionConstantCount,
                   constant->m_AnyStateTransitionConstantArray) ||
        !LinkArray(allocator, selectors, selectorCount, constant->m_SelectorStateConstantCount,
                   constant->m_SelectorStateConstantArray))
    {
        DestroyStateMachineConstant(constant, allocator);
        return nullptr;
    }
    constant->m_DefaultState = defaultState;
    constant->m_MotionSetCount = motionSetCount;
    return constant;
}

// Frees the three pointer arrays and the machine only. States, transitions and selectors have to
// be destroyed separately.
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::DeallocateArray(allocator, constant->m_StateConstantArray);
    memory::DeallocateArray(allocator, constant->m_AnyStateTransitionConstantArray);
    memory::DeallocateArray(allocator, constant->m_SelectorStateConstantArray);
    allocator.Deallocate(constant);
}

// Linear search that returns the first match, or -1 for no match or a null machine.
int GetStateIndex(const StateMachineConstant* constant, UInt32 id)
{
    if (constant == nullptr)
        return -1;
    for (UInt32 i = 0; i < constant->m_StateConstantCount; ++i)
    {
        const StateConstant& state = *constant->m_StateConstantArray[i];
        // The ID may be that of the full path, the path or the bare name. All three are tried on
        // one state before moving to the next, so when two states share a name, the bare name
        // finds the earlier one.
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return (int)i;
    }
    return -1;
}

// Goes from motion set to packed position to tree. Null means that the set is out of range or that
// the state has no tree for it, which the index array records as -1.
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, UInt32 motionSetIndex)
{
    if (motionSetIndex >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const SInt32 index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || (UInt32)index >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// Says how many values of k a caller should pass to GetTransitionSource. The table is indexed by
// the enum value, so its order must match the enum; values of 5 and above give 0, meaning no
// source at all.
UInt32 GetTransitionInterruptionSourceCount(UInt32 interruptionSource)
{
    static const UInt32 kCounts[] = {0, 2, 2, 3, 3};
    return interruptionSource < 5 ? kCounts[interruptionSource] : 0;
}

// Gives the k-th place to look for an interrupting transition, in order of priority. For
// kInterruptionSourceThenDestination, k = 0, 1, 2 gives any state, the current state, then the
// next state.
UInt32 GetTransitionSource(UInt32 interruptionSource, UInt32 k)
{
    // Any-state transitions come first for every kind of interruption. This is why the non-zero
    // counts are one more than the number of states searched.
    if (k == 0)
        return kSourceAnyState;
    switch (interruptionSource)
    {
    case kInterruptionSource:
        return kSourceCurrentState;
    case kInterruptionDestination:
        return kSourceNextState;
    case kInterruptionSourceThenDestination:
        return k == 1 ? kSourceCurrentState : kSourceNextState;
    case kInterruptionDestinationThenSource:
        return k == 1 ? kSourceNextState : kSourceCurrentState;
    default:
        return kSourceAnyState;
    }
}

// Turns a source into a state index, with -1 standing for any state. The functions below and
// m_TransitionSourceStateIndex use the same convention.
int GetTransitionSourceStateIndex(UInt32 source, const StateMachineMemory& memory)
{
    if (source == kSourceCurrentState)
        return (int)memory.m_CurrentStateIndex;
    if (source == kSourceNextState)
        return (int)memory.m_NextStateIndex;
    return -1;
}

// Must choose its source exactly as GetTransitionCount does, since callers pair this pointer with
// that count. A state index past the end gives null here and 0 there.
const OffsetPtr<TransitionConstant>* GetTransitionArray(const StateMachineConstant& constant, UInt32 source,
                                                        const StateMachineMemory& memory)
{
    const int state = GetTransitionSourceStateIndex(source, memory);
    if (state < 0)
        return constant.m_AnyStateTransitionConstantArray.Get();
    if ((UInt32)state >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray[state]->m_TransitionConstantArray.Get();
}

UInt32 GetTransitionCount(const StateMachineConstant& constant, UInt32 source,
                          const StateMachineMemory& memory)
{
    const int state = GetTransitionSourceStateIndex(source, memory);
    if (state < 0)
        return constant.m_AnyStateTransitionConstantCount;
    if ((UInt32)state >= constant.m_StateConstantCount)
        return 0;
    return constant.m_StateConstantArray[state]->m_TransitionConstantCount;
}

// Resolves the transition recorded in the memory. A negative m_TransitionIndex means there is
// none; otherwise it indexes the any-state list or the list of the recorded source state. Both
// indices are checked against the constant, and one out of range gives null.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant,
                                                const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const UInt32 index = (UInt32)memory.m_TransitionIndex;
    // The source state is the one recorded in the memory, not the current state, because a
    // transition may also have been taken from the next state's list.
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < constant.m_AnyStateTransitionConstantCount
                   ? constant.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    if ((UInt32)memory.m_TransitionSourceStateIndex >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *constant.m_StateConstantArray[memory.m_TransitionSourceStateIndex];
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

// Looks only at the source index, so it does not tell whether a transition is recorded at all;
// GetTransitionConstant does that.
bool IsCurrentTransitionAnyState(const StateMachineMemory& memory)
{
    return memory.m_TransitionSourceStateIndex == -1;
}

// Holds one automatic weight per motion set. The count is copied from the constant, so a memory
// fits only machines with the same number of motion sets.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant,
                                             memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::Construct<StateMachineMemory>(allocator, 4);
    if (memory == nullptr)
        return nullptr;
    if (!memory::ConstructArray(allocator, constant.m_MotionSetCount, 4, memory->m_MotionSetAutoWeightArray))
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    // A new memory starts in the default state, which is an index into the machine's state array.
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    memory::DeallocateArray(allocator, memory->m_MotionSetAutoWeightArray);
    allocator.Deallocate(memory);
}

// The input has a fixed size, so the machine constant is not consulted.
StateMachineInput* CreateStateMachineInput(const StateMachineConstant&, memory::Allocator& allocator)
{
    return memory::Construct<StateMachineInput>(allocator, alignof(StateMachineInput));
}

void DestroyStateMachineInput(StateMachineInput* input, memory::Allocator& allocator)
{
    memory::Free(allocator, input);
}

// Creates a blend tree input, output and workspace for each motion set. nodeCount must cover the
// largest tree to be evaluated, as it sizes every tree workspace, and blendCapacity sizes every
// tree output.
StateWorkspace* CreateStateWorkspace(UInt32 motionSetCount, UInt32 nodeCount, UInt32 blendCapacity,
                                     memory::Allocator& allocator)
{
    StateWorkspace* workspace = memory::Construct<StateWorkspace>(allocator, alignof(StateWorkspace));
    if (workspace == nullptr)
        return nullptr;
    workspace->m_MotionSetCount = motionSetCount;
    bool ok = true;
    if (motionSetCount != 0)
    {
        // These arrays hold pointers, so they ask for an alignment of 8 rather than the default 4.
        workspace->m_BlendTreeInputArray =
            AllocateArray<animation::BlendTreeInput*>(allocator, motionSetCount, 8);
        workspace->m_BlendTreeOutputArray =
            AllocateArray<animation::BlendTreeOutput*>(allocator, motionSetCount, 8);
        workspace->m_BlendTreeWorkspaceArray =
            AllocateArray<animation::BlendTreeWorkspace*>(allocator, motionSetCount, 8);
        ok = workspace->m_BlendTreeInputArray != nullptr && workspace->m_BlendTreeOutputArray != nullptr &&
             workspace->m_BlendTreeWorkspaceArray != nullptr;
        if (ok)
            for (UInt32 m = 0; m < motionSetCount; ++m)
            {
                workspace->m_BlendTreeInputArray[m] = nullptr;
                workspace->m_BlendTreeOutputArray[m] = nullptr;
                workspace->m_BlendTreeWorkspaceArray[m] = nullptr;
            }
        for (UInt32 m = 0; m < motionSetCount && ok; ++m)
        {
            workspace->m_BlendTreeInputArray[m] = animation::CreateBlendTreeInput(allocator);
            workspace->m_BlendTreeOutputArray[m] = animation::CreateBlendTreeOutput(blendCapacity, allocator);
            workspace->m_BlendTreeWorkspaceArray[m] =
                animation::CreateBlendTreeWorkspace(nodeCount, allocator);
            ok = workspace->m_BlendTreeInputArray[m] != nullptr &&
                 workspace->m_BlendTreeOutputArray[m] != nullptr &&
                 workspace->m_BlendTreeWorkspaceArray[m] != nullptr;
        }
    }
    if (!ok)
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Unlike the constant records, the workspace owns what its arrays point to, so the elements are
// destroyed before the arrays.
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (UInt32 m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        if (workspace->m_BlendTreeInputArray != nullptr)
            animation::DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[m], allocator);
        if (workspace->m_BlendTreeOutputArray != nullptr)
            animation::DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[m], allocator);
        if (workspace->m_BlendTreeWorkspaceArray != nullptr)
            animation::DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[m], allocator);
    }
    memory::Free(allocator, workspace->m_BlendTreeInputArray);
    memory::Free(allocator, workspace->m_BlendTreeOutputArray);
    memory::Free(allocator, workspace->m_BlendTreeWorkspaceArray);
    allocator.Deallocate(workspace);
}

// One state workspace serves every state of the machine, so it is sized for the most demanding
// one.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, UInt32 blendCapacity,
                                                   memory::Allocator& allocator)
{
    // Takes the maximum, not the sum: trees of 3, 7 and 5 nodes need room for 7. Motion sets
    // without a tree are skipped, and a machine with no trees ends up with 0.
    UInt32 nodeCount = 0;
    for (UInt32 s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        for (UInt32 m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
            if (const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, m))
                nodeCount = std::max(nodeCount, tree->m_NodeCount);
    }
    StateMachineWorkspace* workspace =
        memory::Construct<StateMachineWorkspace>(allocator, alignof(StateMachineWorkspace));
    if (workspace == nullptr)
        return nullptr;
    workspace->m_StateWorkspace =
        CreateStateWorkspace(constant.m_MotionSetCount, nodeCount, blendCapacity, allocator);
    if (workspace->m_StateWorkspace == nullptr)
    {
        // Only the outer record exists at this point, because CreateStateWorkspace cleans up after
        // itself when it returns null.
        allocator.Deallocate(workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyStateWorkspace(workspace->m_StateWorkspace, allocator);
    allocator.Deallocate(workspace);
}

// Allocates blend nodes for a left and a right side, both with the same motion set count and
// capacity.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, UInt32 blendCapacity,
                                             memory::Allocator& allocator)
{
    StateMachineOutput* output =
        memory::Construct<StateMachineOutput>(allocator, alignof(StateMachineOutput));
    if (output == nullptr)
        return nullptr;
    // Store the count before creating any nodes, because DestroyStateMachineOutput reads it to
    // walk them if creation fails part way.
    output->m_MotionSetCount = constant.m_MotionSetCount;
    output->m_BlendCapacity = blendCapacity;
    if (!CreateBlendNodes(output->m_Left, constant.m_MotionSetCount, blendCapacity, allocator) ||
        !CreateBlendNodes(output->m_Right, constant.m_MotionSetCount, blendCapacity, allocator))
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // A side whose node array was never allocated is skipped inside DestroyBlendNodes, so this
    // also handles an output where only the left side was made.
    DestroyBlendNodes(output->m_Left, output->m_MotionSetCount, allocator);
    DestroyBlendNodes(output->m_Right, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

// Allocates no arrays, so freeing the record is all that DestroyStateOutput has to do.
StateOutput* CreateStateOutput(memory::Allocator& allocator)
{
    return memory::Construct<StateOutput>(allocator, alignof(StateOutput));
}

void DestroyStateOutput(StateOutput* output, memory::Allocator& allocator)
{
    memory::Free(allocator, output);
}
} // namespace statemachine
} // namespace kinetra
