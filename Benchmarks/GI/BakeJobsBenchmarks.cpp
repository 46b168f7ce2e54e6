// The bake-job queue's round trip, beside oneTBB doing the same work with as many threads (the
// manager's workers plus the waiting main thread): 32 jobs each summing 256 KiB, admitted,
// waited for and integrated on the main thread.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/JobManager/JobManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_group.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Times two ways of summing the same table of words, one slice per job, with the results added up
// on the calling thread. Both benchmarks build the table and pause before their loop, so neither
// the fill nor thread start-up falls into the timing. One sends queue jobs through a shared
// manager and integrates them; the other runs tasks that each fill their own slot. The custom main
// brings up the memory manager, the file system and the job manager before any benchmark runs.
const int kJobs = 32;
const size_t kWordsPerJob = 256 * 1024 / sizeof(UInt32);

std::vector<UInt32>& Data()
{
    static std::vector<UInt32> s_Data = []
    {
        std::vector<UInt32> data(kWordsPerJob * kJobs);
        // The product is cut to its low 32 bits, which spreads the values: word 2 is 5308871522 -
        // 4294967296 = 1013904226.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (UInt32)(i * 2654435761u);
        return data;
    }();
    return s_Data;
}

// Slice 1 starts at word 65536. A slice's sum stays below 2^48, so the 64-bit total cannot
// overflow. Worker threads call this, and they only read the table.
UInt64 SumSlice(int index)
{
    const UInt32* words = Data().data() + kWordsPerJob * (size_t)index;
    UInt64 sum = 0;
    for (size_t i = 0; i < kWordsPerJob; ++i)
        sum += words[i];
    return sum;
}

struct SumJob : IQueueJob
{
    // In the base initialiser "index" is the parameter, which hides the member of the same name;
    // the member is not yet set at that point.
    SumJob(int index, UInt64* total)
        : IQueueJob(Hash128((const char*)&index, sizeof(index)), index)
        , index(index)
        , total(total)
    {
    }
    QueueJobType GetJobType() const override { return kJobCreateGeometry; }
    UInt32 Execute(JobInfo*) override
    {
        // The sum stays in the job until Integrate adds it to the shared total, so the total needs
        // no lock or atomic while jobs run side by side.
        sum = SumSlice(index);
        return 0;
    }
    bool Integrate() override
    {
        *total += sum;
        return true;
    }
    int index;
    UInt64* total;
    UInt64 sum = 0;
};

void LetWorkersSleep()
{
    timespec pause = {0, 150 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

JobManager& Manager()
{
    // The manager is never deleted, so no destructor runs at exit. It must first be asked for
    // after main has called StaticInitialize and set the working directory.
    static JobManager* s_Manager = []
    {
        JobManager* manager = new JobManager();
        manager->SetConcurrentJobsType(kConcurrentJobsHigh);
        return manager;
    }();
    return *s_Manager;
}
} // namespace

static void BM_BakeJobs32_JobManager(benchmark::State& state)
{
    Data();
    JobManager& manager = Manager();
    LetWorkersSleep();
    UInt64 total = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
            manager.AddJob(ORVEX_NEW(SumJob, kMemDefault)(i, &total));
        // The wait must come before the integration: the check below demands that all 32 jobs are
        // integrated by one call.
        manager.WaitForJobType(kJobCreateGeometry);
        if (manager.IntegrateCompletedJobs() != kJobs)
            state.SkipWithError("not every job was integrated");
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_BakeJobs32_JobManager)
    ->Name("BakeJobs32/OrvexJobManager")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

static void BM_BakeJobs32_TbbTaskGroup(benchmark::State& state)
{
    Data();
    // The limit holds only while this object lives, so it is declared ahead of the loop. The extra
    // one is the calling thread, which runs tasks itself inside wait().
    oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism,
                                      (size_t)systeminfo::GetNumberOfCores() + 1);
    LetWorkersSleep();
    UInt64 total = 0;
    UInt64 sums[kJobs];
    for (auto _ : state)
    {
        oneapi::tbb::task_group group;
        // Each task writes only its own slot, so the tasks need no lock; the slots are read only
        // after wait() returns.
        for (int i = 0; i < kJobs; ++i)
            group.run([&sums, i] { sums[i] = SumSlice(i); });
        group.wait();
        for (int i = 0; i < kJobs; ++i)
            total += sums[i];
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_BakeJobs32_TbbTaskGroup)
    ->Name("BakeJobs32/TbbTaskGroup")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    // The manager's working folder stays out of the launch folder.
    const char* tmp = getenv("TMPDIR");
    JobManager::StaticInitialize();
    // An unset or empty TMPDIR falls back to /tmp; with TMPDIR=/var/tmp the folder is
    // /var/tmp/orvex-bake-jobs.
    JobManager::SetWorkingDirectory(std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                                    "/orvex-bake-jobs");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
