// The Animator's own state machine behaviours (shared or cloned from its controller's), the calls
// it makes to them for the messages of a step, and the animation events of the clips it played.
// Main thread only.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>

namespace sm = kinetra::statemachine;

namespace
{
// Looks the object up by instance ID at the moment of the call, so nothing here keeps a raw
// pointer between steps. ID 0 is answered without a lookup, and an object that is gone or of
// another class gives null, so each caller tests the result.
VudiDoverezor* ResolveBehaviour(const PPtr<VudiDoverezor>& reference)
{
    const int id = reference.GetInstanceID();
    return id != 0 ? dynamic_cast<VudiDoverezor*>(static_cast<Object*>(PPtr<Object>(id))) : nullptr;
}

// The script method slot of a state machine message; -1 for none.
int MethodSlotOf(UInt32 message)
{
    // Compares the whole value, not bit by bit: a slot comes back only when the caller has already
    // narrowed its set to a single message.
    switch (message)
    {
        case sm::kOnStateEnter: return kOnStateEnter;
        case sm::kOnStateExit: return kOnStateExit;
        case sm::kOnStateUpdate: return kOnStateUpdate;
        case sm::kOnStateMove: return kOnStateMove;
        case sm::kOnStateIK: return kOnStateIK;
        case sm::kOnStateMachineEnter: return kOnStateMachineEnter;
        case sm::kOnStateMachineExit: return kOnStateMachineExit;
        default: return -1;
    }
}

// Entry on the left and bare key on the right, the argument order std::lower_bound uses. The
// ranges must be sorted by this same StateKey order for the search to work.
bool KeyLess(const std::pair<StateKey, StateRange>& entry, const StateKey& key)
{
    return entry.first < key;
}
} // namespace

void Animator::SetupBehaviours(RuntimeAnimatorController& controller)
{
    // Must run before the list is overwritten: the old references and flags are the means of
    // finding the previous clones.
    DestroyBehaviourClones();
    m_BehaviourInstances = controller.GetBehaviours();
    // Runs parallel to m_BehaviourInstances, index for index. A flag turns true only once a clone
    // exists, so DestroyBehaviourClones leaves the controller's own instances alone.
    m_BehaviourIsClone.assign(m_BehaviourInstances.size(), false);
    m_HasMultiThreadedStateMachine = controller.HasMultiThreadedStateMachine();
    for (size_t i = 0; i < m_BehaviourInstances.size(); ++i)
    {
        VudiDoverezor* behaviour = ResolveBehaviour(m_BehaviourInstances[i]);
        // A skipped entry keeps the controller's reference in its place. Entries are not removed,
        // because FireBehaviour reaches them by the indices in the controller's description.
        if (behaviour == nullptr || behaviour->GetClass() == nullptr || behaviour->IsSharedBetweenAnimators())
            continue;
        VudiDoverezor* clone = dynamic_cast<VudiDoverezor*>(CloneObject(*behaviour));
        // When cloning fails the slot takes the null and its flag stays false; the entries after
        // it keep their positions.
        m_BehaviourInstances[i] = PPtr<VudiDoverezor>(clone);
        m_BehaviourIsClone[i] = clone != nullptr;
    }
}

// Each clone is resolved again by ID, so one that was already destroyed elsewhere is passed over.
void Animator::DestroyBehaviourClones()
{
    // The clones are this Animator's own; shared instances stay with the controller.
    for (size_t i = 0; i < m_BehaviourInstances.size() && i < m_BehaviourIsClone.size(); ++i)
        if (m_BehaviourIsClone[i])
            if (VudiDoverezor* clone = ResolveBehaviour(m_BehaviourInstances[i]))
                DestroySingleObject(clone);
    // Emptying both lists makes a second call do nothing and lets FireBehaviours return at its
    // first test.
    m_BehaviourInstances.clear();
    m_BehaviourIsClone.clear();
}

