// A crowd of humanoids stepped in the animator's order, one job per animator at every job stage,
// on eight workers beside one.
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/kinetra/animation/AnimatorDriver.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace kinetra;

const int kAvatars = 1000;

// The test humanoid walking a looping 2 s clip of moving root, muscles and feet, with feet IK.
struct Crowd
{
    memory::KinetraAllocator allocator{kMemAnimation};
    test::TestHumanoid body{allocator, 0.05f};
    test::MuscleClipFixture clip;
    std::unique_ptr<test::CharacterKind> kind;
    std::vector<std::unique_ptr<test::Character>> owned;
    std::vector<test::Character*> characters;

    Crowd()
    {
        clip.Line(animation::kMotionCurveFirst + 2, 1);
        clip.Line(animation::kRootCurveFirst + 2, 1);
        for (int m = 0; m < 20; ++m)
            clip.Cubic(animation::kMuscleCurveFirst + m, 0.01f * m, -0.05f, 0.2f, 0.1f);
        for (int g = 0; g < 2; ++g)
            clip.Line(animation::kGoalCurveFirst + 7 * g + 2, 1);
        const animation::ClipMuscleConstant& c =
            clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
        kind.reset(new test::CharacterKind(allocator, c, body.m_Human, body.m_Skeleton, body.m_Local));
        for (int i = 0; i < kAvatars; ++i)
        {
            owned.emplace_back(new test::Character(*kind, true));
            owned.back()->m_Speed = 0.5f + (float)i / kAvatars;
            owned.back()->m_Input->m_StabilizeFeet = true;
            characters.push_back(owned.back().get());
        }
    }
};

Crowd& TheCrowd()
{
    static Crowd* crowd = new Crowd();
    return *crowd;
}

void BM_AvatarEvaluationWorkers(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    CreateJobQueue((int)state.range(0));
    test::AnimatorDriver driver;
    for (auto _ : state)
        driver.Step(crowd.characters, 1.0f / 60);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kAvatars);
}
} // namespace

BENCHMARK(BM_AvatarEvaluationWorkers)
    ->Name("AvatarEvaluationScaling/OneWorker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AvatarEvaluationWorkers)
    ->Name("AvatarEvaluationScaling/Orvex8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
