// One manager frame of 0.02 s over 100 systems of 1,000 live particles (no gravity, constant
// velocity, none dies) on 1 and on 8 job workers, beside the same arithmetic (position += velocity
// x dt, lifetime -= dt, the kill test, the bounds) over the same stores on one thread.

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

#include <benchmark/benchmark.h>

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

// The floor of the queue for this work: the plain loop itself, one job per system on 8 workers,
// with none of the manager's main-thread passes.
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

// The same floor at the manager's grain: one job record per system, all of them one group of
// different jobs at normal priority, as the manager schedules its systems without collision.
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
} // namespace

BENCHMARK_MAIN();
