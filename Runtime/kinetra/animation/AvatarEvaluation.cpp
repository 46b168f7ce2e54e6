#include "Runtime/kinetra/animation/AvatarEvaluation.h"

#include "Runtime/Utilities/ReadAhead.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/LayerSampling.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/human/FullBodyIK.h"
#include "Runtime/kinetra/human/Retarget.h"
#include "Runtime/kinetra/math/Approx.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Runtime/kinetra/statemachine/StateMachineRest.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace kinetra
{
namespace animation
{
using math::float4;
using math::xform;

namespace
{
// Clips one layer blends at most; a blend capacity beyond it would take a tree of more than 32
// leaves weighted at once.
const UInt32 kMaxBlendInputs = 64;

// (2 atan(x / w), 2 atan(y / w), 2 atan(z / w), 0).
float4 AngleVector(const float4& r)
{
    const float w = r.w != 0 ? r.w : 0.000001f;
    return float4(2 * std::atan(r.x / w), 2 * std::atan(r.y / w), 2 * std::atan(r.z / w), 0);
}

float4 FromAngleVector(const float4& a)
{
    float4 t(0, 0, 0, 1);
    for (int c = 0; c < 3; ++c)
    {
        const float half = std::max(-1.57079542f, std::min(1.57079732f, a[c] * 0.5f));
        t[c] = math::Sin(half) / math::Cos(half);
    }
    return math::quatNormalize(t);
}

float Length4(const float4& v)
{
    return std::sqrt(math::dot(v, v));
}

bool HasClips(const statemachine::StateBlendOutput& side, UInt32 m)
{
    return side.m_BlendNodeArray != nullptr && side.m_BlendNodeArray[m].m_BlendCount != 0;
}

void ClearGoalWeights(human::HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0;
        goal.m_WeightR = 0;
        goal.m_HintWeightT = 0;
    }
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
}

// A body pose on the caller's stack for a pass's global work. The workspace's second body pose is
// written whole before every read in each of the retarget, IK and end passes and read by nothing
// between them, so one pose per thread serves every avatar from the first-level cache instead of a
// pose each that a crowd's step streams through memory. Bodies larger than it use the workspace's.
class BodyWorkPose
{
  public:
    explicit BodyWorkPose(skeleton::SkeletonPose* workspacePose)
        : m_Pose(workspacePose)
    {
        if (workspacePose != nullptr && workspacePose->m_Count <= kMaxNodes)
        {
            m_Stack.m_Count = workspacePose->m_Count;
            m_Stack.m_X = reinterpret_cast<xform*>(m_Storage);
            m_Pose = &m_Stack;
        }
    }
    BodyWorkPose(const BodyWorkPose&) = delete;
    BodyWorkPose& operator=(const BodyWorkPose&) = delete;
    skeleton::SkeletonPose* Get() const { return m_Pose; }

  private:
    static const UInt32 kMaxNodes = 64;
    alignas(16) unsigned char m_Storage[kMaxNodes * sizeof(xform)];
    skeleton::SkeletonPose m_Stack;
    skeleton::SkeletonPose* m_Pose;
};

// Always inlined, as FetchBytes must be.
__attribute__((always_inline)) inline void FetchPose(const skeleton::SkeletonPose* pose)
{
    if (pose != nullptr && !pose->m_X.IsNull())
        FetchBytes(pose->m_X.Get(), pose->m_Count * sizeof(xform));
}

// The clip scratch is filled and read within one layer pass and by nothing after it. A crowd's
// pass meets each avatar's own a whole crowd after its last step, a miss on every line written;
// the running thread lends one of its own instead, warm from the avatar before. A block is kept per
// build (the workspace's key), a few at a time, so jobs of different controllers on one thread each
// find theirs. A slot is given to another build only once it has gone unlent for a while, so that
// more builds than slots do not rebuild a block on every pass; until then, and when no block can be
// built or one is already lent, the avatar keeps its own.
class ScratchHeap : public memory::Allocator
{
  public:
    void* Allocate(size_t size, size_t align) override
    {
        align = std::max(align, (size_t)64);
        return std::aligned_alloc(align, (size + align - 1) & ~(align - 1));
    }
    void Deallocate(void* ptr) override { std::free(ptr); }
};

class ThreadClipScratch
{
  public:
    ~ThreadClipScratch()
    {
        for (Slot& slot : m_Slots)
            m_Heap.Deallocate(slot.m_State);
    }
    // Null when the workspace's scratch is not lendable, a block is already out, or none is free.
    ClipBlendingState* Lend(const ControllerWorkspace& cws)
    {
        const ClipScratchKey& key = cws.m_BlendingClipKey;
        if (m_Lent || cws.m_BlendingClipState == nullptr || key.m_Capacity == 0 ||
            key.m_Capacity > kMaxBlendInputs)
            return nullptr;
        ++m_Clock;
        Slot* oldest = &m_Slots[0];
        for (Slot& slot : m_Slots)
        {
            if (slot.m_State != nullptr && slot.m_Key.SameBuild(key))
            {
                slot.m_LastUse = m_Clock;
                m_Lent = true;
                return slot.m_State;
            }
            if (slot.m_LastUse < oldest->m_LastUse)
                oldest = &slot;
        }
        if (oldest->m_State != nullptr && m_Clock - oldest->m_LastUse < kIdleLends)
            return nullptr;
        m_Heap.Deallocate(oldest->m_State);
        auto build = [&](memory::Allocator& a)
        { return MakeBlendingState(key.m_Capacity, key.m_WithMotion, key.m_WithHuman, key.m_Layout, a); };
        oldest->m_State = memory::MakeInOneBlock<ClipBlendingState>(m_Heap, build);
        oldest->m_LastUse = oldest->m_State != nullptr ? m_Clock : 0; // an empty slot is the oldest
        if (oldest->m_State == nullptr)
            return nullptr;
        ++m_Built;
        oldest->m_Key = key; // its layout is only ever compared with null, never read
        m_Lent = true;
        return oldest->m_State;
    }
    void GiveBack() { m_Lent = false; }
    UInt64 Built() const { return m_Built; }

  private:
    // Lend requests for a lendable scratch (granted or not) after which a slot not lent since may go
    // to another build.
    static const UInt64 kIdleLends = 256;
    struct Slot
    {
        ClipScratchKey m_Key;
        ClipBlendingState* m_State = nullptr;
        UInt64 m_LastUse = 0;
    };
    Slot m_Slots[4];
    UInt64 m_Clock = 0;
    UInt64 m_Built = 0;
    bool m_Lent = false;
    ScratchHeap m_Heap;
};

thread_local ThreadClipScratch t_ClipScratch;

// The thread's scratch in the workspace for one layer pass, the avatar's own back after it. Asked
// for only by a pass that uses it: the one-clip layer samples straight into the output and kept values.
class LentClipScratch
{
  public:
    explicit LentClipScratch(ControllerWorkspace& cws)
        : m_Workspace(cws)
        , m_Own(cws.m_BlendingClipState)
    {
    }
    ~LentClipScratch()
    {
        if (m_Lent == nullptr)
            return;
        m_Workspace.m_BlendingClipState = m_Own;
        t_ClipScratch.GiveBack();
    }
    // At most once a pass; later calls keep what the first gave.
    void Lend()
    {
        if (m_Asked)
            return;
        m_Asked = true;
        m_Lent = t_ClipScratch.Lend(m_Workspace);
        if (m_Lent != nullptr)
            m_Workspace.m_BlendingClipState = m_Lent;
    }

  private:
    ControllerWorkspace& m_Workspace;
    ClipBlendingState* m_Own;
    ClipBlendingState* m_Lent = nullptr;
    bool m_Asked = false;

    LentClipScratch(const LentClipScratch&) = delete;
    LentClipScratch& operator=(const LentClipScratch&) = delete;
};

// The global pose of the hints' middle joints and of their parents, parents first as a whole pass
// goes: the hints need no other node, and the end step starts its pose from the local one.
void ComputeHintGlobals(const human::Human& human, const skeleton::Skeleton& skeleton,
                        const skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const UInt32 kMaxNodes = 256;
    const UInt32 count = std::min(std::min(skeleton.m_Count, local.m_Count), global.m_Count);
    if (count > kMaxNodes)
    {
        skeleton::SkeletonPoseComputeGlobal(&skeleton, &local, &global);
        return;
    }
    bool needed[kMaxNodes] = {};
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        const int bone = human::s_HumanGoalInfo[g].m_MidIndex;
        for (int n = bone >= 0 && bone < human::kLastBone ? human.m_HumanBoneIndex[bone] : -1;
             n >= 0 && (UInt32)n < count && !needed[n]; n = n == 0 ? -1 : skeleton.m_Node[n].m_ParentId)
            needed[n] = true;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        if (!needed[i])
            continue;
        const int parent = i == 0 ? -1 : skeleton.m_Node[i].m_ParentId;
        global.m_X[i] = parent >= 0 && (UInt32)parent < count
                            ? math::xformMul(global.m_X[parent], local.m_X[i])
                            : local.m_X[i];
    }
}

// The common controller: one machine on one layer of its first motion set, the machine at rest.
// Steps it as the general loop does and returns true; false otherwise, having changed nothing
// that loop would not. The trigger flags are one step's scratch (cleared before the machines run,
// read only after them), and a machine at rest consults no condition: neither loop of theirs has
// anything to do here.
__attribute__((always_inline)) inline bool
StepOneMachineAtRest(const AvatarInput& input, ControllerMemory& cmem, ControllerWorkspace& cws,
                     AvatarWorkspace& workspace, const ControllerConstant& controller)
{
    if (controller.m_StateMachineCount != 1 || controller.m_LayerCount != 1)
        return false;
    const LayerConstant& layer = *controller.m_LayerArray[0];
    const statemachine::StateMachineConstant& machine = *controller.m_StateMachineArray[0];
    if (layer.m_StateMachineIndex != 0 || layer.m_StateMachineMotionSetIndex != 0 ||
        cws.m_MotionSetTimingWeightArray == nullptr || cws.m_FirstStateMachineOutput == nullptr ||
        machine.m_MotionSetCount == 0)
        return false;
    // The general loop stores 1 as the first timing weight before its machine reads it, and in
    // this shape nothing else reads it: neither is needed here, and no array times the state by
    // itself as that 1 does.
    statemachine::StateMachineInput smInput;
    smInput.m_DeltaTime = input.m_DeltaTime;
    smInput.m_Values = cmem.m_Values.Get();
    smInput.m_GotoStateInfo = input.m_GotoStateInfos != nullptr ? &input.m_GotoStateInfos[0] : nullptr;
    smInput.m_FirstEval = (SInt32)cmem.m_FirstEval;
    smInput.m_BehaviourPlayer = input.m_BehaviourPlayer;
    statemachine::StateMachineOutput& smOutput = *cws.m_FirstStateMachineOutput;
    // Linked when the workspace was made from this controller, as the general loop asserts.
    assert(cws.m_FirstStateMachineWorkspace->m_ValuesConstant == controller.m_Values.Get() &&
           cws.m_FirstStateMachineWorkspace->m_TriggerResetArray == cws.m_TriggerResetArray);
    if (!statemachine::StepStateMachineAtRest(machine, smInput, smOutput, *cmem.m_StateMachineMemory[0],
                                              *cws.m_FirstStateMachineWorkspace))
        return false;
    // Outside a transition only the current state's record counts.
    const bool ikOnFeet = !statemachine::IsDisabled(smInput) && smOutput.m_Left.m_IKOnFeet;
    if (workspace.m_IKOnFeet != ikOnFeet)
        workspace.m_IKOnFeet = ikOnFeet;
    return true;
}
} // namespace

