// What an Animator's layers are doing (states, transitions, clips in play, weights and names),
// jumps to a state, and the Animator's statistics. Everything reads the evaluation data set on the
// main thread between updates.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sm = kinetra::statemachine;

// GotoState indexes m_GotoStateInfos by layer, so this size is the stride between two layers'
// requests; a field added to the record stops the build here.
static_assert(sizeof(sm::GotoStateRequest) == 20, "one goto-state record per layer is five 32-bit words");

namespace
{
// A layer whose m_StateMachineIndex holds this value has no state machine, and ValidateLayerIndex
// refuses it without logging an error.
const UInt32 kNoStateMachine = 0xFFFFFFFFu;

// Lets the queries below share one lookup. It holds borrowed pointers into the evaluation data
// set, so it must not outlive a rebuild or a playback seek, which can replace the avatar memory.
// When machineIndex is out of range, machine and memory are both null, hence the null checks in
// the callers.
struct LayerView
{
    const kinetra::animation::LayerConstant* layer;
    const sm::StateMachineConstant* machine;
    // Writable even when the view comes from a const data set; GotoState uses this to raise
    // m_ActiveGotoState.
    sm::StateMachineMemory* memory;
    // Kept beside the pointers because the controller workspace's output and workspace arrays are
    // indexed by machine, not by layer.
    UInt32 machineIndex;
};

// The layer's constant, machine and live memory; the caller has validated the layer.
LayerView ViewLayer(const Animator::KinetraDataSet& set, int layerIndex)
{
    const kinetra::animation::ControllerConstant& controller = *set.m_ControllerConstant;
    kinetra::animation::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
    LayerView view;
    view.layer = controller.m_LayerArray[layerIndex].Get();
    view.machineIndex = view.layer->m_StateMachineIndex;
    // The constant and the live memory each carry their own count, so the index must be below
    // both. With 2 machines in each, index 2 gives a view without machine and memory.
    const bool has = view.machineIndex < controller.m_StateMachineCount && view.machineIndex < memory.m_StateMachineCount;
    view.machine = has ? controller.m_StateMachineArray[view.machineIndex].Get() : nullptr;
    view.memory = has ? memory.m_StateMachineMemory[view.machineIndex].Get() : nullptr;
    return view;
}
} // namespace

// The gate that the layer queries pass first. It fails silently while the Animator is not
// initialised or has no controller, logs an error for an index out of range, and fails silently
// for a layer without a state machine. Success does not prove the machine index is in range:
// ViewLayer checks that.
bool Animator::ValidateLayerIndex(int layerIndex) const
{
    if (!IsInitialize() || m_EvaluationDataSet.m_ControllerConstant == nullptr)
        return false;
    const kinetra::animation::ControllerConstant& controller = *m_EvaluationDataSet.m_ControllerConstant;
    // The sign is tested first because the cast would turn -1 into 4294967295; the unsigned
    // comparison then covers the upper end.
    if (layerIndex < 0 || (UInt32)layerIndex >= controller.m_LayerCount)
    {
        ErrorStringObject("Invalid Layer Index", this);
        return false;
    }
    return controller.m_LayerArray[layerIndex]->m_StateMachineIndex != kNoStateMachine;
}

