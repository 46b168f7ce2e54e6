#pragma once

// Helpers shared by the Foundation benchmarks. Names are "<Family>/<Subject>": the harness runs
// each family in a process of its own and compares the subjects named "Orvex..." with the others.
#include "Runtime/Threads/Thread.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace benchsupport
{
// Runs body(state) on a freshly started engine thread (a non-main thread with its own temporary
// allocator) and waits for it.
template <class Body> void RunOnEngineThread(benchmark::State& state, Body body)
{
    struct Call
    {
        benchmark::State* state;
        Body* body;
        static void* Entry(void* data)
        {
            Call* call = static_cast<Call*>(data);
            (*call->body)(*call->state);
            return nullptr;
        }
    } call = {&state, &body};
    Thread thread;
    thread.SetName("OrvexBenchmark");
    thread.Run(Call::Entry, &call);
    thread.WaitForExit(false);
}

// Workers of the job queue and of oneTBB keep spinning for a while after a burst of work; a
// family lets them fall asleep before it starts timing.
inline void WaitForIdleWorkers()
{
    timespec pause = {0, 150 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// The rest of a benchmark executable's main, once the engine parts it needs have started.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace benchsupport
