/*
 * Loads, checks, stores and releases an animator controller: a tree of constants linked by offset
 * pointers, plus the clips and behaviours it refers to. Transfer moves the fields through a stream
 * and, on the reading transfers, ends in CheckReadConstant, which runs ControllerConstantIsValid
 * over the tree and empties the object on failure. AwakeFromLoad then builds the clip bindings
 * from a constant that passed. The constant read from a stream and the bindings share m_Allocator,
 * so FreeAsset drops both together. Paths that replace or clear the constant on a live object
 * notify its users first.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/ControllerTransfer.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <type_traits>
#include <vector>

using kinetra::animation::BlendTreeConstant;
using kinetra::animation::BlendTreeNodeConstant;
using kinetra::animation::ControllerConstant;
using kinetra::animation::LayerConstant;
namespace statemachine = kinetra::statemachine;

namespace kinetra
{
namespace animation
{
namespace
{
// A null array is fine as long as its count is zero, so an empty list needs no storage. A count of
// 3 with a null array fails, which lets later loops index up to the count without testing the
// pointer again.
template <class T> bool ArrayPresent(UInt32 count, const OffsetPtr<T>& array)
{
    return count == 0 || !array.IsNull();
}

// An array of links whose every link is set.
template <class T> bool LinksPresent(UInt32 count, const OffsetPtr<OffsetPtr<T>>& array)
{
    // The array itself must be known to exist before its elements are looked at, otherwise the
    // loop would index through a null pointer.
    if (!ArrayPresent(count, array))
        return false;
    for (UInt32 i = 0; i < count; ++i)
        if (array[i].IsNull())
            return false;
    return true;
}

// Returns false whatever the input, so a check can record its message and leave in one statement.
// The pointer is stored as it is, not the text, so the message must outlive the call; the callers
// here pass string literals.
bool Fail(const char** error, const char* what)
{
    *error = what;
    return false;
}

// Marks "no clip", "no destination" or "no state machine" in an index field. Being the largest
// UInt32, it fails an ordinary range test, so code that permits it has to test for it first.
const UInt32 kNone = 0xFFFFFFFFu;

// With 4 clips, the IDs 0 to 3 and kNone pass, while 4 fails.
bool ClipIDValid(UInt32 id, UInt32 clipCount)
{
    return id == kNone || id < clipCount;
}

// Checks one tree node by node in array order. The caller has no need to know the root or the
// depth, since the rule on child order already makes a walk from a node finite.
bool BlendTreeIsValid(const BlendTreeConstant& tree, UInt32 clipCount, const char** error)
{
    if (!LinksPresent(tree.m_NodeCount, tree.m_NodeArray))
        return Fail(error, "a blend tree's nodes are missing");
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const UInt32 n = node.m_ChildCount;
        // Rejecting unknown types here is what lets the default branch of the switch below treat
        // whatever is neither 1D nor direct as a 2D blend. A type added after kBlendDirect would
        // be refused until this test changes.
        if (node.m_BlendType > kBlendDirect)
            return Fail(error, "a blend tree node has an unknown blend type");
        if (!ArrayPresent(n, node.m_ChildIndices))
            return Fail(error, "a blend tree node's children are missing");
        // Children come after their parent, so no walk can loop or leave the nodes.
        for (UInt32 c = 0; c < n; ++c)
            if (node.m_ChildIndices[c] <= i || node.m_ChildIndices[c] >= tree.m_NodeCount)
                return Fail(error, "a blend tree node's child does not come after it inside the tree");
        // Applies to inner nodes as well as leaves; a node without a clip passes by carrying
        // kNone.
        if (!ClipIDValid(node.m_ClipID, clipCount))
            return Fail(error, "a blend tree leaf names a clip the controller does not list");
        // A node without children has nothing to blend, so its blend data may be absent and is not
        // looked at.
        if (n == 0)
            continue;
        // The three kinds of blend data are separate links, and a node needs just the one its type
        // uses. The others may stay null, so the pointers are tested inside the matching case and
        // not here.
        const Blend1dDataConstant* d1 = node.m_Blend1dData.Get();
        const Blend2dDataConstant* d2 = node.m_Blend2dData.Get();
        const BlendDirectDataConstant* dd = node.m_BlendDirectData.Get();
        switch (node.m_BlendType)
        {
        case kBlend1D:
            if (d1 == nullptr || d1->m_ChildCount != n || !ArrayPresent(n, d1->m_ChildThresholdArray))
                return Fail(error, "a 1D blend node does not hold one threshold per child");
            break;
        case kBlendDirect:
            if (dd == nullptr || dd->m_ChildBlendEventIDCount != n ||
                !ArrayPresent(n, dd->m_ChildBlendEventIDArray))
                return Fail(error, "a direct blend node does not hold one parameter per child");
            break;
        default:
        {
            if (d2 == nullptr || d2->m_ChildCount != n || !ArrayPresent(n, d2->m_ChildPositionArray))
                return Fail(error, "a 2D blend node does not hold one position per child");
            // This type needs positions alone, so the magnitude, pair and neighbour tables
            // demanded below are not required of it.
            if (node.m_BlendType == kBlendSimpleDirectional2D)
                break;
            // The product is taken in 64 bits because 65536 children would give 0 in 32 bits, and
            // an empty pair table would then match. For 3 children the tables must hold 9 entries,
            // one for each ordered pair. Magnitudes are demanded of the freeform directional type
            // alone.
            const UInt64 pairs = (UInt64)n * n;
            if ((node.m_BlendType == kBlendFreeformDirectional2D &&
                 (d2->m_ChildMagnitudeCount != n || !ArrayPresent(n, d2->m_ChildMagnitudeArray))) ||
                d2->m_ChildPairVectorCount != pairs || d2->m_ChildPairAvgMagInvCount != pairs ||
                !ArrayPresent(d2->m_ChildPairVectorCount, d2->m_ChildPairVectorArray) ||
                !ArrayPresent(d2->m_ChildPairAvgMagInvCount, d2->m_ChildPairAvgMagInvArray))
                return Fail(error,
                            "a freeform 2D blend node's pair arrays do not hold child count squared entries");
            if (d2->m_ChildNeighborListCount != n || !ArrayPresent(n, d2->m_ChildNeighborListArray))
                return Fail(error, "a freeform 2D blend node does not hold one neighbour list per child");
            // Each child owns a list of other children's indices. The lists may be empty or differ
            // in length, but an entry must stay below the child count because it indexes the
            // per-child arrays.
            for (UInt32 c = 0; c < n; ++c)
            {
                const MotionNeighborList& list = d2->m_ChildNeighborListArray[c];
                if (!ArrayPresent(list.m_Count, list.m_NeighborArray))
                    return Fail(error, "a neighbour list is missing");
                for (UInt32 k = 0; k < list.m_Count; ++k)
                    if (list.m_NeighborArray[k] >= n)
                        return Fail(error, "a neighbour list names a child the node does not have");
            }
        }
        }
    }
    return true;
}

// A destination shares one number range between states and selectors: values below
// kSelectorStateEncoding are state indices, the rest are selector indices with that constant
// added. With 3 selectors, kSelectorStateEncoding + 2 passes and kSelectorStateEncoding + 3 fails.
bool DestinationValid(UInt32 destination, const statemachine::StateMachineConstant& machine)
{
    // Must come before the range tests, since kNone would otherwise be taken for a selector index
    // and refused.
    if (destination == kNone)
        return true;
    if (destination < statemachine::kSelectorStateEncoding)
        return destination < machine.m_StateConstantCount;
    return destination - statemachine::kSelectorStateEncoding < machine.m_SelectorStateConstantCount;
}

// Serves both the transitions of a single state and the any-state transitions of the machine.
// Selector transitions have their own type and are checked in StateMachineIsValid.
bool TransitionsValid(UInt32 count, const OffsetPtr<OffsetPtr<statemachine::TransitionConstant>>& transitions,
                      const statemachine::StateMachineConstant& machine, const char** error)
{
    if (!LinksPresent(count, transitions))
        return Fail(error, "a transition is missing");
    for (UInt32 t = 0; t < count; ++t)
    {
        const statemachine::TransitionConstant& transition = *transitions[t];
        if (!LinksPresent(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray))
            return Fail(error, "a transition's condition is missing");
        if (!DestinationValid(transition.m_DestinationState, machine))
            return Fail(error, "a transition leads to a state or selector the state machine does not have");
    }
    return true;
}

// Checks the parts in order of dependence: the links to states and selectors first, because the
// later loops dereference them, then the transitions, then what the states play. It stops at the
// first fault, so the message describes that one alone.
bool StateMachineIsValid(const statemachine::StateMachineConstant& machine, UInt32 clipCount,
                         const char** error)
{
    if (!LinksPresent(machine.m_StateConstantCount, machine.m_StateConstantArray) ||
        !LinksPresent(machine.m_SelectorStateConstantCount, machine.m_SelectorStateConstantArray))
        return Fail(error, "a state or selector is missing");
    // A machine without states has no valid default index, so the test is skipped for it.
    if (machine.m_StateConstantCount != 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
        return Fail(error, "the default state is not a state of its state machine");
    if (!TransitionsValid(machine.m_AnyStateTransitionConstantCount,
                          machine.m_AnyStateTransitionConstantArray, machine, error))
        return false;
    for (UInt32 s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const statemachine::SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!LinksPresent(selector.m_TransitionConstantCount, selector.m_TransitionConstantArray))
            return Fail(error, "a selector transition is missing");
        for (UInt32 t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const statemachine::SelectorTransitionConstant& transition =
                *selector.m_TransitionConstantArray[t];
            if (!LinksPresent(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray))
                return Fail(error, "a selector transition's condition is missing");
            if (!DestinationValid(transition.m_Destination, machine))
                return Fail(
                    error,
                    "a selector transition leads to a state or selector the state machine does not have");
        }
    }
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
        if (!TransitionsValid(state.m_TransitionConstantCount, state.m_TransitionConstantArray, machine,
                              error))
            return false;
        // One count covers two parallel arrays: entry m of the index array picks the tree for
        // motion set m, and entry m of the leaf infos lists the clips of that same set.
        const UInt32 sets = state.m_BlendTreeConstantIndexCount;
        if (!ArrayPresent(sets, state.m_BlendTreeConstantIndexArray) ||
            !ArrayPresent(sets, state.m_LeafInfoArray))
            return Fail(error, "a state's blend tree indices and leaf infos differ in length");
        if (!LinksPresent(state.m_BlendTreeCount, state.m_BlendTreeConstantArray))
            return Fail(error, "a state's blend tree is missing");
        for (UInt32 m = 0; m < sets; ++m)
        {
            // The index is signed so that -1 can stand for a motion set without a tree. With 2
            // trees, -1, 0 and 1 pass, while -2 and 2 fail. The negative case is settled before
            // the cast to unsigned.
            const SInt32 index = state.m_BlendTreeConstantIndexArray[m];
            if (index != -1 && (index < 0 || (UInt32)index >= state.m_BlendTreeCount))
                return Fail(error, "a state's blend tree index names a tree the state does not have");
            const statemachine::LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
            if (!ArrayPresent(leaves.m_Count, leaves.m_IDArray))
                return Fail(error, "a state's leaf clips are missing");
            // Unlike the clip ID of a blend tree node, a leaf entry may not be kNone: it has to
            // name a listed clip.
            for (UInt32 k = 0; k < leaves.m_Count; ++k)
                if (leaves.m_IDArray[k] >= clipCount)
                    return Fail(error, "a state's leaf names a clip the controller does not list");
        }
        // Trees are checked through the state's own array rather than through the index array, so
        // one that no motion set uses is still checked, and one used by several sets is checked
        // once.
        for (UInt32 b = 0; b < state.m_BlendTreeCount; ++b)
            if (!BlendTreeIsValid(*state.m_BlendTreeConstantArray[b], clipCount, error))
                return false;
    }
    return true;
}

// The kinds' lengths of the default values; a parameter's index lies inside its kind.
bool ValuesValid(const ControllerConstant& constant, const char** error)
{
    const ValueArrayConstant* layout = constant.m_Values.Get();
    const ValueArray* values = constant.m_DefaultValues.Get();
    if (values != nullptr && (!ArrayPresent(values->m_BoolCount, values->m_BoolValues) ||
                              !ArrayPresent(values->m_IntCount, values->m_IntValues) ||
                              !ArrayPresent(values->m_FloatCount, values->m_FloatValues) ||
                              !ArrayPresent(values->m_PositionCount, values->m_PositionValues) ||
                              !ArrayPresent(values->m_QuaternionCount, values->m_QuaternionValues) ||
                              !ArrayPresent(values->m_ScaleCount, values->m_ScaleValues)))
        return Fail(error, "a default value array is missing");
    // Without a parameter list there are no indices to check, and default values on their own are
    // acceptable.
    if (layout == nullptr)
        return true;
    if (!ArrayPresent(layout->m_Count, layout->m_ValueArray))
        return Fail(error, "the parameter list is missing");
    for (UInt32 i = 0; i < layout->m_Count; ++i)
    {
        const ValueConstant& parameter = layout->m_ValueArray[i];
        // Stays 0 when the default values are missing, so a parameter of a known type then fails
        // the test below whatever its index.
        UInt32 length = 0;
        switch (parameter.m_Type)
        {
        case kFloatType:
            length = values ? values->m_FloatCount : 0;
            break;
        case kInt32Type:
            length = values ? values->m_IntCount : 0;
            break;
        case kBoolType:
        // Triggers keep their value in the bool array, so both types share one index range.
        case kTriggerType:
            length = values ? values->m_BoolCount : 0;
            break;
        case kPositionType:
            length = values ? values->m_PositionCount : 0;
            break;
        case kQuaternionType:
            length = values ? values->m_QuaternionCount : 0;
            break;
        case kScaleType:
            length = values ? values->m_ScaleCount : 0;
            break;
        default:
            continue; // a kind the runtime never reads
        }
        if (parameter.m_Index >= length)
            return Fail(error, "a parameter's index lies outside its default values");
    }
    return true;
}
} // namespace

// Entry point of the checks, returning true when the constant can be walked without leaving its
// arrays. The error text is set just on failure, so the caller supplies the initial value. The
// clip count must be that of the clip list belonging to this constant, since clip IDs are measured
// against it.
bool ControllerConstantIsValid(const ControllerConstant& constant, UInt32 clipCount, const char** error)
{
    if (!LinksPresent(constant.m_LayerCount, constant.m_LayerArray) ||
        !LinksPresent(constant.m_StateMachineCount, constant.m_StateMachineArray))
        return Fail(error, "a layer or state machine is missing");
    if (!ValuesValid(constant, error))
        return false;
    // Has to finish for the whole list before the leaf counting below, which reads the states and
    // their leaf infos without testing a pointer.
    for (UInt32 s = 0; s < constant.m_StateMachineCount; ++s)
        if (!StateMachineIsValid(*constant.m_StateMachineArray[s], clipCount, error))
            return false;
    // Leaf slots run layer by layer over every state; each state's leaves lie inside them.
    UInt64 slots = 0;
    for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // A layer without a state machine contributes no leaf slots.
        if (layer.m_StateMachineIndex == kNone)
            continue;
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return Fail(error, "a layer names a state machine the controller does not have");
        const skeleton::SkeletonMask* mask = layer.m_SkeletonMask.Get();
        if (mask != nullptr && !ArrayPresent(mask->m_Count, mask->m_Data))
            return Fail(error, "a layer's skeleton mask is missing");
        const statemachine::StateMachineConstant& machine =
            *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
            // A state may hold fewer motion sets than the layer asks for; it then adds nothing,
            // and the test keeps the index inside the leaf info array.
            if (layer.m_StateMachineMotionSetIndex < state.m_BlendTreeConstantIndexCount)
                slots += state.m_LeafInfoArray[layer.m_StateMachineMotionSetIndex].m_Count;
        }
    }
    // A second pass is needed because the total is known only after the last layer. It covers the
    // motion sets that no layer uses, too.
    for (UInt32 s = 0; s < constant.m_StateMachineCount; ++s)
    {
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[s];
        for (UInt32 i = 0; i < machine.m_StateConstantCount; ++i)
        {
            const statemachine::StateConstant& state = *machine.m_StateConstantArray[i];
            for (UInt32 m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
            {
                const statemachine::LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
                // With 5 slots, offset 2 and count 3 end at 5 and pass, while offset 3 and count 3
                // end at 6 and fail. The offset is widened before the addition so the sum cannot
                // wrap. An empty leaf list may hold any offset, as nothing is read through it.
                if (leaves.m_Count != 0 && (UInt64)leaves.m_IndexOffset + leaves.m_Count > slots)
                    return Fail(error, "a state's leaf offset lies outside the controller's leaves");
            }
        }
    }
    return true;
}
} // namespace animation
} // namespace kinetra

namespace
{
// The stored name of the behaviours' class: the scripting library's, which this one does not see.
struct StateMachineBehaviourReference
{
    static const char* GetClassStringStatic() { return "VudiDoverezor"; }
};

// Data of version 4 and older listed the behaviours as records of one reference each.
struct StateMachineBehaviourInfo
{
    PPtr<StateMachineBehaviourReference> m_Behaviour;

    static const char* GetTypeString() { return "StateMachineBehaviourInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Behaviour); }
};

// Builds the constant in the allocator's memory with placement new, so it must not be deleted: its
// storage goes when the allocator releases its blocks. Returns null when the allocation fails,
// which callers test for.
ControllerConstant* MakeEmptyConstant(kinetra::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ControllerConstant), 4);
    return memory != nullptr ? new (memory) ControllerConstant() : nullptr;
}

// What a stored size may reserve: no more than the bytes the stream still holds.
template <class TransferFunction> size_t ReserveLimit(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false>>::value ||
                  std::is_same<TransferFunction, StreamedBinaryRead<true>>::value ||
                  std::is_same<TransferFunction, SafeBinaryRead>::value)
        return transfer.GetCachedReader().GetBytesLeft();
    return 0;
}

// Turns a changed motion into a changed controller, so those who use the controller hear of an
// edit to a clip it depends on. The cast relies on the handler being registered for this class's
// ID alone.
void ControllerDidModifyMotion(void* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->OnInvalidateAnimatorController();
}
} // namespace

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
    , m_Allocator(4096)
    , m_Controller(nullptr)
    , m_AnimationSetBindings(nullptr)
    , m_ControllerSize(0)
    , m_AnimationClips(kMemDynamicArray)
    , m_StateMachineBehaviours(kMemDynamicArray)
    , m_MultiThreadedStateMachine(true)
{
}

// Frees without notifying. The notice to users belongs to ClearAsset, which MainThreadCleanup
// calls.
AnimatorController::~AnimatorController()
{
    FreeAsset();
}

void AnimatorController::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMotion, ControllerDidModifyMotion,
                                              kMessageParameterNone);
}

// An unknown ID gives an empty string, not an error, so callers cannot tell it from an ID stored
// with an empty name.
std::string AnimatorController::StringFromID(unsigned int id) const
{
    const TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode)
{
    // Makes repeated calls harmless: existing bindings are kept until FreeAsset resets the
    // pointer. A controller left empty by a failed read has no constant and gets no bindings.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    RegisterAnimationClips();
    // Released with the allocator's blocks.
    m_AnimationSetBindings = OrvexEngine::Animation::CreateAnimationSetBindings(m_Controller, m_AnimationClips,
                                                                                m_Allocator);
}

void AnimatorController::OnInvalidateAnimatorController()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

// Returns the object to its empty state without telling the users. The two pointers are cleared
// along with the allocator release because they would otherwise point into freed blocks. It may be
// called repeatedly, as the destructor does after an earlier cleanup.
void AnimatorController::FreeAsset()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    m_Allocator.ReleaseAll();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.Clear();
}

void AnimatorController::ClearAsset()
{
    // Users tear down what they built from the records while the records are still there.
    NotifyObjectUsers(kDidModifyAnimatorController);
    FreeAsset();
}

void AnimatorController::MainThreadCleanup()
{
    // ClearAsset has told the users already: the lists only unlink.
    ClearAsset();
    UnlinkAll();
    RuntimeAnimatorController::Super::MainThreadCleanup();
}

// The notice goes out before the pointer changes, so users can still reach the old constant while
// they let go of it. The constant is taken by pointer and not copied, so its memory must last as
// long as the controller uses it.
void AnimatorController::SetAsset(ControllerConstant* constant, UInt32 size)
{
    NotifyObjectUsers(kDidModifyAnimatorController);
    m_Controller = constant;
    m_ControllerSize = size;
}

// A range of start 4 and count 3 needs at least 7 indices. The start is widened before the
// addition, so a start near the 32-bit limit cannot wrap to a small sum and pass.
bool AnimatorController::BehaviourRangesValid() const
{
    const UInt64 indices = m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.size();
    for (const auto& pair : m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges)
        if ((UInt64)pair.second.m_StartIndex + pair.second.m_Count > indices)
            return false;
    return true;
}

// Decides whether what was read may stay. A failed stream skips the checks, since half-read data
// says nothing useful; otherwise the behaviour ranges are tested first and the constant after
// them. On any fault the object is emptied as a whole, so no clips or behaviours remain without
// their controller.
void AnimatorController::CheckReadConstant(bool failed)
{
    const char* error = "";
    if (!failed && !BehaviourRangesValid())
        error = "a behaviour range reaches past the behaviour indices";
    else if (!failed &&
             (m_Controller == nullptr || kinetra::animation::ControllerConstantIsValid(
                                             *m_Controller, (UInt32)m_AnimationClips.size(), &error)))
        return;
    if (failed)
        ErrorStringObject(
            Format("The animator controller '%s' could not be read; it is left empty.", GetName()), this);
    else
        ErrorStringObject(
            Format(
                "The animator controller '%s' holds a controller that cannot be used (%s); it is left empty.",
                GetName(), error),
            this);
    FreeAsset();
}

// Handles the size and the constant together, the size coming first because a read uses it to
// reserve memory before the constant arrives.
template <class TransferFunction> void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        // Described from a default constant made aside: building a type tree changes nothing.
        kinetra::memory::ChainedAllocator scratch(4096);
        // The user data carries the allocator for the transfer, so it points at the scratch one
        // while the default constant is described. It must be set back before scratch goes out of
        // scope, or the rest of the transfer would hold a dangling pointer.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&scratch));
        if (ControllerConstant* constant = MakeEmptyConstant(scratch))
            transfer.Transfer(*constant, "m_Controller");
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
    }
    else
    {
        // A write of an empty controller also gets here, so that there is a default constant to
        // write. An existing constant is kept and transferred in place.
        if (m_Controller == nullptr && !transfer.HasFailed())
        {
            if constexpr (!std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value)
            {
                const size_t limit = ReserveLimit(transfer);
                // The stored size is a hint from the data and is capped by what the stream can
                // still deliver: a size of 1000000 with 500 bytes left reserves 500.
                m_Allocator.Reserve(m_ControllerSize < limit ? m_ControllerSize : limit);
            }
            m_Controller = MakeEmptyConstant(m_Allocator);
        }
        // Reached when the allocation failed or the stream had failed before a constant was made.
        // A read marks its stream corrupted here, since the fields that follow could no longer be
        // found at the right place.
        if (m_Controller == nullptr)
        {
            if constexpr (!std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value)
                transfer.GetCachedReader().SetCorrupted();
        }
        else if (!transfer.HasFailed())
            transfer.Transfer(*m_Controller, "m_Controller");
    }
}

template <class TransferFunction>
void AnimatorController::TransferBehaviours(TransferFunction& transfer, const char* name)
{
    // The references go through the stored class name; the list keeps its own type.
    dynamic_array<PPtr<StateMachineBehaviourReference>> references(kMemTempAlloc);
    // Leaving the elements uninitialized is fine because the loop overwrites them all; the same
    // holds for the resize after the transfer.
    references.resize_uninitialized(m_StateMachineBehaviours.size());
    for (size_t i = 0; i < m_StateMachineBehaviours.size(); ++i)
        references[i] = PPtr<StateMachineBehaviourReference>(m_StateMachineBehaviours[i].GetInstanceID());
    transfer.Transfer(references, name);
    // Copying back serves reads, which may change the length, and remaps, which may change the
    // IDs. After a write it restores the same values.
    m_StateMachineBehaviours.resize_uninitialized(references.size());
    for (size_t i = 0; i < references.size(); ++i)
        m_StateMachineBehaviours[i] = PPtr<VudiDoverezor>(references[i].GetInstanceID());
}

// One function covers reading, writing, type description and reference remapping, with
// compile-time branches for the differences. The order of the fields is the order in the stream,
// so moving one changes the format.
template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    constexpr bool kReads = std::is_same<TransferFunction, StreamedBinaryRead<false>>::value ||
                            std::is_same<TransferFunction, StreamedBinaryRead<true>>::value ||
                            std::is_same<TransferFunction, SafeBinaryRead>::value;
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The previous user data is kept and put back at the end, so an outer user of the same
    // transfer finds its own value again.
    void* previous = transfer.GetUserData();
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The blob and the table hold no object references.
        TransferConstant(transfer);
        TRANSFER(m_TOS);
    }
    TRANSFER(m_AnimationClips);
    // Holds ranges and indices but no references, so a remap has nothing to do here either.
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        TRANSFER(m_StateMachineBehaviourVectorDescription);
    TransferBehaviours(transfer, "m_StateMachineBehaviours");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // The old records are appended after the current list has been transferred, because
        // TransferBehaviours resizes that list and would discard entries added earlier.
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            std::vector<StateMachineBehaviourInfo> infos;
            transfer.Transfer(infos, "m_Behaviours");
            for (const StateMachineBehaviourInfo& info : infos)
                m_StateMachineBehaviours.push_back(PPtr<VudiDoverezor>(info.m_Behaviour.GetInstanceID()));
        }
    }
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        transfer.Align();
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHideInEditorMask);
    }
    transfer.SetUserData(previous);
    // Comes last because the checks need the clip count and the behaviour ranges, which are read
    // after the constant.
    if constexpr (kReads)
        CheckReadConstant(transfer.HasFailed());
}

#define ORVEX_CONTROLLER_REDIRECT(TransferType)                                                              \
    void AnimatorController::VirtualRedirectTransfer(TransferType& transfer)                                 \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// The Transfer template is defined in this source file, so the types it must serve are listed
// here; a new transfer type needs a line of its own.
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CONTROLLER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CONTROLLER_REDIRECT(SafeBinaryRead)
ORVEX_CONTROLLER_REDIRECT(ProxyTransfer)
ORVEX_CONTROLLER_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_CONTROLLER_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AnimatorController, "AnimatorController", false)

void RegisterClass_AnimatorController()
{
    // InitializeClass is passed as a callback, and the handler for modified motions is registered
    // when that runs, not here.
    RegisterInitializeClassCallback(AnimatorController::GetClassIDStatic(), AnimatorController::RegisterClass,
                                    AnimatorController::InitializeClass, nullptr,
                                    AnimatorController::CleanupClass);
}