// Picks index, time and length from the machine's live memory according to which, then takes the
// hashes and the loop flag from the constant state at that index. When it returns false, info is
// left as the caller passed it.
bool Animator::GetAnimatorStateInfo(int layerIndex, int which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layerIndex))
        return false;
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    if (view.machine == nullptr || view.memory == nullptr)
        return false;
    const sm::StateMachineMemory& memory = *view.memory;
    UInt32 index;
    float time, length;
    switch (which)
    {
        case kCurrentState:
            index = memory.m_CurrentStateIndex;
            time = memory.m_CurrentStatePreviousTime;
            length = memory.m_CurrentStateDuration;
            break;
        case kNextState:
            // The next-state fields are read only during a transition; outside one there is no
            // next state to report.
            if (!memory.m_InTransition)
                return false;
            index = memory.m_NextStateIndex;
            time = memory.m_NextStatePreviousTime;
            length = memory.m_NextStateDuration;
            break;
        case kExitState:
            index = memory.m_ExitStateIndex;
            // The memory supplies an index and a duration for the exit state but no time is read
            // here, so it is reported as having played to its end.
            time = 1.0f;
            length = memory.m_ExitStateDuration;
            break;
        default:
            return false;
    }
    // The index comes from live memory while the array belongs to the constant, so it is checked
    // before use: with 3 states, index 3 is refused.
    if (index >= view.machine->m_StateConstantCount)
        return false;
    const sm::StateConstant& state = *view.machine->m_StateConstantArray[index];
    // Hashes are unsigned in the constants and signed in the info, with the same bits: 0xFFFFFFFF
    // is reported as -1. GotoState compares its signed stateHash with these fields, so both sides
    // must keep this conversion.
    info.nameHash = (SInt32)state.m_NameID;
    info.pathHash = (SInt32)state.m_PathID;
    info.fullPathHash = (SInt32)state.m_FullPathID;
    info.normalizedTime = time;
    info.length = length;
    info.tagHash = (SInt32)state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// Fails outside a transition and then leaves info untouched. During one it succeeds even if no
// transition constant is found, with the fallback values below.
bool Animator::GetAnimatorTransitionInfo(int layerIndex, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layerIndex))
        return false;
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    if (view.machine == nullptr || view.memory == nullptr || !view.memory->m_InTransition)
        return false;
    const sm::StateMachineMemory& memory = *view.memory;
    info.normalizedTime = memory.m_TransitionTime;
    if (const sm::TransitionConstant* transition = sm::GetTransitionConstant(*view.machine, memory))
    {
        info.fullPathHash = (SInt32)transition->m_FullPathID;
        info.userNameHash = (SInt32)transition->m_UserID;
        info.nameHash = (SInt32)transition->m_ID;
        info.anyState = sm::IsCurrentTransitionAnyState(memory);
        info.transitionType = (SInt32)memory.m_TransitionType;
    }
    else
    {
        // A transition without a constant has no IDs to report: the hashes are zero and it counts
        // as coming from any state, while normalizedTime, set above, still holds.
        info.fullPathHash = info.userNameHash = info.nameHash = 0;
        info.anyState = true;
        info.transitionType = 0;
    }
    return true;
}

// Appends the controller's clips in their own order. GetAnimationClipState uses a blend node's
// clip slot as an index into this cache, so reordering entries or dropping null ones would pair
// slots with the wrong clips.
void Animator::FillClipCache()
{
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            m_ClipCache.push_back(clip);
}

