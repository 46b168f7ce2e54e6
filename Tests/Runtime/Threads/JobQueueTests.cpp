#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Runtime/Threads/JobQueueTestFixture.h"
#include "PlatformDependent/Linux/ThreadPolicy/ThreadPolicy.h"
#include "Tests/Common/ThreadNames.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct ForEachData
{
    std::vector<std::atomic<int>> bumps;
    std::atomic<int> completions{0};
    std::atomic<int> bumpsSeenByCompletion{-1};
    std::atomic<int> total{0};

    explicit ForEachData(unsigned int count)
        : bumps(count)
    {
    }
};

void BumpIndex(void* data, unsigned int index)
{
    ForEachData* d = static_cast<ForEachData*>(data);
    d->bumps[index].fetch_add(1);
    d->total.fetch_add(1);
}

// One of a group of different plain jobs: bumps its own index of the shared data.
struct PlainIndex
{
    ForEachData* data;
    unsigned int index;
};
void BumpPlainIndex(void* job)
{
    PlainIndex* plain = static_cast<PlainIndex*>(job);
    BumpIndex(plain->data, plain->index);
}

// A group of jobs.size() plain jobs, job i bumping index i, set as the fences set theirs.
JobGroup* CreatePlainGroup(JobQueue& q, std::vector<PlainIndex>& jobs, ForEachData& data,
                           JobGroupID dependency)
{
    JobGroup* group = q.CreateGroup((unsigned int)jobs.size(), dependency);
    unsigned int i = 0;
    for (JobInfo* job = group->FirstJob(); job != nullptr;
         job = job == group->LastJob() ? nullptr : job->NextJob())
    {
        jobs[i] = {&data, i};
        job->SetPlain(BumpPlainIndex, &jobs[i]);
        ++i;
    }
    return group;
}

void CountCompletion(void* data)
{
    ForEachData* d = static_cast<ForEachData*>(data);
    d->bumpsSeenByCompletion.store(d->total.load());
    d->completions.fetch_add(1);
}

// Appends the job's letter to a shared order record.
struct OrderLog
{
    std::atomic<int> next{0};
    std::atomic<int> written{0}; // raised after a job's name is stored, for readers that do not wait
    char order[32] = {};
};
struct OrderedJob
{
    OrderLog* log;
    char name;
};
void RecordOrder(void* data)
{
    OrderedJob* job = static_cast<OrderedJob*>(data);
    job->log->order[job->log->next.fetch_add(1)] = job->name;
    job->log->written.fetch_add(1, std::memory_order_release);
}

int CountAllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return -1;
    return CPU_COUNT(&set);
}

void RecordThread(void* data)
{
    *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
}

// A normal-priority group run through a high-priority group that depends on it rather than
// through a wait, so that its node stays queued. Both jobs count on runs. pooled: the group's
// record comes from the pools, where ScheduleJob's stays with the thread that made it.
JobGroupID RunWhileQueued(JobQueue& q, std::atomic<int>& runs, bool pooled = false)
{
    const JobGroupID id =
        pooled ? q.ScheduleGroup(q.CreateJob(Increment, &runs, JobGroupID()), JobQueue::kNormalQueuePriority)
               : q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority);
    const JobGroupID dependent = q.ScheduleJob(Increment, &runs, id, JobQueue::kHighQueuePriority);
    EXPECT_TRUE(q.ExecuteJobFromHighPriorityStack());
    EXPECT_TRUE(q.HasJobGroupCompleted(id));
    EXPECT_TRUE(q.HasJobGroupCompleted(dependent));
    EXPECT_EQ(id.group->m_ActiveCount, JobGroup::kQueuedFlag);
    return id;
}

// A job that records its index in the order the jobs ran.
struct IndexLog
{
    std::vector<int> order;
};
struct IndexedJob
{
    IndexLog* log;
    int index;
};
void RecordIndex(void* data)
{
    IndexedJob* job = static_cast<IndexedJob*>(data);
    job->log->order.push_back(job->index);
}
} // namespace

INSTANTIATE_TEST_SUITE_P(JobQueue, JobTest, ::testing::Values(0, 7), WorkerCountName);

TEST_P(JobTest, StartsNamedWorkersAndLeavesEveryThreadAllProcessors)
{
    EXPECT_EQ(Queue().GetWorkerCount(), (unsigned int)Workers());
    EXPECT_EQ(GetJobQueue(), &Queue());
    EXPECT_EQ(CountThreadsNamed("OrvexWorker", Workers()), Workers());
    // The creating (main) thread gets processor 0 as a hint only: it keeps every processor, and
    // so does a thread it starts afterwards outside the engine's thread class (kits, runtimes).
    EXPECT_EQ(threadpolicy::GetCurrentThreadAffinityTag(), 1);
    EXPECT_EQ(CountAllowedProcessors(), threadpolicy::GetStartupProcessorCount());
    int childProcessors = 0;
    std::thread child([&childProcessors] { childProcessors = CountAllowedProcessors(); });
    child.join();
    EXPECT_EQ(childProcessors, threadpolicy::GetStartupProcessorCount());
}

TEST_P(JobTest, ForEachBumpsEveryIndexOnceAndCompletesOnceAfterAll)
{
    const unsigned int kCount = 100000;
    for (JobQueue::JobQueuePriority priority : {JobQueue::kNormalQueuePriority, JobQueue::kHighQueuePriority})
    {
        ForEachData data(kCount);
        const JobGroupID id = Queue().ScheduleJobsForEach(BumpIndex, &data, kCount, CountCompletion,
                                                          Queue().GetInitialGroupID(), priority);
        Queue().WaitForJobGroup(id);
        EXPECT_TRUE(Queue().HasJobGroupCompleted(id));
        // The completion runs before the group reads as complete, after the last index.
        EXPECT_EQ(data.completions.load(), 1);
        EXPECT_EQ(data.bumpsSeenByCompletion.load(), (int)kCount);
        int wrong = 0;
        for (unsigned int i = 0; i < kCount; ++i)
            wrong += data.bumps[i].load() != 1;
        EXPECT_EQ(wrong, 0) << "priority " << priority;
    }
}

// Large for-each groups hold runs of indices per record: the count of unclaimed jobs is still
// one per index, and sizes that do not split evenly lose or repeat no index.
TEST_P(JobTest, ForEachOfAnySizeCountsAndRunsEachIndexOnce)
{
    for (unsigned int count : {1u, 63u, 64u, 65u, 1007u, 65537u})
    {
        ForEachData data(count);
        JobGroup* group = Queue().CreateJobsForEach(BumpIndex, &data, count, CountCompletion, JobGroupID());
        EXPECT_EQ(Queue().CountGroup(group), (int)count);
        EXPECT_EQ(group->m_ActiveCount, count);
        const JobGroupID id = Queue().ScheduleGroup(group, JobQueue::kNormalQueuePriority);
        Queue().WaitForJobGroup(id);
        int wrong = 0;
        for (unsigned int i = 0; i < count; ++i)
            wrong += data.bumps[i].load() != 1;
        EXPECT_EQ(wrong, 0) << count << " indices";
        EXPECT_EQ(data.completions.load(), 1) << count << " indices";
        EXPECT_EQ(data.bumpsSeenByCompletion.load(), (int)count) << count << " indices";
    }
}