// List order decides which match wins. Entries that do not resolve or have no managed class are
// passed over, and null means none matched.
Object* Animator::GetBehaviour(MonoClass* klass) const
{
    for (const PPtr<VudiDoverezor>& reference : m_BehaviourInstances)
    {
        VudiDoverezor* behaviour = ResolveBehaviour(reference);
        if (behaviour != nullptr && behaviour->GetClass() != nullptr &&
            scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            return behaviour;
    }
    return nullptr;
}

// Applies the same test as GetBehaviour but collects every match in list order, as instance IDs
// rather than pointers; empty when none matches.
std::vector<int> Animator::GetBehaviours(MonoClass* klass) const
{
    std::vector<int> found;
    for (const PPtr<VudiDoverezor>& reference : m_BehaviourInstances)
    {
        VudiDoverezor* behaviour = ResolveBehaviour(reference);
        if (behaviour != nullptr && behaviour->GetClass() != nullptr &&
            scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            found.push_back(behaviour->GetInstanceID());
    }
    return found;
}

const StateMachineBehaviourVectorDescription* Animator::GetStateMachineBehaviourVectorDescription() const
{
    const RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? &controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool Animator::SendStateMachineMessage(UInt32 stateMachinePathID, UInt32 message)
{
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(this));
    arguments.AddInt((int)stateMachinePathID);
    // Sub-state machines are looked up with 0 as the second part of the key, where states use
    // their layer index.
    return FireBehaviour(StateKey(stateMachinePathID, 0), arguments, message);
}

bool Animator::FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, UInt32 messageSet)
{
    // The argument list is given the address of this local, which lives until FireBehaviour has
    // returned and so outlasts the calls made with it.
    AnimatorStateInfo copy = info;
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(this));
    arguments.AddStruct(&copy);
    arguments.AddInt(layerIndex);
    return FireBehaviour(StateKey((UInt32)info.fullPathHash, layerIndex), arguments, messageSet);
}

// Goes from key to range, from range to indices, and from each index to this Animator's instance.
// The result is true when at least one method ran without an exception; one that throws does not
// stop those after it.
bool Animator::FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, UInt32 messageSet)
{
    const StateMachineBehaviourVectorDescription* description = GetStateMachineBehaviourVectorDescription();
    if (description == nullptr)
        return false;
    const auto& ranges = description->m_StateMachineBehaviourRanges;
    const auto found = std::lower_bound(ranges.begin(), ranges.end(), key, KeyLess);
    // lower_bound stops at the first entry not less than the key, which may belong to a greater
    // key, hence the equality test.
    if (found == ranges.end() || !(found->first == key) || found->second.m_Count == 0)
        return false;
    const StateRange range = found->second;
    bool result = false;
    // A start of 4 with a count of 3 visits positions 4, 5 and 6 of the index list.
    for (UInt32 p = range.m_StartIndex; p < range.m_StartIndex + range.m_Count; ++p)
    {
        // Asked before each behaviour, since the script just run may have cleared the Animator.
        // What has run so far still counts in the answer.
        if (!IsInitialize())
            return result;
        // Positions only grow, so the first one past the end finishes the loop, whereas a bad
        // instance index below costs just that one entry.
        if (p >= description->m_StateMachineBehaviourIndices.size())
            break;
        const UInt32 index = description->m_StateMachineBehaviourIndices[p];
        if (index >= m_BehaviourInstances.size())
            continue;
        VudiDoverezor* behaviour = ResolveBehaviour(m_BehaviourInstances[index]);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->GetScriptCache() == nullptr)
            continue;
        const int slot = MethodSlotOf(messageSet);
        if (slot < 0)
        {
            WarningStringObject(Format("Unknow Message ID: %x", messageSet), this);
            continue;
        }
        const ScriptingMethodMono method = behaviour->GetMethod(slot);
        // A class that does not implement this message is passed over and does not make the result
        // true.
        if (method.method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.target = behaviour->GetInstance();
        invocation.logContextInstanceID = behaviour->GetInstanceID();
        invocation.argumentList = arguments;
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception == nullptr)
            result = true;
    }
    return result;
}

bool Animator::FindAnimatorStateInfo(int layerIndex, UInt32 stateHash, AnimatorStateInfo& info) const
{
    // The first match wins, in this order. Every attempt is handed the same info, so after false
    // it need not be as the caller left it.
    for (int which : {kCurrentState, kNextState, kExitState})
        if (GetAnimatorStateInfo(layerIndex, which, info) && (UInt32)info.fullPathHash == stateHash)
            return true;
    return false;
}