void EvaluateAvatarSM(const AvatarConstant*, const AvatarInput* input, AvatarOutput*, AvatarMemory* memory,
                      AvatarWorkspace* workspace, const ControllerConstant* controller,
                      const AnimationSet* animationSet)
{
    // Gathered here and stored once, only when it changes: the flag shares its line with pointers
    // the other steps read.
    bool ikOnFeet = false;
    const auto storeIKOnFeet = [&]
    {
        if (workspace->m_IKOnFeet != ikOnFeet)
            workspace->m_IKOnFeet = ikOnFeet;
    };
    if (controller == nullptr || memory->m_ControllerMemory.IsNull() ||
        workspace->m_ControllerWorkspace == nullptr)
    {
        storeIKOnFeet();
        return;
    }
    ControllerMemory& cmem = *memory->m_ControllerMemory;
    ControllerWorkspace& cws = *workspace->m_ControllerWorkspace;
    if (StepOneMachineAtRest(*input, cmem, cws, *workspace, *controller))
        return;
    ValueArray* values = cmem.m_Values.Get();
    // Nothing here is fetched ahead: measured, that cost more than it saved.
    const UInt32 bools = values != nullptr ? values->m_BoolCount : 0;
    for (UInt32 i = 0; cws.m_TriggerResetArray != nullptr && i < bools; ++i)
        cws.m_TriggerResetArray[i] = false;

    for (UInt32 s = 0; s < controller->m_StateMachineCount; ++s)
    {
        statemachine::StateMachineInput smInput;
        smInput.m_DeltaTime = input->m_DeltaTime;
        smInput.m_Values = values;
        smInput.m_MotionSetTimingWeightArray = cws.m_MotionSetTimingWeightArray;
        smInput.m_FirstEval = (SInt32)cmem.m_FirstEval;
        smInput.m_BehaviourPlayer = input->m_BehaviourPlayer;
        const statemachine::StateMachineConstant& machine = *controller->m_StateMachineArray[s];
        for (UInt32 l = 0; l < controller->m_LayerCount; ++l)
        {
            const LayerConstant& layer = *controller->m_LayerArray[l];
            if (layer.m_StateMachineIndex != s)
                continue;
            const UInt32 m = layer.m_StateMachineMotionSetIndex;
            if (cws.m_MotionSetTimingWeightArray == nullptr || m >= machine.m_MotionSetCount)
                continue;
            if (m == 0)
            {
                smInput.m_GotoStateInfo =
                    input->m_GotoStateInfos != nullptr ? &input->m_GotoStateInfos[l] : nullptr;
                // Stored only when changed: the line then stays clean.
                if (cws.m_MotionSetTimingWeightArray[0] != 1)
                    cws.m_MotionSetTimingWeightArray[0] = 1;
            }
            else
                cws.m_MotionSetTimingWeightArray[m] =
                    layer.m_SyncedLayerAffectsTiming ? cmem.m_LayerWeights[l] : 0.0f;
        }
        statemachine::StateMachineWorkspace& smWorkspace = *cws.m_StateMachineWorkspace[s];
        // Linked when the workspace was made from this controller, which every caller passes.
        assert(smWorkspace.m_ValuesConstant == controller->m_Values.Get() &&
               smWorkspace.m_TriggerResetArray == cws.m_TriggerResetArray);
        statemachine::StateMachineOutput& smOutput = *cws.m_StateMachineOutput[s];
        statemachine::EvaluateStateMachine(machine, smInput, smOutput, *cmem.m_StateMachineMemory[s],
                                           smWorkspace, animationSet);
        if (statemachine::IsDisabled(smInput))
        {
            storeIKOnFeet();
            return;
        }
        // The next state's record counts only during a transition: outside one it holds its
        // default (on) or a finished transition's state, and would turn feet IK on for a state
        // that has it off.
        const bool transition = cmem.m_StateMachineMemory[s]->m_InTransition;
        ikOnFeet = ikOnFeet || smOutput.m_Left.m_IKOnFeet || (transition && smOutput.m_Right.m_IKOnFeet);
    }
    storeIKOnFeet();
    for (UInt32 i = 0; cws.m_TriggerResetArray != nullptr && i < bools; ++i)
        if (cws.m_TriggerResetArray[i])
            values->m_BoolValues[i] = false;
}