// Different jobs share the for-each's runs of records: the unclaimed count is still one per job.
TEST_P(JobTest, DifferentJobsOfAnySizeCountAndRunEachJobOnce)
{
    for (unsigned int count : {1u, 64u, 65u, 1007u})
    {
        std::vector<std::atomic<int>> runs(count);
        std::vector<Job> jobs(count);
        for (unsigned int i = 0; i < count; ++i)
            jobs[i] = Job{Increment, &runs[i]};
        JobGroup* group = Queue().CreateDifferentJobs(jobs.data(), count, JobGroupID());
        EXPECT_EQ(Queue().CountGroup(group), (int)count);
        Queue().WaitForJobGroup(Queue().ScheduleGroup(group, JobQueue::kHighQueuePriority));
        int wrong = 0;
        for (unsigned int i = 0; i < count; ++i)
            wrong += runs[i].load() != 1;
        EXPECT_EQ(wrong, 0) << count << " jobs";
    }
    EXPECT_EQ(Queue().ScheduleDifferentJobs(nullptr, 0, JobGroupID(), JobQueue::kNormalQueuePriority),
              JobGroupID());
}

TEST_P(JobTest, CompletedIDsStayCompletedAfterTheRecordIsReused)
{
    EXPECT_TRUE(Queue().HasJobGroupCompleted(JobGroupID()));

    std::atomic<int> runs{0};
    const JobGroupID first =
        Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority);
    if (Workers() == 0)
    {
        EXPECT_FALSE(Queue().HasJobGroupCompleted(first)); // nobody has run it yet
    }
    Queue().WaitForJobGroup(first);
    EXPECT_TRUE(Queue().HasJobGroupCompleted(first));
    EXPECT_EQ(runs.load(), 1);

    // Reuse the pooled records many times; the old ID keeps reading as completed.
    bool reused = false;
    for (int i = 0; i < 100; ++i)
    {
        const JobGroupID id =
            Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority);
        reused |= id.group == first.group;
        EXPECT_NE(id, first);
        Queue().WaitForJobGroup(id);
        EXPECT_TRUE(Queue().HasJobGroupCompleted(first));
    }
    EXPECT_EQ(runs.load(), 101);
    if (Workers() == 0)
    {
        EXPECT_TRUE(reused); // recycled once the waiter dropped the queue's hold
    }
}

// One-job groups a thread schedules reuse records it keeps, and whoever finishes one leaves it
// there: a kept record that also went to the pools would carry two unfinished groups at once.
// Kept and pooled groups are mixed at both priorities, some waited for at once and some rounds
// later, so that records are reused while others are still queued or running.
TEST_P(JobTest, UnfinishedGroupsNeverShareARecord)
{
    TestWatchdog watchdog(60);
    JobQueue& q = Queue();
    std::atomic<int> runs{0};
    int scheduled = 0;
    std::vector<JobGroupID> pending;
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < 60; ++i)
        {
            const JobQueue::JobQueuePriority priority =
                i % 2 != 0 ? JobQueue::kHighQueuePriority : JobQueue::kNormalQueuePriority;
            const JobGroupID id = q.ScheduleJob(Increment, &runs, JobGroupID(), priority);
            ++scheduled;
            if (i % 3 == 0)
                q.WaitForJobGroup(id);
            else
                pending.push_back(id);
            if (i % 5 == 0)
            {
                pending.push_back(q.ScheduleGroup(q.CreateJob(Increment, &runs, JobGroupID()), priority));
                ++scheduled;
            }
        }
        // Only this thread makes groups, so none is made while this looks.
        std::set<JobGroup*> unfinished;
        for (const JobGroupID& id : pending)
            if (!q.HasJobGroupCompleted(id))
            {
                EXPECT_TRUE(unfinished.insert(id.group).second) << "round " << round;
            }
        // The older half waited for, the newest last; the rest stay for the next rounds.
        const size_t keep = pending.size() / 2;
        for (size_t i = keep; i-- > 0;)
            q.WaitForJobGroup(pending[i]);
        pending.erase(pending.begin(), pending.begin() + (std::ptrdiff_t)keep);
    }
    for (const JobGroupID& id : pending)
        q.WaitForJobGroup(id);
    EXPECT_EQ(runs.load(), scheduled);
}

TEST_P(JobTest, DependencyRunsBeforeTheDependentGroup)
{
    OrderLog log;
    OrderedJob a = {&log, 'A'}, b = {&log, 'B'}, c = {&log, 'C'};
    // A is only created, never scheduled: the thread that runs B's job claims and runs it first.
    JobGroup* groupA = Queue().CreateJob(RecordOrder, &a, JobGroupID());
    const JobGroupID idA = Queue().GetJobGroupID(groupA);
    const JobGroupID idB = Queue().ScheduleJob(RecordOrder, &b, idA, JobQueue::kHighQueuePriority);
    const JobGroupID idC = Queue().ScheduleJob(RecordOrder, &c, idB, JobQueue::kNormalQueuePriority);
    Queue().WaitForJobGroup(idC);
    EXPECT_TRUE(Queue().HasJobGroupCompleted(idA));
    EXPECT_TRUE(Queue().HasJobGroupCompleted(idB));
    EXPECT_STREQ(log.order, "ABC");
}

TEST_P(JobTest, GroupWithoutJobsIsNotScheduled)
{
    JobGroup* group = Queue().CreateGroup(0, JobGroupID());
    const JobGroupID before = Queue().GetJobGroupID(group);
    EXPECT_EQ(Queue().ScheduleGroup(group, JobQueue::kNormalQueuePriority), JobGroupID());
    EXPECT_EQ(Queue().ScheduleGroup(group, JobQueue::kHighQueuePriority), JobGroupID());
    EXPECT_EQ(Queue().GetJobGroupID(group), before);
    EXPECT_EQ(group->m_ActiveCount, 0u);
    EXPECT_EQ(Queue().CountGroup(group), 0);
}

