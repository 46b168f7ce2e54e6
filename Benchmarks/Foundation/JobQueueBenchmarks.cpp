// Per-job overhead and scaling of the job queue, beside oneTBB doing the same work with as many
// threads (the queue's workers plus the waiting thread).
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobBatchDispatcher.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

namespace
{
const int kEmptyJobs = 100000;
const int kForEachIndices = 1000000;

// oneTBB's pool is started first, then the global queue (one worker fewer than the physical
// cores), so that neither sizes itself after the other.
void StartThreadPools()
{
    oneapi::tbb::parallel_for(0, 64, [](int) {});
    CreateJobQueue();
}

JobQueue& Queue()
{
    static bool created = (StartThreadPools(), true);
    (void)created;
    benchsupport::WaitForIdleWorkers();
    return *GetJobQueue();
}

int ThreadCount()
{
    return (int)Queue().GetWorkerCount() + 1;
}

void EmptyJob(void*) {}

void EmptyForEach(void*, unsigned int) {}

struct Scale
{
    float* values;
};

inline void ScaleOne(float* values, unsigned int i)
{
    values[i] = values[i] * 1.0001f + 0.5f;
}

void ScaleIndex(void* data, unsigned int index)
{
    ScaleOne(static_cast<Scale*>(data)->values, index);
}

struct ScaleRanges
{
    float* values;
    BlockRange ranges[16];
};

void ScaleRange(void* data, unsigned int index)
{
    ScaleRanges* job = static_cast<ScaleRanges*>(data);
    const BlockRange& range = job->ranges[index];
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        ScaleOne(job->values, (unsigned int)i);
}
} // namespace

// The milliseconds a round spends scheduling and waiting, as counters beside the time: where the
// two sides of a family part.
struct PhaseClock
{
    typedef std::chrono::steady_clock Clock;
    double scheduling = 0, waiting = 0;
    Clock::time_point start, scheduled;
    void Start() { start = Clock::now(); }
    void Scheduled() { scheduled = Clock::now(); }
    void Waited()
    {
        const Clock::time_point end = Clock::now();
        scheduling += std::chrono::duration<double, std::milli>(scheduled - start).count();
        waiting += std::chrono::duration<double, std::milli>(end - scheduled).count();
    }
    void Report(benchmark::State& state) const
    {
        const double rounds = state.iterations() > 0 ? (double)state.iterations() : 1.0;
        state.counters["scheduleMs"] = scheduling / rounds;
        state.counters["waitMs"] = waiting / rounds;
    }
};

// Each side's time in this family follows a spell that changes within a process: oneTBB's rounds
// take 4 to 30 ms as its workers steal more or fewer of the spawning thread's tasks (that thread
// runs 58 to 95 % of them itself, the rounds where it runs most being the fastest), while context
// switches and migrations stay flat. Many short repetitions give each side its own best spell
// (the harness keeps each subject's fastest), for about the time of three long ones.
const int kSpellRepetitions = 9;
const double kSpellSeconds = 0.2;
// The repetitions and their length above, for every row of the family.
static void OverSlowSpells(benchmark::internal::Benchmark* b)
{
    b->Repetitions(kSpellRepetitions)->MinTime(kSpellSeconds);
}

// 10^5 one-job groups scheduled one by one, then waited for.
static void EmptyGroups(benchmark::State& state, JobQueue& queue)
{
    const JobQueue::JobQueuePriority priority =
        state.range(0) ? JobQueue::kHighQueuePriority : JobQueue::kNormalQueuePriority;
    std::vector<JobGroupID> ids(kEmptyJobs);
    PhaseClock phases;
    for (auto _ : state)
    {
        phases.Start();
        for (int i = 0; i < kEmptyJobs; ++i)
            ids[i] = queue.ScheduleJob(EmptyJob, nullptr, JobGroupID(), priority);
        phases.Scheduled();
        for (int i = 0; i < kEmptyJobs; ++i)
            queue.WaitForJobGroup(ids[i]);
        phases.Waited();
    }
    phases.Report(state);
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    state.SetLabel(priority == JobQueue::kHighQueuePriority ? "high" : "normal");
}

static void BM_JobQueue_EmptyJobs(benchmark::State& state)
{
    EmptyGroups(state, Queue());
}
BENCHMARK(BM_JobQueue_EmptyJobs)
    ->Name("JobEmptyGroups/OrvexNormal")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();