LayerOutputWrite BlendDynamicStates(const ValueArray* defaults, const ValueArrayMask* layerMask,
                                    ValueArray* const* clipValues, const float* factors, UInt32 count,
                                    ValueArray* layerValues, ValueArray* memoryValues,
                                    ValueArrayMask* memoryMask, ValueArray* output, bool additive)
{
    bool wrote = false;
    if (count == 1 && IsFullWeight(factors[0]))
    {
        if (output != nullptr)
            wrote = true;
        else
            ValueArrayCopy(clipValues[0], layerValues, layerMask);
    }
    else if (count != 0)
    {
        // The first clip of layer 0 lies in the output.
        const ValueArray* inputs[kMaxBlendInputs];
        const UInt32 n = std::min<UInt32>(count, kMaxBlendInputs);
        for (UInt32 i = 0; i < n; ++i)
            inputs[i] = clipValues[i];
        if (output != nullptr)
            inputs[0] = output;
        // Blended into the kept record itself, the defaults go where the mask is clear in the
        // same pass.
        if (layerValues == memoryValues && defaults != nullptr)
        {
            // Layer 0 overrides the output whole where its mask is set, so the output takes the
            // same values in the same pass, in place of a second pass copying the kept record.
            if (output != nullptr && !additive)
                wrote = ValueArrayBlendSelectBoth(defaults, layerValues, output, inputs, factors, n, layerMask,
                                                  defaults);
            if (!wrote)
                ValueArrayBlendSelect(additive ? nullptr : defaults, layerValues, inputs, factors, n,
                                      layerMask, defaults);
            if (memoryMask != nullptr)
                SetValueMask(memoryMask, true);
            return wrote ? kLayerOutputBlended : kLayerOutputNotWritten;
        }
        ValueArrayBlend(additive ? nullptr : defaults, layerValues, inputs, factors, n, layerMask);
    }
    else
        ValueArrayCopy(defaults, layerValues, layerMask);
    if (memoryValues != nullptr)
    {
        // Blended into the kept record itself, the layer's values are already there.
        if (wrote || layerValues != memoryValues)
            ValueArraySelect(wrote ? output : layerValues, defaults, memoryValues, layerMask);
        else
            ValueArrayCopyInverseMask(defaults, memoryValues, layerMask);
        if (memoryMask != nullptr)
            SetValueMask(memoryMask, true);
    }
    return wrote ? kLayerOutputSampled : kLayerOutputNotWritten;
}

void BlendMotionStates(MotionOutput* const* clipMotions, const float* factors, UInt32 count,
                       MotionOutput* layerMotion, MotionOutput* memoryMotion, bool rootMotion, bool humanoid,
                       const human::HumanPoseMask& mask)
{
    if (layerMotion == nullptr)
        return;
    if (count == 1 && IsFullWeight(factors[0]))
        MotionOutputCopy(layerMotion, clipMotions[0], rootMotion, humanoid, mask);
    else
        MotionOutputBlend(layerMotion, const_cast<MotionOutput**>(clipMotions), const_cast<float*>(factors),
                          count, rootMotion, humanoid, mask);
    if (memoryMotion != nullptr)
        *memoryMotion = *layerMotion;
}

void BlendHumanStates(human::HumanPose* const* clipPoses, const float* factors, UInt32 count,
                      human::HumanPose* layerPose, human::HumanPose* memoryPose,
                      const human::HumanPoseMask& mask)
{
    if (layerPose == nullptr)
        return;
    if (count == 1 && IsFullWeight(factors[0]))
        human::HumanPoseCopy(*layerPose, *clipPoses[0], mask);
    else
        human::HumanPoseBlend(*layerPose, const_cast<human::HumanPose**>(clipPoses),
                              const_cast<float*>(factors), count);
    if (memoryPose != nullptr)
        *memoryPose = *layerPose;
}