TEST_P(JobTest, ChainsOfGroupsScheduleAtOnce)
{
    for (JobQueue::JobQueuePriority priority : {JobQueue::kNormalQueuePriority, JobQueue::kHighQueuePriority})
    {
        std::atomic<int> runs{0};
        JobGroup* groups[5];
        JobGroup* previous = nullptr;
        for (int i = 0; i < 5; ++i)
        {
            // The queued flag is what a normal-priority chain needs; a high-priority chain takes
            // plain groups.
            groups[i] = priority == JobQueue::kNormalQueuePriority
                            ? Queue().CreateJobBatch(Increment, &runs, JobGroupID(), previous)
                            : Queue().CreateJob(Increment, &runs, JobGroupID(), previous);
            previous = groups[i];
        }
        EXPECT_EQ(Queue().CountGroups(groups[0], groups[4]), 5);
        EXPECT_EQ(Queue().CountGroup(groups[2]), 1);
        JobGroupID ids[5];
        for (int i = 0; i < 5; ++i)
            ids[i] = Queue().GetJobGroupID(groups[i]);
        Queue().ScheduleGroups(groups[0], groups[4], 5, priority);
        for (int i = 4; i >= 0; --i)
            Queue().WaitForJobGroup(ids[i]);
        EXPECT_EQ(runs.load(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Queue().HasJobGroupCompleted(ids[i]));
    }
}

// Small groups, and large for-each groups and groups of different plain jobs whose jobs threads
// take off the stack in runs: the groups of several threads lie on the stack together, and every
// index still runs exactly once, each group's completion after all of its jobs.
TEST_P(JobTest, ManyThreadsScheduleAndWaitAtOnce)
{
    TestWatchdog watchdog(60);
    const int kThreads = 4;
    struct Case
    {
        unsigned int indices;
        int rounds;
    };
    for (const Case c : {Case{17, 300}, Case{3000, 40}})
    {
        std::atomic<int> runs{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (int round = 0; round < c.rounds; ++round)
                    {
                        ForEachData data(c.indices);
                        ForEachData plainData(c.indices);
                        std::vector<PlainIndex> plainJobs(c.indices);
                        const JobQueue::JobQueuePriority priority = (round + t) % 2 == 0
                                                                        ? JobQueue::kNormalQueuePriority
                                                                        : JobQueue::kHighQueuePriority;
                        const JobGroupID single =
                            Queue().ScheduleJob(Increment, &runs, JobGroupID(), priority);
                        const JobGroupID forEach = Queue().ScheduleJobsForEach(
                            BumpIndex, &data, c.indices, CountCompletion, single, priority);
                        JobGroup* plainGroup = CreatePlainGroup(Queue(), plainJobs, plainData, single);
                        plainGroup->SetCompletionFunction(CountCompletion, &plainData);
                        const JobGroupID plain = Queue().ScheduleGroup(plainGroup, priority);
                        // Waited for in turn first or last, so that either lies under the other's jobs.
                        Queue().WaitForJobGroup(round % 2 == 0 ? forEach : plain);
                        Queue().WaitForJobGroup(round % 2 == 0 ? plain : forEach);
                        for (ForEachData* d : {&data, &plainData})
                        {
                            int wrong = 0;
                            for (unsigned int i = 0; i < c.indices; ++i)
                                wrong += d->bumps[i].load() != 1;
                            if (!Queue().HasJobGroupCompleted(single) || d->completions.load() != 1 ||
                                d->bumpsSeenByCompletion.load() != (int)c.indices || wrong != 0)
                                failures.fetch_add(1);
                        }
                        Queue().WaitForJobGroup(single);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0) << c.indices << " indices";
        EXPECT_EQ(runs.load(), kThreads * c.rounds);
    }
}

// Work nobody waits for still runs: schedulers leave waking to idle workers where they can, so a
// lost wake-up would leave these jobs on the queue. Each round starts with the workers asleep,
// then adds single jobs one by one and in a burst behind each other, at both priorities, and one
// group of many jobs, whose scheduling thread keeps a share of its own that the workers take
// right after their own stacks.
TEST(JobQueueWorkers, JobsNobodyWaitsForRunAfterTheWorkersSlept)
{
    TestWatchdog watchdog(60);
    struct Case
    {
        int jobs; // scheduled back to back, or as one group
        JobQueue::JobQueuePriority priority;
        bool oneGroup;
    };
    const Case cases[] = {
        {1, JobQueue::kNormalQueuePriority, false},  {1, JobQueue::kHighQueuePriority, false},
        {500, JobQueue::kNormalQueuePriority, false}, {500, JobQueue::kHighQueuePriority, false},
        {500, JobQueue::kNormalQueuePriority, true},  {500, JobQueue::kHighQueuePriority, true},
    };
    for (int workers : {1, 7})
    {
        JobQueueWithWorkers queue(workers);
        JobQueue& q = queue.Queue();
        for (int round = 0; round < 5; ++round)
        {
            for (const Case& c : cases)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // every worker asleep
                std::atomic<int> runs{0};
                std::vector<JobGroupID> ids;
                if (c.oneGroup)
                {
                    const std::vector<Job> jobs(c.jobs, Job{Increment, &runs});
                    ids.push_back(q.ScheduleDifferentJobs(jobs.data(), c.jobs, JobGroupID(), c.priority));
                }
                else
                    for (int i = 0; i < c.jobs; ++i)
                        ids.push_back(q.ScheduleJob(Increment, &runs, JobGroupID(), c.priority));
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (runs.load() != c.jobs && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                EXPECT_EQ(runs.load(), c.jobs) << workers << " workers, " << c.jobs << " jobs at priority "
                                               << c.priority << (c.oneGroup ? " in one group" : "");
                for (const JobGroupID& id : ids)
                    q.WaitForJobGroup(id);
            }
        }
    }
}

// A job that says it runs (1) and returns once the test releases it (2).
void HoldUntilReleased(void* data)
{
    std::atomic<int>& state = *static_cast<std::atomic<int>*>(data);
    state.store(1);
    while (state.load() != 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The quit's wait for the workers is bounded: a worker stuck in a job is given up on (the queue
// stays its own), and one that ends in time is joined.
TEST(JobQueueWorkers, StoppingGivesUpOnAWorkerStuckInAJob)
{
    TestWatchdog watchdog(60);
    JobQueueWithWorkers queue(1);
    JobQueue& q = queue.Queue();
    std::atomic<int> state{0};
    q.ScheduleJob(HoldUntilReleased, &state, JobGroupID(), JobQueue::kHighQueuePriority);
    while (state.load() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(q.StopWorkers(0.05));
    state.store(2);
    EXPECT_TRUE(q.StopWorkers(5.0));
}

// Records a thread took ends up giving back when it ends, also after the queue is gone.
TEST(JobQueueWorkers, ThreadsThatScheduleGiveTheirRecordsBack)
{
    TestWatchdog watchdog(60);
    for (int generation = 0; generation < 2; ++generation)
    {
        JobQueueWithWorkers queue(3);
        std::atomic<int> runs{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 200; ++i)
                        queue.Queue().WaitForJobGroup(queue.Queue().ScheduleJob(
                            Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority));
                });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(runs.load(), 800);
    }
    // A thread whose records outlive the queue frees them itself when it ends.
    std::atomic<bool> scheduled{false}, queueGone{false};
    std::atomic<int> runs{0};
    std::thread late;
    {
        JobQueueWithWorkers queue(0);
        late = std::thread(
            [&]
            {
                queue.Queue().WaitForJobGroup(
                    queue.Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority));
                scheduled = true;
                while (!queueGone)
                    std::this_thread::yield();
            });
        while (!scheduled)
            std::this_thread::yield();
    }
    queueGone = true;
    late.join();
    EXPECT_EQ(runs.load(), 1);
}

// The thread that ran each index of a for-each.
struct IndexThreads
{
    std::atomic<std::thread::id> ranBy[2];
};

void NoteIndexThread(void* data, unsigned int index)
{
    static_cast<IndexThreads*>(data)->ranBy[index].store(std::this_thread::get_id());
}

// Two threads that are not workers spreading groups keep their shares apart: a thread helping
// with the stacks takes the workers' jobs but not another scheduler's share, which the workers
// run once they are free.
TEST(JobQueueWorkers, SchedulersKeepTheirSharesApart)
{
    TestWatchdog watchdog(60);
    JobQueueWithWorkers queue(1);
    JobQueue& q = queue.Queue();
    std::atomic<int> gate{0};
    const JobGroupID held = q.ScheduleJob(HoldUntilReleased, &gate, JobGroupID(), JobQueue::kHighQueuePriority);
    while (gate.load() == 0)
        std::this_thread::yield();
    // Two records: the first stays with the scheduling thread, the second goes to the worker's stack.
    IndexThreads ran;
    JobGroupID other;
    std::thread scheduler(
        [&] { other = q.ScheduleJobsForEach(NoteIndexThread, &ran, 2, nullptr, JobGroupID(), JobQueue::kHighQueuePriority); });
    scheduler.join();
    const std::thread::id main = std::this_thread::get_id();
    while (q.ExecuteJobFromHighPriorityStack())
    {
    }
    EXPECT_EQ(ran.ranBy[1].load(), main); // the worker's piece, free to take
    EXPECT_EQ(ran.ranBy[0].load(), std::thread::id()) << "ran the other scheduler's share";
    gate.store(2);
    q.WaitForJobGroup(held);
    q.WaitForJobGroup(other);
    EXPECT_NE(ran.ranBy[0].load(), std::thread::id());
    EXPECT_NE(ran.ranBy[0].load(), main);
}

// Filler work for the test below: each job holds its worker a little and counts itself.
struct SteadyLoad
{
    static constexpr int kFillers = 2000;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> startedWhenShareRan{-1};
    std::atomic<bool> pushed{false};
    std::atomic<int> gates{0};
    std::atomic<bool> release{false};
};

void Filler(void* data)
{
    SteadyLoad& load = *static_cast<SteadyLoad*>(data);
    load.started.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < until)
    {
    }
    load.finished.fetch_add(1);
}

// Holds a worker until released. The first to run then fills its own stack with fillers before
// the second returns, so that one worker's stack has work while the other's is empty.
void GateThenFill(void* data)
{
    SteadyLoad& load = *static_cast<SteadyLoad*>(data);
    const bool filler = load.gates.fetch_add(1) == 0;
    while (!load.release.load())
        std::this_thread::yield();
    if (filler)
    {
        for (int i = 0; i < SteadyLoad::kFillers; ++i)
            GetJobQueue()->ScheduleJob(Filler, &load, JobGroupID(), JobQueue::kHighQueuePriority);
        load.pushed.store(true);
    }
    else
        while (!load.pushed.load())
            std::this_thread::yield();
}

void NoteShare(void* data, unsigned int index)
{
    SteadyLoad& load = *static_cast<SteadyLoad*>(data);
    if (index == 0)
        load.startedWhenShareRan.store(load.started.load());
}

// A group scheduled at high priority by a thread that never waits for it: the share it keeps is
// taken by a worker whose own stack is empty, not only once every worker's stack is.
TEST(JobQueueWorkers, ShareOfASchedulerThatNeverWaitsRunsWhileWorkersHaveOtherWork)
{
    TestWatchdog watchdog(60);
    JobQueueWithWorkers queue(2);
    JobQueue& q = queue.Queue();
    SteadyLoad load;
    const JobGroupID gates = q.ScheduleJobsForEach(
        [](void* data, unsigned int) { GateThenFill(data); }, &load, 2, nullptr, JobGroupID(),
        JobQueue::kHighQueuePriority);
    while (load.gates.load() != 2)
        std::this_thread::yield();
    // Both workers held: the first record stays on this thread's share, the second on a worker's stack.
    const JobGroupID share =
        q.ScheduleJobsForEach(NoteShare, &load, 2, nullptr, JobGroupID(), JobQueue::kHighQueuePriority);
    load.release.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((load.startedWhenShareRan.load() < 0 || load.finished.load() != SteadyLoad::kFillers) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int startedBefore = load.startedWhenShareRan.load();
    EXPECT_GE(startedBefore, 0) << "the share never ran";
    EXPECT_LT(startedBefore, SteadyLoad::kFillers / 2) << "the share waited behind the other work";
    EXPECT_EQ(load.finished.load(), SteadyLoad::kFillers);
    q.WaitForJobGroup(gates);
    q.WaitForJobGroup(share);
}

// Single jobs go to a scheduling thread's rings several at a time: those behind a job that holds
// its ring's worker must still reach the idle one while the scheduler only watches.
TEST(JobQueueWorkers, SingleJobsBehindABusyWorkerRunOnTheIdleOne)
{
    TestWatchdog watchdog(60);
    JobQueueWithWorkers queue(2);
    JobQueue& q = queue.Queue();
    struct Load
    {
        std::atomic<int> ran{0};
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
    } load;
    const int kFollowers = 16;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const JobGroupID holder = q.ScheduleJob(
        [](void* data) {
            Load& load = *static_cast<Load*>(data);
            load.holding.store(true);
            while (load.ran.load() != kFollowers && !load.release.load())
                std::this_thread::yield();
        },
        &load, JobGroupID(), JobQueue::kHighQueuePriority);
    while (!load.holding.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    std::vector<JobGroupID> followers;
    for (int i = 0; i < kFollowers; ++i)
        followers.push_back(q.ScheduleJob([](void* data) { static_cast<Load*>(data)->ran.fetch_add(1); }, &load,
                                          JobGroupID(), JobQueue::kHighQueuePriority));
    while (load.ran.load() != kFollowers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(load.ran.load(), kFollowers) << "jobs stayed behind the busy worker";
    load.release.store(true);
    q.WaitForJobGroup(holder);
    for (const JobGroupID& id : followers)
        q.WaitForJobGroup(id);
}

struct HeldWorkers
{
    std::atomic<int> started{0};
    std::atomic<bool> release[2] = {{false}, {false}};
};

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A single job another thread put in a busy worker's ring is high-priority work: a worker that
// is free takes it from there before the groups queued at normal priority, not after them.
TEST(JobQueueWorkers, JobInABusyWorkersRingRunsBeforeQueuedGroups)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(2);
    JobQueue& q = queue.Queue();
    HeldWorkers held;
    const JobGroupID holds = q.ScheduleJobsForEach(
        [](void* data, unsigned int index)
        {
            HeldWorkers& h = *static_cast<HeldWorkers*>(data);
            h.started.fetch_add(1);
            while (!h.release[index].load())
                std::this_thread::yield();
        },
        &held, 2, nullptr, JobGroupID(), JobQueue::kNormalQueuePriority);
    ASSERT_TRUE(WaitUntil([&] { return held.started.load() == 2; }));

    OrderLog log;
    OrderedJob normal{&log, 'N'};
    OrderedJob high{&log, 'H'};
    std::vector<JobGroupID> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(q.ScheduleJob(RecordOrder, &normal, JobGroupID(), JobQueue::kNormalQueuePriority));
    // A new thread fills one ring a run at a time: a run of a ring's capacity and one more put
    // jobs in both workers' rings.
    const int kHigh = 17;
    std::thread([&]
                {
                    for (int i = 0; i < kHigh; ++i)
                        ids.push_back(q.ScheduleJob(RecordOrder, &high, JobGroupID(), JobQueue::kHighQueuePriority));
                })
        .join();

    // One worker freed: it runs its own ring's jobs, then the held worker's, then the groups.
    held.release[1].store(true);
    EXPECT_TRUE(WaitUntil([&] { return log.written.load(std::memory_order_acquire) >= kHigh; }));
    EXPECT_EQ(std::string(log.order, kHigh), std::string(kHigh, 'H')) << log.order;
    held.release[0].store(true);
    for (const JobGroupID& id : ids)
        q.WaitForJobGroup(id);
    q.WaitForJobGroup(holds);
    EXPECT_EQ(std::string(log.order), std::string(kHigh, 'H') + "NNNN");
}

// Without workers the order of the two structures shows directly.
TEST(JobQueueNoWorkers, HighPriorityIsLastInFirstOutAndNormalIsFirstInFirstOut)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    OrderLog log;
    OrderedJob a = {&log, 'a'}, b = {&log, 'b'}, c = {&log, 'c'}, d = {&log, 'd'};
    q.ScheduleJob(RecordOrder, &a, JobGroupID(), JobQueue::kNormalQueuePriority);
    q.ScheduleJob(RecordOrder, &b, JobGroupID(), JobQueue::kNormalQueuePriority);
    q.ScheduleJob(RecordOrder, &c, JobGroupID(), JobQueue::kHighQueuePriority);
    q.ScheduleJob(RecordOrder, &d, JobGroupID(), JobQueue::kHighQueuePriority);
    EXPECT_TRUE(q.ExecuteJobFromHighPriorityStack());
    EXPECT_TRUE(q.ExecuteJobFromHighPriorityStack());
    EXPECT_FALSE(q.ExecuteJobFromHighPriorityStack());
    EXPECT_TRUE(q.ExecuteJobFromQueue());
    EXPECT_TRUE(q.ExecuteOneJob());
    EXPECT_FALSE(q.ExecuteOneJob());
    EXPECT_STREQ(log.order, "dcab");
}

// A waiter takes its group's jobs from under later jobs and puts those back in their order.
TEST(JobQueueNoWorkers, WaiterTakesItsJobsFromUnderOthersAndKeepsTheirOrder)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    OrderLog log;
    OrderedJob a = {&log, 'a'}, b = {&log, 'b'}, c = {&log, 'c'}, d = {&log, 'd'};
    const JobGroupID first = q.ScheduleJob(RecordOrder, &a, JobGroupID(), JobQueue::kHighQueuePriority);
    ForEachData data(40);
    const JobGroupID forEach = q.ScheduleJobsForEach(BumpIndex, &data, 40, CountCompletion, JobGroupID(),
                                                     JobQueue::kHighQueuePriority);
    q.ScheduleJob(RecordOrder, &b, JobGroupID(), JobQueue::kHighQueuePriority);
    q.ScheduleJob(RecordOrder, &c, JobGroupID(), JobQueue::kHighQueuePriority);
    // Stack, top first: c, b, the 40 for-each jobs, a.
    q.WaitForJobGroup(forEach);
    EXPECT_TRUE(q.HasJobGroupCompleted(forEach));
    EXPECT_EQ(data.completions.load(), 1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(data.bumps[i].load(), 1) << i;
    EXPECT_STREQ(log.order, "");
    // The bottom job: both above it go back again.
    q.ScheduleJob(RecordOrder, &d, JobGroupID(), JobQueue::kHighQueuePriority);
    q.WaitForJobGroup(first);
    EXPECT_STREQ(log.order, "a");
    while (q.ExecuteJobFromHighPriorityStack())
    {
    }
    EXPECT_STREQ(log.order, "adcb");
}

// Groups of different plain jobs are taken in runs too: a waiter runs its group's jobs in their
// order, from the top or from under another group, and leaves the other group's jobs as they lay.
TEST(JobQueueNoWorkers, WaiterRunsItsPlainJobsInTheirOrderAndLeavesTheOthers)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    const int kJobs = 40;
    for (bool waitForTop : {true, false})
    {
        IndexLog log;
        std::vector<IndexedJob> jobs(2 * kJobs);
        JobGroup* groups[2];
        for (int g = 0; g < 2; ++g)
        {
            groups[g] = q.CreateGroup(kJobs, JobGroupID());
            int i = g * kJobs;
            for (JobInfo* job = groups[g]->FirstJob(); job != nullptr;
                 job = job == groups[g]->LastJob() ? nullptr : job->NextJob())
            {
                jobs[i] = {&log, i};
                job->SetPlain(RecordIndex, &jobs[i]);
                ++i;
            }
        }
        const JobGroupID under = q.ScheduleGroup(groups[0], JobQueue::kHighQueuePriority);
        const JobGroupID top = q.ScheduleGroup(groups[1], JobQueue::kHighQueuePriority);
        q.WaitForJobGroup(waitForTop ? top : under);
        EXPECT_TRUE(q.HasJobGroupCompleted(waitForTop ? top : under));
        EXPECT_FALSE(q.HasJobGroupCompleted(waitForTop ? under : top));
        // Then the other group's jobs one at a time, top first.
        while (q.ExecuteJobFromHighPriorityStack())
        {
        }
        std::vector<int> expected;
        const int waited = waitForTop ? kJobs : 0;
        const int other = waitForTop ? 0 : kJobs;
        for (int i = 0; i < kJobs; ++i)
            expected.push_back(waited + i);
        for (int i = 0; i < kJobs; ++i)
            expected.push_back(other + i);
        EXPECT_EQ(log.order, expected) << (waitForTop ? "top" : "under");
        EXPECT_TRUE(q.HasJobGroupCompleted(top));
        EXPECT_TRUE(q.HasJobGroupCompleted(under));
    }
}

// The thread that claims a queued group's list, a worker taking the node or a waiter, runs its
// first job and leaves the rest on the stack in their order for others to help.
TEST(JobQueueNoWorkers, ClaimantOfAQueuedGroupRunsTheFirstJobAndLeavesTheRestInOrder)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    const int kJobs = 40;
    for (bool byWaiter : {false, true})
    {
        IndexLog log;
        std::vector<IndexedJob> jobs(kJobs);
        JobGroup* group = q.CreateGroup(kJobs, JobGroupID());
        int i = 0;
        for (JobInfo* job = group->FirstJob(); job != nullptr;
             job = job == group->LastJob() ? nullptr : job->NextJob())
        {
            jobs[i] = {&log, i};
            job->SetPlain(RecordIndex, &jobs[i]);
            ++i;
        }
        size_t ranBeforeCompletion = 0;
        struct Completion
        {
            IndexLog* log;
            size_t* ran;
        } completion{&log, &ranBeforeCompletion};
        group->SetCompletionFunction(
            [](void* data)
            {
                Completion* c = static_cast<Completion*>(data);
                *c->ran = c->log->order.size() + 1;
            },
            &completion);
        const JobGroupID id = q.ScheduleGroup(group, JobQueue::kNormalQueuePriority);
        if (byWaiter)
        {
            // Without workers the wait also takes the node off the queue.
            q.WaitForJobGroup(id);
        }
        else
        {
            ASSERT_TRUE(q.ExecuteJobFromQueue());
            EXPECT_EQ(log.order.size(), 1u);
            EXPECT_FALSE(q.HasJobGroupCompleted(id));
            EXPECT_EQ(group->m_ActiveCount & JobGroup::kQueuedFlag, 0u);
            while (q.ExecuteJobFromHighPriorityStack())
            {
            }
        }
        std::vector<int> expected(kJobs);
        for (int k = 0; k < kJobs; ++k)
            expected[k] = k;
        EXPECT_EQ(log.order, expected) << (byWaiter ? "waiter" : "queue");
        EXPECT_EQ(ranBeforeCompletion, (size_t)kJobs + 1);
        EXPECT_TRUE(q.HasJobGroupCompleted(id));
        EXPECT_EQ(group->m_ActiveCount, 0u);
        EXPECT_FALSE(q.ExecuteJobFromQueue());
    }
}

