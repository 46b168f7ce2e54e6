// 1,000 Animators, each playing one looping state of a 20-curve generic clip (two child transforms
// by position, rotation and scale), both update passes per iteration on the job queue; beside a
// plain loop that evaluates the same 20 curves per object at the same times and writes the same
// transforms on one thread. And the update's split over 8 workers against 1, and its floors.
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
    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();
        const std::string error = Build(kAnimators);
        if (!error.empty())
            fprintf(stderr, "AnimatorUpdate1000: %s\n", error.c_str());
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

void BM_Plain(benchmark::State& state)
{
    Fixture& data = Data();
    float time = 0;
    for (auto _ : state)
    {
        time += kStep;
        PlainAnimatorStep(data, time - (float)(int)time);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
} // namespace

BENCHMARK(BM_Orvex)->Name("AnimatorUpdate1000/Orvex1Worker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)->Name("AnimatorUpdate1000/PlainLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Orvex)->Name("AnimatorUpdate1000Scaling/OneWorker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Orvex)
    ->Name("AnimatorUpdate1000Scaling/Orvex8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CallerOnly)->Name("AnimatorUpdate1000Floor/OrvexCallerOnly")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepsInLoop)->Name("AnimatorUpdate1000Floor/OrvexStepsInLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain)->Name("AnimatorUpdate1000Floor/PlainLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
