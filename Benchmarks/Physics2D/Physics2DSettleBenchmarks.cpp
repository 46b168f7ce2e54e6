// The pile of Physics2DPile.h dropped onto its ground and stepped 300 fixed steps: through the
// engine (rigid bodies and box colliders on game objects, the manager's fixed step with its
// transform write-back and collision reports) beside the same bodies and fixtures made
// directly in the same Box2D build, stepped with the same counts, a listener that records nothing
// and every pose read after each step. Building the pile is not timed.

#include "Benchmarks/Physics2D/Physics2DPile.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <benchmark/benchmark.h>

#include <memory>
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
        std::unique_ptr<b2World> owner(new b2World(b2Vec2(settings.GetGravity().x, settings.GetGravity().y)));
        b2World& world = *owner;
        world.SetContactListener(&listener);
        b2BodyDef groundDef;
        groundDef.position.Set(0.0f, -0.5f);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(10.0f, 0.5f);
        world.CreateBody(&groundDef)->CreateFixture(&groundShape, 0.0f);
        std::vector<b2Body*> bodies;
        b2PolygonShape boxShape;
        boxShape.SetAsBox(kSide * 0.5f, kSide * 0.5f);
        for (int i = 0; i < kBoxes; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(BoxPosition(i).x, BoxPosition(i).y);
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fixture;
            fixture.shape = &boxShape;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
            // The rigid body's mass of 1, as the engine's mass rule gives it.
            b2MassData mass;
            body->GetMassData(&mass);
            mass.I /= mass.mass;
            mass.mass = 1.0f;
            body->SetMassData(&mass);
            bodies.push_back(body);
        }
        std::vector<b2Transform> poses(bodies.size());
        state.ResumeTiming();
        for (int step = 0; step < kSettleSteps; ++step)
        {
            world.Step(dt, settings.GetVelocityIterations(), settings.GetPositionIterations());
            for (size_t i = 0; i < bodies.size(); ++i)
                poses[i] = bodies[i]->GetTransform();
            benchmark::DoNotOptimize(poses.data());
        }
        state.PauseTiming();
        owner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSettleSteps);
}
BENCHMARK(BM_Physics2DSettleBox2D)->Name("Physics2DSettle/Box2D")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