TEST(JobQueueNoWorkers, WaiterRunsTheGroupAndDropsTheQueueHold)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    std::thread::id ranOn;
    const JobGroupID id = q.ScheduleJob(RecordThread, &ranOn, JobGroupID(), JobQueue::kNormalQueuePriority);
    EXPECT_FALSE(q.HasJobGroupCompleted(id));
    EXPECT_EQ((id.group->m_ActiveCount & JobGroup::kQueuedFlag), JobGroup::kQueuedFlag);
    q.WaitForJobGroup(id);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The wait also took the node off the queue and recycled the record.
    EXPECT_FALSE(q.ExecuteJobFromQueue());
    EXPECT_EQ(id.group->m_ActiveCount, 0u);
    const JobGroupID next = q.ScheduleJob(RecordThread, &ranOn, JobGroupID(), JobQueue::kNormalQueuePriority);
    EXPECT_EQ(next.group, id.group);
    EXPECT_EQ(next.tag, id.tag + 2);
    q.WaitForJobGroup(next);
}

TEST(JobQueueNoWorkers, WorkerThatDequeuesAClaimedGroupOnlyReleasesIt)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    std::atomic<int> runs{0};
    const JobGroupID id = RunWhileQueued(q, runs);
    EXPECT_EQ(runs.load(), 2);
    // Taking the node runs nothing more; it releases and recycles the record.
    EXPECT_TRUE(q.ExecuteJobFromQueue());
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(id.group->m_ActiveCount, 0u);
}

