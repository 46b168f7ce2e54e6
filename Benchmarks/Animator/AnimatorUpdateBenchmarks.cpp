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
#include "Benchmarks/Animator/OneClipController.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

const int kAnimators = 1000;
const int kCurves = 20; // per child: position 3, rotation 4, scale 3
const float kStep = 1.0f / 60;

// Curve c: keys at 0, 0.5 and 1 s, a loop of its own shape.
AnimationCurveTpl<float> MakeCurve(int c)
{
    const bool rotationW = c % 10 == 6;
    const bool scale = c % 10 >= 7;
    const float base = rotationW || scale ? 1.0f : 0.0f;
    AnimationCurveTpl<float> curve;
    curve.AddKey(KeyframeTpl<float>(0, base));
    curve.AddKey(KeyframeTpl<float>(0.5f, base + 0.1f * (float)(c % 7 + 1)));
    curve.AddKey(KeyframeTpl<float>(1, base));
    return curve;
}

template <class V> V Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key);
template <> Vector3f Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key)
{
    return Vector3f(curves[first].GetKey(key).value, curves[first + 1].GetKey(key).value,
                    curves[first + 2].GetKey(key).value);
}
template <> Quaternionf Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key)
{
    return Quaternionf(curves[first].GetKey(key).value, curves[first + 1].GetKey(key).value,
                       curves[first + 2].GetKey(key).value, curves[first + 3].GetKey(key).value);
}

template <class V> AnimationCurveTpl<V> Combined(const std::vector<AnimationCurveTpl<float>>& curves, int first)
{
    AnimationCurveTpl<V> curve;
    for (int k = 0; k < 3; ++k)
        curve.AddKey(KeyframeTpl<V>(curves[first].GetKey(k).time, Compose<V>(curves, first, k)));
    return curve;
}

struct Fixture
{
    std::vector<Animator*> animators;
    std::vector<Transform*> children; // two per Animator
    std::vector<AnimationCurveTpl<float>> curves;

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();

        for (int c = 0; c < kCurves; ++c)
            curves.push_back(MakeCurve(c));
        AnimationClip& clip = *static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        KinetraClipBuilder builder;
        const char* const paths[] = {"A", "B"};
        std::vector<AnimationCurveTpl<Vector3f>> vectors;
        std::vector<AnimationCurveTpl<Quaternionf>> rotations;
        vectors.reserve(4);
        rotations.reserve(2);
        for (int child = 0; child < 2; ++child)
        {
            vectors.push_back(Combined<Vector3f>(curves, 10 * child));
            AddPositionCurveToClipBuilder(vectors.back(), paths[child], builder, true);
            rotations.push_back(Combined<Quaternionf>(curves, 10 * child + 3));
            AddRotationCurveToClipBuilder(rotations.back(), paths[child], builder, true);
            vectors.push_back(Combined<Vector3f>(curves, 10 * child + 7));
            AddScaleCurveToClipBuilder(vectors.back(), paths[child], builder, true);
        }
        AnimationClipSettings settings;
        settings.m_LoopTime = true;
        ClipMuscleConstant* muscle = PrepareClipBuilder(builder) ? BuildMuscleClip(builder, settings, false,
                                                                                   clip.GetBindingConstant(),
                                                                                   clip.GetClipAllocator())
                                                                 : nullptr;
        if (muscle == nullptr)
        {
            fprintf(stderr, "AnimatorUpdate1000: the clip could not be built\n");
            return;
        }
        BlobWrite::container blob(kMemTempAlloc);
        BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
        clip.SetRuntimeAsset(muscle, (UInt32)blob.size());

        AnimatorController& controller = *static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.SetAsset(MakeOneClipController(controller.GetAllocator()), 4096);
        controller.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&clip));
        controller.AwakeFromLoad(kAwakeFromLoadDefault);

        for (int i = 0; i < kAnimators; ++i)
        {
            Orvex::GameObject& root = CreateGameObject("Root", "Transform", nullptr);
            for (const char* path : paths)
            {
                Transform& t = *CreateGameObject(path, "Transform", nullptr).QueryComponentTransform();
                t.SetParent(root.QueryComponentTransform(), kParentKeepLocalValues);
                children.push_back(&t);
            }
            AddComponent(root, "Animator", nullptr);
            Animator& animator = *root.QueryComponent<Animator>();
            animator.SetControllerInstanceID(controller.GetInstanceID());
            animator.CreateObject();
            if (!animator.IsInitialize())
                fprintf(stderr, "AnimatorUpdate1000: an Animator is not initialised\n");
            animators.push_back(&animator);
        }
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
        const float t = time - (float)(int)time;
        for (Transform* child : data.children)
        {
            const int first = child->GetGameObject().GetName()[0] == 'A' ? 0 : 10;
            float v[10];
            for (int c = 0; c < 10; ++c)
                v[c] = data.curves[first + c].Evaluate(t);
            child->SetLocalPosition(Vector3f(v[0], v[1], v[2]));
            child->SetLocalRotation(Quaternionf(v[3], v[4], v[5], v[6]));
            child->SetLocalScale(Vector3f(v[7], v[8], v[9]));
        }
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
