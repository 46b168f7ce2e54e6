#pragma once

// Plays the animator's step order over the runtime's records in one call a step (the animator
// component splits it into its two passes of a frame, with the manager's work between): its
// input set-up, the state machines (on the calling thread for a character with behaviours, else
// in its first job), the rest as jobs (one animator per job), the move applied on the calling
// thread, the IK passes with the IK callbacks between them, and the write step (the retarget, the
// first IK pass and its write step in one job). With no IK callback and no behaviours nothing runs
// on the calling thread between, and one job takes each animator through the whole step.
// Characters play a one-state controller looping one clip.

#include "Runtime/Threads/JobFence.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/AvatarEvaluation.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <functional>
#include <vector>

namespace kinetra
{
namespace test
{
// What every character of one kind shares: the avatar, the controller and the animation set.
class CharacterKind
{
  public:
    // human null: a generic avatar of skeleton (whose pose is pose), with a root-motion bone unless
    // rootMotionBone is -1 (the chain to it is the whole skeleton).
    CharacterKind(memory::Allocator& allocator, const animation::ClipMuscleConstant& clip,
                  human::Human* human, skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose,
                  int rootMotionBone = -1)
        : m_Allocator(allocator)
    {
        using namespace animation;
        skeleton::Skeleton* chain = rootMotionBone != -1 ? skeleton : nullptr;
        m_Avatar =
            CreateAvatarConstant(skeleton, pose, pose, human, chain, rootMotionBone, math::xform(), allocator);
        m_Tree = CreateBlendTreeConstant(1, allocator);
        BuildController(true, CreateValueArrayConstant(kFloatType, 0, allocator), nullptr);
        SetOneClipAndBind(clip, skeleton->m_Count);
    }
    CharacterKind(const CharacterKind&) = delete;
    virtual ~CharacterKind()
    {
        using namespace animation;
        DestroyValueArray(m_Defaults, m_Allocator);
        DestroyAnimationSet(m_Set, m_Allocator);
        DestroyControllerConstant(m_Controller, m_Allocator);
        DestroyValueArrayConstant(m_Parameters, m_Allocator);
        DestroyLayerConstant(m_Layer, m_Allocator);
        statemachine::DestroyStateMachineConstant(m_Machine, m_Allocator);
        statemachine::DestroyStateConstant(m_State, m_Allocator);
        DestroyBlendTreeConstant(m_Tree, m_Allocator);
        DestroyAvatarConstant(m_Avatar, m_Allocator);
    }

    memory::Allocator& m_Allocator;
    animation::AvatarConstant* m_Avatar;
    animation::BlendTreeConstant* m_Tree;
    statemachine::StateConstant* m_State;
    statemachine::StateMachineConstant* m_Machine;
    animation::LayerConstant* m_Layer;
    ValueArrayConstant* m_Parameters;
    animation::ControllerConstant* m_Controller;
    animation::AnimationSet* m_Set;
    ValueArray* m_Defaults;
    std::vector<animation::SkeletonTQSMap> m_Map;
    animation::ControllerBindingConstant m_Binding;

