// The Animator's update: the FK-and-move pass and the retarget-IK-write pass over a list of
// Animators, one job per Animator per step, with the script callbacks on the main thread between
// the steps; and the root motion each step hands to scripts, bodies or the Transform.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorMath.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarEvaluation.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace OrvexEngine::Animation;
using namespace animatormath;
namespace ka = kinetra::animation;

namespace
{
const size_t kStackJobBytes = 2000;

// One selected Animator of a pass with what its later loops need to know of it, so that they pass
// over what it does not need without reading the blocks its job has just written.
struct PassEntry
{
    Animator* animator;
    UInt32 flags;
};
// Its controller memory's first evaluation stood at 1 after its InitStep.
const UInt32 kEntryFirstEvalPending = 1;
// Set by the noticing write job: the main thread's notice from its Transform may find a change.
const UInt32 kEntryNoticePending = 2;
// Set by the noticing write job: its avatar memory's first evaluation still stands.
const UInt32 kEntryAvatarFirstEval = 4;

Animator* AnimatorOf(Animator* animator)
{
    return animator;
}
Animator* AnimatorOf(const PassEntry& entry)
{
    return entry.animator;
}

// The job records of one pass: on the stack for short lists, else one temporary block. Each
// step refills them from the start.
class JobArray
{
  public:
    explicit JobArray(int capacity)
        : m_Heap(nullptr)
        , m_Jobs(nullptr)
        , m_Count(0)
    {
        const size_t bytes = (size_t)capacity * sizeof(Job);
        if (bytes + 15 < kStackJobBytes)
            m_Jobs = reinterpret_cast<Job*>(m_Stack);
        else
        {
            m_Heap = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
            m_Jobs = static_cast<Job*>(m_Heap);
        }
    }
    ~JobArray()
    {
        if (m_Heap != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Heap);
    }
    JobArray(const JobArray&) = delete;
    JobArray& operator=(const JobArray&) = delete;

    bool IsOnStack() const { return m_Heap == nullptr; }

    // As Run, with the entry itself as each job's data.
    void RunEntries(PassEntry* entries, size_t count, JobFunc* function, bool allInitialized)
    {
        m_Count = 0;
        for (size_t i = 0; i < count; ++i)
            if (allInitialized || entries[i].animator->IsInitialize())
                m_Jobs[m_Count++] = Job{function, &entries[i]};
        if (m_Count == 0)
            return;
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, m_Jobs, m_Count, kHighJobPriority);
        SyncFence(fence);
    }

    // One job per still-initialised Animator of the list, all waited for before returning. While
    // nothing since the list was made can have cleared an Animator, none is asked.
    template <class Item>
    void Run(const Item* items, size_t count, JobFunc* function, bool allInitialized = false)
    {
        m_Count = 0;
        for (size_t i = 0; i < count; ++i)
        {
            Animator* animator = AnimatorOf(items[i]);
            if (allInitialized || animator->IsInitialize())
                m_Jobs[m_Count++] = Job{function, animator};
        }
        if (m_Count == 0)
            return;
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, m_Jobs, m_Count, kHighJobPriority);
        SyncFence(fence);
    }

  private:
    alignas(16) char m_Stack[kStackJobBytes];
    void* m_Heap;
    Job* m_Jobs;
    int m_Count;
};

// Immediate destruction stays off while callbacks may destroy Animators of the pass.
class DisableImmediateDestruction
{
  public:
    DisableImmediateDestruction()
        : m_Previous(GetDisableImmediateDestruction())
    {
        SetDisableImmediateDestruction(true);
    }
    ~DisableImmediateDestruction() { SetDisableImmediateDestruction(m_Previous); }

  private:
    bool m_Previous;
};

// The input is stored only where it changes: most frames give an Animator the same step, and an
// unchanged line the job reads stays shared instead of being taken back by the main thread.
template <class T> void StoreIfChanged(T& field, const T value)
{
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

#if defined(__SSE2__)
// Stores value where its bits differ from field's, as StoreIfChanged, with both compared in
// registers: a value built a float at a time on the stack stalls its wide reload.
void StoreFloat4IfChanged(math::float4& field, const __m128 value)
{
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(_mm_load_ps(&field.x)), _mm_castps_si128(value));
    if (_mm_movemask_epi8(same) != 0xFFFF)
        _mm_store_ps(&field.x, value);
}
#endif

// The avatar root's world position and rotation. A root's world values are its local ones, as the
// chain walk would give them: read here, the walk's transform type (on a line of its own) is not.
void ReadAvatarRoot(const Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    if (transform.GetParent() == nullptr)
    {
        position = transform.GetLocalPosition();
        rotation = transform.GetLocalRotation();
    }
    else
        transform.GetPositionAndRotation(position, rotation);
}

// m_AvatarX takes what was read; a still object leaves its line as it was.
void StoreAvatarX(ka::AvatarMemory& memory, const Vector3f& position, const Quaternionf& rotation)
{
#if defined(__SSE2__)
    StoreFloat4IfChanged(memory.m_AvatarX.t, _mm_setr_ps(position.x, position.y, position.z, 0.0f));
    StoreFloat4IfChanged(memory.m_AvatarX.q, _mm_setr_ps(rotation.x, rotation.y, rotation.z, rotation.w));
#else
    StoreIfChanged(memory.m_AvatarX.t, math::float4(position.x, position.y, position.z, 0.0f));
    StoreIfChanged(memory.m_AvatarX.q, math::float4(rotation.x, rotation.y, rotation.z, rotation.w));
#endif
}