void BlendingStateCopy(const BlendingState& source, BlendingState& destination, bool rootMotion,
                       bool humanoid, const human::HumanPoseMask& mask)
{
    if (!source.m_DynamicValuesBlending.IsNull() && !destination.m_DynamicValuesBlending.IsNull())
        ValueArrayCopy(source.m_DynamicValuesBlending.Get(), destination.m_DynamicValuesBlending.Get());
    if (!source.m_DynamicValuesBlendingMask.IsNull() && !destination.m_DynamicValuesBlendingMask.IsNull())
        CopyValueMask(destination.m_DynamicValuesBlendingMask.Get(),
                      source.m_DynamicValuesBlendingMask.Get());
    if ((rootMotion || humanoid) && !source.m_MotionBlending.IsNull() &&
        !destination.m_MotionBlending.IsNull())
        MotionOutputCopy(destination.m_MotionBlending.Get(), source.m_MotionBlending.Get(), rootMotion,
                         humanoid, mask);
    if (humanoid && !source.m_HumanPoseBlending.IsNull() && !destination.m_HumanPoseBlending.IsNull())
        human::HumanPoseCopy(*destination.m_HumanPoseBlending, *source.m_HumanPoseBlending, mask);
    destination.m_BlendFactor = source.m_BlendFactor;
}

void AddMotionLayer(const MotionOutput& layerMotion, UInt32 layerIndex, float weight, bool additive,
                    MotionOutput& output, bool rootMotion, bool humanoid, const human::HumanPoseMask& mask)
{
    if (layerIndex == 0)
        output = layerMotion;
    else if (weight > 0 && !additive)
        MotionAddOverrideLayer(&output, &layerMotion, weight, rootMotion, humanoid, mask);
}

void AddHumanLayer(const human::Human* human, const human::HumanPose& layerPose, human::HumanPoseMask mask,
                   UInt32 layerIndex, float weight, bool additive, human::HumanPose& pose,
                   human::HumanPose& basePose)
{
    if (layerIndex == 0)
    {
        human::HumanPoseCopy(pose, layerPose, mask);
        human::HumanPoseCopy(basePose, layerPose, mask);
        return;
    }
    if (weight <= 0)
        return;
    if (!human->m_HasLeftHand)
        mask.set(human::kMaskLeftHand, false);
    if (!human->m_HasRightHand)
        mask.set(human::kMaskRightHand, false);
    if (additive)
    {
        human::HumanPoseAddAdditiveLayer(pose, layerPose, weight, mask);
        if (mask.test(human::kMaskRootIndex))
            human::HumanPoseAddAdditiveLayer(basePose, layerPose, weight, mask);
    }
    else
    {
        human::HumanPoseAddOverrideLayer(pose, layerPose, weight, mask);
        if (mask.test(human::kMaskRootIndex))
            human::HumanPoseAddOverrideLayer(basePose, layerPose, weight, mask);
    }
}

UInt32 EvaluateOneLayer(const ControllerBindingConstant* binding, const AvatarInput* input, UInt32 l,
                        BlendingState* layerState, AvatarMemory* memory, AvatarWorkspace* workspace,
                        AvatarOutput* output, AnimationSetMemory* setMemory, LayerOutputWrite& wroteOutput)
{
    wroteOutput = kLayerOutputNotWritten;
    const AvatarConstant& avatar = *binding->m_Avatar;
    const ControllerConstant& controller = *binding->m_Controller;
    ControllerMemory& cmem = *memory->m_ControllerMemory;
    ControllerWorkspace& cws = *workspace->m_ControllerWorkspace;
    ClipBlendingState& scratch = *cws.m_BlendingClipState;
    const LayerConstant& layer = *controller.m_LayerArray[l];
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar, input->m_ApplyRootMotion);
    const bool additive = layer.m_LayerBlendingMode == 1;
    const UInt32 s = layer.m_StateMachineIndex, m = layer.m_StateMachineMotionSetIndex;
    const statemachine::StateMachineOutput& smOutput = *cws.m_StateMachineOutput[s];
    const statemachine::StateMachineMemory& smMemory = *cmem.m_StateMachineMemory[s];
    BlendingState& last = cmem.m_BlendingStateArray[l];
    BlendingState& interrupted = cmem.m_InteruptedTransitionsBlendingStateArray[l];
    if (smOutput.m_Interrupted)
        BlendingStateCopy(last, interrupted, rootMotion, humanoid, layer.m_BodyMask);

    UInt32 count = 0;
    const float blend = smOutput.m_BlendFactor;
    const bool leftClips = m < smOutput.m_MotionSetCount && HasClips(smOutput.m_Left, m);
    const bool rightClips = m < smOutput.m_MotionSetCount && HasClips(smOutput.m_Right, m);
    float* factors = scratch.m_BlendFactor;
    if (!smMemory.m_InInterruptedTransition)
    {
        const float weight = smOutput.m_Right.m_WriteDefaultValues && !rightClips ? 1.0f : 1 - blend;
        EvaluateBlendNode(*binding, *input, l, additive, true, count, cmem, *workspace, output, *setMemory,
                          factors, weight);
    }
    else
        RestoreBlendNode(interrupted, *binding, *input, l, count, cmem, *workspace, output, 1 - blend);
    const float rightWeight =
        smOutput.m_Left.m_WriteDefaultValues && !leftClips && !smMemory.m_InInterruptedTransition ? 1.0f
                                                                                                  : blend;
    EvaluateBlendNode(*binding, *input, l, additive, false, count, cmem, *workspace, output, *setMemory,
                      factors, rightWeight);
    // The first entry started the mask; without one it starts empty here.
    if (count == 0 && cws.m_BlendMask != nullptr)
        SetValueMask(cws.m_BlendMask, false);

    // Blended straight into the kept record, the layer's motion and pose need no second copy; its
    // values still take the defaults where the layer's mask leaves them out.
    const bool intoKept = layerState == &last;
    if (layerState->m_DynamicValuesBlending.Get() != nullptr)
        wroteOutput = BlendDynamicStates(
            binding->m_DynamicValuesDefault, cws.m_BlendMask, scratch.m_DynamicValuesBlending, factors, count,
            layerState->m_DynamicValuesBlending.Get(), last.m_DynamicValuesBlending.Get(),
            last.m_DynamicValuesBlendingMask.Get(),
            output != nullptr ? output->m_DynamicValuesOutput : nullptr, additive);
    if (humanoid || rootMotion)
        BlendMotionStates(scratch.m_MotionBlending, factors, count, layerState->m_MotionBlending.Get(),
                          intoKept ? nullptr : last.m_MotionBlending.Get(), rootMotion, humanoid,
                          layer.m_BodyMask);
    if (humanoid)
        BlendHumanStates(scratch.m_HumanPoseBlending, factors, count, layerState->m_HumanPoseBlending.Get(),
                         intoKept ? nullptr : last.m_HumanPoseBlending.Get(), layer.m_BodyMask);
    return count;
}

