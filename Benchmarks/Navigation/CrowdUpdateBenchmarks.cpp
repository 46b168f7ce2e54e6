// The crowd's frame for 1,000 agents crossing an open 20 x 20-tile mesh: dtCrowd::update beside a
// plain loop over the same agents in one array (steer to the next corner of a path found once,
// string-pulled from where the agent stands each frame, brake, limit the acceleration, integrate
// and slide along the surface), without grid, corridor or path upkeep. PlainLoopWithShortcutRay adds
// the one thing the crowd's steering must do every frame that the loop does not: each agent's
// shortcut ray, its first 32 polygons toward the corner ahead. Avoidance is off there; the scaling
// family turns it on (preset 3) and compares eight workers with the calling thread alone.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Benchmarks/Navigation/CrowdPlainLoop.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Runtime/Threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace crowdplain;

dtCrowdAgentParams Params(bool avoidance)
{
    dtCrowdAgentParams p = {};
    p.radius = kRadius;
    p.height = 2;
    p.maxAcceleration = kAcceleration;
    p.maxSpeed = kSpeed;
    p.areaMask = 0xffffffffu;
    p.priority = 49;
    p.updateFlags = (unsigned char)(DT_CROWD_AUTO_BRAKING | (avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE : 0));
    p.obstacleAvoidanceType = 3;
    return p;
}

class CrowdRun
{
public:
    explicit CrowdRun(bool avoidance) : m_avoidance(avoidance)
    {
        World& world = GetWorld();
        m_crowd.init(kAgents);
        m_crowd.setNavMesh(world.m_mesh, nullptr, 0.5f, 4096);
        dtObstacleAvoidanceParams preset = *m_crowd.getObstacleAvoidanceParams(0);
        preset.adaptiveDivs = 7;
        preset.adaptiveRings = 2;
        preset.adaptiveDepth = 3;
        m_crowd.setObstacleAvoidanceParams(3, &preset);
        m_crowd.setPathfindingIterationsPerFrame(1 << 20);
        Start();
    }

    // Everyone back at the start with a fresh request; the paths are found in the first frame.
    void Start()
    {
        World& world = GetWorld();
        for (size_t k = m_handles.size(); k-- > 0;)
            m_crowd.removeAgent(m_handles[k]);
        m_handles.clear();
        const dtCrowdAgentParams params = Params(m_avoidance);
        for (const Agent& a : world.m_agents)
        {
            dtCrowdHandle h = -1;
            m_crowd.addAgent(h, a.start, &params);
            m_crowd.requestMoveTarget(h, a.goal);
            m_handles.push_back(h);
        }
        m_crowd.update(kDt);
        m_frames = 0;
    }

    void Frame(benchmark::State& state)
    {
        if (++m_frames == kFramesPerCrossing)
        {
            state.PauseTiming();
            Start();
            state.ResumeTiming();
        }
        m_crowd.update(kDt);
    }

private:
    dtCrowd m_crowd;
    std::vector<dtCrowdHandle> m_handles;
    bool m_avoidance;
    int m_frames = 0;
};

template <int kThreads, bool kAvoidance> void BM_CrowdUpdate(benchmark::State& state)
{
    CreateJobQueue(kThreads - 1);
    benchsupport::WaitForIdleWorkers();
    {
        CrowdRun run(kAvoidance);
        for (auto _ : state)
            run.Frame(state);
    }
    state.counters["workers"] = GetJobQueueThreadCount() + 1;
    DestroyJobQueue();
}

template <bool kShortcutRay> void BM_CrowdPlainLoop(benchmark::State& state)
{
    PlainRun run(kShortcutRay);
    for (auto _ : state)
        run.Frame(state);
}

BENCHMARK(BM_CrowdUpdate<1, false>)->Name("CrowdUpdate1000/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdPlainLoop<false>)->Name("CrowdUpdate1000/PlainLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdPlainLoop<true>)
    ->Name("CrowdUpdate1000/PlainLoopWithShortcutRay")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate<8, true>)
    ->Name("CrowdUpdate1000Scaling/Orvex8Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate<1, true>)
    ->Name("CrowdUpdate1000Scaling/OneWorker")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