// m_AvatarX follows the Transform.
void ReadBackAvatarX(const Transform& transform, ka::AvatarMemory& memory)
{
    Vector3f position;
    Quaternionf rotation;
    ReadAvatarRoot(transform, position, rotation);
    StoreAvatarX(memory, position, rotation);
}

// The FK step of an Animator that needs nothing of the move but the avatar root read back, in a
// pass where none needs more: nothing runs between the FK jobs and the move loop then, and
// nothing moves a Transform, so the job reads back what the loop would and ends the first
// evaluation as the loop would (the evaluation itself leaves the controller's flag as it was).
void FKStepAndSettle(void* data)
{
    Animator& animator = *static_cast<Animator*>(data);
    // The step moves no Transform: the root is read first, and its lines come in while the step runs.
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    Vector3f position;
    Quaternionf rotation;
    ReadAvatarRoot(*set.m_Transform, position, rotation);
    animator.FKStep();
    ka::AvatarMemory& memory = *set.m_AvatarMemory;
    StoreAvatarX(memory, position, rotation);
    ka::ControllerMemory& controller = *memory.m_ControllerMemory;
    if (controller.m_FirstEval == 1)
        controller.m_FirstEval = 2;
}

// A humanoid's retarget, its first IK pass (with the hints updated) and that pass's write, in one
// job: nothing runs on the main thread between the three, and the retargeted pose is still in
// this worker's cache when the IK pass and the write read it.
void RetargetIKAndWriteStep(void* data)
{
    Animator& animator = *static_cast<Animator*>(data);
    animator.RetargetStep();
    animator.AvatarIKAndEndStep();
    animator.AvatarWriteStep();
}

// The write step's writes, without its write-pending flag. With notice, the pass has established
// that the main thread's notice of this Animator follows with nothing run in between: each written
// transform that notice would only mark changed is marked here, by the thread that wrote it, and
// the notice finds it done. Answers the Transform the notice starts from when notice was asked for
// and the job may answer for it (Transform changes, and no other Animator on its game object).
const Transform* WritePose(Animator& animator, bool notice = false)
{
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    const bool humanoid = set.m_Humanoid;
    ka::AvatarOutput& output = *set.m_AvatarOutput;
    if (animator.GetHasTransformHierarchy())
    {
        if (humanoid && set.m_AvatarBindingConstant != nullptr && output.m_SkeletonPoseOutput != nullptr)
            SetHumanTransformPropertyValues(*set.m_AvatarBindingConstant, *output.m_SkeletonPoseOutput);
        if (set.m_ValuesOutput != nullptr)
        {
            // The bindings reach the avatar root and below, so the Animator's own transform, an
            // ancestor of the root or the root itself, is among them only when the root is.
            const Transform* root = set.m_Transform;
            const Transform* skip = set.m_RootBound ? root : nullptr;
            // Two Animators on one game object write below one Transform: its notice stays the main thread's.
            const Transform* noticeRoot =
                notice && set.m_HasTransformChanges && !set.m_SharesGameObject ? root : nullptr;
            if (set.m_TransformWrites != nullptr)
                SetGroupedTransformPropertyValues(set.m_TransformWrites, set.m_TransformWriteCount,
                                                  *set.m_ValuesOutput, skip, noticeRoot);
            else
                SetGenericTransformPropertyValues(*set.m_GenericBindingConstant, *set.m_ValuesOutput, skip,
                                                  noticeRoot);
            return noticeRoot;
        }
        return nullptr;
    }
    const ka::AvatarConstant& avatar = *set.m_AvatarConstant;
    if (avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeleton->m_Count == 0 ||
        output.m_SkeletonPoseOutput == nullptr || output.m_DynamicValuesOutput == nullptr)
        return nullptr;
    kinetra::skeleton::SkeletonPose& pose = *output.m_SkeletonPoseOutput;
    ka::SkeletonPoseFromValue(*avatar.m_AvatarSkeleton, *avatar.m_AvatarSkeletonPose, *output.m_DynamicValuesOutput,
                              set.m_GenericBindingConstant->controllerBindingConstant->m_SkeletonTQSMap, pose,
                              humanoid ? avatar.m_HumanSkeletonIndexArray.Get() : nullptr, true);
    if (!humanoid)
        pose.m_X[0] = set.m_AvatarMemory->m_AvatarX;
    kinetra::skeleton::SkeletonPoseComputeGlobal(avatar.m_AvatarSkeleton.Get(), &pose, &pose);
    set.m_AvatarMemory->m_SkeletonPoseOutputReady = true;
    return nullptr;
}

// Whether no change is pending on transform or below it. Below a Transform that hears its changes
// (every Animator's own does) another Animator's write job may be running: not known there.
bool NothingPendingFrom(const Transform& transform, int depth)
{
    if (transform.GetPendingChanges() != 0 || depth > 64)
        return false;
    for (const Transform* child : transform)
        if (child->HasTransformChangedListener() || !NothingPendingFrom(*child, depth + 1))
            return false;
    return true;
}

// Whether the main thread's notice from root would find nothing to send, asked by the job that has
// just written below root. Only where no other write job of the step can reach below root: every
// Animator's game object handles transform changes, so its Transform hears them; with no Transform
// above root that hears its changes, no other Animator is above it either, and one sharing root's
// game object is ruled out by WritePose.
bool NoticeFindsNothing(const Transform& root)
{
    int depth = 0;
    for (const Transform* father = root.GetParent(); father != nullptr; father = father->GetParent())
        if (father->HasTransformChangedListener() || ++depth > 64)
            return false;
    return NothingPendingFrom(root, 0);
}