  protected:
    // For kinds of other controllers: the derived kind builds every member.
    explicit CharacterKind(memory::Allocator& allocator)
        : m_Allocator(allocator)
    {
    }
    // One state playing m_Tree in one full-body layer; the kind owns parameters, not defaults.
    void BuildController(bool ikOnFeet, ValueArrayConstant* parameters, ValueArray* defaults)
    {
        using namespace animation;
        m_State = statemachine::CreateStateConstant(nullptr, 0, 1, ikOnFeet, true, false, 0, &m_Tree, 1, 1, 1,
                                                    1, 0, true, m_Allocator);
        m_Machine =
            statemachine::CreateStateMachineConstant(&m_State, 1, 0, nullptr, 0, nullptr, 0, 1, m_Allocator);
        m_Layer = CreateLayerConstant(0, 0, m_Allocator);
        m_Layer->m_BodyMask = human::FullBodyMask();
        m_Layer->m_DefaultWeight = 1;
        m_Parameters = parameters;
        m_Controller = CreateControllerConstant(1, &m_Layer, 1, &m_Machine, m_Parameters, defaults, m_Allocator);
    }
    // The animation set of the controller's one clip, no generic values, and the binding of a
    // skeleton of nodeCount nodes.
    void SetOneClipAndBind(const animation::ClipMuscleConstant& clip, UInt32 nodeCount)
    {
        using namespace animation;
        m_Set = CreateAnimationSet(m_Controller, 1, m_Allocator);
        m_Set->m_DynamicFullValuesConstant = CreateValueArrayConstant(kFloatType, 0, m_Allocator);
        m_Set->m_ClipConstant[0].m_Clip = &clip;
        m_Set->m_ClipConstant[0].m_ClipIndex = 0;
        m_Set->m_ClipConstant[0].m_UsedCurveCount = GetClipCurveCount(clip);
        m_Defaults = CreateValueArray(m_Set->m_DynamicFullValuesConstant, m_Allocator);
        m_Map.resize(nodeCount);
        Bind();
    }
    // The binding of what the kind built (m_Map filled first).
    void Bind()
    {
        m_Binding.m_DynamicValuesConstant = m_Set->m_DynamicFullValuesConstant;
        m_Binding.m_DynamicValuesDefault = m_Defaults;
        m_Binding.m_SkeletonTQSMap = m_Map.data();
        m_Binding.m_Avatar = m_Avatar;
        m_Binding.m_Controller = m_Controller;
        m_Binding.m_AnimationSet = m_Set;
    }
};

// One animator's records.
class Character
{
  public:
    Character(const CharacterKind& kind, bool applyRootMotion)
        : m_Kind(kind)
        , m_ApplyRootMotion(applyRootMotion)
    {
        using namespace animation;
        memory::Allocator& allocator = kind.m_Allocator;
        const ValueArrayConstant* layout = kind.m_Set->m_DynamicFullValuesConstant;
        m_Input = CreateAvatarInput(kind.m_Avatar, allocator);
        m_Input->m_GotoStateInfos =
            (statemachine::GotoStateRequest*)allocator.Allocate(sizeof(statemachine::GotoStateRequest), 4);
        new (m_Input->m_GotoStateInfos) statemachine::GotoStateRequest();
        m_Memory = CreateAvatarMemory(kind.m_Avatar, allocator);
        m_Memory->m_ControllerMemory = CreateControllerMemory(kind.m_Controller, kind.m_Avatar, kind.m_Set,
                                                              layout, applyRootMotion, allocator);
        m_Workspace = CreateAvatarWorkspace(kind.m_Avatar, allocator);
        m_Workspace->m_ControllerWorkspace = CreateControllerWorkspace(
            kind.m_Controller, kind.m_Avatar, kind.m_Set, layout, applyRootMotion, allocator);
        m_Output = CreateAvatarOutput(kind.m_Avatar, false, applyRootMotion, allocator);
        m_Output->m_DynamicValuesOutput = CreateValueArray(layout, allocator);
        m_SetMemory = CreateAnimationSetMemory(kind.m_Set, false, allocator);
    }
    Character(const Character&) = delete;
    ~Character()
    {
        using namespace animation;
        memory::Allocator& allocator = m_Kind.m_Allocator;
        DestroyAnimationSetMemory(m_SetMemory, allocator);
        DestroyAvatarOutput(m_Output, allocator);
        DestroyControllerWorkspace(m_Workspace->m_ControllerWorkspace, allocator);
        DestroyAvatarWorkspace(m_Workspace, allocator);
        DestroyControllerMemory(m_Memory->m_ControllerMemory.Get(), allocator);
        DestroyAvatarMemory(m_Memory, allocator);
        DestroyAvatarInput(m_Input, allocator);
    }

