// One manager frame of 0.02 s over 100 systems of 1,000 live particles (no gravity, constant
// velocity, none dies) on 1 and on 8 job workers, beside the same arithmetic (position += velocity
// x dt, lifetime -= dt, the kill test, the bounds) over the same stores on one thread, and beside
// oneTBB running that arithmetic on as many threads as ours (8 workers and the waiting caller).

#include "Benchmarks/ParticleSystem/ParticleEngineStart.h"
#include "Benchmarks/ParticleSystem/StillParticles.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstring>
#include <vector>

namespace
{
const int kSystems = 100;
const int kParticles = 1000;
const float kFrame = 0.02f;

std::vector<ParticleSystem*>& Systems()
{
    static std::vector<ParticleSystem*>* systems = nullptr;
    if (systems != nullptr)
        return *systems;
    systems = new std::vector<ParticleSystem*>;
    benchsupport::StartParticleEngine();
    SetGameTimeQuery(nullptr);
    for (int s = 0; s < kSystems; ++s)
    {
        systems->push_back(&benchsupport::MakeStillParticleSystem(s, kParticles));
    }
    return *systems;
}

void BM_ParticleUpdateWorkers(benchmark::State& state)
{
    Systems();
    CreateJobQueue((int)state.range(0));
    GetManualGameTime().SetDeltaTime(kFrame);
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleUpdateWorkers)->Name("ParticleUpdate/Orvex1Worker")->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParticleUpdateWorkers)->Name("ParticleUpdate/Orvex8Workers")->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticleUpdatePlainLoop(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = Systems();
    std::vector<MinMaxAABB> bounds(systems.size());
    for (auto _ : state)
    {
        for (size_t s = 0; s < systems.size(); ++s)
            bounds[s] = benchsupport::PlainParticleStep(systems[s]->GetParticles(), kFrame);
        benchmark::DoNotOptimize(bounds.data());
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleUpdatePlainLoop)->Name("ParticleUpdate/PlainLoop")->Unit(benchmark::kMicrosecond)->UseRealTime();

// What our own queue costs on this work (not a floor: it is the engine's code): the plain loop
// itself, one for-each index per system on 8 workers, with none of the manager's passes.
struct PlainJobs
{
    std::vector<ParticleSystem*>* systems;
    std::vector<MinMaxAABB>* bounds;
};

void PlainJob(void* data, unsigned int index)
{
    PlainJobs& jobs = *static_cast<PlainJobs*>(data);
    (*jobs.bounds)[index] = benchsupport::PlainParticleStep((*jobs.systems)[index]->GetParticles(), kFrame);
}

void BM_ParticleUpdatePlainJobs(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = Systems();
    std::vector<MinMaxAABB> bounds(systems.size());
    PlainJobs jobs = {&systems, &bounds};
    CreateJobQueue((int)state.range(0));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleForEach(fence, &PlainJob, &jobs, (int)systems.size(), nullptr, kNormalJobPriority);
        SyncFence(fence);
        benchmark::DoNotOptimize(bounds.data());
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleUpdatePlainJobs)->Name("ParticleUpdate/PlainLoopJobs8Workers")->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same at the manager's grain: one job record per system, all of them one group of different
// jobs at normal priority, as the manager schedules its systems without collision.
struct PlainSystemJob
{
    ParticleSystem* system;
    MinMaxAABB* bounds;
};

void PlainSystemStep(void* data)
{
    PlainSystemJob& job = *static_cast<PlainSystemJob*>(data);
    *job.bounds = benchsupport::PlainParticleStep(job.system->GetParticles(), kFrame);
}

void BM_ParticleUpdatePlainSystemJobs(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = Systems();
    std::vector<MinMaxAABB> bounds(systems.size());
    std::vector<PlainSystemJob> data(systems.size());
    std::vector<Job> jobs(systems.size());
    for (size_t s = 0; s < systems.size(); ++s)
    {
        data[s] = {systems[s], &bounds[s]};
        jobs[s] = {&PlainSystemStep, &data[s]};
    }
    CreateJobQueue((int)state.range(0));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, jobs.data(), (int)jobs.size(), kNormalJobPriority);
        SyncFence(fence);
        benchmark::DoNotOptimize(bounds.data());
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleUpdatePlainSystemJobs)
    ->Name("ParticleUpdate/PlainLoopSystemJobs8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// oneTBB doing the plain loop's work on 8 worker threads and the caller, as our queue's 8 workers
// and the main thread that helps while it waits. The caller is pinned to processor 0 as the
// queue pins the main thread.
const int kTbbThreads = 9;

oneapi::tbb::task_arena& TbbArena()
{
    static oneapi::tbb::task_arena* arena = nullptr;
    if (arena == nullptr)
    {
        arena = new oneapi::tbb::task_arena(kTbbThreads);
        arena->initialize();
        // The library starts its workers on first use: that start is not any subject's frame.
        arena->execute([] { oneapi::tbb::parallel_for(0, 64, [](int) {}); });
    }
    Thread::SetCurrentThreadProcessor(0);
    return *arena;
}

// What the floors leave in the stores must be what the plain loop leaves there: one frame of
// each from the same snapshot, compared byte for byte (the stores are put back afterwards).
struct StoreSnapshot
{
    std::vector<std::vector<Vector3f>> position;
    std::vector<std::vector<Vector3f>> velocity;
    std::vector<std::vector<float>> lifetime;
};

StoreSnapshot TakeSnapshot(std::vector<ParticleSystem*>& systems)
{
    StoreSnapshot snapshot;
    for (ParticleSystem* system : systems)
    {
        ParticleSystemParticles& p = system->GetParticles();
        snapshot.position.emplace_back(p.position.begin(), p.position.end());
        snapshot.velocity.emplace_back(p.velocity.begin(), p.velocity.end());
        snapshot.lifetime.emplace_back(p.lifetime.begin(), p.lifetime.end());
    }
    return snapshot;
}

void RestoreSnapshot(std::vector<ParticleSystem*>& systems, const StoreSnapshot& snapshot)
{
    for (size_t s = 0; s < systems.size(); ++s)
    {
        ParticleSystemParticles& p = systems[s]->GetParticles();
        p.array_resize(snapshot.position[s].size());
        std::copy(snapshot.position[s].begin(), snapshot.position[s].end(), p.position.begin());
        std::copy(snapshot.velocity[s].begin(), snapshot.velocity[s].end(), p.velocity.begin());
        std::copy(snapshot.lifetime[s].begin(), snapshot.lifetime[s].end(), p.lifetime.begin());
    }
}

bool SameBytes(const StoreSnapshot& a, const StoreSnapshot& b)
{
    for (size_t s = 0; s < a.position.size(); ++s)
    {
        if (a.position[s].size() != b.position[s].size() || a.lifetime[s].size() != b.lifetime[s].size())
            return false;
        if (std::memcmp(a.position[s].data(), b.position[s].data(), a.position[s].size() * sizeof(Vector3f)) != 0 ||
            std::memcmp(a.velocity[s].data(), b.velocity[s].data(), a.velocity[s].size() * sizeof(Vector3f)) != 0 ||
            std::memcmp(a.lifetime[s].data(), b.lifetime[s].data(), a.lifetime[s].size() * sizeof(float)) != 0)
            return false;
    }
    return true;
}

// True when frame(bounds) leaves the stores (and, when it encloses, the bounds) as one plain-loop
// frame does.
template <class Frame> bool DoesPlainLoopWork(std::vector<ParticleSystem*>& systems, bool enclose, Frame frame)
{
    const StoreSnapshot before = TakeSnapshot(systems);
    std::vector<MinMaxAABB> plainBounds(systems.size());
    for (size_t s = 0; s < systems.size(); ++s)
        plainBounds[s] = benchsupport::PlainParticleStep(systems[s]->GetParticles(), kFrame);
    const StoreSnapshot plain = TakeSnapshot(systems);
    RestoreSnapshot(systems, before);
    std::vector<MinMaxAABB> bounds(systems.size());
    frame(bounds);
    const StoreSnapshot floor = TakeSnapshot(systems);
    RestoreSnapshot(systems, before);
    return SameBytes(plain, floor) &&
           (!enclose || std::memcmp(plainBounds.data(), bounds.data(), bounds.size() * sizeof(MinMaxAABB)) == 0);
}

// How the library runs one frame's systems: each call of step(s) is one system's plain step.
enum TbbShape
{
    kTbbTaskGroup,     // one task per system, all spawned by the caller and waited on
    kTbbTaskPerSystem, // one task per system as the library splits a range: grain 1, never merged
    kTbbParallelFor,   // the library's default partitioner over the systems
};

template <class Step> void TbbRunSystems(oneapi::tbb::task_arena& arena, TbbShape shape, size_t count, const Step& step)
{
    arena.execute(
        [&]
        {
            if (shape == kTbbTaskGroup)
            {
                oneapi::tbb::task_group group;
                for (size_t s = 0; s < count; ++s)
                    group.run([&step, s] { step(s); });
                group.wait();
                return;
            }
            auto body = [&step](const oneapi::tbb::blocked_range<size_t>& range)
            {
                for (size_t s = range.begin(); s != range.end(); ++s)
                    step(s);
            };
            if (shape == kTbbTaskPerSystem)
                oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<size_t>(0, count, 1), body,
                                          oneapi::tbb::simple_partitioner());
            else
                oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<size_t>(0, count), body);
        });
}