// Passes under way that have raised write-pending flags (those with humanoids; main thread only).
// Each clears what it raised in its last write step: while none is under way, no flag is raised.
int s_PassesRaisingWrites = 0;

class RaisedWrites
{
  public:
    RaisedWrites()
        : m_Raised(false)
    {
    }
    ~RaisedWrites()
    {
        if (m_Raised)
            --s_PassesRaisingWrites;
    }
    RaisedWrites(const RaisedWrites&) = delete;
    RaisedWrites& operator=(const RaisedWrites&) = delete;
    // Before the pass raises its first flag.
    void Raise()
    {
        if (!m_Raised)
            ++s_PassesRaisingWrites;
        m_Raised = true;
    }

  private:
    bool m_Raised;
};

// The write step of all when the pass has no humanoid: its selection raised no write-pending flag.
// One is still raised where this pass runs inside another's callback (an Animator updated from a
// humanoid's OnAnimatorIK): clear it, or the outer pass would write this pose again over what the
// script did after its update. Only read otherwise, so that its line stays shared, and not even
// read (two dependent loads) when no pass under way can have raised one. With notice, for a pass
// whose last loop notifies every Animator it writes, right after this step.
template <bool notice, bool raised> void WritePoseStep(void* data)
{
    PassEntry& entry = *static_cast<PassEntry*>(data);
    Animator& animator = *entry.animator;
    const Animator::KinetraDataSet& set = animator.GetEvaluationDataSet();
    if (raised)
    {
        bool& pending = set.m_AvatarWorkspace->m_ControllerWorkspace->m_WriteSkeletonPose;
        if (pending)
            pending = false;
    }
    const Transform* root = WritePose(animator, notice);
    if (!notice)
        return;
    // What the last loop would do for it, asked here while its lines are this worker's: the entry
    // is written only when the loop has anything to do.
    UInt32 flags = 0;
    if (set.m_HasTransformChanges && (root == nullptr || !NoticeFindsNothing(*root)))
        flags |= kEntryNoticePending;
    if (set.m_AvatarMemory->m_FirstEval)
        flags |= kEntryAvatarFirstEval;
    if (flags != 0)
        entry.flags = flags;
}

float OwnDeltaTime(const Animator& animator, float deltaTime, float unscaledDeltaTime)
{
    return animator.GetUpdateMode() == Animator::kUnscaledTime && IsWorldPlaying() ? unscaledDeltaTime : deltaTime;
}

const kinetra::statemachine::StateMachineMemory* LayerZeroMachine(const Animator::KinetraDataSet& set)
{
    if (!set.m_Initialized || set.m_ControllerConstant == nullptr ||
        set.m_ControllerConstant->m_LayerCount == 0)
        return nullptr;
    const ka::LayerConstant& layer = *set.m_ControllerConstant->m_LayerArray[0];
    const ka::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
    if (layer.m_StateMachineIndex >= memory.m_StateMachineCount)
        return nullptr;
    return memory.m_StateMachineMemory[layer.m_StateMachineIndex].Get();
}

const kinetra::statemachine::StateConstant* LayerZeroState(const Animator::KinetraDataSet& set)
{
    const kinetra::statemachine::StateMachineMemory* machine = LayerZeroMachine(set);
    if (machine == nullptr)
        return nullptr;
    const ka::LayerConstant& layer = *set.m_ControllerConstant->m_LayerArray[0];
    const kinetra::statemachine::StateMachineConstant& constant =
        *set.m_ControllerConstant->m_StateMachineArray[layer.m_StateMachineIndex];
    if (machine->m_CurrentStateIndex >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray[machine->m_CurrentStateIndex].Get();
}
} // namespace