    bool Humanoid() const { return animation::IsHumanoid(*m_Kind.m_Avatar); }

    const CharacterKind& m_Kind;
    bool m_ApplyRootMotion;
    float m_Speed = 1;
    math::xform m_Transform; // where the character's root transform stands
    animation::AvatarInput* m_Input;
    animation::AvatarMemory* m_Memory;
    animation::AvatarWorkspace* m_Workspace;
    animation::AvatarOutput* m_Output;
    animation::AnimationSetMemory* m_SetMemory;
};

class AnimatorDriver
{
  public:
    // Runs on the calling thread between the IK jobs, for each character with an IK pass.
    std::function<void(Character&)> m_IKCallback;
    // False: every step on the calling thread, for the single-thread reference.
    bool m_Jobs = true;

    void Step(std::vector<Character*>& characters, float deltaTime)
    {
        using namespace animation;
        if (m_Jobs && !m_IKCallback && NoBehaviours(characters))
        {
            Run(characters,
                [deltaTime](Character& c)
                {
                    Input(c, deltaTime);
                    StateMachine(c);
                    Layers(c);
                    Settle(c);
                    RetargetIKAndWrite(c);
                });
            return;
        }
        for (Character* c : characters)
            Input(*c, deltaTime);
        // Behaviours run on the calling thread, and so do the machines that may call them; the
        // reference on one thread keeps every machine before the layers.
        for (Character* c : characters)
            if (!MachineInJob(*c))
                StateMachine(*c);
        Run(characters,
            [this](Character& c)
            {
                if (MachineInJob(c))
                    StateMachine(c);
                Layers(c);
            });
        for (Character* c : characters)
            Settle(*c);
        // Nothing runs on the calling thread between the retarget and the first IK pass, so one job
        // takes an animator through both and its write step while the retargeted pose is still in
        // that worker's cache: a fence fewer, and no second walk of every animator's records.
        Run(characters, RetargetIKAndWrite);
        if (m_IKCallback)
        {
            for (Character* c : characters)
            {
                ControllerWorkspace& workspace = *c->m_Workspace->m_ControllerWorkspace;
                const bool pass = c->Humanoid() && c->m_Kind.m_Layer->m_IKPass;
                workspace.m_UpdateIKHints = false;
                workspace.m_RunIKAndEnd = workspace.m_WriteSkeletonPose = pass;
                if (pass)
                    m_IKCallback(*c);
            }
            Run(characters,
                [](Character& c)
                {
                    IKAndEnd(c);
                    WriteStep(c);
                });
        }
    }

  private:
    template <class F> void Run(std::vector<Character*>& characters, F f)
    {
        if (!m_Jobs)
        {
            for (Character* c : characters)
                f(*c);
            return;
        }
        struct Batch
        {
            std::vector<Character*>* characters;
            F* f;
        } batch = {&characters, &f};
        JobFence fence;
        ScheduleForEach(
            fence,
            [](void* data, unsigned int i)
            {
                Batch& b = *(Batch*)data;
                (*b.f)(*(*b.characters)[i]);
            },
            &batch, (int)characters.size(), nullptr);
        SyncFence(fence);
    }

    // A machine without behaviours touches only its animator's records: it runs in the job.
    bool MachineInJob(const Character& c) const { return m_Jobs && c.m_Input->m_BehaviourPlayer == nullptr; }
    static bool NoBehaviours(const std::vector<Character*>& characters)
    {
        for (const Character* c : characters)
            if (c->m_Input->m_BehaviourPlayer != nullptr)
                return false;
        return true;
    }

    // The input: speed times the frame's delta time; the first step with time.
    static void Input(Character& c, float deltaTime)
    {
        c.m_Input->m_DeltaTime = c.m_Speed * deltaTime;
        c.m_Input->m_ApplyRootMotion = c.m_ApplyRootMotion;
        animation::ControllerMemory& memory = *c.m_Memory->m_ControllerMemory;
        if (deltaTime != 0 && memory.m_FirstEval == 0)
            memory.m_FirstEval = 1;
    }

