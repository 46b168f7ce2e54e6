// 1,000 Animators, each playing one looping state of a 20-curve generic clip (two child transforms
// by position, rotation and scale), both update passes per iteration on the job queue; beside a
// plain loop that evaluates the same 20 curves per object at the same times and writes the same
// transforms on one thread. And the update's split over 8 workers against 1, and its floors: the
// pass's jobs doing nothing (what the job queue alone takes for one job per Animator per step),
// the pass on the caller alone, its steps in a loop, and the plain loop with each object's own
// curves (each Animator evaluates its own state, not 20 curves shared by all).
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

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();
        const std::string error = Build(kAnimators);
        if (!error.empty())
            fprintf(stderr, "AnimatorUpdate1000: %s\n", error.c_str());
        ownCurves = OwnCurves(*this);
    }
};

Fixture& Data()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_Orvex(benchmark::State& state)
{
    Fixture& data = Data();
    CreateJobQueue((int)state.range(0));
    for (auto _ : state)
        Animator::UpdateAvatars(data.animators.data(), (int)data.animators.size(), kStep, true, true, 0.0f);
    DestroyJobQueue();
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
        Animator::UpdateAvatars(data.animators.data(), (int)data.animators.size(), kStep, true, true, 0.0f);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void BM_StepsInLoop(benchmark::State& state)
{
    Fixture& data = Data();
    // One whole pass first, so that every Animator is past its first evaluation.
    CreateJobQueue(0);
    Animator::UpdateAvatars(data.animators.data(), (int)data.animators.size(), kStep, true, true, 0.0f);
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
    for (auto _ : state)
    {
        time += kStep;
        PlainAnimatorStep(data, time - (float)(int)time, own ? &data.ownCurves : nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
} // namespace

BENCHMARK(BM_Orvex)->Name("AnimatorUpdate1000/Orvex1Worker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyJobs)
    ->Name("AnimatorUpdate1000/OrvexEmptyJobs1Worker")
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
BENCHMARK(BM_CallerOnly)->Name("AnimatorUpdate1000Floor/OrvexCallerOnly")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepsInLoop)->Name("AnimatorUpdate1000Floor/OrvexStepsInLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)->Name("AnimatorUpdate1000Floor/PlainLoop")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("AnimatorUpdate1000Floor/PlainLoopOwnCurves")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
