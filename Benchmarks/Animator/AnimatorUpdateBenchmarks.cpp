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
// caller); and oneTBB's tasks doing nothing beside ours.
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

#include <cmath>
#include <cstdint>
#include <cstdio>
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

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();
        const std::string error = Build(kAnimators);
        if (!error.empty())
            fprintf(stderr, "AnimatorUpdate1000: %s\n", error.c_str());
        ownCurves = OwnCurves(*this);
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
            animator->GetEvaluationDataSet().m_AvatarWorkspace->m_ControllerWorkspace->m_WriteSkeletonPose = true;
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
                TaskPerObject(count, [&data](size_t object) { PlainObjectWrite(data, object, data.Values(object)); });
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
} // namespace

BENCHMARK(BM_Orvex)->Name("AnimatorUpdate1000/Orvex1Worker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
BENCHMARK(BM_Plain)->Name("AnimatorUpdate1000/PlainLoop")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000/PlainLoopOwnCurves")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Orvex)->Name("AnimatorUpdate1000Scaling/OneWorker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
BENCHMARK(BM_TbbEmptyTasks)
    ->Name("AnimatorUpdate1000Scaling/TbbEmptyTasks8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CallerOnly)->Name("AnimatorUpdate1000Floor/OrvexCallerOnly")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepsInLoop)->Name("AnimatorUpdate1000Floor/OrvexStepsInLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)->Name("AnimatorUpdate1000Floor/PlainLoop")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000Floor/PlainLoopOwnCurves")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