// Reads the clips from the output of the last state machine evaluation, not from the live memory.
// False means the layer is refused; a valid layer with no output or nothing playing on the asked
// side gives true and an empty list.
bool Animator::GetAnimationClipState(int layerIndex, bool current, std::vector<AnimatorClipInfo>& clips)
{
    clips.clear();
    if (!ValidateLayerIndex(layerIndex))
        return false;
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    const kinetra::animation::AvatarWorkspace* avatarWorkspace = m_EvaluationDataSet.m_AvatarWorkspace;
    const kinetra::animation::ControllerWorkspace* workspace =
        avatarWorkspace != nullptr ? avatarWorkspace->m_ControllerWorkspace : nullptr;
    // The workspace has its own machine count and its output pointers may be null, so each step is
    // checked before the output is dereferenced.
    if (view.memory == nullptr || workspace == nullptr || view.machineIndex >= workspace->m_StateMachineCount ||
        workspace->m_StateMachineOutput == nullptr || workspace->m_StateMachineOutput[view.machineIndex] == nullptr)
        return true;
    const sm::StateMachineOutput& output = *workspace->m_StateMachineOutput[view.machineIndex];
    // The exit bit of the current side: a transition completed, the right side is the new current state.
    const bool completed = output.m_Left.m_Message != sm::kMessageNone && (output.m_Left.m_Message & sm::kOnStateExit);
    const sm::StateBlendOutput* source = nullptr;
    float weight = 0.0f;
    // The left side holds the current state at 1 minus the blend factor, the right side the other
    // state at the blend factor. With a factor of 0.25 they weigh 0.75 and 0.25. Once the
    // transition has completed, asking for the current state takes the right side instead.
    if (current && !completed)
    {
        source = &output.m_Left;
        weight = 1.0f - output.m_BlendFactor;
    }
    else if (view.memory->m_InTransition || completed)
    {
        source = &output.m_Right;
        weight = output.m_BlendFactor;
    }
    // Layers can share one machine and differ only in their motion set, which selects this layer's
    // blend node among those of the same state.
    const UInt32 motionSet = view.layer->m_StateMachineMotionSetIndex;
    if (source == nullptr || source->m_BlendNodeArray == nullptr || motionSet >= output.m_MotionSetCount)
        return true;
    const std::vector<AnimationClip*>& cache = GetClipCache();
    const sm::BlendNode& node = source->m_BlendNodeArray[motionSet];
    // One entry per blended clip, including those whose slot has no clip: these keep their weight
    // and get instance ID 0, so the list still matches the node's arrays.
    clips.resize(node.m_BlendCount);
    for (UInt32 i = 0; i < node.m_BlendCount; ++i)
    {
        // A slot outside the cache plays nothing we can name.
        const UInt32 slot = node.m_ClipSlotArray[i];
        AnimationClip* clip = slot < cache.size() ? cache[slot] : nullptr;
        clips[i].clipInstanceID = clip != nullptr ? clip->GetInstanceID() : 0;
        // The clip's share within its state times the state's share in the transition: 0.8 in a
        // state weighing 0.75 gives 0.6. The layer's own weight is not included.
        clips[i].weight = node.m_WeightArray[i] * weight;
    }
    return true;
}

// Validates first, so an index out of range logs an error here, whereas IsInTransitionInternal
// just answers false.
bool Animator::IsInTransition(int layerIndex) const
{
    return ValidateLayerIndex(layerIndex) && IsInTransitionInternal(layerIndex);
}

bool Animator::IsInTransitionInternal(int layerIndex) const
{
    if (!IsInitialize() || layerIndex < 0 ||
        (UInt32)layerIndex >= m_EvaluationDataSet.m_ControllerConstant->m_LayerCount)
        return false;
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    return view.memory != nullptr && view.memory->m_InTransition;
}

// Searches only the machine this layer runs; GetLayerAndStateIndex is the search across layers.
bool Animator::HasState(int layerIndex, int stateHash) const
{
    if (!ValidateLayerIndex(layerIndex))
        return false;
    return sm::GetStateIndex(ViewLayer(m_EvaluationDataSet, layerIndex).machine, (UInt32)stateHash) >= 0;
}

// Finds the state through live memory, then asks the controller for the string behind its path ID.
// The next state has a name only during a transition; otherwise the result is empty.
std::string Animator::GetAnimatorStateName(int layerIndex, bool current) const
{
    if (!ValidateLayerIndex(layerIndex))
        return std::string();
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    const RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (view.machine == nullptr || view.memory == nullptr || controller == nullptr)
        return std::string();
    UInt32 index;
    if (current)
        index = view.memory->m_CurrentStateIndex;
    else if (view.memory->m_InTransition)
        index = view.memory->m_NextStateIndex;
    else
        return std::string();
    if (index >= view.machine->m_StateConstantCount)
        return std::string();
    return controller->StringFromID(view.machine->m_StateConstantArray[index]->m_PathID);
}