    static void StateMachine(Character& c)
    {
        animation::EvaluateAvatarSM(c.m_Kind.m_Avatar, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace,
                                    c.m_Kind.m_Controller, c.m_Kind.m_Set);
    }

    static void Layers(Character& c)
    {
        using namespace animation;
        EvaluateAvatarLayers(&c.m_Kind.m_Binding, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace,
                             c.m_SetMemory);
        EvaluateAvatarX(c.m_Kind.m_Avatar, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace);
    }

    // The move, the end of the first evaluation and the flags of the write step.
    static void Settle(Character& c)
    {
        using namespace animation;
        ApplyOnAnimatorMove(c);
        ControllerMemory& memory = *c.m_Memory->m_ControllerMemory;
        if (memory.m_FirstEval == 1)
            memory.m_FirstEval = 2;
        c.m_Memory->m_FirstEval = false;
        ControllerWorkspace& workspace = *c.m_Workspace->m_ControllerWorkspace;
        workspace.m_WriteSkeletonPose = true;
        workspace.m_UpdateIKHints = workspace.m_RunIKAndEnd = c.Humanoid();
    }

    static void RetargetIKAndWrite(Character& c)
    {
        animation::EvaluateAvatarRetarget(c.m_Kind.m_Avatar, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace,
                                          c.m_Kind.m_Controller);
        IKAndEnd(c);
        WriteStep(c);
    }

    static void IKAndEnd(Character& c)
    {
        using namespace animation;
        ControllerWorkspace& workspace = *c.m_Workspace->m_ControllerWorkspace;
        if (!workspace.m_RunIKAndEnd)
            return;
        EvaluateAvatarIK(c.m_Kind.m_Avatar, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace,
                         c.m_Kind.m_Controller, workspace.m_UpdateIKHints);
        EvaluateAvatarEnd(c.m_Kind.m_Avatar, c.m_Input, c.m_Output, c.m_Memory, c.m_Workspace);
    }

    // With apply root motion the transform follows the avatar root; the root then restarts from
    // the transform.
    static void ApplyOnAnimatorMove(Character& c)
    {
        if (c.m_ApplyRootMotion)
            c.m_Transform = math::xform(c.m_Memory->m_AvatarX.t, c.m_Memory->m_AvatarX.q, c.m_Transform.s);
        math::float4 t = c.m_Transform.t;
        t.w = 0;
        c.m_Memory->m_AvatarX.t = t;
        c.m_Memory->m_AvatarX.q = c.m_Transform.q;
    }

    static void WriteStep(Character& c)
    {
        using namespace animation;
        ControllerWorkspace& workspace = *c.m_Workspace->m_ControllerWorkspace;
        const AvatarConstant& avatar = *c.m_Kind.m_Avatar;
        skeleton::SkeletonPose* pose = c.m_Output->m_SkeletonPoseOutput;
        if (!workspace.m_WriteSkeletonPose || pose == nullptr)
            return;
        workspace.m_WriteSkeletonPose = false;
        const bool humanoid = IsHumanoid(avatar);
        SkeletonPoseFromValue(*avatar.m_AvatarSkeleton, *avatar.m_AvatarSkeletonPose,
                              *c.m_Output->m_DynamicValuesOutput, c.m_Kind.m_Binding.m_SkeletonTQSMap, *pose,
                              humanoid ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, true);
        if (!humanoid)
            pose->m_X[0] = c.m_Memory->m_AvatarX;
        skeleton::SkeletonPoseComputeGlobal(avatar.m_AvatarSkeleton.Get(), pose, pose);
        c.m_Memory->m_SkeletonPoseOutputReady = true;
    }
};
} // namespace test
} // namespace kinetra
