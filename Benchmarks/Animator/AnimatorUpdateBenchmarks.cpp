// 1,000 Animators, each playing one looping state of a 20-curve generic clip (two child transforms
// by position, rotation and scale), both update passes per iteration on the job queue, each in a
// call of its own as the manager makes them; beside a plain loop that evaluates the same 20 curves
// per object at the same times and writes the same transforms on one thread. And the update's
// split over 8 workers against 1, and its floors: the pass's jobs doing nothing (what the job queue
// alone takes for one job per Animator per step), the pass on the caller alone, its steps in a
// loop, and the plain loop with each object's own curves (each Animator evaluates its own state,
// not 20 curves shared by all). The library floor: oneTBB running that plain loop's work as the
// pass runs an Animator's, one task per object per step (its curves, then its writes), each step
// waited for before the next, on as many threads as the queue has (its workers and the waiting
// caller); and oneTBB's tasks doing nothing beside ours. The pass's peer (plainpass below): the
// work the pass must do for these Animators, written plainly in its order of steps, on oneTBB
// with the same threads and on one thread.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Benchmarks/Animator/AnimationEngineStart.h"
#include "Benchmarks/Animator/AnimatorUpdateScene.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace animatorscene;

const int kAnimators = 1000;
const float kStep = 1.0f / 60;

struct Fixture : AnimatorUpdateScene
{
    std::vector<AnimationCurveTpl<float>> ownCurves;
    std::vector<float> values; // kValueStride per object: the split loop's evaluated curves
    // Children A and B as built: the values the bindings' defaults take.
    Vector3f restPosition[2], restScale[2];
    Quaternionf restRotation[2];

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();
        const std::string error = Build(kAnimators);
        if (!error.empty())
            fprintf(stderr, "AnimatorUpdate1000: %s\n", error.c_str());
        ownCurves = OwnCurves(*this);
        for (int child = 0; child < 2; ++child)
        {
            restPosition[child] = children[child]->GetLocalPosition();
            restRotation[child] = children[child]->GetLocalRotation();
            restScale[child] = children[child]->GetLocalScale();
        }
        values.assign(roots.size() * kValueStride + 16, 0.0f);
    }

    // The split loop's values of an object, 64-byte aligned.
    float* Values(size_t object)
    {
        float* base = values.data();
        base += (16 - (reinterpret_cast<uintptr_t>(base) / sizeof(float)) % 16) % 16;
        return base + object * kValueStride;
    }
};

// Fails the run when its children do not hold what the curves give at time t; the error is shown.
void CheckWritten(benchmark::State& state, const AnimatorUpdateScene& scene, float t)
{
    const float error = WrittenError(scene, t);
    state.counters["maxError"] = error;
    if (!(error <= 1e-4f))
        state.SkipWithError("the transforms do not hold the curves' values");
}

// The time into the loop at which an Animator's state stands (its pose is written at that time).
float StateTime(const Animator& animator)
{
    AnimatorStateInfo info;
    if (!animator.GetAnimatorStateInfo(0, Animator::kCurrentState, info))
        return -1;
    return info.normalizedTime - std::floor(info.normalizedTime);
}

Fixture& Data()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// One frame as the animator manager runs it: the FK-and-move pass, then the retarget-IK-write
// pass, each a call of its own.
void Frame(Fixture& data)
{
    Animator::UpdateAvatars(data.animators.data(), (int)data.animators.size(), kStep, true, false, 0.0f);
    Animator::UpdateAvatars(data.animators.data(), (int)data.animators.size(), kStep, false, true, 0.0f);
}