void Animator::UpdateAvatars(Animator** animators, int count, float deltaTime, bool doFKMove,
                             bool doRetargetIKWrite, float unscaledDeltaTime)
{
    if (count <= 0)
        return;
    JobArray jobs(count);

    if (doFKMove)
    {
        // Own copy: callbacks may change the manager's lists. Until something that may run a
        // script or rebuild an Animator has run in this pass (a CreateObject, a main-thread state
        // machine, the recorder's seek, any callback), every selected Animator is still
        // initialised and the FK job list need not ask.
        dynamic_array<PassEntry> selected(kMemTempAlloc);
        selected.reserve((size_t)count);
        bool quiet = true;
        for (int i = 0; i < count; ++i)
        {
            Animator& animator = *animators[i];
            if (!animator.IsInitialize())
            {
                quiet = false;
                animator.CreateObject();
            }
            if (!animator.IsInitialize())
                continue;
            if (animator.m_CullingMode != kCullCompletely || animator.m_EvaluationDataSet.m_AvatarMemory->m_FirstEval ||
                animator.m_Visible)
                selected.push_back(PassEntry{&animator, 0});
        }
        // What the events' loop and the move loop have to do for an Animator, from what the main
        // thread itself keeps (the Animator, its game object, its clips and binding constant).
        const auto hasEventsOrBehaviours = [](Animator& animator) {
            if (animator.IsPlayingBackOrReversed() || !animator.m_BehaviourInstances.empty())
                return true;
            if (animator.m_FireEvents)
                for (const AnimationClip* clip : animator.GetClipCache())
                    if (clip != nullptr && clip->HasAnimationEvents())
                        return true;
            return false;
        };
        // Beyond reading the avatar root back: a callback, or a move of the Animator's own Transform.
        const auto hasMove = [](Animator& animator) {
            if (animator.IsPlayingBackOrReversed() || animator.m_ApplyRootMotion ||
                !animator.m_BehaviourInstances.empty() || animator.SupportsOnAnimatorMove())
                return true;
            return animator.m_EvaluationDataSet.m_RootBound;
        };
        bool anyMainThreadMachine = false;
        // Whether every selected Animator needs no callback and no move: asked here, while the
        // main thread has the Animator at hand, instead of in the two loops after the jobs.
        bool allPlain = true;
        for (PassEntry& entry : selected)
        {
            Animator* animator = entry.animator;
            if (animator->m_RecorderMode != kRecorderOffline)
                quiet = false;
            animator->InitStep(OwnDeltaTime(*animator, deltaTime, unscaledDeltaTime));
            SyncFence(animator->m_Fence);
            ka::AvatarMemory& memory = *animator->m_EvaluationDataSet.m_AvatarMemory;
            // Stored only when set: a line the job reads stays shared.
            if (memory.m_SkeletonPoseOutputReady)
                memory.m_SkeletonPoseOutputReady = false;
            if (memory.m_ControllerMemory->m_FirstEval == 1)
                entry.flags |= kEntryFirstEvalPending;
            anyMainThreadMachine |= !animator->m_HasMultiThreadedStateMachine;
            if (allPlain && quiet && !anyMainThreadMachine)
                allPlain = !hasEventsOrBehaviours(*animator) && !hasMove(*animator);
        }
        if (anyMainThreadMachine)
        {
            quiet = false;
            for (const PassEntry& entry : selected)
            {
                Animator* animator = entry.animator;
                if (animator->m_HasMultiThreadedStateMachine || !animator->IsInitialize())
                    continue;
                const KinetraDataSet& set = animator->m_EvaluationDataSet;
                ka::EvaluateAvatarSM(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                                     set.m_AvatarWorkspace, set.m_ControllerConstant,
                                     set.m_AnimationSetBindings->animationSet);
            }
        }
        // A quiet pass of plain Animators runs nothing on the main thread between the FK jobs
        // and the end of the move loop but the read-back: the jobs do it, and both loops go.
        const bool settledInJobs = quiet && !anyMainThreadMachine && allPlain;
        if (settledInJobs)
            jobs.Run(selected.data(), selected.size(), FKStepAndSettle, true);
        else
        {
            jobs.Run(selected.data(), selected.size(), FKStepStatic, quiet);
            // Events and behaviours of every Animator, then every move. Whether an Animator has
            // anything for them is asked afresh for each one (any callback may clear or change any
            // Animator), from what the main thread itself keeps, none of what its job has just written.
            {
                DisableImmediateDestruction noDestruction;
                for (const PassEntry& entry : selected)
                {
                    Animator* animator = entry.animator;
                    if (!animator->IsInitialize() || !hasEventsOrBehaviours(*animator))
                        continue;
                    animator->FireAnimationEvents();
                    if (animator->IsInitialize())
                        animator->FireBehaviours(kinetra::statemachine::kOnStateEnter |
                                                 kinetra::statemachine::kOnStateExit |
                                                 kinetra::statemachine::kOnStateUpdate);
                }
            }
            for (const PassEntry& entry : selected)
            {
                Animator* animator = entry.animator;
                if (!animator->IsInitialize())
                    continue;
                ka::AvatarMemory& avatarMemory = *animator->m_EvaluationDataSet.m_AvatarMemory;
                // Nothing to call and nothing to move: what the move would do comes to reading the
                // avatar root back.
                if (!hasMove(*animator))
                {
                    ReadBackAvatarX(*animator->m_EvaluationDataSet.m_Transform, avatarMemory);
                    ka::ControllerMemory& memory = *avatarMemory.m_ControllerMemory;
                    if ((entry.flags & kEntryFirstEvalPending) != 0 && memory.m_FirstEval == 1)
                        memory.m_FirstEval = 2;
                    continue;
                }
                animator->ApplyOnAnimatorMove();
                if (!animator->IsInitialize())
                    continue;
                ka::ControllerMemory& memory =
                    *animator->m_EvaluationDataSet.m_AvatarMemory->m_ControllerMemory;
                if (memory.m_FirstEval == 1)
                    memory.m_FirstEval = 2;
            }
        }
    }

    if (!doRetargetIKWrite)
        return;
    dynamic_array<PassEntry> all(kMemTempAlloc);
    dynamic_array<Animator*> human(kMemTempAlloc);
    RaisedWrites raisedWrites;
    all.reserve((size_t)count);
    // As in the first pass: until a CreateObject or a callback has run, every listed Animator is
    // still initialised.
    bool quiet = true;
    // Whether the last loop calls nothing out and notifies every Animator of the list: each has a
    // hierarchy and an active game object and writes no curve to other objects, and none records.
    // With no humanoid, nothing then runs between the write step and that loop's notices.
    bool noticeAll = true;
    for (int i = 0; i < count; ++i)
    {
        Animator& animator = *animators[i];
        if (!animator.IsInitialize())
        {
            quiet = false;
            animator.CreateObject();
        }
        if (!animator.IsInitialize() || !animator.m_Visible)
            continue;
        all.push_back(PassEntry{&animator, 0});
        if (noticeAll)
        {
            const Orvex::GameObject* gameObject = animator.GetGameObjectPtr();
            noticeAll = animator.m_HasTransformHierarchy && animator.m_RecorderMode != kRecorderRecord &&
                        !animator.m_EvaluationDataSet.m_WritesCurves && gameObject != nullptr &&
                        gameObject->IsActive();
        }
        if (animator.m_EvaluationDataSet.m_Humanoid)
        {
            ka::ControllerWorkspace& workspace =
                *animator.m_EvaluationDataSet.m_AvatarWorkspace->m_ControllerWorkspace;
            human.push_back(&animator);
            raisedWrites.Raise();
            workspace.m_UpdateIKHints = true;
            workspace.m_RunIKAndEnd = true;
            workspace.m_WriteSkeletonPose = true;
        }
    }
    // Read only by the humanoids' layer loop, and nothing has run since the selection: taken in the
    // loop below, which a pass without humanoids skips, leaving every layer count unread.
    int maxLayers = 0;
    // Without humanoids nothing runs between this selection and the write step of all, neither a
    // callback nor a job: every Animator is written there as its raised write-pending would have
    // it, and the flag that step would clear at once is left alone. Its line then stays shared
    // between this loop and the jobs instead of changing hands twice a frame.
    const bool allWritePending = human.empty();
    if (!allWritePending)
        for (const PassEntry& entry : all)
        {
            Animator* animator = entry.animator;
            maxLayers = std::max(maxLayers, animator->GetLayerCount());
            if (!animator->m_EvaluationDataSet.m_Humanoid)
                animator->m_EvaluationDataSet.m_AvatarWorkspace->m_ControllerWorkspace->m_WriteSkeletonPose = true;
        }
    // The other Animators write after every humanoid has, as before: a humanoid and another
    // Animator reaching one Transform keep their order.
    if (!human.empty())
        jobs.Run(human.data(), human.size(), RetargetIKAndWriteStep, quiet);
    for (int layer = 0; layer < maxLayers; ++layer)
    {
        for (Animator* animator : human)
        {
            if (!animator->IsInitialize())
                continue;
            const ka::ControllerConstant& controller = *animator->m_EvaluationDataSet.m_ControllerConstant;
            const bool ikLayer = (UInt32)layer < controller.m_LayerCount && controller.m_LayerArray[layer]->m_IKPass;
            if (ikLayer)
            {
                quiet = false;
                animator->ApplyOnAnimatorIK(layer);
            }
            if (!animator->IsInitialize())
                continue;
            ka::ControllerWorkspace& workspace = *animator->m_EvaluationDataSet.m_AvatarWorkspace->m_ControllerWorkspace;
            workspace.m_UpdateIKHints = false;
            workspace.m_RunIKAndEnd = ikLayer;
            workspace.m_WriteSkeletonPose = ikLayer;
        }
        jobs.Run(human.data(), human.size(), AvatarIKAndEndStepStatic);
        jobs.Run(human.data(), human.size(), AvatarWriteStepStatic);
    }
    // With the noticing write, each job has told in its entry what the last loop has to do for its
    // Animator; until a notice has run there, nothing has run since the selection.
    bool noticedInJobs = false;
    if (allWritePending && quiet && noticeAll)
    {
        jobs.RunEntries(all.data(), all.size(),
                        s_PassesRaisingWrites == 0 ? WritePoseStep<true, false> : WritePoseStep<true, true>, true);
        noticedInJobs = true;
    }
    else if (allWritePending)
        jobs.RunEntries(all.data(), all.size(),
                        s_PassesRaisingWrites == 0 ? WritePoseStep<false, false> : WritePoseStep<false, true>, quiet);
    else if (!all.empty())
        jobs.Run(all.data(), all.size(), AvatarWriteStepStatic, quiet);

    DisableImmediateDestruction noDestruction;
    for (const PassEntry& entry : all)
    {
        Animator* animator = entry.animator;
        if (noticedInJobs)
        {
            // Active and initialised as the selection found it, and its notice would find nothing.
            if ((entry.flags & kEntryNoticePending) == 0)
            {
                if ((entry.flags & kEntryAvatarFirstEval) != 0 && !(deltaTime == 0.0f))
                    animator->m_EvaluationDataSet.m_AvatarMemory->m_FirstEval = false;
                continue;
            }
            // A notice may send messages: from this Animator on, all is asked afresh.
            noticedInJobs = false;
        }
        Orvex::GameObject* gameObject = animator->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActive() || !animator->IsInitialize())
            continue;
        KinetraDataSet& set = animator->m_EvaluationDataSet;
        if (!animator->m_HasTransformHierarchy)
        {
            // The write step made the output pose global; an Animator rebuilt by a callback of
            // this pass has none yet and is written next time.
            if (set.m_AvatarMemory->m_SkeletonPoseOutputReady && set.m_AvatarOutput->m_SkeletonPoseOutput != nullptr &&
                set.m_AvatarBindingConstant != nullptr)
                SetFlattenedSkeletonTransformsMainThread(*set.m_AvatarBindingConstant,
                                                         *set.m_AvatarOutput->m_SkeletonPoseOutput, *set.m_AvatarConstant);
        }
        else if (set.m_HasTransformChanges)
            set.m_Transform->SendTransformChangedToModifiedTransforms();
        // The output, which the job has just written, is read only for a record that writes any of it here.
        if (set.m_WritesCurves && set.m_AvatarOutput->m_DynamicValuesOutput != nullptr)
        {
            const AnimatorGenericBindingConstant* generic = set.m_GenericBindingConstant;
            SetGenericFloatPropertyValues(*generic, *set.m_AvatarOutput->m_DynamicValuesOutput);
            SetGenericPPtrPropertyValues(*generic, *set.m_AvatarOutput->m_DynamicValuesOutput);
        }
        if (animator->m_RecorderMode == kRecorderRecord)
            animator->Record(OwnDeltaTime(*animator, deltaTime, unscaledDeltaTime));
        // Stored only when it changes, as the read-back above.
        if (set.m_AvatarMemory->m_FirstEval && !(deltaTime == 0.0f))
            set.m_AvatarMemory->m_FirstEval = false;
    }
}