BENCHMARK(BM_JobQueue_EmptyJobs)
    ->Name("JobEmptyGroups/OrvexHigh")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();

// The same on 8 threads, whatever the machine: a queue of its own with 7 workers beside the
// waiting thread ("@8"), against oneTBB limited to 8 threads.
const int kEightThreads = 8;

static void BM_JobQueue_EmptyJobsOnEight(benchmark::State& state)
{
    Queue(); // the global queue's workers stay asleep meanwhile
    // Made once and kept, so that the repetitions reuse its pooled records.
    static JobQueue* queue = new JobQueue(kEightThreads - 1, 1, 3, "OrvexWorker");
    // Records are pooled: a first round allocates them, the timed rounds reuse them.
    for (int i = 0; i < 1000; ++i)
        queue->WaitForJobGroup(
            queue->ScheduleJob(EmptyJob, nullptr, JobGroupID(), JobQueue::kNormalQueuePriority));
    benchsupport::WaitForIdleWorkers();
    EmptyGroups(state, *queue);
}
BENCHMARK(BM_JobQueue_EmptyJobsOnEight)
    ->Name("JobEmptyGroups/OrvexNormal@8")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();
BENCHMARK(BM_JobQueue_EmptyJobsOnEight)
    ->Name("JobEmptyGroups/OrvexHigh@8")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();

// 10^5 empty jobs as one for-each group.
static void BM_JobQueue_EmptyForEach(benchmark::State& state)
{
    JobQueue& queue = Queue();
    for (auto _ : state)
        queue.WaitForJobGroup(queue.ScheduleJobsForEach(EmptyForEach, nullptr, kEmptyJobs, nullptr,
                                                        JobGroupID(), JobQueue::kNormalQueuePriority));
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_JobQueue_EmptyForEach)->Name("JobEmptyForEach/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

static void TbbEmptyTasks(benchmark::State& state, int threads)
{
    oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism, threads);
    benchsupport::WaitForIdleWorkers();
    PhaseClock phases;
    for (auto _ : state)
    {
        phases.Start();
        oneapi::tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        phases.Scheduled();
        group.wait();
        phases.Waited();
    }
    phases.Report(state);
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

static void BM_TBB_EmptyTasks(benchmark::State& state)
{
    TbbEmptyTasks(state, ThreadCount());
}
BENCHMARK(BM_TBB_EmptyTasks)
    ->Name("JobEmptyGroups/TbbTaskGroup")
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();

static void BM_TBB_EmptyTasksOnEight(benchmark::State& state)
{
    Queue();
    TbbEmptyTasks(state, kEightThreads);
}
BENCHMARK(BM_TBB_EmptyTasksOnEight)
    ->Name("JobEmptyGroups/TbbTaskGroup@8")
    ->Unit(benchmark::kMillisecond)
    ->Apply(OverSlowSpells)
    ->UseRealTime();

// A for-each over 10^6 indices: one job per index, and one job per block range.
static void BM_JobQueue_ForEachPerIndex(benchmark::State& state)
{
    JobQueue& queue = Queue();
    std::vector<float> values(kForEachIndices, 1.0f);
    Scale scale = {values.data()};
    // Records are pooled: the first run allocates them, the timed runs reuse them.
    {
        JobFence fence;
        ScheduleForEach(fence, ScaleIndex, &scale, kForEachIndices, nullptr);
        SyncFence(fence);
        benchsupport::WaitForIdleWorkers();
    }
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleForEach(fence, ScaleIndex, &scale, kForEachIndices, nullptr);
        SyncFence(fence);
    }
    (void)queue;
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_JobQueue_ForEachPerIndex)->Name("JobForEachPerIndex/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

// oneTBB over the same indices on n + 1 threads (n = the argument; 0: as many as the queue has),
// calling the same job function through its pointer once per index, as the queue does: the
// shape a for-each job has.
template <class Partitioner> static void TbbPerIndex(benchmark::State& state, const Partitioner& partitioner)
{
    const size_t threads = state.range(0) > 0 ? (size_t)state.range(0) + 1 : (size_t)ThreadCount();
    oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism, threads);
    benchsupport::WaitForIdleWorkers();
    std::vector<float> values(kForEachIndices, 1.0f);
    Scale scale = {values.data()};
    void (*volatile call)(void*, unsigned int) = ScaleIndex;
    void (*const job)(void*, unsigned int) = call;
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, kForEachIndices, 1),
            [job, &scale](const oneapi::tbb::blocked_range<int>& range)
            {
                for (int i = range.begin(); i != range.end(); ++i)
                    job(&scale, (unsigned int)i);
            },
            partitioner);
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}