void BM_Orvex(benchmark::State& state)
{
    Fixture& data = Data();
    CreateJobQueue((int)state.range(0));
    for (auto _ : state)
        Frame(data);
    DestroyJobQueue();
    CheckWritten(state, data, StateTime(*data.animators.front()));
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// The floors of the pass: every job run by the calling thread through a queue without workers;
// and the per-Animator steps alone (the FK step's evaluation and the write step) called in a loop,
// with no scheduling and none of the main-thread work between the steps.
void BM_CallerOnly(benchmark::State& state)
{
    Fixture& data = Data();
    CreateJobQueue(0);
    for (auto _ : state)
        Frame(data);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void BM_StepsInLoop(benchmark::State& state)
{
    Fixture& data = Data();
    // One whole pass first, so that every Animator is past its first evaluation.
    CreateJobQueue(0);
    Frame(data);
    DestroyJobQueue();
    for (auto _ : state)
    {
        for (Animator* animator : data.animators)
        {
            animator->InitStep(kStep);
            animator->FKStep();
        }
        for (Animator* animator : data.animators)
        {
            animator->GetEvaluationDataSet().m_AvatarWorkspace->m_ControllerWorkspace->m_WriteSkeletonPose =
                true;
            animator->AvatarWriteStep();
        }
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void NoStep(void*) {}

// The pass's two job steps (FK, then the write) with jobs that do nothing: one job per Animator,
// the Animator as its data, each step waited for before the next.
void BM_EmptyJobs(benchmark::State& state)
{
    Fixture& data = Data();
    std::vector<Job> jobs;
    for (Animator* animator : data.animators)
        jobs.push_back(Job{NoStep, animator});
    CreateJobQueue((int)state.range(0));
    for (auto _ : state)
        for (int step = 0; step < 2; ++step)
        {
            JobFence fence;
            ScheduleDifferentJobsConcurrent(fence, jobs.data(), (int)jobs.size(), kHighJobPriority);
            SyncFence(fence);
        }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void BM_Plain(benchmark::State& state)
{
    Fixture& data = Data();
    const bool own = state.range(0) != 0;
    float time = 0;
    float t = 0;
    for (auto _ : state)
    {
        time += kStep;
        t = time - (float)(int)time;
        PlainAnimatorStep(data, t, own ? &data.ownCurves : nullptr);
    }
    CheckWritten(state, data, t);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// Each of a step's objects as a task of its own (a range of one, never merged), the caller among
// the threads that run them, and the step waited for before returning.
template <class Body> void TaskPerObject(size_t count, const Body& body)
{
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<size_t>(0, count, 1),
        [&body](const oneapi::tbb::blocked_range<size_t>& range)
        {
            for (size_t object = range.begin(); object != range.end(); ++object)
                body(object);
        },
        oneapi::tbb::simple_partitioner());
}

// The library floor: the split plain loop as one task per object per step (its curves, then its
// writes) on workers + 1 threads. The arena has one slot kept for the caller, which runs tasks
// while it waits, as the queue's caller does.
void BM_TbbTaskPerObject(benchmark::State& state)
{
    Fixture& data = Data();
    const size_t count = data.roots.size();
    oneapi::tbb::task_arena arena((int)state.range(0) + 1);
    float time = 0;
    float t = 0;
    arena.execute(
        [&]
        {
            for (auto _ : state)
            {
                time += kStep;
                t = time - (float)(int)time;
                TaskPerObject(count, [&data, t](size_t object)
                              { PlainObjectEvaluate(data, object, t, data.ownCurves, data.Values(object)); });
                TaskPerObject(count, [&data](size_t object)
                              { PlainObjectWrite(data, object, data.Values(object)); });
            }
        });
    CheckWritten(state, data, t);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// oneTBB's share alone: the same two steps of one task per object with tasks that do nothing.
void BM_TbbEmptyTasks(benchmark::State& state)
{
    Fixture& data = Data();
    const size_t count = data.roots.size();
    oneapi::tbb::task_arena arena((int)state.range(0) + 1);
    arena.execute(
        [&]
        {
            for (auto _ : state)
                for (int step = 0; step < 2; ++step)
                    TaskPerObject(count, [](size_t object) { benchmark::DoNotOptimize(object); });
        });
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// The pass's peer: what the update pass must do for each of these Animators each frame, written
// plainly on flat records (no engine classes but the transforms both sides write and the
// Animators' own transforms the move reads back), in the pass's order of steps and main-thread
// loops, each job step one call per Animator (a parallel_for on oneTBB, or a loop on one thread)
// waited for before the next.
//   FK-and-move pass: the selection (initialised; culling mode, first evaluation, visibility);
//   the input step (own delta time = speed x dt, the controller's first evaluation 0 -> 1, the
//   root-motion flags, the skinning fence, the output-ready flag, and whether every Animator is
//   plain: no callback, no events and no move); the FK step of each Animator: root-motion members
//   cleared; the state machine (its one state: blend node of the clip, time advanced, message,
//   auto weight, the goto test, the any-state and the state's transition lists tested); the
//   layer (weight 1, the clip time by its start, stop, cycle offset and loop, the 20 curves
//   sampled through the Animator's own segment cursors, the clip's values and mask, the
//   played-clip record for the events, the kept layer result with the defaults where its mask is
//   clear, the set's layer mask, the defaults where no layer wrote, the parameters driven by
//   curves); then, as the engine does when every Animator is plain, the avatar root read back
//   from the Transform and the first evaluation 1 -> 2 in the same job, with no main-thread loop
//   after it (otherwise the events and behaviours loop and the move loop).
//   Retarget-IK-write pass: the selection (initialised and visible; the layer count; without
//   humanoids no write-pending flag); the IK layer loop over the humanoids (none); the write step
//   of each Animator (both children's position, normalised rotation and scale stored without
//   notifying); then the main-thread loop: the game object's active state, the notice of the
//   changed transforms sent from the root, the float and reference properties (none bound), the
//   avatar's first evaluation.
// It leaves out what this scene cannot reach (the run fails when a flag it tests asks for one):
// rebuilding an Animator, the state machine on the main thread, the humanoid's retarget, IK and
// end steps, root motion and target matching (a generic avatar without a root-motion node and
// with root motion off), taking a transition and the cross-fade (the one state has no
// transitions), blending of several clips or layers, events, behaviours and script callbacks
// (none here, so no guard against destruction either), skinning fences, the flattened skeleton's
// write, recording and playback.
namespace plainpass
{
struct F4
{
    float x, y, z, w;
};

// A cubic of one curve segment in the time since its start, highest power first.
struct Segment
{
    float start, end;
    float a, b, c, d;
};

struct Clip
{
    std::vector<Segment> segments; // curve after curve
    int firstSegment[kCurves + 1];
    float startTime, stopTime, cycleOffset;
    bool loop;
    // The curve of each animated value: position, rotation and scale v belong to child v.
    int16_t position[2], rotation[2], scale[2];
    bool hasEvents;
    // Worked out once from the above: the values the clip writes (by value slot) and their mask.
    struct Bound
    {
        int16_t value, curve;
        bool rotation;
        float w; // the fourth component of a position (0) or a scale (1)
    } bound[6];
    int boundCount;
    uint8_t mask;
};

struct Transition
{
    bool hasExitTime;
    float exitTime;
    int destination;
};

struct State
{
    float speed, cycleOffset;
    bool mirror, ikOnFeet, writeDefaultValues;
    uint32_t fullPathID;
    const Transition* transitions;
    int transitionCount;
    int clipSlot;
    float clipWeight;
    // Worked out once: the clip's length over |speed|, and the divisor (1 for a duration of 0).
    float duration, divisor;
};

const uint32_t kMessageEnter = 1, kMessageNone = 128, kMessageEnterState = 25, kMessageUpdateState = 28;
const int kValueCount = 6; // 2 positions, 2 rotations, 2 scales
const uint8_t kAllValues = (1u << kValueCount) - 1;

struct Values
{
    F4 position[2], rotation[2], scale[2];
};

// What the main thread keeps of an Animator and only reads in these loops.
struct alignas(64) AnimatorMain
{
    Orvex::GameObject* gameObject;
    Transform* own;
    Transform* children[2];
    float speed;
    uint8_t cullingMode, updateMode, recorderMode, layerCount;
    bool initialized, visible, applyRootMotion, linearVelocityBlending, hasBehaviours, fireEvents,
        supportsOnAnimatorMove, multiThreadedMachine, hasTransformHierarchy, humanoid, rootBound,
        fencePending;
    int floatBindingCount, referenceBindingCount;
    uint8_t transformChangedMask;
};

// Written by the main thread each frame, read by the jobs.
struct alignas(64) AnimatorInput
{
    float deltaTime;
    bool applyRootMotion, linearVelocityBlending;
    int controllerFirstEval; // 0 before the first step with dt != 0, 1 during its pass, 2 after
    bool avatarFirstEval, poseOutputReady, writePending;
    F4 avatarT, avatarQ;
};

// Written by the FK job (and read by the write job).
struct alignas(64) AnimatorEval
{
    // Root-motion members.
    float deltaPosition[3], velocity[3], angularVelocity[3];
    F4 deltaRotation;
    // State machine memory and output.
    int currentState;
    float currentPreviousTime, currentDuration, autoWeight;
    bool inTransition, activeGoto, feetIK;
    float blendFactor;
    bool interrupted;
    struct Side
    {
        float time, previousTime;
        uint32_t stateID, message;
        bool ikOnFeet, writeDefaultValues;
        uint32_t count, clipSlot;
        float weight, timeScale, cycleOffset;
        bool mirror;
    } left, right;
    // The clip's memory: each curve's current segment, and its sampled curves.
    uint8_t cursor[kCurves];
    float clipOutput[kCurves];
    // The output values, the layer's and the kept layer result's masks, and that result.
    Values values;
    uint8_t layerMask, noLayerWrote, keptMask;
    Values kept;
    // The played-clip record of the events' loop.
    struct Played
    {
        int clipIndex, layer;
        float factor, previousTime, time, timeScale;
        uint32_t stateID;
        bool firstEval;
    } played;
    int playedCount;
    float parameters[1]; // the controller's parameter values
};

struct Pass
{
    Clip clip;
    State state;
    Values defaults;
    uint8_t setLayerMask;
    int parameterCurve[1]; // the value driving each controller parameter; -1 for none
    const Transition* anyState;
    int anyStateCount;
    bool worldPlaying;
    mutable std::atomic<bool> unsupported{false}; // a path this scene never takes was asked for
    std::vector<AnimatorMain> main;
    std::vector<AnimatorInput> input;
    std::vector<AnimatorEval> eval;
    // Reserved once and reused where the pass has per-pass temporary arrays.
    std::vector<int> selected, jobs, all, human;
    uint64_t frames = 0; // frames stepped since Build, for the check of the state's time

    void Unsupported() const { unsupported.store(true, std::memory_order_relaxed); }

    void Build(const Fixture& scene)
    {
        clip.segments.clear();
        for (int c = 0; c < kCurves; ++c)
        {
            clip.firstSegment[c] = (int)clip.segments.size();
            const AnimationCurveTpl<float>& curve = scene.curves[c];
            if (curve.GetKeyCount() < 2)
                Unsupported(); // SampleCurve needs a segment of the curve's own
            for (int k = 0; k + 1 < curve.GetKeyCount(); ++k)
            {
                const KeyframeTpl<float>& l = curve.GetKey(k);
                const KeyframeTpl<float>& r = curve.GetKey(k + 1);
                const float dx = std::max(r.time - l.time, 0.0001f);
                const float dy = r.value - l.value;
                clip.segments.push_back(Segment{
                    l.time, r.time, (l.outSlope * dx + r.inSlope * dx - 2 * dy) / (dx * dx * dx),
                    (3 * dy - 2 * l.outSlope * dx - r.inSlope * dx) / (dx * dx), l.outSlope, l.value});
            }
        }
        clip.firstSegment[kCurves] = (int)clip.segments.size();
        clip.startTime = 0;
        clip.stopTime = 1;
        clip.cycleOffset = 0;
        clip.loop = true;
        clip.hasEvents = false;
        for (int child = 0; child < 2; ++child)
        {
            clip.position[child] = (int16_t)(10 * child);
            clip.rotation[child] = (int16_t)(10 * child + 3);
            clip.scale[child] = (int16_t)(10 * child + 7);
        }
        clip.boundCount = 0;
        clip.mask = 0;
        for (int child = 0; child < 2; ++child)
        {
            const int16_t curves[3] = {clip.position[child], clip.rotation[child], clip.scale[child]};
            for (int kind = 0; kind < 3; ++kind)
                if (curves[kind] >= 0)
                {
                    const int value = 2 * kind + child; // the slot in Values
                    clip.bound[clip.boundCount++] =
                        Clip::Bound{(int16_t)value, curves[kind], kind == 1, kind == 2 ? 1.0f : 0.0f};
                    clip.mask |= (uint8_t)(1u << value);
                }
        }
        state = State{1, 0, false, true, true, 3, nullptr, 0, 0, 1, 0, 0};
        state.duration = (clip.stopTime - clip.startTime) / std::fabs(state.speed);
        state.divisor = state.duration == 0 ? 1 : state.duration;
        setLayerMask = kAllValues;
        parameterCurve[0] = -1;
        anyState = nullptr;
        anyStateCount = 0;
        worldPlaying = false;
        const size_t count = scene.roots.size();
        main.assign(count, AnimatorMain());
        input.assign(count, AnimatorInput());
        eval.assign(count, AnimatorEval());
        for (size_t i = 0; i < count; ++i)
        {
            AnimatorMain& m = main[i];
            m.gameObject = scene.roots[i];
            m.own = scene.roots[i]->QueryComponentTransform();
            m.children[0] = scene.children[2 * i];
            m.children[1] = scene.children[2 * i + 1];
            m.speed = 1;
            m.cullingMode = m.updateMode = m.recorderMode = 0;
            m.layerCount = 1;
            m.initialized = m.visible = true;
            m.applyRootMotion = m.linearVelocityBlending = m.hasBehaviours = m.supportsOnAnimatorMove = false;
            m.fireEvents = true;
            m.multiThreadedMachine = true;
            m.hasTransformHierarchy = true;
            m.humanoid = m.rootBound = m.fencePending = false;
            m.floatBindingCount = m.referenceBindingCount = 0;
            m.transformChangedMask = 3;
            AnimatorInput& in = input[i];
            in = AnimatorInput{0, false, false, 0, true, false, false, F4{0, 0, 0, 0}, F4{0, 0, 0, 1}};
            AnimatorEval& e = eval[i];
            std::memset(&e, 0, sizeof(e));
            e.currentState = 0;
            e.left.message = e.right.message = kMessageNone;
            e.right.writeDefaultValues = true;
        }
        // The defaults are the bound properties' values at binding time.
        for (int child = 0; child < 2; ++child)
        {
            const Vector3f p = scene.restPosition[child], s = scene.restScale[child];
            const Quaternionf q = scene.restRotation[child];
            defaults.position[child] = F4{p.x, p.y, p.z, 0};
            defaults.rotation[child] = F4{q.x, q.y, q.z, q.w};
            defaults.scale[child] = F4{s.x, s.y, s.z, 1};
        }
        selected.reserve(count);
        jobs.reserve(count);
        all.reserve(count);
        human.reserve(count);
    }

    // The time into the loop at which the first Animator's state stands.
    float StateTime() const
    {
        const float t = eval.front().left.time;
        return t - std::floor(t);
    }

    float SampleCurve(int c, float t, uint8_t& cursor) const
    {
        const int first = clip.firstSegment[c], last = clip.firstSegment[c + 1] - 1;
        int s = first + cursor;
        if (s > last || t < clip.segments[s].start)
            s = first; // a jump back (the loop) starts over
        while (s < last && t >= clip.segments[s].end)
            ++s;
        cursor = (uint8_t)(s - first);
        const Segment& g = clip.segments[s];
        const float u = t - g.start;
        return ((g.a * u + g.b) * u + g.c) * u + g.d;
    }

    static float ClipTime(const Clip& clip, float normalized, float cycleOffset, bool reverse)
    {
        const float shifted = normalized + cycleOffset;
        float n = clip.loop ? shifted - std::trunc(shifted) : std::min(std::max(normalized, 0.0f), 1.0f);
        if (reverse)
            n = 1 - n;
        return clip.startTime + (clip.stopTime - clip.startTime) * n;
    }

    static bool ExitTimeFires(const Transition& t, float previous, float current)
    {
        if (!t.hasExitTime)
            return false;
        const float e = t.exitTime;
        if (e > 1)
            return previous < e && e <= current;
        const float fp = previous - std::trunc(previous), fc = current - std::trunc(current);
        const bool wrapped = fp > fc;
        const float ap = wrapped ? fp - 1 : fp, ac = wrapped ? fc + 1 : fc;
        return (ap < e && e <= fc) || (fp < e && e <= ac);
    }

    // The state machine step of an idle one-state machine.
    void StateMachineStep(const AnimatorInput& in, AnimatorEval& e) const
    {
        e.feetIK = false;
        e.blendFactor = 0;
        e.interrupted = false;
        e.left.count = e.right.count = 0;
        e.left.message = e.right.message = kMessageNone;
        // The current state into the left side: its blend tree of one clip, duration and time.
        const State& s = state;
        e.left.ikOnFeet = s.ikOnFeet;
        e.left.writeDefaultValues = s.writeDefaultValues;
        e.left.count = 1;
        e.left.clipSlot = (uint32_t)s.clipSlot;
        e.left.weight = s.clipWeight;
        e.left.timeScale = s.speed;
        e.left.mirror = s.mirror;
        e.left.cycleOffset = s.cycleOffset;
        const float previous = e.currentPreviousTime;
        const float time = previous + in.deltaTime / s.divisor;
        e.currentPreviousTime = time;
        e.currentDuration = s.duration;
        e.left.time = time;
        e.left.previousTime = previous;
        e.left.stateID = s.fullPathID;
        e.left.message = in.controllerFirstEval == 1 ? kMessageEnterState : kMessageUpdateState;
        e.autoWeight = e.left.count != 0 ? 1.0f : 0.0f;
        if (e.activeGoto || e.inTransition)
            Unsupported();
        // The any-state transitions, then the current state's: none may fire here.
        for (int i = 0; i < anyStateCount; ++i)
            if (ExitTimeFires(anyState[i], previous, time))
                Unsupported();
        for (int i = 0; i < s.transitionCount; ++i)
            if (ExitTimeFires(s.transitions[i], previous, time) &&
                s.transitions[i].destination != e.currentState)
                Unsupported();
        e.feetIK = e.left.ikOnFeet;
    }

    // Layer 0 at weight 1 playing the left side's one clip straight into the output values.
    void LayerStep(const AnimatorInput& in, AnimatorEval& e) const
    {
        e.noLayerWrote = kAllValues;
        e.layerMask = 0;
        const float weight = e.right.writeDefaultValues && e.right.count == 0 ? 1.0f : 1 - e.blendFactor;
        const bool reverse = e.left.timeScale < 0;
        const float cycle = clip.cycleOffset + e.left.cycleOffset;
        const float t = ClipTime(clip, e.left.time, cycle, reverse);
        for (int c = 0; c < kCurves; ++c)
            e.clipOutput[c] = SampleCurve(c, t, e.cursor[c]);
        // Only the clip's values are stored: every other one takes the defaults below (neither
        // the kept result nor the output reads it where the layer's mask is clear).
        const float* o = e.clipOutput;
        F4* slots = &e.values.position[0];
        for (int k = 0; k < clip.boundCount; ++k)
        {
            const Clip::Bound& b = clip.bound[k];
            const float* c = o + b.curve;
            slots[b.value] = F4{c[0], c[1], c[2], b.rotation ? c[3] : b.w};
        }
        e.layerMask |= clip.mask;
        const float factor = e.left.weight * weight;
        e.played = AnimatorEval::Played{0,
                                        0,
                                        factor,
                                        ClipTime(clip, e.left.previousTime, cycle, reverse),
                                        t,
                                        e.left.timeScale,
                                        e.left.stateID,
                                        in.controllerFirstEval == 1};
        e.playedCount = 1;
        if ((e.left.message & kMessageEnter) != 0 && !clip.loop && t == 0)
            e.played.previousTime = ClipTime(clip, e.left.previousTime, clip.cycleOffset, reverse);
        // The kept result: the output where the layer's mask is set, the defaults elsewhere.
        const F4* values = &e.values.position[0];
        const F4* def = &defaults.position[0];
        F4* kept = &e.kept.position[0];
        for (int v = 0; v < kValueCount; ++v)
            kept[v] = (e.layerMask >> v & 1) != 0 ? values[v] : def[v];
        e.keptMask = kAllValues;
        e.layerMask &= setLayerMask;
        e.noLayerWrote = (uint8_t)(~e.layerMask & kAllValues);
        F4* out = &e.values.position[0];
        for (int v = 0; v < kValueCount; ++v)
            if ((e.noLayerWrote >> v & 1) != 0)
                out[v] = def[v];
    }

    void FKStep(int i)
    {
        const AnimatorInput& in = input[i];
        AnimatorEval& e = eval[i];
        for (int k = 0; k < 3; ++k)
            e.deltaPosition[k] = e.velocity[k] = e.angularVelocity[k] = 0;
        e.deltaRotation = F4{0, 0, 0, 1};
        if (main[i].multiThreadedMachine)
            StateMachineStep(in, e);
        LayerStep(in, e);
        for (int p = 0; p < 1; ++p)
            if (parameterCurve[p] >= 0)
                e.parameters[p] = e.clipOutput[parameterCurve[p]];
        // Root motion and the avatar root move only for a humanoid, a root-motion node or root
        // motion applied: none here.
    }

    // The avatar root read back from the Animator's Transform, and the first evaluation's end.
    void Settle(int i)
    {
        AnimatorInput& in = input[i];
        Vector3f position;
        Quaternionf rotation;
        main[i].own->GetPositionAndRotation(position, rotation);
        in.avatarT = F4{position.x, position.y, position.z, 0};
        in.avatarQ = F4{rotation.x, rotation.y, rotation.z, rotation.w};
        if (in.controllerFirstEval == 1)
            in.controllerFirstEval = 2;
    }

    // Both children's position, normalised rotation and scale, stored without notifying.
    void WritePose(int i) const
    {
        const AnimatorMain& m = main[i];
        const Values& v = eval[i].values;
        for (int child = 0; child < 2; ++child)
        {
            const F4 p = v.position[child], r = v.rotation[child], s = v.scale[child];
            const Vector3f position(p.x, p.y, p.z), scale(s.x, s.y, s.z);
            const Quaternionf rotation = Normalize(Quaternionf(r.x, r.y, r.z, r.w));
            m.children[child]->SetLocalTRSWithoutNotification(&position, &rotation, &scale);
        }
    }

    void WriteStep(int i)
    {
        AnimatorInput& in = input[i];
        if (!in.writePending)
            return;
        in.writePending = false;
        WritePose(i);
    }

    // One frame: both passes, each job step run by runStep(step, list, body) (step 0 the FK
    // step, 1 the write) and done when it returns.
    template <class RunStep> void Frame(float dt, float unscaledDt, const RunStep& runStep)
    {
        ++frames;
        const size_t count = main.size();
        // FK-and-move pass. It stays quiet while nothing has run that may call a script or
        // rebuild an Animator, so that every selected Animator is still initialised.
        bool quiet = true;
        selected.clear();
        for (size_t i = 0; i < count; ++i)
        {
            const AnimatorMain& m = main[i];
            if (!m.initialized)
            {
                quiet = false;
                Unsupported(); // a rebuild
                continue;
            }
            if (m.cullingMode != 2 || input[i].avatarFirstEval || m.visible)
                selected.push_back((int)i);
        }
        bool anyMainThreadMachine = false;
        bool allPlain = true; // no Animator needs the events' loop or the move loop
        for (int i : selected)
        {
            const AnimatorMain& m = main[i];
            AnimatorInput& in = input[i];
            const float own = m.updateMode == 2 && worldPlaying ? unscaledDt : dt;
            if (m.recorderMode != 0)
            {
                quiet = false;
                Unsupported();
            }
            in.deltaTime = m.speed * own;
            if (in.controllerFirstEval == 0 && !(own == 0))
                in.controllerFirstEval = 1;
            in.applyRootMotion = m.applyRootMotion;
            in.linearVelocityBlending = m.linearVelocityBlending;
            if (m.fencePending)
                Unsupported(); // no skinning here
            in.poseOutputReady = false;
            anyMainThreadMachine |= !m.multiThreadedMachine;
            if (allPlain && quiet && !anyMainThreadMachine)
                allPlain = !m.hasBehaviours && !(m.fireEvents && clip.hasEvents) && !m.applyRootMotion &&
                           !m.supportsOnAnimatorMove && !m.rootBound;
        }
        if (anyMainThreadMachine)
        {
            quiet = false;
            Unsupported(); // the state machines on the main thread
        }
        if (quiet && allPlain)
            // Nothing runs between the FK step and the move loop, and nothing moves a Transform:
            // the job reads the root back and ends the first evaluation, and both loops go.
            runStep(0, selected,
                    [this](int i)
                    {
                        FKStep(i);
                        Settle(i);
                    });
        else
        {
            jobs.clear();
            for (int i : selected)
                if (main[i].initialized)
                    jobs.push_back(i);
            runStep(0, jobs, [this](int i) { FKStep(i); });
            for (int i : selected)
            {
                const AnimatorMain& m = main[i];
                if (m.initialized && (m.hasBehaviours || (m.fireEvents && clip.hasEvents)))
                    Unsupported();
            }
            for (int i : selected)
            {
                const AnimatorMain& m = main[i];
                if (!m.initialized)
                    continue;
                if (m.supportsOnAnimatorMove || m.hasBehaviours || m.applyRootMotion || m.rootBound)
                    Unsupported(); // a callback or a move
                Settle(i);
            }
        }
        // Retarget-IK-write pass.
        all.clear();
        human.clear();
        int maxLayers = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const AnimatorMain& m = main[i];
            if (!m.initialized)
            {
                Unsupported(); // a rebuild
                continue;
            }
            if (!m.visible)
                continue;
            all.push_back((int)i);
            if (m.humanoid)
            {
                human.push_back((int)i);
                input[i].writePending = true;
            }
            maxLayers = std::max(maxLayers, (int)m.layerCount);
        }
        // Without humanoids nothing runs between the selection and the write step: every
        // Animator is written as a raised write-pending flag would have it, and none is raised.
        const bool allWritePending = human.empty();
        if (!allWritePending)
        {
            for (int i : all)
                input[i].writePending = true;
            Unsupported(); // retarget, IK and end
        }
        for (int layer = 0; layer < maxLayers; ++layer)
            if (!human.empty())
                Unsupported();
        if (allWritePending)
            runStep(1, all, [this](int i) { WritePose(i); });
        else
            runStep(1, all, [this](int i) { WriteStep(i); });
        for (int i : all)
        {
            const AnimatorMain& m = main[i];
            if (!m.gameObject->IsActive() || !m.initialized)
                continue;
            if (!m.hasTransformHierarchy)
                Unsupported(); // the flattened skeleton's write
            else if (m.transformChangedMask != 0)
                m.own->SendTransformChangedToModifiedTransforms();
            if (m.floatBindingCount != 0 || m.referenceBindingCount != 0)
                Unsupported();
            AnimatorInput& in = input[i];
            if (in.avatarFirstEval && !(dt == 0))
                in.avatarFirstEval = false;
        }
    }

    // Whether the first Animator's state time is frames x step, within the rounding of its sum.
    bool TimeKept(float step, double& error) const
    {
        const float time = eval.front().left.time;
        const double expected = (double)frames * step;
        error = std::fabs(time - expected);
        const double ulp = std::nextafter(std::fabs(time), INFINITY) - std::fabs(time);
        return error <= (double)frames * ulp / 2 + 1e-6;
    }
};

Pass& PassData()
{
    static Pass* pass = nullptr;
    if (pass == nullptr)
    {
        Fixture& data = Data();
        pass = new Pass();
        pass->Build(data);
    }
    return *pass;
}

void CheckPass(benchmark::State& state, const Fixture& data, const Pass& pass)
{
    double timeError = 0;
    const bool timeKept = pass.TimeKept(kStep, timeError);
    state.counters["timeError"] = timeError;
    if (pass.unsupported.load())
        state.SkipWithError("the plain pass was asked for a path it does not have");
    else if (!timeKept)
        state.SkipWithError("the plain pass's state time is not its frames times the step");
    else
        CheckWritten(state, data, pass.StateTime());
}

void BM_PlainPassOneThread(benchmark::State& state)
{
    Fixture& data = Data();
    Pass& pass = PassData();
    for (auto _ : state)
        pass.Frame(kStep, 0.0f,
                   [](int, const std::vector<int>& list, const auto& body)
                   {
                       for (int i : list)
                           body(i);
                   });
    CheckPass(state, data, pass);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// range(1) 1 (the TbbPlainPass rows): each step's calls split by an affinity_partitioner of its
// own, kept for all of the run's frames, so that an Animator's records tend to go to the thread
// that had them the frame before; it took 0.080 ms against 0.087 for the default split at 8
// workers and the same at one. 0: the library's default split (the AutoSplit rows).
void BM_TbbPlainPass(benchmark::State& state)
{
    Fixture& data = Data();
    Pass& pass = PassData();
    const bool affinity = state.range(1) != 0;
    oneapi::tbb::affinity_partitioner kept[2];
    oneapi::tbb::task_arena arena((int)state.range(0) + 1);
    arena.execute(
        [&]
        {
            for (auto _ : state)
                pass.Frame(kStep, 0.0f,
                           [affinity, &kept](int step, const std::vector<int>& list, const auto& body)
                           {
                               // The library splits a step's calls into ranges, as the queue
                               // takes a step's jobs in runs; a task forced per Animator
                               // (TaskPerObject) took 1.55 times as long at one worker and 1.14
                               // at eight.
                               const int* items = list.data();
                               const oneapi::tbb::blocked_range<size_t> range(0, list.size());
                               const auto run = [items, &body](const oneapi::tbb::blocked_range<size_t>& r)
                               {
                                   for (size_t k = r.begin(); k != r.end(); ++k)
                                       body(items[k]);
                               };
                               if (affinity)
                                   oneapi::tbb::parallel_for(range, run, kept[step]);
                               else
                                   oneapi::tbb::parallel_for(range, run);
                           });
        });
    CheckPass(state, data, pass);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
} // namespace plainpass
} // namespace

BENCHMARK(BM_Orvex)
    ->Name("AnimatorUpdate1000/Orvex1Worker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EmptyJobs)
    ->Name("AnimatorUpdate1000/OrvexEmptyJobs1Worker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TbbTaskPerObject)
    ->Name("AnimatorUpdate1000/TbbTaskPerObject1Worker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TbbEmptyTasks)
    ->Name("AnimatorUpdate1000/TbbEmptyTasks1Worker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000/TbbPlainPass1Worker")
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000/TbbPlainPassAutoSplit1Worker")
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000/PlainLoop")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000/PlainLoopOwnCurves")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Orvex)
    ->Name("AnimatorUpdate1000Scaling/OneWorker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Orvex)
    ->Name("AnimatorUpdate1000Scaling/Orvex8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EmptyJobs)
    ->Name("AnimatorUpdate1000Scaling/OrvexEmptyJobs8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TbbTaskPerObject)
    ->Name("AnimatorUpdate1000Scaling/TbbTaskPerObject1Worker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TbbTaskPerObject)
    ->Name("AnimatorUpdate1000Scaling/TbbTaskPerObject8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000Scaling/TbbPlainPass1Worker")
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000Scaling/TbbPlainPass8Workers")
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000Scaling/TbbPlainPassAutoSplit1Worker")
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_TbbPlainPass)
    ->Name("AnimatorUpdate1000Scaling/TbbPlainPassAutoSplit8Workers")
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TbbEmptyTasks)
    ->Name("AnimatorUpdate1000Scaling/TbbEmptyTasks8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CallerOnly)
    ->Name("AnimatorUpdate1000Floor/OrvexCallerOnly")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StepsInLoop)
    ->Name("AnimatorUpdate1000Floor/OrvexStepsInLoop")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(plainpass::BM_PlainPassOneThread)
    ->Name("AnimatorUpdate1000Floor/PlainPassOneThread")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000Floor/PlainLoop")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000Floor/PlainLoopOwnCurves")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