void Animator::Update(float deltaTime)
{
    Animator* self = this;
    UpdateAvatars(&self, 1, deltaTime, true, true, 0.0f);
}

int Animator::GetLayerCount() const
{
    return IsInitialize() && m_EvaluationDataSet.m_ControllerConstant != nullptr
               ? (int)m_EvaluationDataSet.m_ControllerConstant->m_LayerCount
               : 0;
}

void Animator::InitStep(float deltaTime)
{
    KinetraDataSet& set = m_EvaluationDataSet;
    ka::AvatarInput& input = *set.m_AvatarInput;
    // Recording backwards rewinds through the recording.
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f)
        SetPlaybackTimeInternal(m_Speed * deltaTime + m_AvatarPlayback.CursorTime());
    else
        StoreIfChanged(input.m_DeltaTime, m_Speed * deltaTime);
    if (IsPlayingBackOrReversed())
    {
        input.m_DeltaTime = m_PlaybackDeltaTime;
        m_PlaybackDeltaTime = 0.0f;
    }
    ka::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
    if (memory.m_FirstEval == 0 && !(deltaTime == 0.0f))
        memory.m_FirstEval = 1;
    StoreIfChanged(input.m_ApplyRootMotion, m_ApplyRootMotion);
    StoreIfChanged(input.m_LinearVelocityBlending, m_LinearVelocityBlending);
}

