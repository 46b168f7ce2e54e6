/*
 * Runs jobs through fences and checks that each job runs exactly once, that dependencies finish
 * first and that syncing empties the fence. Scheduling stores a group ID in the fence and
 * SyncFence waits for that group; results are read after such a wait, which is what lets some of
 * them be plain ints. All tests but the last run with 0 and with 7 workers, and with 0 the syncing
 * thread has to do the work itself. The last one fixes the count at 0 so that it can inspect a
 * group before anything runs it.
 */
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/Threads/JobQueueTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
// The vector gets its size once, in the constructor, because atomics can be neither copied nor
// moved and so the vector can't grow later.
struct ForEachCounts
{
    std::vector<std::atomic<int>> bumps;
    std::atomic<int> total{0};
    std::atomic<int> combines{0};
    // Stays -1 until Combine runs, a value total never has, so a combine that never ran can't be
    // mistaken for one that saw 0 items.
    std::atomic<int> totalAtCombine{-1};
    explicit ForEachCounts(int count)
        : bumps(count)
    {
    }

    bool EachOnce() const
    {
        for (const std::atomic<int>& bump : bumps)
            if (bump.load() != 1)
                return false;
        return true;
    }
};

void Bump(void* data, unsigned int index)
{
    ForEachCounts* counts = static_cast<ForEachCounts*>(data);
    // Counting per index catches what the total hides: indices 0, 0, 2 over three items still
    // total 3, but leave bumps of 2, 0, 1.
    counts->bumps[index].fetch_add(1);
    counts->total.fetch_add(1);
}

void Combine(void* data)
{
    ForEachCounts* counts = static_cast<ForEachCounts*>(data);
    // Keeps the number of items finished when the combine step began; a combine that started early
    // would store less than the item count.
    counts->totalAtCombine.store(counts->total.load());
    counts->combines.fetch_add(1);
}

// Records the value a counter held when the job ran.
struct Snapshot
{
    std::atomic<int>* counter;
    int seen;
};
void TakeSnapshot(void* data)
{
    Snapshot* snapshot = static_cast<Snapshot*>(data);
    snapshot->seen = snapshot->counter->load();
}
} // namespace

class JobFenceTest : public JobTest
{
};
INSTANTIATE_TEST_SUITE_P(JobFence, JobFenceTest, ::testing::Values(0, 7), WorkerCountName);

TEST_P(JobFenceTest, EmptyFenceIsDoneAndScheduledWorkCompletesThroughTheFence)
{
    JobFence fence;
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(IsFenceDone(fence));

    std::atomic<int> runs{0};
    for (JobPriority priority :
         {kNormalJobPriority, kHighJobPriority, kNoDependencyJobPriority, kHighNoDependencyJobPriority})
    {
        ScheduleJob(fence, Increment, &runs, priority);
        // The fence holds its ID until it is synced, so this is true even when a worker has
        // already finished the job.
        EXPECT_FALSE(fence.IsEmpty());
        SyncFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
    }
    EXPECT_EQ(runs.load(), 4);
    EXPECT_EQ(GetJobQueueThreadCount(), Workers());
}

TEST_P(JobFenceTest, SchedulingIntoABusyFenceFinishesItsWorkFirst)
{
    std::atomic<int> runs{0};
    JobFence fence;
    ScheduleJob(fence, Increment, &runs);
    // Starting at -1 separates a job that never ran from one that ran too early, which would
    // record 0.
    Snapshot snapshot = {&runs, -1};
    ScheduleJob(fence, TakeSnapshot, &snapshot);
    EXPECT_EQ(runs.load(), 1); // the first job was run (or waited for) by the second schedule
    SyncFence(fence);
    EXPECT_EQ(snapshot.seen, 1);
}

TEST_P(JobFenceTest, DifferentJobsRunOnceEachAndACountOfZeroLeavesTheFenceAlone)
{
    std::atomic<int> counters[5] = {};
    Job jobs[5];
    for (int i = 0; i < 5; ++i)
        jobs[i] = Job{Increment, &counters[i]};

    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 5);
    // Scheduling into a busy fence normally syncs it and stores a new ID, so an unchanged ID shows
    // that a count of zero returns before either step.
    const JobGroupID held = fence.id;
    ScheduleDifferentJobsConcurrent(fence, jobs, 0);
    EXPECT_EQ(fence.id, held);
    SyncFence(fence);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(counters[i].load(), 1) << i;

    // After a dependency: every job sees the dependency's effect.
    std::atomic<int> before{0};
    JobFence first;
    ScheduleJob(first, Increment, &before);
    Snapshot snapshots[3] = {{&before, -1}, {&before, -1}, {&before, -1}};
    Job after[3] = {
        {TakeSnapshot, &snapshots[0]}, {TakeSnapshot, &snapshots[1]}, {TakeSnapshot, &snapshots[2]}};
    ScheduleDifferentJobsConcurrentDepends(fence, after, 3, first, kHighJobPriority);
    SyncFence(fence);
    for (const Snapshot& snapshot : snapshots)
        EXPECT_EQ(snapshot.seen, 1);
    // The jobs just synced depended on first, so its work is over and the ID can be dropped
    // without waiting.
    ClearFenceWithoutSync(first);
}