// A thread that schedules faster than the workers take nodes off the queue would otherwise need
// a new record for every group while the records of groups it has already run wait in the queue.
TEST(JobQueueNoWorkers, ThreadWithoutPooledRecordsReleasesThoseOfGroupsDoneWhileQueued)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    std::atomic<int> runs{0};
    // A group not run yet waits behind the one run while queued.
    const JobGroupID done = RunWhileQueued(q, runs, true);
    const JobGroupID waiting = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority);
    EXPECT_EQ(runs.load(), 2);

    // A new thread has no records of its own; the shared pool is emptied for the test.
    std::vector<AtomicNode*> pooled;
    while (AtomicNode* node = JobQueue::g_GroupPool->Pop())
        pooled.push_back(node);
    JobGroup* created = nullptr;
    std::thread(
        [&]
        {
            created = q.CreateJob(Increment, &runs, JobGroupID());
            q.WaitForJobGroup(q.ScheduleGroup(created, JobQueue::kHighQueuePriority));
        })
        .join();
    EXPECT_EQ(created, done.group);
    EXPECT_EQ(runs.load(), 3);
    // The group behind it still had its job: that one was left to run.
    q.WaitForJobGroup(waiting);
    EXPECT_EQ(runs.load(), 4);
    for (AtomicNode* node : pooled)
        JobQueue::g_GroupPool->Push(node);
}