void Animator::FKStepStatic(void* animator)
{
    static_cast<Animator*>(animator)->FKStep();
}
void Animator::AvatarIKAndEndStepStatic(void* animator)
{
    static_cast<Animator*>(animator)->AvatarIKAndEndStep();
}
void Animator::AvatarWriteStepStatic(void* animator)
{
    static_cast<Animator*>(animator)->AvatarWriteStep();
}

void Animator::FKStep()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    // Its blocks are not fetched ahead: measured, that cost more than it saved.
    if (m_HasMultiThreadedStateMachine)
        ka::EvaluateAvatarSM(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                             set.m_AvatarWorkspace, set.m_ControllerConstant, set.m_AnimationSetBindings->animationSet);
    ka::EvaluateAvatarLayers(set.m_ControllerBindingConstant, set.m_AvatarInput, set.m_AvatarOutput,
                             set.m_AvatarMemory, set.m_AvatarWorkspace, set.m_AnimationSetMemory);

    ka::MotionOutput* motion = set.m_AvatarOutput->m_MotionOutput;
    const bool humanoid = set.m_Humanoid;
    const bool moves = humanoid || set.m_HasRootMotionNode || set.m_AvatarInput->m_ApplyRootMotion;
    if (motion != nullptr && moves)
    {
        const ka::AvatarConstant& avatar = *set.m_AvatarConstant;
        const math::xform& x = set.m_AvatarMemory->m_AvatarX;
        const math::float4 q = math::quatNormalize(x.q);
        const float h = humanoid ? avatar.m_Human->m_Scale : 1.0f;
        if (humanoid)
        {
            motion->m_TargetX.t = motion->m_TargetX.t * h;
            TargetMatch();
            m_CompleteMatchTarget = false;
        }
        const math::float4 dp = ka::MotionOutputGetDeltaPosition(motion);
        m_DeltaPosition = ToVector3(math::quatMulVec(q, (x.s * dp) * h));
        m_DeltaRotation = ToQuaternion(math::quatNormalize(ka::MotionOutputGetDeltaRotation(motion)));
        m_Velocity = ToVector3(math::quatMulVec(q, (x.s * motion->m_Velocity) * h));
        m_AngularVelocity = ToVector3(math::quatMulVec(q, motion->m_AngularVelocity));
        ka::EvaluateAvatarX(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                            set.m_AvatarWorkspace);
        if (humanoid)
        {
            const math::xform& n = set.m_AvatarMemory->m_AvatarX;
            m_TargetPosition = ToVector3(n.t + math::quatMulVec(n.q, n.s * motion->m_TargetX.t));
            m_TargetRotation = ToQuaternion(math::quatNormalize(math::quatMul(n.q, motion->m_TargetX.q)));
            m_PivotPosition = ToVector3(n.t + math::quatMulVec(n.q, n.s * (set.m_AvatarMemory->m_Pivot * h)));
        }
        if (set.m_MotionAtRest)
            set.m_MotionAtRest = false;
    }
    else if (!set.m_MotionAtRest)
    {
        // Stored only when changed: for an Animator that does not move they stay as they are, and
        // the Animator's lines the main thread reads stay shared. Once at rest they are not even
        // compared (they lie at the Animator's end, on lines nothing else of the step touches).
        StoreIfChanged(m_DeltaPosition, Vector3f(0, 0, 0));
        StoreIfChanged(m_Velocity, Vector3f(0, 0, 0));
        StoreIfChanged(m_AngularVelocity, Vector3f(0, 0, 0));
        StoreIfChanged(m_DeltaRotation, Quaternionf(0, 0, 0, 1));
        set.m_MotionAtRest = true;
    }
}