// The group keeps its own copy of the jobs: the caller's array may be rewritten and freed at once.
TEST_P(JobFenceTest, DifferentJobsRunFromTheGroupsOwnCopyOfTheArray)
{
    std::atomic<int> wrong{0};
    std::atomic<int> before{0};
    JobFence dependency;
    ScheduleJob(dependency, Increment, &before);
    struct Case
    {
        int count;
        JobPriority priority;
        bool depends;
    };
    // The cases vary the array size, the priority and the dependency. The last two share one
    // dependency: the third case finishes it, so the fourth depends on a group that is already
    // complete, and before must still end at 1.
    const Case cases[] = {{3, kNormalJobPriority, false}, {1000, kHighJobPriority, false},
                          {1000, kNormalJobPriority, true}, {1, kHighJobPriority, true}};
    for (const Case& c : cases)
    {
        std::unique_ptr<std::atomic<int>[]> counters(new std::atomic<int>[c.count]());
        std::unique_ptr<Job[]> jobs(new Job[c.count]);
        for (int i = 0; i < c.count; ++i)
            jobs[i] = Job{Increment, &counters[i]};
        JobFence fence;
        if (c.depends)
            ScheduleDifferentJobsConcurrentDepends(fence, jobs.get(), c.count, dependency, c.priority);
        else
            ScheduleDifferentJobsConcurrent(fence, jobs.get(), c.count, c.priority);
        // A job still read from the caller's array would count here (or read freed memory).
        for (int i = 0; i < c.count; ++i)
            jobs[i] = Job{Increment, &wrong};
        // The array goes away before the sync on purpose. With 0 workers none of the jobs has run
        // yet, so all of them have to come from the copy.
        jobs.reset();
        SyncFence(fence);
        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_EQ(counters[i].load(), 1) << c.count << " jobs, job " << i;
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(before.load(), 1);
    ClearFenceWithoutSync(dependency);
}

namespace
{
struct SpreadJobs
{
    std::atomic<int> runs{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    // Set before any job is scheduled and not changed afterwards, so the jobs read it without
    // taking the mutex.
    bool waitForSecondThread = false;
};
struct SpreadJob
{
    SpreadJobs* shared;
    std::atomic<int> runs{0};
};
void RunSpreadJob(void* data)
{
    SpreadJob* job = static_cast<SpreadJob*>(data);
    job->runs.fetch_add(1);
    SpreadJobs* shared = job->shared;
    shared->runs.fetch_add(1);
    size_t seen;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->threads.insert(std::this_thread::get_id());
        seen = shared->threads.size();
    }
    // Held until another thread has run one of the jobs too (bounded, so a lone thread finishes).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The loop tests its own copy of the set's size and takes the mutex only to refresh it, so
    // other jobs can add their thread IDs while this one waits.
    while (shared->waitForSecondThread && seen < 2 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::yield();
        std::lock_guard<std::mutex> lock(shared->mutex);
        seen = shared->threads.size();
    }
}
} // namespace

TEST_P(JobFenceTest, DifferentJobsSpreadOverThreadsRunEachJobOnce)
{
    const int kJobs = 5000;
    for (JobPriority priority : {kNormalJobPriority, kHighJobPriority})
    {
        SpreadJobs shared;
        // With 0 workers no second thread would ever show up, and each of the 5000 jobs would sit
        // out the full 2 seconds.
        shared.waitForSecondThread = Workers() > 0;
        std::vector<SpreadJob> jobData(kJobs);
        std::vector<Job> jobs(kJobs);
        for (int i = 0; i < kJobs; ++i)
        {
            jobData[i].shared = &shared;
            jobs[i] = Job{RunSpreadJob, &jobData[i]};
        }
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, jobs.data(), kJobs, priority);
        SyncFence(fence);
        EXPECT_EQ(shared.runs.load(), kJobs);
        for (int i = 0; i < kJobs; ++i)
        {
            ASSERT_EQ(jobData[i].runs.load(), 1) << "job " << i;
        }
        if (Workers() > 0)
        {
            // This doesn't depend on lucky timing: the first job holds its thread until another
            // thread has run a job or the 2 seconds are up.
            EXPECT_GE(shared.threads.size(), 2u);
        }
    }
}