namespace
{
// Every value starts as one no layer wrote. A first layer that wrote the output replaces the whole
// mask, so it is filled only before another use.
void SetDefaultMask(ControllerWorkspace& cws, LayerDefaults& defaults)
{
    if (!defaults.m_MaskSet && cws.m_DefaultMask != nullptr)
        SetValueMask(cws.m_DefaultMask, true);
    defaults.m_MaskSet = true;
}

// What SampleOneClipLayer reads of the layer's machine, found while telling the shape.
struct OneClipStep
{
    const statemachine::StateMachineOutput* m_Output;
    const statemachine::StateMachineMemory* m_Memory;
    const statemachine::BlendNode* m_Node; // the left side's node of the layer's motion set
};

// Whether the only layer of a generic avatar without root motion plays one clip outside any
// transition this step: the shape SampleOneClipLayer takes. Known before the layer pass, so that
// pass goes without the lent scratch, which it never reads.
bool OneClipLayerShape(const ControllerBindingConstant& binding, bool humanoidOrRootMotion,
                       const ControllerMemory& cmem, const ControllerWorkspace& cws,
                       const AvatarOutput& output, OneClipStep& step)
{
    const ControllerConstant& controller = *binding.m_Controller;
    if (controller.m_LayerCount != 1 || humanoidOrRootMotion)
        return false;
    const LayerConstant& layer = *controller.m_LayerArray[0];
    // The key's capacity is the size of the clip scratch, lent or own, without reading either block.
    if (layer.m_LayerBlendingMode == 1 || binding.m_AnimationSet == nullptr ||
        binding.m_DynamicValuesDefault == nullptr || cws.m_ReadMask == nullptr ||
        cws.m_BlendMask == nullptr || cws.m_BlendingClipState == nullptr ||
        cws.m_BlendingClipKey.m_Capacity == 0 || output.m_DynamicValuesOutput == nullptr)
        return false;
    const UInt32 s = layer.m_StateMachineIndex, m = layer.m_StateMachineMotionSetIndex;
    if (s >= cmem.m_StateMachineCount) // a layer without a machine: the general path skips it
        return false;
    const statemachine::StateMachineOutput& smOutput = *cws.m_StateMachineOutput[s];
    if (smOutput.m_Interrupted || m >= smOutput.m_MotionSetCount ||
        smOutput.m_Left.m_BlendNodeArray == nullptr)
        return false;
    const statemachine::StateMachineMemory& smMemory = *cmem.m_StateMachineMemory[s];
    const statemachine::BlendNode& node = smOutput.m_Left.m_BlendNodeArray[m];
    if (smMemory.m_InInterruptedTransition || node.m_BlendCount != 1 || HasClips(smOutput.m_Right, m) ||
        cmem.m_BlendingStateArray[0].m_DynamicValuesBlending.IsNull())
        return false;
    step.m_Output = &smOutput;
    step.m_Memory = &smMemory;
    step.m_Node = &node;
    return true;
}
} // namespace

void EvaluateLayer(const ControllerBindingConstant* binding, const AvatarInput* input, UInt32 l,
                   AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                   AnimationSetMemory* setMemory, LayerDefaults& defaults)
{
    const AvatarConstant& avatar = *binding->m_Avatar;
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar, input->m_ApplyRootMotion);
    ControllerWorkspace& cws = *workspace->m_ControllerWorkspace;
    const ControllerConstant* controller = binding->m_Controller;
    const AnimationSet* set = binding->m_AnimationSet;
    ValueArray* values = output->m_DynamicValuesOutput;
    MotionOutput* motion = output->m_MotionOutput;
    ControllerMemory& cmem = *memory->m_ControllerMemory;
    const LayerConstant& layer = *controller->m_LayerArray[l];
    if (layer.m_StateMachineIndex == (UInt32)-1 || layer.m_StateMachineIndex >= cmem.m_StateMachineCount)
        return;
    // One layer is blended straight into the state kept for it (a transition that interrupts the
    // next step reads it): one record touched instead of a scratch and its copy. Several layers
    // share the scratch, which carries what one layer's mask leaves unwritten into the next; they
    // keep it so that those values stay as they were.
    BlendingState& layerState =
        controller->m_LayerCount == 1 ? cmem.m_BlendingStateArray[l] : *cws.m_BlendingState;
    const statemachine::StateMachineMemory& smMemory = *cmem.m_StateMachineMemory[layer.m_StateMachineIndex];
    const UInt32 m = layer.m_StateMachineMotionSetIndex;
    const float w = l == 0
                        ? 1.0f
                        : cmem.m_LayerWeights[l] *
                              (m < smMemory.m_MotionSetCount ? smMemory.m_MotionSetAutoWeightArray[m] : 0.0f);
    const bool additive = layer.m_LayerBlendingMode == 1;
    LayerOutputWrite wroteOutput = kLayerOutputNotWritten;
    const UInt32 n = EvaluateOneLayer(binding, input, l, &layerState, memory, workspace,
                                      l == 0 ? output : nullptr, setMemory, wroteOutput);
    const ValueArrayMask* setMask = set != nullptr && set->m_DynamicValuesMaskArray != nullptr
                                        ? set->m_DynamicValuesMaskArray[l]
                                        : nullptr;
    const bool hasValues = values != nullptr && layerState.m_DynamicValuesBlending.Get() != nullptr;
    // Only layer 0 writes the output itself. Later layers only clear flags, so with none left here
    // no value takes the defaults at the end.
    if (hasValues && wroteOutput == kLayerOutputBlended)
    {
        // The blend already wrote the defaults wherever its mask is clear: only the values the
        // set's layer mask takes out of it still need them.
        defaults.m_Left = setMask != nullptr && cws.m_DefaultMask != nullptr &&
                          CopyInvertedValueMask(cws.m_DefaultMask, setMask) &&
                          AndValueMask(cws.m_DefaultMask, cws.m_BlendMask);
        defaults.m_MaskSet = true;
    }
    if (setMask != nullptr && cws.m_BlendMask != nullptr)
        AndValueMask(cws.m_BlendMask, setMask);
    if (hasValues && wroteOutput == kLayerOutputNotWritten)
    {
        SetDefaultMask(cws, defaults);
        ValueArrayAdd(binding->m_DynamicValuesDefault, layerState.m_DynamicValuesBlending.Get(),
                      cws.m_BlendMask, w, additive, values, cws.m_DefaultMask);
    }
    else if (hasValues && wroteOutput == kLayerOutputSampled)
    {
        defaults.m_Left = CopyInvertedValueMask(cws.m_DefaultMask, cws.m_BlendMask);
        defaults.m_MaskSet = true;
    }
    if ((humanoid || rootMotion) && motion != nullptr && !layerState.m_MotionBlending.IsNull())
    {
        if (n == 0 && l == 0)
            MotionOutputClear(motion);
        else
        {
            const bool drivesRoot = rootMotion && (binding->m_RootMotionLayerMask == nullptr ||
                                                   binding->m_RootMotionLayerMask[l]);
            AddMotionLayer(*layerState.m_MotionBlending, l, w, additive, *motion, drivesRoot, humanoid,
                           layer.m_BodyMask);
        }
    }
    if (humanoid && output->m_HumanPoseOutput != nullptr && !layerState.m_HumanPoseBlending.IsNull())
    {
        if (n == 0 && l == 0)
        {
            human::HumanPoseClear(*output->m_HumanPoseOutput);
            human::HumanPoseClear(*output->m_HumanPoseBaseOutput);
        }
        else
            AddHumanLayer(avatar.m_Human.Get(), *layerState.m_HumanPoseBlending, layer.m_BodyMask, l, w,
                          additive, *output->m_HumanPoseOutput, *output->m_HumanPoseBaseOutput);
    }
}