void Animator::RetargetStep()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    ka::EvaluateAvatarRetarget(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                               set.m_AvatarWorkspace, set.m_ControllerConstant);
}

void Animator::AvatarIKAndEndStep()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    ka::ControllerWorkspace& workspace = *set.m_AvatarWorkspace->m_ControllerWorkspace;
    if (!workspace.m_RunIKAndEnd)
        return;
    ka::EvaluateAvatarIK(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                         set.m_AvatarWorkspace, set.m_ControllerConstant, workspace.m_UpdateIKHints);
    ka::EvaluateAvatarEnd(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory,
                          set.m_AvatarWorkspace);
}

void Animator::AvatarWriteStep()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    ka::ControllerWorkspace& workspace = *set.m_AvatarWorkspace->m_ControllerWorkspace;
    if (!workspace.m_WriteSkeletonPose)
        return;
    workspace.m_WriteSkeletonPose = false;
    WritePose(*this);
}

bool Animator::SupportsOnAnimatorMove() const
{
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & Orvex::kSupportsAnimatorMove) != 0;
}

Vector3f Animator::GetAvatarPosition() const
{
    const ka::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory;
    return memory != nullptr ? ToVector3(memory->m_AvatarX.t) : Vector3f(0, 0, 0);
}

Quaternionf Animator::GetAvatarRotation() const
{
    const ka::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory;
    return memory != nullptr ? ToQuaternion(math::quatNormalize(memory->m_AvatarX.q)) : Quaternionf(0, 0, 0, 1);
}

void Animator::SetAvatarPosition(const Vector3f& position)
{
    if (ka::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory)
        memory->m_AvatarX.t = ToFloat4(position);
}

void Animator::SetAvatarRotation(const Quaternionf& rotation)
{
    if (ka::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory)
        memory->m_AvatarX.q = ToQuat4(rotation);
}

float Animator::GetGravityWeight() const
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    if (set.m_AvatarMemory == nullptr || set.m_AvatarOutput == nullptr || set.m_AvatarOutput->m_MotionOutput == nullptr)
        return 0.0f;
    return set.m_AvatarOutput->m_MotionOutput->m_GravityWeight;
}

void Animator::SetApplyRootMotion(bool value)
{
    if (m_ApplyRootMotion == value)
        return;
    m_ApplyRootMotion = value;
    // The avatar output keeps a motion record only for Animators that move.
    if (IsInitialize() || IsAvatarInitialize())
        CreateObject();
}

void Animator::ApplyBuiltinRootMotion()
{
    Orvex::GameObject& gameObject = *GetGameObjectPtr();
    RootMotionData data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = GetAvatarRotation();
    data.gravityWeight = GetGravityWeight();
    data.didApply = false;
    MessageData message;
    message.SetData(&data, kMessageParameterRootMotion);
    gameObject.SendMessageAny(kAnimatorMoveBuiltin, message);
    if (!data.didApply)
        gameObject.QueryComponentTransform()->SetPositionAndRotationSafe(GetAvatarPosition(), data.targetRotation);
}

void Animator::ApplyOnAnimatorMove()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    // The set's, read afresh after the callbacks: one may clear the set and rebuild it, or replace
    // the Transform, which the set then follows.
    const auto rootCurves = [&]()
    {
        const kinetra::ValueArray* values =
            set.m_AvatarOutput != nullptr ? set.m_AvatarOutput->m_DynamicValuesOutput : nullptr;
        if (set.m_GenericBindingConstant != nullptr && values != nullptr &&
            HasGenericRootTransformPropertyValues(*set.m_GenericBindingConstant, m_ApplyRootMotion))
            SetGenericRootTransformPropertyValues(*set.m_GenericBindingConstant, *values, *set.m_Transform,
                                                  m_ApplyRootMotion);
    };
    if (IsPlayingBackOrReversed())
    {
        // The pass calls this for an initialised set only, which has its Transform.
        if (m_ApplyRootMotion)
            set.m_Transform->SetPositionAndRotationSafe(GetAvatarPosition(), GetAvatarRotation());
        rootCurves();
        return;
    }
    bool handled = false;
    {
        DisableImmediateDestruction noDestruction;
        if (SupportsOnAnimatorMove())
        {
            MessageData message;
            GetGameObjectPtr()->SendMessageAny(kAnimatorMove, message);
            handled = true;
        }
        // A behaviour's OnStateMove also takes the move.
        if (FireBehaviours(kinetra::statemachine::kOnStateMove))
            handled = true;
    }
    if (!handled && IsInitialize())
    {
        if (m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
        rootCurves();
    }
    // Whatever moved the Transform is where the next step starts (a set the callbacks left
    // without a Transform is rebuilt first).
    if (ka::AvatarMemory* memory = set.m_AvatarMemory; memory != nullptr && set.m_Transform != nullptr)
        ReadBackAvatarX(*set.m_Transform, *memory);
}

void Animator::ApplyOnAnimatorIK(int layerIndex)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & Orvex::kSupportsAnimatorIK) != 0)
    {
        DisableImmediateDestruction noDestruction;
        MessageData message;
        message.SetData(layerIndex, kMessageParameterInt);
        gameObject->SendMessageAny(kAnimatorIK, message);
    }
    DisableImmediateDestruction noDestruction;
    FireBehaviours(kinetra::statemachine::kOnStateIK);
}

