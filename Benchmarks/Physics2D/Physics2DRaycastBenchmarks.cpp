// 10,000 rays through the settled pile of Physics2DPile.h (300 fixed steps through the engine):
// the manager's RaycastAll (one hit per collider, start-in-collider test, sorted by fraction)
// beside b2World::RayCast on the same world with a callback collecting every fixture hit, then a
// sort by fraction; and beside Box2D called as the manager must call it (the start-in-collider
// hits, the nearer hit kept per fixture). Half the rays cross the pile level from the left at 250
// heights, half fall through it from above at 120 places.

#include "Benchmarks/Physics2D/Physics2DPile.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
using namespace Physics2DPile;

const int kRays = 10000;

void SettlePile()
{
    static bool settled = false;
    if (settled)
        return;
    settled = true;
    StartEngine();
    MakePile();
    for (int step = 0; step < kSettleSteps; ++step)
        GetPhysicsManager2D()->FixedUpdate();
}

void RayOf(int i, Vector2f& origin, Vector2f& direction, float& distance)
{
    if (i % 2 == 0)
    {
        origin = Vector2f(-8.0f, 0.1f + (float)(i / 2 % 250) * 0.1f);
        direction = Vector2f(1.0f, 0.0f);
        distance = 16.0f;
    }
    else
    {
        origin = Vector2f(-6.0f + (float)(i / 2 % 120) * 0.1f, 30.0f);
        direction = Vector2f(0.0f, -1.0f);
        distance = 31.0f;
    }
}

// Times castOne(origin, direction, distance) over every ray of the pile, which returns the ray's
// hits, and reports the hits per pass; keep is the hit store the side writes, kept observable.
template <class Cast> void TimeRays(benchmark::State& state, const void* keep, const Cast& castOne)
{
    size_t total = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRays; ++i)
        {
            Vector2f origin, direction;
            float distance;
            RayOf(i, origin, direction, distance);
            total += castOne(origin, direction, distance);
        }
        benchmark::DoNotOptimize(keep);
    }
    state.counters["hits"] = (double)total / (double)state.iterations();
    state.SetItemsProcessed(state.iterations() * kRays);
}

void BM_Physics2DRaycastEngine(benchmark::State& state)
{
    SettlePile();
    const float inf = std::numeric_limits<float>::infinity();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    TimeRays(state, &hits,
             [&](const Vector2f& origin, const Vector2f& direction, float distance) -> size_t
             {
                 hits.clear();
                 return GetPhysicsManager2D()->RaycastAll(origin, direction, distance, -1, -inf, inf, &hits);
             });
}
BENCHMARK(BM_Physics2DRaycastEngine)->Name("Physics2DRaycast/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

struct FixtureHit
{
    b2Fixture* fixture;
    b2Vec2 point, normal;
    float fraction;
};

class CollectEveryHit : public b2RayCastCallback
{
  public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        hits.push_back(FixtureHit{fixture, point, normal, fraction});
        return 1.0f;
    }
    std::vector<FixtureHit> hits;
};

void BM_Physics2DRaycastBox2D(benchmark::State& state)
{
    SettlePile();
    b2World& world = *GetPhysicsWorld2D();
    CollectEveryHit callback;
    TimeRays(state, &callback.hits,
             [&](const Vector2f& origin, const Vector2f& direction, float distance) -> size_t
             {
                 callback.hits.clear();
                 const b2Vec2 start(origin.x, origin.y);
                 world.RayCast(&callback, start, start + distance * b2Vec2(direction.x, direction.y));
                 std::sort(callback.hits.begin(), callback.hits.end(),
                           [](const FixtureHit& a, const FixtureHit& b) { return a.fraction < b.fraction; });
                 return callback.hits.size();
             });
}
BENCHMARK(BM_Physics2DRaycastBox2D)->Name("Physics2DRaycast/Box2D")->Unit(benchmark::kMillisecond)->UseRealTime();
// Box2D called for each ray as the engine's query must call it: the fixtures holding the ray's start
// first (an AABB query at the start point with each candidate's exact point test, once each), then
// the ray with a callback that skips sensors, works out the hit's distance and keeps the nearer hit
// per fixture, then the sort by fraction. It reads no layer or depth of the fixture's owner (plain
// Box2D has neither), which the engine's filter reads for every fixture.
struct QueryHit
{
    b2Fixture* fixture;
    b2Vec2 point, normal;
    float fraction, distance;
};

class StartAndRayQuery : public b2QueryCallback, public b2RayCastCallback
{
  public:
    void Run(b2World& world, const b2Vec2& start, const b2Vec2& end)
    {
        hits.clear();
        m_Start = start;
        b2AABB box;
        box.lowerBound = box.upperBound = start;
        world.QueryAABB(this, box);
        world.RayCast(this, start, end);
        std::sort(hits.begin(), hits.end(),
                  [](const QueryHit& a, const QueryHit& b) { return a.fraction < b.fraction; });
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor() && Find(fixture) == nullptr && fixture->TestPoint(m_Start))
            hits.push_back(QueryHit{fixture, m_Start, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f});
        return true;
    }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override
    {
        if (fixture->IsSensor())
            return -1.0f;
        const QueryHit hit{fixture, point, normal, fraction,
                           fraction > 0.0f ? (point - m_Start).Length() : 0.0f};
        if (QueryHit* earlier = Find(fixture))
        {
            if (fraction < earlier->fraction)
                *earlier = hit;
        }
        else
            hits.push_back(hit);
        return 1.0f;
    }
    std::vector<QueryHit> hits;

  private:
    QueryHit* Find(const b2Fixture* fixture)
    {
        for (QueryHit& hit : hits)
            if (hit.fixture == fixture)
                return &hit;
        return nullptr;
    }
    b2Vec2 m_Start;
};

void BM_Physics2DRaycastBox2DQuery(benchmark::State& state)
{
    SettlePile();
    b2World& world = *GetPhysicsWorld2D();
    StartAndRayQuery query;
    TimeRays(state, &query.hits,
             [&](const Vector2f& origin, const Vector2f& direction, float distance) -> size_t
             {
                 const b2Vec2 start(origin.x, origin.y);
                 query.Run(world, start, start + distance * b2Vec2(direction.x, direction.y));
                 return query.hits.size();
             });
}
BENCHMARK(BM_Physics2DRaycastBox2DQuery)
    ->Name("Physics2DRaycast/Box2DQuery")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