TEST(JobQueueNoWorkers, DestroyingWithWorkNobodyWaitedForRunsNothing)
{
    TestWatchdog watchdog(30);
    std::atomic<int> runs{0};
    BaseAllocator* jobMemory = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
    const size_t jobBytes = jobMemory->GetAllocatedMemorySize();
    {
        JobQueueWithWorkers queue(0);
        queue.Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority);
        queue.Queue().ScheduleJobsForEach(BumpIndex, nullptr, 3, nullptr, JobGroupID(),
                                          JobQueue::kHighQueuePriority);
        // Dropped too, and their group's copy of the array is freed with them.
        const Job jobs[2] = {{Increment, &runs}, {Increment, &runs}};
        queue.Queue().ScheduleDifferentJobs(jobs, 2, JobGroupID(), JobQueue::kNormalQueuePriority);
        queue.Queue().ScheduleDifferentJobs(jobs, 2, JobGroupID(), JobQueue::kHighQueuePriority);
        // A wait on another group moves the first one's jobs onto the stack (Cleanup).
        queue.Queue().WaitForJobGroup(
            queue.Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority));
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(jobMemory->GetAllocatedMemorySize(), jobBytes); // the dropped groups' copies freed
}

// Kept one-job groups whose jobs never ran go back to the pools once, with their queue: records
// given back twice would come out of the pools twice for two live groups. The pools outlive the
// dropped queue (another queue holds them), so what it gave back is what the next groups get.
TEST(JobQueueNoWorkers, KeptGroupsDroppedWithTheQueueArePooledOnce)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();
    std::atomic<int> runs{0};
    {
        JobQueue dropped(0, 1, 3, "OrvexWorker");
        for (int i = 0; i < 100; ++i)
            dropped.ScheduleJob(Increment, &runs, JobGroupID(),
                                i % 2 != 0 ? JobQueue::kHighQueuePriority : JobQueue::kNormalQueuePriority);
    }
    EXPECT_EQ(runs.load(), 0);
    std::set<JobGroup*> groups;
    std::set<JobInfo*> jobs;
    std::vector<JobGroup*> made;
    for (int i = 0; i < 300; ++i)
    {
        made.push_back(q.CreateJob(Increment, &runs, JobGroupID()));
        EXPECT_TRUE(groups.insert(made.back()).second) << i;
        EXPECT_TRUE(jobs.insert(made.back()->FirstJob()).second) << i;
    }
    for (JobGroup* group : made)
        q.WaitForJobGroup(q.ScheduleGroup(group, JobQueue::kHighQueuePriority));
    EXPECT_EQ(runs.load(), 300);
}

// HoldUntilReleased for a job that may start after its release (2).
void HoldUnlessReleased(void* data)
{
    std::atomic<int>& state = *static_cast<std::atomic<int>*>(data);
    int notStarted = 0;
    if (state.compare_exchange_strong(notStarted, 1))
        HoldUntilReleased(data);
}

// One thread after another that schedules one-job groups and ends.
struct EndingScheduler
{
    JobQueue* queue;
    std::atomic<int>* runs;
    std::atomic<int>* hold; // non-null: also leaves a group holding a worker (or, without any, unrun)
    JobGroupID left;
    std::vector<JobGroup*> records;

    void Run()
    {
        for (int i = 0; i < 20; ++i)
        {
            const JobGroupID id = queue->ScheduleJob(Increment, runs, JobGroupID(), JobQueue::kHighQueuePriority);
            records.push_back(id.group);
            queue->WaitForJobGroup(id);
        }
        if (hold != nullptr)
        {
            left = queue->ScheduleJob(HoldUnlessReleased, hold, JobGroupID(), JobQueue::kHighQueuePriority);
            while (queue->GetWorkerCount() != 0 && hold->load() == 0)
                std::this_thread::yield();
        }
    }
};

