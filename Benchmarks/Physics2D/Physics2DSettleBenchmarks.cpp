// The pile of Physics2DPile.h dropped onto its ground and stepped 300 fixed steps: through the
// engine (rigid bodies and box colliders on game objects, the manager's fixed step with its
// transform write-back and collision reports) beside the same bodies and fixtures made
// directly in the same Box2D build, stepped with the same counts, a listener that records nothing
// and every pose read after each step. Building the pile is not timed.

#include "Benchmarks/Physics2D/Physics2DPile.h"

#include <box2d/b2_world_callbacks.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Physics2DPile;

void BM_Physics2DSettleEngine(benchmark::State& state)
{
    StartEngine();
    const float dt = GetTimeManager().GetFixedDeltaTime();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Orvex::GameObject*> objects = MakePile();
        state.ResumeTiming();
        for (int step = 0; step < kSettleSteps; ++step)
            GetPhysicsManager2D()->FixedUpdate();
        state.PauseTiming();
        benchmark::DoNotOptimize(objects.back()->QueryComponentTransform()->GetPosition());
        for (Orvex::GameObject* go : objects)
            DestroyObjectHighLevel(go);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(dt);
    state.SetItemsProcessed(state.iterations() * kSettleSteps);
}
BENCHMARK(BM_Physics2DSettleEngine)->Name("Physics2DSettle/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

class SilentListener : public b2ContactListener
{
};

void BM_Physics2DSettleBox2D(benchmark::State& state)
{
    // The same tuning values and iteration counts as the engine's step.
    StartEngine();
    const Physics2DSettings& settings = *GetPhysics2DSettingsPtr();
    const float dt = GetTimeManager().GetFixedDeltaTime();
    SilentListener listener;
    for (auto _ : state)
    {
        state.PauseTiming();
        Box2DPile pile(settings, kBoxes, &listener);
        state.ResumeTiming();
        for (int step = 0; step < kSettleSteps; ++step)
        {
            pile.Step(dt);
            benchmark::DoNotOptimize(pile.poses.data());
        }
        state.PauseTiming();
        pile.world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSettleSteps);
}
BENCHMARK(BM_Physics2DSettleBox2D)->Name("Physics2DSettle/Box2D")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