namespace
{
// FinishLayerValues' body, inlined into the layer pass.
__attribute__((always_inline)) inline void FinishValues(const ControllerBindingConstant* binding,
                                                        AvatarOutput* output, AvatarMemory* memory,
                                                        ControllerWorkspace& cws, LayerDefaults& defaults)
{
    const ControllerConstant* controller = binding->m_Controller;
    const AnimationSet* set = binding->m_AnimationSet;
    ValueArray* values = output->m_DynamicValuesOutput;
    SetDefaultMask(cws, defaults);
    if (defaults.m_Left && values != nullptr && binding->m_DynamicValuesDefault != nullptr &&
        cws.m_DefaultMask != nullptr)
        ValueArrayCopy(binding->m_DynamicValuesDefault, values, cws.m_DefaultMask);
    if (values != nullptr && set != nullptr && set->m_AdditionalIndexArray != nullptr &&
        controller != nullptr && !memory->m_ControllerMemory.IsNull() &&
        !memory->m_ControllerMemory->m_Values.IsNull())
        ValueArrayCopy(binding->m_DynamicValuesConstant, values, controller->m_Values.Get(),
                       memory->m_ControllerMemory->m_Values.Get(), set->m_AdditionalIndexArray);
}
} // namespace

void FinishLayerValues(const ControllerBindingConstant* binding, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace, LayerDefaults& defaults)
{
    FinishValues(binding, output, memory, *workspace->m_ControllerWorkspace, defaults);
}

UInt64 ThreadClipScratchBuilt()
{
    return t_ClipScratch.Built();
}

void EvaluateAvatarLayers(const ControllerBindingConstant* binding, const AvatarInput* input,
                          AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                          AnimationSetMemory* setMemory)
{
    const AvatarConstant& avatar = *binding->m_Avatar;
    ControllerWorkspace& cws = *workspace->m_ControllerWorkspace;
    // A generic crowd's pass need not wait on each avatar's record for these.
    const bool madeForAvatar = cws.m_Avatar == &avatar;
    const bool humanoid = madeForAvatar ? cws.m_BlendingClipKey.m_WithHuman : IsHumanoid(avatar);
    const bool rootMotion = madeForAvatar ? !humanoid && (cws.m_RootMotionBone || input->m_ApplyRootMotion)
                                          : HasRootMotion(avatar, input->m_ApplyRootMotion);
    LayerDefaults defaults;
    if (humanoid)
    {
        // The human records the layers write, last touched a whole crowd ago: the output's poses and
        // motion, and the first layer's kept pose and motion.
        FetchBytes(output->m_HumanPoseOutput, sizeof(human::HumanPose));
        FetchBytes(output->m_HumanPoseBaseOutput, sizeof(human::HumanPose));
        FetchBytes(output->m_MotionOutput, sizeof(MotionOutput));
        if (!memory->m_ControllerMemory.IsNull() && memory->m_ControllerMemory->m_LayerCount != 0)
        {
            const BlendingState& kept = memory->m_ControllerMemory->m_BlendingStateArray[0];
            FetchBytes(kept.m_HumanPoseBlending.Get(), sizeof(human::HumanPose));
            FetchBytes(kept.m_MotionBlending.Get(), sizeof(MotionOutput));
        }
    }
    const ControllerConstant* controller = binding->m_Controller;
    const AnimationSet* set = binding->m_AnimationSet;
    ValueArray* values = output->m_DynamicValuesOutput;
    const bool machines = controller != nullptr && !memory->m_ControllerMemory.IsNull() &&
                          memory->m_ControllerMemory->m_StateMachineCount != 0;
    OneClipStep oneClipStep{};
    const bool oneClip = machines && values != nullptr &&
                         OneClipLayerShape(*binding, humanoid || rootMotion, *memory->m_ControllerMemory, cws,
                                           *output, oneClipStep);
    cws.m_PlayedClipCount = 0;
    if (oneClip && SampleOneClipLayer(*binding, *memory->m_ControllerMemory, cws, *output, *setMemory,
                                      *oneClipStep.m_Output, *oneClipStep.m_Memory, *oneClipStep.m_Node))
    {
        // The layer reads the blend and default masks only through the set's layer mask.
        if (set->m_DynamicValuesMaskArray != nullptr && set->m_DynamicValuesMaskArray[0] != nullptr)
        {
            // The general path from its layer mask on.
            CopyValueMask(cws.m_BlendMask, cws.m_ReadMask);
            AndValueMask(cws.m_BlendMask, set->m_DynamicValuesMaskArray[0]);
            defaults.m_Left = CopyInvertedValueMask(cws.m_DefaultMask, cws.m_BlendMask);
        }
        else
            defaults.m_Left = false;
        defaults.m_MaskSet = true;
        if (cws.m_BlendingState != nullptr)
            cws.m_BlendingState->m_BlendFactor = 0;
        FinishValues(binding, output, memory, cws, defaults);
        // Without a humanoid or root motion nothing moves: the values are the pass.
        return;
    }

    // A one-clip shape that fell through samples into the scratch as every other does.
    LentClipScratch scratch(cws);
    // The layer records are not fetched ahead: measured, that cost more than it saved.
    scratch.Lend();
    if (cws.m_BlendingState != nullptr)
        cws.m_BlendingState->m_BlendFactor = 0;
    MotionOutput* motion = output->m_MotionOutput;
    if ((humanoid || rootMotion) && motion != nullptr)
        MotionOutputClear(motion);
    if (humanoid)
        workspace->m_LeftFootSpeedT = workspace->m_LeftFootSpeedQ = workspace->m_RightFootSpeedT =
            workspace->m_RightFootSpeedQ = 0;

    if (machines)
        for (UInt32 l = 0; l < controller->m_LayerCount; ++l)
            EvaluateLayer(binding, input, l, output, memory, workspace, setMemory, defaults);
    FinishValues(binding, output, memory, cws, defaults);

    if ((humanoid || rootMotion) && motion != nullptr)
    {
        const float dt = input->m_DeltaTime;
        motion->m_DeltaTime = dt;
        if (!input->m_LinearVelocityBlending)
        {
            const float inverse = dt != 0 ? 1.0f / dt : 0.0f;
            motion->m_Velocity = motion->m_Velocity * inverse;
            motion->m_AngularVelocity = motion->m_AngularVelocity * inverse;
        }
    }

    if (humanoid && motion != nullptr && output->m_HumanPoseOutput != nullptr)
    {
        xform delta = MotionOutputGetDeltaTransform(motion);
        if (!memory->m_FirstEval)
        {
            const float4 feet =
                motion->m_PrevLeftFootX.t +
                (motion->m_PrevRightFootX.t - motion->m_PrevLeftFootX.t) * memory->m_PivotWeight;
            const float4 previous = feet + (motion->m_PrevPivot - feet) * motion->m_PivotWeight;
            float4 c = (memory->m_Pivot - previous) * input->m_FeetPivotActive;
            c = c * delta.s;
            c.y = 0;
            delta.t = delta.t + math::quatMulVec(delta.q, c);
            MotionOutputSetDeltaPosition(motion, delta.t);
        }
        const float sum = workspace->m_LeftFootSpeedT + workspace->m_RightFootSpeedT;
        memory->m_PivotWeight =
            sum > 0 ? std::max(0.0f, std::min(1.0f, workspace->m_LeftFootSpeedT / sum)) : 0.5f;
        const human::HumanPose& pose = *output->m_HumanPoseOutput;
        const float4 left = pose.m_GoalArray[human::kLeftFootGoal].m_X.t;
        const float4 right = pose.m_GoalArray[human::kRightFootGoal].m_X.t;
        const float4 feet = left + (right - left) * memory->m_PivotWeight;
        memory->m_Pivot = feet + (motion->m_Pivot - feet) * motion->m_PivotWeight;
        xform step = delta;
        step.t = step.t * avatar.m_Human->m_Scale;
        workspace->m_AvatarX = math::xformMul(memory->m_AvatarX, step);
    }
}