// The serial shape the manager's order of passes forces: every system is visited on the calling
// thread before any task starts (the frame's delta time and the emitter's matrix written to the
// line its task reads) and again after all are waited for (the bounds the task wrote read back
// and handed on as centre and extent). These visits are the least a plain loop does there: what
// they cost is fetching the lines other processors last wrote.
struct alignas(64) PlainSystemFrame
{
    Matrix4x4f localToWorld;
    float dt;
    MinMaxAABB bounds;
};

struct TbbFrame
{
    TbbShape shape;
    bool serialPasses;
    bool enclose;
    std::vector<Matrix4x4f> transforms;
    std::vector<PlainSystemFrame> frames;
    std::vector<AABB> rendererBounds;

    TbbFrame(TbbShape shape, bool serialPasses, bool enclose, size_t count)
        : shape(shape)
        , serialPasses(serialPasses)
        , enclose(enclose)
        , transforms(count)
        , frames(count)
        , rendererBounds(count)
    {
        for (size_t s = 0; s < count; ++s)
            transforms[s].SetTranslate(Vector3f(0.0f, (float)s, 0.0f));
    }

    void Run(oneapi::tbb::task_arena& arena, std::vector<ParticleSystem*>& systems, std::vector<MinMaxAABB>& bounds)
    {
        if (!serialPasses)
        {
            TbbRunSystems(arena, shape, systems.size(), [&](size_t s)
                          {
                              bounds[s] = benchsupport::PlainParticleStep(systems[s]->GetParticles(), kFrame, enclose);
                          });
            return;
        }
        for (size_t s = 0; s < systems.size(); ++s)
        {
            frames[s].localToWorld = transforms[s];
            frames[s].dt = kFrame;
        }
        TbbRunSystems(arena, shape, systems.size(), [&](size_t s)
                      {
                          frames[s].bounds =
                              benchsupport::PlainParticleStep(systems[s]->GetParticles(), frames[s].dt, enclose);
                      });
        for (size_t s = 0; s < systems.size(); ++s)
        {
            const MinMaxAABB& box = frames[s].bounds;
            bounds[s] = box;
            rendererBounds[s] = AABB(box.GetCenter(), box.GetExtent());
        }
    }
};