// One task per index (grain 1, never merged).
static void BM_TBB_TaskPerIndex(benchmark::State& state)
{
    TbbPerIndex(state, oneapi::tbb::simple_partitioner());
}
BENCHMARK(BM_TBB_TaskPerIndex)->Name("JobForEachPerIndex/TbbTaskPerIndex")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default partitioner (grain 1): like the queue's large for-each groups, it hands each thread
// runs of consecutive indices rather than one per task, still one call per index.
static void BM_TBB_AutoPerIndex(benchmark::State& state)
{
    TbbPerIndex(state, oneapi::tbb::auto_partitioner());
}
BENCHMARK(BM_TBB_AutoPerIndex)->Name("JobForEachPerIndex/TbbAutoPerIndex")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor the job function's shape sets on one thread: a call through a pointer per index, as
// every for-each job makes, beside the same work as one inlined loop.
static void BM_CallPerIndexFloor(benchmark::State& state)
{
    std::vector<float> values(kForEachIndices, 1.0f);
    Scale scale = {values.data()};
    void (*volatile call)(void*, unsigned int) = ScaleIndex;
    for (auto _ : state)
    {
        void (*const fn)(void*, unsigned int) = call;
        for (unsigned int i = 0; i < (unsigned int)kForEachIndices; ++i)
            fn(&scale, i);
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_CallPerIndexFloor)->Name("JobForEachPerIndexFloor/OrvexCallPerIndex")->Unit(benchmark::kMillisecond);

static void BM_InlinedLoopFloor(benchmark::State& state)
{
    std::vector<float> values(kForEachIndices, 1.0f);
    float* data = values.data();
    for (auto _ : state)
    {
        for (unsigned int i = 0; i < (unsigned int)kForEachIndices; ++i)
            ScaleOne(data, i);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_InlinedLoopFloor)->Name("JobForEachPerIndexFloor/InlinedLoop")->Unit(benchmark::kMillisecond);

// The same for-each on a queue of its own with 1, 3 and 7 workers (the subject's "@n"), beside
// oneTBB limited to as many threads: whether one record per index gains from more workers.
static void BM_JobQueue_ForEachPerIndexWorkers(benchmark::State& state)
{
    Queue(); // the global queue's workers stay asleep meanwhile
    const unsigned int workers = (unsigned int)state.range(0);
    // Made once and kept, like the global queue, so that every run reuses the pooled records.
    static JobQueue* queues[8] = {};
    if (queues[workers] == nullptr)
        queues[workers] = new JobQueue(workers, 1, 3, "OrvexWorker");
    JobQueue* queue = queues[workers];
    std::vector<float> values(kForEachIndices, 1.0f);
    Scale scale = {values.data()};
    // Records are pooled: the first run allocates them, the timed runs reuse them.
    queue->WaitForJobGroup(queue->ScheduleJobsForEach(ScaleIndex, &scale, kForEachIndices, nullptr,
                                                      queue->GetInitialGroupID(),
                                                      JobQueue::kNormalQueuePriority));
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
        queue->WaitForJobGroup(queue->ScheduleJobsForEach(ScaleIndex, &scale, kForEachIndices, nullptr,
                                                          queue->GetInitialGroupID(),
                                                          JobQueue::kNormalQueuePriority));
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_JobQueue_ForEachPerIndexWorkers)->Name("JobForEachPerIndex/Orvex@1")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobQueue_ForEachPerIndexWorkers)->Name("JobForEachPerIndex/Orvex@3")->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobQueue_ForEachPerIndexWorkers)->Name("JobForEachPerIndex/Orvex@7")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_TBB_TaskPerIndex)->Name("JobForEachPerIndex/TbbTaskPerIndex@1")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TBB_TaskPerIndex)->Name("JobForEachPerIndex/TbbTaskPerIndex@3")->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TBB_TaskPerIndex)->Name("JobForEachPerIndex/TbbTaskPerIndex@7")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TBB_AutoPerIndex)->Name("JobForEachPerIndex/TbbAutoPerIndex@1")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TBB_AutoPerIndex)->Name("JobForEachPerIndex/TbbAutoPerIndex@3")->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TBB_AutoPerIndex)->Name("JobForEachPerIndex/TbbAutoPerIndex@7")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_JobQueue_ForEachBlockRanges(benchmark::State& state)
{
    Queue();
    std::vector<float> values(kForEachIndices, 1.0f);
    ScaleRanges job;
    job.values = values.data();
    for (auto _ : state)
    {
        const int jobs = ConfigureBlockRangesWithMinIndicesPerJob(job.ranges, kForEachIndices, 1024);
        JobFence fence;
        ScheduleForEach(fence, ScaleRange, &job, jobs, nullptr);
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_JobQueue_ForEachBlockRanges)->Name("JobForEachBlockRanges/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TBB_ParallelFor(benchmark::State& state)
{
    oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism, ThreadCount());
    benchsupport::WaitForIdleWorkers();
    std::vector<float> values(kForEachIndices, 1.0f);
    float* data = values.data();
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, kForEachIndices),
                                  [data](const oneapi::tbb::blocked_range<int>& range)
                                  {
                                      for (int i = range.begin(); i != range.end(); ++i)
                                          ScaleOne(data, (unsigned int)i);
                                  });
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_TBB_ParallelFor)->Name("JobForEachBlockRanges/TbbParallelFor")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on one thread, for the scaling factor.
static void BM_SingleThread_ForEach(benchmark::State& state)
{
    std::vector<float> values(kForEachIndices, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kForEachIndices; ++i)
            ScaleOne(values.data(), (unsigned int)i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kForEachIndices);
}
BENCHMARK(BM_SingleThread_ForEach)->Name("JobForEachBlockRanges/OneThread")->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare hand-off under the job queue: one thread publishes 10^5 nodes one by one on the shared
// stack (high priority) or queue (normal priority), and 1 or 7 takers (7: the queue's workers on
// an 8-core machine) poll it (testing before they swap) and take them. No records, no jobs: the cost of
// the one shared line every job passes through.
template <bool kQueue> static void BM_HandOff(benchmark::State& state)
{
    const int takers = (int)state.range(0);
    std::vector<AtomicNode> nodes(kEmptyJobs + 1);
    AtomicStack stack;
    alignas(AtomicQueue) unsigned char queueStorage[sizeof(AtomicQueue)];
    AtomicQueue* queue = new (queueStorage) AtomicQueue(&nodes[kEmptyJobs]);
    std::atomic<bool> quit{false};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < takers; ++i)
        threads.emplace_back(
            [&]
            {
                while (!quit.load(std::memory_order_relaxed))
                {
                    if (kQueue ? queue->IsEmpty() : stack.IsEmpty())
                        AtomicPause();
                    else if ((kQueue ? queue->Dequeue() : stack.Pop()) != nullptr)
                        taken.fetch_add(1, std::memory_order_relaxed);
                }
            });
    // The queue keeps its last node as its dummy: a round publishes every node but that one.
    int dummy = kEmptyJobs;
    for (auto _ : state)
    {
        taken.store(0);
        int last = dummy;
        for (int i = 0, n = 0; n < kEmptyJobs; ++i)
        {
            if (i == dummy)
                continue;
            if (kQueue)
                queue->Enqueue(&nodes[i]);
            else
                stack.Push(&nodes[i]);
            last = i;
            ++n;
        }
        while (taken.load(std::memory_order_relaxed) < kEmptyJobs)
            AtomicPause();
        dummy = kQueue ? last : kEmptyJobs;
    }
    quit.store(true);
    for (std::thread& thread : threads)
        thread.join();
    queue->~AtomicQueue();
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK_TEMPLATE(BM_HandOff, false)->Name("JobHandOff/OrvexStack1Taker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_HandOff, false)->Name("JobHandOff/OrvexStack7Takers")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_HandOff, true)->Name("JobHandOff/OrvexQueue1Taker")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_HandOff, true)->Name("JobHandOff/OrvexQueue7Takers")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