bool Animator::MatchTargetWindow(float n, float startTime, float targetTime, bool loop, float& start, float& end)
{
    const float k = std::floor(n);
    const float f = n - k;
    if (startTime >= f)
    {
        start = k + startTime;
        end = k + targetTime;
    }
    else if (f < targetTime)
    {
        start = n;
        end = k + targetTime;
    }
    else
    {
        start = k + startTime + 1.0f;
        end = k + targetTime + 1.0f;
    }
    return loop || !(targetTime < start);
}

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int targetIndex,
                           const MatchTargetWeightMask& mask, float startTime, float targetTime)
{
    if (!ValidateTargetIndex(targetIndex) || IsMatchingTarget() || !IsInitialize())
        return;
    const kinetra::statemachine::StateMachineMemory* machine = LayerZeroMachine(m_EvaluationDataSet);
    const kinetra::statemachine::StateConstant* state = LayerZeroState(m_EvaluationDataSet);
    if (machine == nullptr || state == nullptr || machine->m_InTransition)
        return;
    float start = 0.0f;
    float end = 0.0f;
    if (!MatchTargetWindow(machine->m_CurrentStatePreviousTime, startTime, targetTime, state->m_Loop, start, end))
        return;
    m_MatchWeightMask = mask;
    m_MatchStartTime = start;
    m_MatchStateID = (int)state->m_NameID;
    m_MatchPosition = position;
    const float length = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                         rotation.w * rotation.w;
    m_MatchRotation = length == 0.0f ? Quaternionf(0, 0, 0, 1) : rotation;
    ka::AvatarInput& input = *m_EvaluationDataSet.m_AvatarInput;
    input.m_TargetIndex = targetIndex;
    input.m_TargetTime = start > end ? end + 1.0f : end;
}

void Animator::InterruptMatchTarget(bool completeMatch)
{
    if (completeMatch)
        m_CompleteMatchTarget = true;
    else
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
    }
}

bool Animator::IsInMatchTargetState() const
{
    const kinetra::statemachine::StateConstant* state = LayerZeroState(m_EvaluationDataSet);
    if (state == nullptr)
        return false;
    const UInt32 id = (UInt32)m_MatchStateID;
    return state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id;
}

void Animator::TargetMatch()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    const kinetra::statemachine::StateMachineMemory* machine = LayerZeroMachine(set);
    if (m_MatchStartTime >= 0.0f && machine != nullptr && (machine->m_InTransition || !IsInMatchTargetState()))
        m_CompleteMatchTarget = true;
    if (!IsInitialize() || m_MatchStartTime < 0.0f)
        return;
    const ka::AvatarConstant& avatar = *set.m_AvatarConstant;
    ka::MotionOutput& motion = *set.m_AvatarOutput->m_MotionOutput;
    const float h = avatar.m_Human->m_Scale;
    const math::xform& a = set.m_AvatarMemory->m_AvatarX;
    math::xform d = ka::MotionOutputGetDeltaTransform(&motion);
    const math::float4 unscaledT = d.t;
    d.t = d.t * h;
    const math::float4 tNext = a.t + math::quatMulVec(a.q, a.s * d.t);
    const math::float4 qNext = math::quatNormalize(math::quatMul(a.q, d.q));

    const float n = machine != nullptr ? machine->m_CurrentStatePreviousTime : 0.0f;
    const float duration = machine != nullptr ? machine->m_CurrentStateDuration : 1.0f;
    if (n < m_MatchStartTime)
        return;
    const ka::AvatarInput& input = *set.m_AvatarInput;
    const float remaining = std::max(0.0f, input.m_TargetTime - n);
    float w = remaining != 0.0f ? (input.m_DeltaTime / duration) / remaining : 1.0f;
    w = m_CompleteMatchTarget ? 1.0f : std::min(std::max(w, 0.0f), 1.0f);

    math::xform target = motion.m_TargetX;
    const int index = input.m_TargetIndex;
    if (m_CompleteMatchTarget)
    {
        const kinetra::human::HumanPose* pose = set.m_AvatarOutput->m_HumanPoseOutput;
        if (index == 0 || pose == nullptr)
            target = math::xform();
        else if (index == 1)
            target = pose->m_RootX;
        else if (index >= 2 && index <= 5)
            target = pose->m_GoalArray[index - 2].m_X;
    }
    if (index >= 2 && index <= 5)
        target.q = math::quatNormalize(math::quatMul(
            target.q, kinetra::human::HumanGetGoalOrientationOffset((kinetra::human::Goal)(index - 2))));

    const math::float4 local = math::quatMulVec(math::quatConj(qNext), ToFloat4(m_MatchPosition) - tNext) / (a.s * d.s);
    const math::float4 weights(m_MatchWeightMask.positionXYZWeight.x, m_MatchWeightMask.positionXYZWeight.y,
                               m_MatchWeightMask.positionXYZWeight.z, 0.0f);
    const math::float4 error = ((local - target.t) * (1.0f / h)) * weights * w * d.s;
    const math::float4 newT = unscaledT + math::quatMulVec(d.q, error);

    math::float4 r = math::quatNormalize(
        math::quatMul(math::quatConj(target.q), math::quatMul(math::quatConj(qNext), ToQuat4(m_MatchRotation))));
    if (r.w < 0.0f)
        r = -r;
    const math::float4 identity = math::quatIdentity();
    const math::float4 c = math::quatNormalize(identity + (r - identity) * (m_MatchWeightMask.rotationWeight * w));
    const math::float4 newQ = math::quatNormalize(math::quatMul(d.q, c));
    ka::MotionOutputSetDeltaTransform(&motion, math::xform(newT, newQ, d.s));
    if (w >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
    }
}