TEST_P(JobFenceTest, ForEachThroughAFenceCoversEveryIndexAndCombinesOnce)
{
    const int kCount = 100000;
    ForEachCounts counts(kCount);
    JobFence fence;
    ScheduleForEach(fence, Bump, &counts, kCount, Combine);
    SyncFence(fence);
    EXPECT_TRUE(counts.EachOnce());
    EXPECT_EQ(counts.combines.load(), 1);
    // Equality means that the combine step started only after the last of the 100000 items was
    // counted.
    EXPECT_EQ(counts.totalAtCombine.load(), kCount);

    // Chained after a plain job.
    std::atomic<int> before{0};
    JobFence first;
    ScheduleJob(first, Increment, &before);
    ForEachCounts chained(100);
    ScheduleForEachDepends(fence, Bump, &chained, 100, first, Combine);
    SyncFence(fence);
    // first is never synced here; it is done because the chained work could not start before it.
    EXPECT_TRUE(IsFenceDone(first));
    EXPECT_TRUE(chained.EachOnce());
    EXPECT_EQ(before.load(), 1);
}

TEST_P(JobFenceTest, JobSetFenceStandsForAllMembers)
{
    const int kMembers = 4;
    std::vector<ForEachCounts*> members;
    JobFence dependency;
    std::atomic<int> before{0};
    ScheduleJob(dependency, Increment, &before);

    JobFence set;
    BeginJobSet(set, kMembers);
    for (int i = 0; i < kMembers; ++i)
    {
        // Each member gets its own heap object, so its address stays valid while the pointer
        // vector grows. The sizes differ, 1000 to 1003, so a mixed-up count would leave an index
        // unvisited or visit one too many.
        members.push_back(new ForEachCounts(1000 + i));
        ScheduleForEachJobSet(set, Bump, members.back(), 1000 + i, Combine, i == 0 ? dependency : JobFence());
    }
    EndJobSet(set);
    EXPECT_FALSE(set.IsEmpty());
    // One sync has to cover all four members, since the loop below deletes the data their jobs
    // write to.
    SyncFence(set);
    for (ForEachCounts* member : members)
    {
        EXPECT_TRUE(member->EachOnce());
        EXPECT_EQ(member->combines.load(), 1);
        delete member;
    }
    EXPECT_EQ(before.load(), 1);
    ClearFenceWithoutSync(dependency);
}

// Bit 1 of the priority picks the null ID over the queue's initial group for "no dependency".
TEST(JobFenceNoWorkers, DependencyPassedForEachPriority)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    std::atomic<int> runs{0};
    JobFence dependsOn;
    ScheduleJob(dependsOn, Increment, &runs);

    struct Case
    {
        JobPriority priority; // as passed to the fence
        bool withDependency;  // a non-empty dependsOn
        // Looked at only when withDependency is false, so its value in the last case has no
        // effect.
        bool expectInitial;   // else null (or dependsOn's ID)
    };
    const Case cases[] = {
        {kNormalJobPriority, false, true},        {kHighJobPriority, false, true},
        {kNoDependencyJobPriority, false, false}, {kHighNoDependencyJobPriority, false, false},
        {kNoDependencyJobPriority, true, false},
    };
    for (const Case& c : cases)
    {
        JobFence fence;
        ScheduleJobDepends(fence, Increment, &runs, c.withDependency ? dependsOn : JobFence(), c.priority);
        // Has to be read before SyncFence, which empties the fence and so loses the group ID.
        const JobGroupID dependency = fence.id.group->GetDependency();
        if (c.withDependency)
            EXPECT_EQ(dependency, dependsOn.id);
        else if (c.expectInitial)
            EXPECT_EQ(dependency, queue.Queue().GetInitialGroupID());
        else
            EXPECT_EQ(dependency, JobGroupID());
        // Bit 0: the job went straight to the stack rather than the group queue.
        EXPECT_EQ((fence.id.group->m_ActiveCount & JobGroup::kQueuedFlag) == 0,
                  (c.priority & kHighJobPriority) != 0);
        SyncFence(fence);
    }
    // One run for dependsOn and one for each of the five cases. Nothing syncs dependsOn directly;
    // the last case, which depends on it, can't finish until it has run.
    EXPECT_EQ(runs.load(), 6);
    EXPECT_TRUE(IsFenceDone(dependsOn));
}