// A thread that ends gives up its set of rings: the next one claims it, with the one-job groups
// kept in it, as they stand. More threads than there are sets each reuse the first one's kept
// record (a set never given up left the later ones none, and its records stranded), pass over
// the record of a group an earlier thread left unfinished, which is then waited for, and the
// queue gives every kept record back to the pools once.
TEST(JobQueueWorkers, EndedThreadsPassTheirRingSetsAndKeptGroupsOn)
{
    TestWatchdog watchdog(60);
    for (int workers : {0, 3})
    {
        JobQueueWithWorkers pools(0); // the pools outlive q
        std::atomic<int> runs{0}, hold{0};
        const int kThreads = 8; // twice the sets
        const int kLeaving = 2;
        std::vector<EndingScheduler> schedulers(kThreads);
        {
            JobQueue q((unsigned int)workers, 1, 3, "OrvexWorker");
            // Each thread starts before the last one ends and waits for it to end, so that it
            // never has that one's thread-local address (the claim's token).
            std::atomic<int> turn{0};
            std::thread previous;
            for (int t = 0; t < kThreads; ++t)
            {
                schedulers[t] = {&q, &runs, t == kLeaving ? &hold : nullptr, JobGroupID(), {}};
                std::thread next(
                    [&, t]
                    {
                        while (turn.load() != t)
                            std::this_thread::yield();
                        schedulers[t].Run();
                    });
                if (previous.joinable())
                    previous.join();
                turn.store(t);
                previous = std::move(next);
            }
            previous.join();
            const JobGroupID left = schedulers[kLeaving].left;
            std::set<JobGroup*> records;
            for (int t = 0; t < kThreads; ++t)
            {
                for (JobGroup* group : schedulers[t].records)
                {
                    records.insert(group);
                    EXPECT_TRUE(t <= kLeaving || group != left.group) << workers << " workers, thread " << t;
                }
            }
            // The first thread's record, and one more once the left group holds it.
            EXPECT_EQ(records.size(), 2u) << workers << " workers";
            EXPECT_FALSE(q.HasJobGroupCompleted(left));
            hold.store(2);
            q.WaitForJobGroup(left);
            EXPECT_TRUE(q.HasJobGroupCompleted(left));
            EXPECT_EQ(runs.load(), kThreads * 20) << workers << " workers";
        }
        std::set<JobGroup*> groups;
        std::vector<JobGroup*> made;
        for (int i = 0; i < 300; ++i)
        {
            made.push_back(pools.Queue().CreateJob(Increment, &runs, JobGroupID()));
            EXPECT_TRUE(groups.insert(made.back()).second) << workers << " workers, " << i;
        }
        for (JobGroup* group : made)
            pools.Queue().WaitForJobGroup(pools.Queue().ScheduleGroup(group, JobQueue::kHighQueuePriority));
    }
}

// A thread that ends gives up its sets in every queue it used, not only the last one: the next
// thread on each queue reuses that queue's kept record.
TEST(JobQueueWorkers, EndedThreadGivesUpItsRingSetInEveryQueue)
{
    TestWatchdog watchdog(60);
    for (int workers : {0, 3})
    {
        JobQueueWithWorkers pools(0); // the pools outlive the queues
        JobQueue q1((unsigned int)workers, 1, 3, "OrvexWorker");
        JobQueue q2((unsigned int)workers, 1, 3, "OrvexWorker");
        std::atomic<int> runs{0};
        std::atomic<bool> ended{false};
        auto scheduleOne = [&](JobQueue& q)
        {
            const JobGroupID id = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
            q.WaitForJobGroup(id);
            return id.group;
        };
        JobGroup* first[2] = {};
        JobGroup* next[2] = {};
        // Started before the first thread ends, so that it never has that one's thread-local
        // address (the claim's token).
        std::thread later(
            [&]
            {
                while (!ended.load())
                    std::this_thread::yield();
                next[0] = scheduleOne(q1);
                next[1] = scheduleOne(q2);
            });
        std::thread(
            [&]
            {
                first[0] = scheduleOne(q1);
                first[1] = scheduleOne(q2);
            })
            .join();
        ended.store(true);
        later.join();
        EXPECT_NE(first[0], first[1]) << workers << " workers";
        EXPECT_EQ(next[0], first[0]) << workers << " workers";
        EXPECT_EQ(next[1], first[1]) << workers << " workers";
        EXPECT_EQ(runs.load(), 4) << workers << " workers";
    }
}

// Schedules a one-job group from its destructor, which runs at its thread's end after the
// thread's ring claim is gone: touched first, it is destroyed last.
struct SchedulesAtThreadEnd
{
    std::function<void()> run;
    ~SchedulesAtThreadEnd()
    {
        if (run)
            run();
    }
};
thread_local SchedulesAtThreadEnd t_AtThreadEnd;

// Scheduling after a thread gave up its ring set takes the pooled path: the set may already be
// another thread's, and pushing into its rings or reusing its kept records would give it two
// owners. That path, after the thread gave its pooled records back, takes only the one it needs:
// all it takes then is lost with the thread.
TEST(JobQueueWorkers, SchedulingAfterTheRingClaimIsGoneLeavesTheSetToItsNewOwner)
{
    TestWatchdog watchdog(60);
    for (int workers : {0, 3})
    {
        JobQueueWithWorkers pools(0); // the pools outlive q
        JobQueue q((unsigned int)workers, 1, 3, "OrvexWorker");
        std::atomic<int> runs{0}, stage{0};
        JobGroup* ended = nullptr;
        JobGroup* taken = nullptr;
        JobGroup* atEnd = nullptr;
        // Pooled records beyond the two the ending thread takes (its kept one, and one at its end).
        JobGroup* spare[4];
        for (JobGroup*& group : spare)
            group = q.CreateGroup(0, JobGroupID());
        for (JobGroup* group : spare)
            JobQueue::g_GroupPool->Push(group->m_PoolNode);
        // Started first, so that the two threads' thread-locals (the claims' tokens) differ.
        std::thread next(
            [&]
            {
                while (stage.load() != 1)
                    std::this_thread::yield();
                const JobGroupID id = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
                taken = id.group;
                q.WaitForJobGroup(id);
                stage.store(2);
                while (stage.load() != 3)
                    std::this_thread::yield();
            });
        std::thread(
            [&]
            {
                t_AtThreadEnd.run = [&]
                {
                    stage.store(1);
                    while (stage.load() != 2)
                        std::this_thread::yield();
                    const JobGroupID id =
                        q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
                    atEnd = id.group;
                    q.WaitForJobGroup(id);
                };
                const JobGroupID id = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
                ended = id.group;
                q.WaitForJobGroup(id);
            })
            .join();
        EXPECT_FALSE(JobQueue::g_GroupPool->IsEmpty()) << workers << " workers";
        stage.store(3);
        next.join();
        EXPECT_EQ(taken, ended) << workers << " workers"; // the set passed on, with its kept record
        EXPECT_NE(atEnd, taken) << workers << " workers";
        EXPECT_EQ(runs.load(), 3) << workers << " workers";
    }
}