// Writes node and workspace only when a matching state has a blend tree with nodes. Every early
// return leaves them alone, so the caller must set them to null beforehand to recognise a failed
// search.
void Animator::GetRootBlendTreeConstantAndWorkspace(int layerIndex, int stateHash,
                                                    const kinetra::animation::BlendTreeNodeConstant*& node,
                                                    kinetra::animation::BlendTreeWorkspace*& workspace) const
{
    if (!ValidateLayerIndex(layerIndex))
        return;
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    const kinetra::animation::AvatarWorkspace* avatarWorkspace = m_EvaluationDataSet.m_AvatarWorkspace;
    const kinetra::animation::ControllerWorkspace* controllerWorkspace =
        avatarWorkspace != nullptr ? avatarWorkspace->m_ControllerWorkspace : nullptr;
    if (view.machine == nullptr || controllerWorkspace == nullptr ||
        view.machineIndex >= controllerWorkspace->m_StateMachineCount ||
        controllerWorkspace->m_StateMachineWorkspace == nullptr ||
        controllerWorkspace->m_StateMachineWorkspace[view.machineIndex] == nullptr)
        return;
    const sm::StateWorkspace* states = controllerWorkspace->m_StateMachineWorkspace[view.machineIndex]->m_StateWorkspace;
    const UInt32 motionSet = view.layer->m_StateMachineMotionSetIndex;
    if (states == nullptr || motionSet >= states->m_MotionSetCount || states->m_BlendTreeWorkspaceArray == nullptr)
        return;
    const UInt32 hash = (UInt32)stateHash;
    for (UInt32 s = 0; s < view.machine->m_StateConstantCount; ++s)
    {
        const sm::StateConstant& state = *view.machine->m_StateConstantArray[s];
        // The hash may be that of the full path, the path or the short name, the same three forms
        // GotoState accepts for the current state.
        if (state.m_FullPathID != hash && state.m_PathID != hash && state.m_NameID != hash)
            continue;
        const kinetra::animation::BlendTreeConstant* tree = sm::GetBlendTreeConstant(state, motionSet);
        // A matching state without a tree for this motion set does not end the search, and the
        // check keeps m_NodeArray[0] from being read on an empty tree.
        if (tree == nullptr || tree->m_NodeCount == 0)
            continue;
        node = tree->m_NodeArray[0].Get();
        workspace = states->m_BlendTreeWorkspaceArray[motionSet];
    }
}

// Returns the first layer, in index order, whose machine knows the hash: a state found in layers 1
// and 2 gives 1. The outputs are written only on success.
bool Animator::GetLayerAndStateIndex(const kinetra::animation::ControllerConstant* controller, UInt32 stateHash,
                                     int& layerIndex, int& stateIndex)
{
    if (controller == nullptr)
        return false;
    for (UInt32 l = 0; l < controller->m_LayerCount; ++l)
    {
        const kinetra::animation::LayerConstant& layer = *controller->m_LayerArray[l];
        // A nonzero motion set marks a synchronised layer, on which GotoState refuses to jump, so
        // such a layer must not be the answer here.
        if (layer.m_StateMachineMotionSetIndex != 0 || layer.m_StateMachineIndex >= controller->m_StateMachineCount)
            continue;
        const int state = sm::GetStateIndex(controller->m_StateMachineArray[layer.m_StateMachineIndex].Get(), stateHash);
        if (state >= 0)
        {
            layerIndex = (int)l;
            stateIndex = state;
            return true;
        }
    }
    return false;
}

// A layer without a state machine gives an empty name, as ValidateLayerIndex refuses it, although
// GetLayerIndex can still find that layer by name.
std::string Animator::GetLayerName(int layerIndex) const
{
    const RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (!ValidateLayerIndex(layerIndex) || controller == nullptr)
        return std::string();
    return controller->StringFromID(m_EvaluationDataSet.m_ControllerConstant->m_LayerArray[layerIndex]->m_Binding);
}

// Compares hashes, not strings: the layer's m_Binding holds the hash of its name. If several
// layers match, the lowest index wins; -1 means none matched or there is no controller.
int Animator::GetLayerIndex(const std::string& name) const
{
    if (!IsInitialize() || m_EvaluationDataSet.m_ControllerConstant == nullptr)
        return -1;
    // Layer names are hashed over at most 127 bytes.
    const UInt32 hash = kinetra::crc32(name.data(), std::min<size_t>(name.size(), 127));
    const kinetra::animation::ControllerConstant& controller = *m_EvaluationDataSet.m_ControllerConstant;
    for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
        if (controller.m_LayerArray[l]->m_Binding == hash)
            return (int)l;
    return -1;
}