void EvaluateAvatarX(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                     AvatarMemory* memory, AvatarWorkspace*)
{
    if (output->m_MotionOutput == nullptr)
        return;
    xform delta;
    if (IsHumanoid(*avatar))
    {
        delta = MotionOutputGetDeltaTransform(output->m_MotionOutput);
        delta.t = delta.t * avatar->m_Human->m_Scale;
    }
    else
    {
        if (avatar->m_RootMotionBoneIndex == -1 && !input->m_ApplyRootMotion)
            return;
        delta = MotionOutputGetDeltaTransform(output->m_MotionOutput);
    }
    memory->m_AvatarX = math::xformMul(memory->m_AvatarX, delta);
}

void EvaluateAvatarRetarget(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                            AvatarMemory* memory, AvatarWorkspace* workspace,
                            const ControllerConstant* controller)
{
    if (controller == nullptr || !IsHumanoid(*avatar) || output->m_HumanPoseOutput == nullptr)
        return;
    human::HumanPose& full = *output->m_HumanPoseOutput;
    human::HumanPose& base = *output->m_HumanPoseBaseOutput;
    // What the layer pass wrote a whole crowd ago, and the body pose written here.
    FetchBytes(&full, sizeof(full));
    FetchBytes(&base, sizeof(base));
    FetchPose(workspace->m_BodySkeletonPoseWs);
    const human::HumanPose* limb = nullptr;
    human::HumanPose& limbPose = *workspace->m_HumanPoseWs;
    if (input->m_ForceFullPoseRetarget)
        human::HumanPoseCopy(base, full, false);
    else if (controller->m_LayerCount >= 2)
    {
        limbPose = human::HumanPose();
        human::HumanPoseCopy(limbPose, full, false);
        limb = &limbPose;
    }
    const BodyWorkPose global(workspace->m_BodySkeletonPoseWsA);
    human::RetargetTo(avatar->m_Human.Get(), &base, limb, memory->m_AvatarX, &full,
                      workspace->m_BodySkeletonPoseWs, global.Get());
    ClearGoalWeights(full);
    if (workspace->m_IKOnFeet)
    {
        SetIKOnFeet(true, avatar, input, memory, workspace, output);
        SetIKOnFeet(false, avatar, input, memory, workspace, output);
    }
}