bool Animator::FireBehaviours(UInt32 messageSet)
{
    // The order of the tests matters: an initialised set has its avatar memory and controller
    // memory, which the last test dereferences.
    if (m_BehaviourInstances.empty() || !IsInitialize() ||
        m_EvaluationDataSet.m_AvatarMemory->m_ControllerMemory->m_FirstEval == 0)
        return false;
    const kinetra::animation::ControllerConstant& controller = *m_EvaluationDataSet.m_ControllerConstant;
    bool result = false;
    for (UInt32 s = 0; s < controller.m_StateMachineCount; ++s)
    {
        // Messages go out grouped by state machine, and layers that share one are each served with
        // their own index. With layers 0, 1 and 2 on machines 0, 1 and 0, the order is layer 0, 2,
        // 1.
        for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
        {
            if (!IsInitialize())
                return result;
            if (controller.m_LayerArray[l]->m_StateMachineIndex != s)
                continue;
            const kinetra::animation::ControllerWorkspace* workspace =
                m_EvaluationDataSet.m_AvatarWorkspace->m_ControllerWorkspace;
            if (workspace == nullptr || s >= workspace->m_StateMachineCount || workspace->m_StateMachineOutput[s] == nullptr)
                continue;
            const sm::StateMachineOutput& output = *workspace->m_StateMachineOutput[s];
            // The two slots of the step: the state being left or played, then the one entered.
            const sm::StateBlendOutput* slots[] = {&output.m_Left, &output.m_Right};
            for (const sm::StateBlendOutput* slot : slots)
            {
                if (!IsInitialize())
                    return result;
                // Keeps only what was both asked for and raised: a set of bits 1 and 4 against a
                // slot holding 4 leaves 4. FireBehaviour needs this narrowed value to find a
                // method.
                const UInt32 bits = slot->m_Message == sm::kMessageNone ? 0 : (messageSet & slot->m_Message);
                AnimatorStateInfo info;
                // The state is looked up only when a message is left. The |= calls the behaviours
                // even if result is already true.
                if (bits != 0 && FindAnimatorStateInfo((int)l, slot->m_StateID, info))
                    result |= FireStateBehaviour(info, (int)l, bits);
            }
        }
    }
    return result;
}

void Animator::FireAnimationEvents()
{
    if (!m_FireEvents)
        return;
    const std::vector<AnimationClip*>& cache = GetClipCache();
    if (!IsInitialize())
        return;
    const kinetra::animation::ControllerWorkspace* workspace = m_EvaluationDataSet.m_AvatarWorkspace->m_ControllerWorkspace;
    if (workspace == nullptr || workspace->m_PlayedClips == nullptr)
        return;
    // Most Animators play no clip with events: they copy nothing, so that a frame allocates
    // nothing for them.
    const kinetra::animation::PlayedClip* begin = workspace->m_PlayedClips;
    const kinetra::animation::PlayedClip* end = begin + workspace->m_PlayedClipCount;
    // The index is checked before the cache is read, as the evaluation may give a negative or too
    // large one. With no played clips the range is empty and none_of returns at once.
    const auto hasEvents = [&cache](const kinetra::animation::PlayedClip& record) {
        return record.m_ClipIndex >= 0 && (size_t)record.m_ClipIndex < cache.size() &&
               cache[(size_t)record.m_ClipIndex] != nullptr && cache[(size_t)record.m_ClipIndex]->HasAnimationEvents();
    };
    if (std::none_of(begin, end, hasEvents))
        return;
    // A callback may rebuild the Animator: the records are copied first.
    dynamic_array<kinetra::animation::PlayedClip> played(kMemTempAlloc);
    played.assign(begin, end);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    // The clip pointers are copied as well, because cache refers to the Animator's own member,
    // which a callback may cause to change.
    clips.assign(cache.data(), cache.data() + cache.size());
    for (const kinetra::animation::PlayedClip& record : played)
    {
        // A callback of an earlier record may have cleared the Animator; the remaining records are
        // then dropped.
        if (!IsInitialize())
            return;
        // An index from the evaluation outside the cache names no clip.
        if (record.m_ClipIndex < 0 || (size_t)record.m_ClipIndex >= clips.size())
            continue;
        AnimationClip* clip = clips[(size_t)record.m_ClipIndex];
        if (clip == nullptr || !clip->HasAnimationEvents())
            continue;
        // Zeroed first because the lookup's answer is not tested: the events fire even when no
        // state of the layer matches the record.
        AnimatorStateInfo info = {};
        FindAnimatorStateInfo(record.m_LayerIndex, record.m_StateID, info);
        AnimatorClipInfo clipInfo = {clip->GetInstanceID(), record.m_Weight};
        // Playing backwards swaps the two times so the earlier clip time comes first. Without a
        // loop wrap, going from 0.6 back to 0.4 passes 0.4 and 0.6, as playing forwards from 0.4
        // to 0.6 does. A time scale of 0 takes the forward branch.
        if (record.m_TimeScale < 0.0f)
            clip->FireAnimationEvents(record.m_Time, record.m_PreviousTime, *this, &info, &clipInfo, record.m_FirstEval);
        else
            clip->FireAnimationEvents(record.m_PreviousTime, record.m_Time, *this, &info, &clipInfo, record.m_FirstEval);
    }
}