float Animator::GetLayerWeight(int layerIndex) const
{
    // A refused layer 0 still reports full weight, and any other refused layer reports none.
    if (!ValidateLayerIndex(layerIndex))
        return layerIndex == 0 ? 1.0f : 0.0f;
    const kinetra::animation::ControllerMemory& memory = *m_EvaluationDataSet.m_AvatarMemory->m_ControllerMemory;
    return (UInt32)layerIndex < memory.m_LayerCount ? memory.m_LayerWeights[layerIndex] : 0.0f;
}

// Stores the weight as given, without clamping, in the live controller memory that GetLayerWeight
// reads back. A refused layer changes nothing.
void Animator::SetLayerWeight(int layerIndex, float weight)
{
    if (!ValidateLayerIndex(layerIndex))
        return;
    kinetra::animation::ControllerMemory& memory = *m_EvaluationDataSet.m_AvatarMemory->m_ControllerMemory;
    if ((UInt32)layerIndex < memory.m_LayerCount)
        memory.m_LayerWeights[layerIndex] = weight;
}

// Only files a request: the jump itself happens when the state machine is next evaluated. There is
// one request slot per layer, so a second call for the same layer before then overwrites the
// first.
void Animator::GotoState(int layerIndex, int stateHash, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    if (!IsInitialize() || m_EvaluationDataSet.m_ControllerConstant == nullptr)
        return;
    const kinetra::animation::ControllerConstant& controller = *m_EvaluationDataSet.m_ControllerConstant;
    // Layer -1 means the caller names only the state. Hash 0 then selects layer 0, and any other
    // hash selects the first layer that has the state.
    if (layerIndex == -1)
    {
        int state = -1;
        if (stateHash == 0)
            layerIndex = 0;
        else if (!GetLayerAndStateIndex(&controller, (UInt32)stateHash, layerIndex, state))
        {
            ErrorStringObject("Animator.GotoState: State could not be found", this);
            // Keeps the index invalid, so that the validation below ends the call instead of
            // jumping on some layer.
            layerIndex = -1;
        }
    }
    if (!ValidateLayerIndex(layerIndex))
        return;
    const kinetra::animation::LayerConstant& layer = *controller.m_LayerArray[layerIndex];
    if (layer.m_StateMachineIndex >= controller.m_StateMachineCount)
    {
        ErrorStringObject("Animator.GotoState: Cannot find statemachine", this);
        return;
    }
    // A synchronised layer takes its states from a machine it shares, so the jump has to be
    // requested on the layer with motion set 0.
    if (layer.m_StateMachineMotionSetIndex != 0)
    {
        ErrorStringObject("Calling Animator.GotoState on Synchronize layer", this);
        return;
    }
    // Negative infinity stands for no time given. If the layer is already in the requested state,
    // the call does nothing and the state plays on; otherwise the state starts at 0. An explicit
    // time, even 0, skips this test and restarts the state.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo info;
        if (GetAnimatorStateInfo(layerIndex, kCurrentState, info) &&
            (stateHash == info.fullPathHash || stateHash == info.pathHash || stateHash == info.nameHash))
            return;
        normalizedTime = 0.0f;
    }
    const LayerView view = ViewLayer(m_EvaluationDataSet, layerIndex);
    kinetra::animation::AvatarInput* input = m_EvaluationDataSet.m_AvatarInput;
    // Checked before anything is written, so the active flag is never raised without its request
    // being filled in.
    if (view.memory == nullptr || input == nullptr || input->m_GotoStateInfos == nullptr)
        return;
    // The flag lives in the machine's memory and the request in the avatar input, one indexed by
    // machine and the other by layer; both must be set for the same jump.
    view.memory->m_ActiveGotoState = true;
    sm::GotoStateRequest& request = input->m_GotoStateInfos[layerIndex];
    request.m_StateID = (UInt32)stateHash;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