void SetIKOnFeet(bool left, const AvatarConstant* avatar, const AvatarInput* input, AvatarMemory* memory,
                 AvatarWorkspace* workspace, AvatarOutput* output)
{
    const human::Human& human = *avatar->m_Human;
    human::HumanGoal& goal =
        output->m_HumanPoseOutput->m_GoalArray[left ? human::kLeftFootGoal : human::kRightFootGoal];
    xform& g = goal.m_X;
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;
    const float dt = input->m_DeltaTime;
    const float k = (left ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing;
    // The sideways spacing of a foot goal of rotation q, without height.
    auto spacing = [&](const float4& q)
    {
        float4 v = math::quatMulVec(q, float4(0, 0, k, 0));
        v.y = 0;
        return memory->m_AvatarX.s * v;
    };
    if (input->m_StabilizeFeet && !memory->m_FirstEval)
    {
        xform& P = left ? memory->m_LeftFootX : memory->m_RightFootX;
        // The last IK pass stored the goal with its spacing; the spacing is added again below.
        P.t = P.t - spacing(P.q);
        if (dt <= 0)
        {
            // A paused animator: the foot holds where it was solved last.
            g = xform(P.t, P.q, P.s);
        }
        else
        {
            const xform& A = memory->m_AvatarX;
            const xform& R = workspace->m_AvatarX;
            const float rootLinear = Length4(math::quatMulVec(math::quatConj(A.q), R.t - A.t)) / dt;
            const float rootAngular =
                Length4(AngleVector(math::quatNormalize(math::quatMul(math::quatConj(A.q), R.q)))) / dt;
            float4 d = math::quatMulVec(math::quatConj(P.q), g.t - P.t);
            const float distance = Length4(d);
            if (distance > 0)
            {
                float allowance =
                    rootLinear + (left ? workspace->m_LeftFootSpeedT : workspace->m_RightFootSpeedT);
                allowance = allowance <= 0.1f ? 0.0f : allowance > 1 ? allowance * 2 : allowance;
                const float speed = distance / dt;
                d = d * (std::min(allowance, speed) / speed);
            }
            float4 r = math::quatNormalize(math::quatMul(math::quatConj(P.q), g.q));
            float4 a = AngleVector(r);
            const float angle = Length4(a);
            if (angle > 0)
            {
                float allowance =
                    rootAngular + (left ? workspace->m_LeftFootSpeedQ : workspace->m_RightFootSpeedQ);
                allowance = allowance <= 0.17453292f ? 0.0f
                            : allowance > 1.7453293f ? allowance * 2
                                                     : allowance;
                const float speed = angle / dt;
                a = a * (std::min(allowance, speed) / speed);
                r = FromAngleVector(a);
            }
            const float4 t = P.t + math::quatMulVec(P.q, P.s * d);
            const float4 q = math::quatNormalize(math::quatMul(P.q, r));
            P.t = t;
            P.q = q;
            g = xform(t, q, P.s);
        }
    }
    g.t = g.t + spacing(g.q);
}

void EvaluateAvatarIK(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput* output,
                      AvatarMemory* memory, AvatarWorkspace* workspace, const ControllerConstant* controller,
                      bool updateHints)
{
    if (controller == nullptr || !IsHumanoid(*avatar) || output->m_HumanPoseOutput == nullptr)
        return;
    const human::Human* human = avatar->m_Human.Get();
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    human::HumanPose& full = *output->m_HumanPoseOutput;
    // The records this pass and the end step after it read and write.
    FetchPose(workspace->m_BodySkeletonPoseWs);
    FetchPose(output->m_SkeletonPoseOutput);
    FetchBytes(&full, sizeof(full));
    bool needed = full.m_LookAtWeight.x > 0 || full.m_LookAtWeight.y > 0 || full.m_LookAtWeight.z > 0 ||
                  full.m_LookAtWeight.w > 0;
    for (const human::HumanGoal& goal : full.m_GoalArray)
        needed = needed || goal.m_WeightT > 0 || goal.m_WeightR > 0 || goal.m_HintWeightT > 0;
    skeleton::SkeletonPose* local = workspace->m_BodySkeletonPoseWs;
    const BodyWorkPose work(workspace->m_BodySkeletonPoseWsA);
    skeleton::SkeletonPose* global = work.Get();
    if (local->m_Count != 0)
        local->m_X[0] = full.m_RootX;
    if (needed)
    {
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        human::FullBodySolve(human, &full, local, global, workspace->m_BodySkeletonPoseWsB);
    }
    memory->m_LeftFootX = full.m_GoalArray[human::kLeftFootGoal].m_X;
    memory->m_RightFootX = full.m_GoalArray[human::kRightFootGoal].m_X;
    if (updateHints)
    {
        ComputeHintGlobals(*human, *skeleton, *local, *global);
        for (int g = 0; g < human::kLastGoal; ++g)
            full.m_GoalArray[g].m_HintT = human::HumanGetHintPosition(human, global, (human::Goal)g);
    }
    ClearGoalWeights(full);
}

void EvaluateAvatarEnd(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput* output,
                       AvatarMemory* memory, AvatarWorkspace* workspace)
{
    if (!IsHumanoid(*avatar) || output->m_SkeletonPoseOutput == nullptr ||
        avatar->m_HumanSkeletonIndexCount == 0)
        return;
    const human::Human* human = avatar->m_Human.Get();
    const skeleton::Skeleton* body = human->m_Skeleton.Get();
    const skeleton::Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    const BodyWorkPose work(workspace->m_BodySkeletonPoseWsA);
    skeleton::SkeletonPose* pose = work.Get();
    skeleton::SkeletonPose* out = output->m_SkeletonPoseOutput;
    const int a = avatar->m_HumanSkeletonIndexArray[0];
    skeleton::SkeletonPoseCopy(workspace->m_BodySkeletonPoseWs, pose);
    // The twist's global rotations are work that the output, filled just after, can hold: the
    // third body pose stays untouched in a step without IK.
    human::TwistSolve(human, pose, out->m_Count >= pose->m_Count ? out : workspace->m_BodySkeletonPoseWsB);
    skeleton::SkeletonPoseCopy(avatar->m_AvatarSkeletonPose.Get(), out);
    out->m_X[0] = memory->m_AvatarX;
    if (a < 0 || pose->m_Count < 2)
    {
        skeleton::SkeletonPoseCopy(pose, out, avatar->m_HumanSkeletonIndexCount,
                                   avatar->m_HumanSkeletonIndexArray.Get());
        return;
    }
    skeleton::SkeletonPoseComputeGlobal(skeleton, out, out, a, 0);
    skeleton::SkeletonPoseComputeGlobal(body, pose, pose, 1, 1);
    pose->m_X[0] = out->m_X[a];
    skeleton::SkeletonPoseComputeLocal(skeleton, out, out, a, 0);
    skeleton::SkeletonPoseComputeLocal(body, pose, pose, 1, 1);
    pose->m_X[0] = out->m_X[a];
    skeleton::SkeletonPoseCopy(pose, out, avatar->m_HumanSkeletonIndexCount,
                               avatar->m_HumanSkeletonIndexArray.Get());
}

void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* tqsMap,
                           skeleton::SkeletonPose& pose, const SInt32* skip, bool skipRoot)
{
    // The arrays and the count taken once: the pose's stores could otherwise be the records that
    // locate them, and each node would look them up again.
    const UInt32 n = std::min(skeleton.m_Count, pose.m_Count);
    const float4* positions = values.m_PositionValues.Get();
    const float4* rotations = values.m_QuaternionValues.Get();
    const float4* scales = values.m_ScaleValues.Get();
    const xform* fallback = defaultPose.m_X.Get();
    xform* out = pose.m_X.Get();
    // Written by the layer pass a whole crowd ago, and read here a node at a time.
    FetchBytes(positions, values.m_PositionCount * sizeof(float4));
    FetchBytes(rotations, values.m_QuaternionCount * sizeof(float4));
    FetchBytes(scales, values.m_ScaleCount * sizeof(float4));
    for (UInt32 j = skipRoot ? 1 : 0; j < n; ++j)
    {
        if (skip != nullptr && skip[j] != -1)
            continue;
        const SkeletonTQSMap& map = tqsMap[j];
        xform& x = out[j];
        x.t = map.m_TIndex >= 0 ? positions[map.m_TIndex] : fallback[j].t;
        x.q = map.m_QIndex >= 0 ? rotations[map.m_QIndex] : fallback[j].q;
        x.s = map.m_SIndex >= 0 ? scales[map.m_SIndex] : fallback[j].s;
    }
}

void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* tqsMap, ValueArray& values)
{
    for (UInt32 j = 0; j < skeleton.m_Count && j < pose.m_Count; ++j)
    {
        const SkeletonTQSMap& map = tqsMap[j];
        if (map.m_TIndex >= 0)
            values.m_PositionValues[map.m_TIndex] = pose.m_X[j].t;
        if (map.m_QIndex >= 0)
            values.m_QuaternionValues[map.m_QIndex] = pose.m_X[j].q;
        if (map.m_SIndex >= 0)
            values.m_ScaleValues[map.m_SIndex] = pose.m_X[j].s;
    }
}
} // namespace animation
} // namespace kinetra