void BM_ParticleUpdateTbb(benchmark::State& state, TbbShape shape, bool serialPasses, bool enclose)
{
    std::vector<ParticleSystem*>& systems = Systems();
    oneapi::tbb::task_arena& arena = TbbArena();
    TbbFrame frame(shape, serialPasses, enclose, systems.size());
    std::vector<MinMaxAABB> bounds(systems.size());
    if (!DoesPlainLoopWork(systems, enclose, [&](std::vector<MinMaxAABB>& out) { frame.Run(arena, systems, out); }))
    {
        state.SkipWithError("oneTBB leaves other stores than the plain loop");
        return;
    }
    for (auto _ : state)
    {
        frame.Run(arena, systems, bounds);
        benchmark::DoNotOptimize(bounds.data());
        benchmark::DoNotOptimize(frame.rendererBounds.data());
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK_CAPTURE(BM_ParticleUpdateTbb, TaskPerSystem, kTbbTaskPerSystem, false, true)
    ->Name("ParticleUpdate/TbbTaskPerSystem8Workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParticleUpdateTbb, TaskPerSystemSerialPasses, kTbbTaskPerSystem, true, true)
    ->Name("ParticleUpdate/TbbTaskPerSystemSerialPasses8Workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// The same floor without enclosing each particle: the work our update does for these systems,
// whose bounds it predicts from their settings.
BENCHMARK_CAPTURE(BM_ParticleUpdateTbb, TaskPerSystemSerialPassesNoParticleBounds, kTbbTaskPerSystem, true, false)
    ->Name("ParticleUpdate/TbbTaskPerSystemSerialPassesNoParticleBounds8Workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParticleUpdateTbb, TaskGroup, kTbbTaskGroup, false, true)
    ->Name("ParticleUpdate/TbbTaskGroup8Workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParticleUpdateTbb, ParallelFor, kTbbParallelFor, false, true)
    ->Name("ParticleUpdate/TbbParallelFor8Workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