// Without avatar memory or input the value is dropped, not remembered, and the getter below then
// answers false.
void Animator::SetLayersAffectMassCenter(bool value)
{
    if (m_EvaluationDataSet.m_AvatarMemory != nullptr && m_EvaluationDataSet.m_AvatarInput != nullptr)
        m_EvaluationDataSet.m_AvatarInput->m_LayersAffectMassCenter = value;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return m_EvaluationDataSet.m_AvatarMemory != nullptr && m_EvaluationDataSet.m_AvatarInput != nullptr &&
           m_EvaluationDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

bool Animator::IsOptimizable() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsValid();
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->HasRootMotion();
}

// The neutral scale 1 is returned without an avatar, so callers can multiply by the result
// unconditionally.
float Animator::GetHumanScale() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetHumanScale() : 1.0f;
}

// An index of -1 means that no curve is bound; either a position or a rotation curve on the root
// is enough.
bool Animator::IsRootTranslationOrRotationControllerByCurves() const
{
    const OrvexEngine::Animation::AnimatorGenericBindingConstant* generic = m_EvaluationDataSet.m_GenericBindingConstant;
    return generic != nullptr && (generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1);
}

const OrvexEngine::Animation::AnimationSetBindings* Animator::GetAnimationSetBindings() const
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
}

// Adds up the stats of each clip in the cache; a clip that occupies two slots counts twice. An
// Animator that is not initialised gives all zeros.
AnimationClipStats Animator::GetClipStats()
{
    AnimationClipStats total;
    std::memset(&total, 0, sizeof(total));
    if (!IsInitialize())
        return total;
    for (AnimationClip* clip : GetClipCache())
    {
        if (clip == nullptr)
            continue;
        AnimationClipStats one;
        // Cleared for every clip, so a field that GetStats might leave unset adds zero rather than
        // the previous clip's value.
        std::memset(&one, 0, sizeof(one));
        clip->GetStats(one);
        total.size += one.size;
        total.positionCurves += one.positionCurves;
        total.rotationCurves += one.rotationCurves;
        total.scaleCurves += one.scaleCurves;
        total.muscleCurves += one.muscleCurves;
        total.genericCurves += one.genericCurves;
        total.pptrCurves += one.pptrCurves;
        total.totalCurves += one.totalCurves;
        total.constantCurves += one.constantCurves;
        total.denseCurves += one.denseCurves;
        total.streamCurves += one.streamCurves;
    }
    return total;
}

std::string Animator::GetStats()
{
    // Builds the Animator on demand, so asking for this text can change its state; the second
    // check covers a build that did not succeed.
    if (!IsInitialize())
        CreateObject();
    if (!IsInitialize())
        return "Not initialized";
    const AnimationClipStats stats = GetClipStats();
    const float total = (float)stats.totalCurves;
    // An Animator without curves would divide by zero, so its shares are 0. Otherwise 3 constant
    // curves out of 12 give 25.0.
    const auto percent = [total](SInt32 part) { return total < 1.0f ? 0.0f : (float)part / total * 100.0f; };
    std::string text = Format("Clip Count: %d\n", (int)GetClipCache().size());
    text += Format("Curves Pos: %d Rot: %d Scale: %d Muscles: %d Generic: %d PPtr: %d\n", stats.positionCurves,
                   stats.rotationCurves, stats.scaleCurves, stats.muscleCurves, stats.genericCurves, stats.pptrCurves);
    text += Format("Curves Count: %d Constant: %d (%.1f%%) Dense: %d (%.1f%%) Stream: %d (%.1f%%)\n", stats.totalCurves,
                   stats.constantCurves, (double)percent(stats.constantCurves), stats.denseCurves,
                   (double)percent(stats.denseCurves), stats.streamCurves, (double)percent(stats.streamCurves));
    return text;
}

std::string Animator::GetPerformanceHints() const
{
    if (m_EvaluationDataSet.m_GenericBindingConstant == nullptr)
        return "Not initialized";
    // The Animator reports no runtime memory of its own.
    return "Instance memory: " + FormatBytes(0);
}