// A thread that found every ring set claimed takes one given up later, with its kept record.
TEST(JobQueueWorkers, ThreadThatFoundNoRingSetClaimsOneGivenUpLater)
{
    TestWatchdog watchdog(60);
    for (int workers : {0, 3})
    {
        JobQueueWithWorkers pools(0); // the pools outlive q
        JobQueue q((unsigned int)workers, 1, 3, "OrvexWorker");
        const int kOwners = 4; // every set
        std::atomic<int> runs{0}, claimed{0}, ending{-1};
        std::vector<JobGroup*> kept(kOwners, nullptr);
        JobGroup* pooled = nullptr;
        JobGroup* later = nullptr;
        auto scheduleOne = [&]
        {
            const JobGroupID id = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
            q.WaitForJobGroup(id);
            return id.group;
        };
        // All alive together, so that their claims' tokens differ.
        std::vector<std::thread> owners;
        for (int t = 0; t < kOwners; ++t)
            owners.emplace_back(
                [&, t]
                {
                    kept[t] = scheduleOne();
                    claimed.fetch_add(1);
                    while (ending.load() != t)
                        std::this_thread::yield();
                });
        std::thread late(
            [&]
            {
                while (claimed.load() != kOwners)
                    std::this_thread::yield();
                pooled = scheduleOne();
                ending.store(0);
                owners[0].join();
                later = scheduleOne();
            });
        late.join();
        for (int t = 1; t < kOwners; ++t)
        {
            ending.store(t);
            owners[t].join();
        }
        EXPECT_EQ(std::set<JobGroup*>(kept.begin(), kept.end()).size(), (size_t)kOwners) << workers << " workers";
        EXPECT_EQ(std::count(kept.begin(), kept.end(), pooled), 0) << workers << " workers";
        EXPECT_EQ(later, kept[0]) << workers << " workers";
        EXPECT_EQ(runs.load(), kOwners + 2) << workers << " workers";
    }
}

// A run taken off a job stack follows only job records: a node of other memory, or an address
// inside a record, is refused, so a link another thread has just rewritten is never followed.
TEST(JobQueueNoWorkers, RunsFollowOnlyJobRecords)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    std::atomic<int> runs{0};
    JobGroup* group = queue.Queue().CreateJob(Increment, &runs, JobGroupID(), nullptr);
    ASSERT_NE(nullptr, group);
    JobInfo* job = group->FirstJob();
    EXPECT_TRUE(JobQueue::OwnsJobRecord(job));
    EXPECT_FALSE(JobQueue::OwnsJobRecord(reinterpret_cast<char*>(job) + 8));
    EXPECT_FALSE(JobQueue::OwnsJobRecord(group->m_PoolNode)); // a group node
    AtomicNode foreign;
    EXPECT_FALSE(JobQueue::OwnsJobRecord(&foreign));
    EXPECT_FALSE(JobQueue::OwnsJobRecord(nullptr));
    queue.Queue().WaitForJobGroup(queue.Queue().ScheduleGroup(group, JobQueue::kHighQueuePriority));
    EXPECT_EQ(1, runs.load());
}

TEST(JobQueueNoWorkers, ForEachOverNothingGivesTheRecordBack)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    ForEachData data(1);
    // The pooled group the next creation takes.
    JobGroup* next = queue.Queue().CreateGroup(0, JobGroupID());
    JobQueue::g_GroupPool->Push(next->m_PoolNode);

    const JobGroupID id = queue.Queue().ScheduleJobsForEach(BumpIndex, &data, 0, CountCompletion,
                                                            JobGroupID(), JobQueue::kNormalQueuePriority);
    EXPECT_EQ(id, JobGroupID());
    EXPECT_TRUE(queue.Queue().HasJobGroupCompleted(id));
    EXPECT_EQ(data.total.load(), 0);
    // Back in the pool: the next group is the same record.
    JobGroup* again = queue.Queue().CreateGroup(0, JobGroupID());
    EXPECT_EQ(again, next);
    JobQueue::g_GroupPool->Push(again->m_PoolNode);
}

// Single jobs from a thread that is not a worker go into slots of its own until they are full,
// then onto the stack: taken back, they still come newest first, and a waiter takes its own from
// among them.
TEST(JobQueueNoWorkers, HighPrioritySingleJobsComeNewestFirstPastTheSlots)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    const int kJobs = 100;
    IndexLog log;
    std::vector<IndexedJob> jobs(kJobs);
    std::vector<JobGroupID> ids(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        jobs[i] = {&log, i};
        ids[i] = q.ScheduleJob(RecordIndex, &jobs[i], JobGroupID(), JobQueue::kHighQueuePriority);
    }
    // The oldest, the one in the middle and the newest, each waited for where it lies.
    for (int i : {0, kJobs / 2, kJobs - 1})
    {
        q.WaitForJobGroup(ids[i]);
        EXPECT_TRUE(q.HasJobGroupCompleted(ids[i])) << i;
    }
    while (q.ExecuteJobFromHighPriorityStack())
    {
    }
    std::vector<int> expected = {0, kJobs / 2, kJobs - 1};
    for (int i = kJobs - 2; i > 0; --i)
        if (i != kJobs / 2)
            expected.push_back(i);
    EXPECT_EQ(log.order, expected);
}

// Slots are refilled lap after lap while older jobs still wait in others: every job runs once.
TEST(JobQueueNoWorkers, SlotsHandOutEveryJobOnceOverManyLaps)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    JobQueue& q = queue.Queue();

    const int kJobs = 3000;
    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<JobGroupID> ids(kJobs);
    unsigned int random = 12345;
    int waitedUpTo = 0;
    for (int i = 0; i < kJobs; ++i)
    {
        ids[i] = q.ScheduleJob(Increment, &runs[i], JobGroupID(), JobQueue::kHighQueuePriority);
        random = random * 1103515245u + 12345u;
        // Now and then the newest is taken, now and then the oldest not yet waited for.
        if ((random >> 16) % 3 == 0)
            q.ExecuteJobFromHighPriorityStack();
        if ((random >> 16) % 7 == 0)
            q.WaitForJobGroup(ids[waitedUpTo++]);
    }
    for (const JobGroupID& id : ids)
        q.WaitForJobGroup(id);
    EXPECT_FALSE(q.ExecuteJobFromHighPriorityStack());
    int wrong = 0;
    for (std::atomic<int>& run : runs)
        wrong += run.load() != 1;
    EXPECT_EQ(wrong, 0);
}

// A thread keeps one set of slots per queue, whatever the other queues' worker counts; threads
// past the queue's sets of slots push onto the stacks.
TEST(JobQueueWorkers, ThreadsSchedulingIntoSeveralQueuesAndBeyondTheSlotsRunEveryJob)
{
    TestWatchdog watchdog(60);
    JobQueueWithWorkers global(7);
    JobQueue small(2, 1, 3, "OrvexWorker");
    const int kThreads = 6;
    const int kRounds = 400;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                JobQueue* queues[2] = {&global.Queue(), &small};
                for (int round = 0; round < kRounds; ++round)
                {
                    // Bursts longer than the slots, alternating between the queues.
                    JobQueue& q = *queues[round % 2];
                    JobGroupID ids[40];
                    for (JobGroupID& id : ids)
                        id = q.ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kHighQueuePriority);
                    for (const JobGroupID& id : ids)
                        q.WaitForJobGroup(id);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(runs.load(), kThreads * kRounds * 40);
}
