#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/Threads/JobQueueTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Link i of a chain: records the counter it found, then advances it.
struct ChainLink
{
    std::atomic<int>* counter;
    int seen;
};
void RunLink(void* data)
{
    ChainLink* link = static_cast<ChainLink*>(data);
    link->seen = link->counter->fetch_add(1);
}

// Groups waiting in the group queue (none run: with no workers nothing takes them by itself).
int DrainQueuedGroups(JobQueue& queue)
{
    int count = 0;
    while (queue.ExecuteJobFromQueue())
        ++count;
    return count;
}
} // namespace

class JobBatchDispatcherTest : public JobTest
{
};
INSTANTIATE_TEST_SUITE_P(JobBatchDispatcher, JobBatchDispatcherTest, ::testing::Values(0, 7),
                         WorkerCountName);

TEST_P(JobBatchDispatcherTest, DependentChainRunsInOrder)
{
    const int kLinks = 500;
    std::atomic<int> counter{0};
    std::vector<ChainLink> links(kLinks, ChainLink{&counter, -1});
    std::vector<JobFence> fences(kLinks);
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
        for (int i = 0; i < kLinks; ++i)
            dispatcher.ScheduleJobDepends(fences[i], RunLink, &links[i], i == 0 ? JobFence() : fences[i - 1]);
    } // the destructor kicks the last 500 mod 64
    SyncFence(fences[kLinks - 1]);
    EXPECT_EQ(counter.load(), kLinks);
    int outOfOrder = 0;
    for (int i = 0; i < kLinks; ++i)
        outOfOrder += links[i].seen != i;
    EXPECT_EQ(outOfOrder, 0);
    for (JobFence& fence : fences)
    {
        EXPECT_TRUE(IsFenceDone(fence));
        SyncFence(fence);
    }
}

TEST_P(JobBatchDispatcherTest, FenceWaitedBeforeTheKickRunsOnTheWaiter)
{
    std::atomic<int> runs{0};
    JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kUnlimitedJobs);
    JobFence fence;
    dispatcher.ScheduleJobDepends(fence, Increment, &runs, JobFence());
    EXPECT_FALSE(IsFenceDone(fence));
    const JobGroupID id = fence.id;
    SyncFence(fence);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(Queue().HasJobGroupCompleted(id));
    // Held back by the queued flag until the kick hands its node to the queue.
    EXPECT_EQ(id.group->m_ActiveCount, JobGroup::kQueuedFlag);
    dispatcher.KickJobs();
    Queue().WaitForJobGroup(
        Queue().ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalQueuePriority));
    EXPECT_EQ(runs.load(), 2);
}

TEST(JobBatchDispatcherNoWorkers, KicksAfterTheMaximumOrOnlyWhenAsked)
{
    TestWatchdog watchdog(30);
    JobQueueWithWorkers queue(0);
    std::atomic<int> runs{0};
    std::vector<JobFence> fences(200);

    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJobDepends(fences[i], Increment, &runs, JobFence());
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 0);
        dispatcher.ScheduleJobDepends(fences[63], Increment, &runs, JobFence());
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 64);
        for (int i = 64; i < 128; ++i)
            dispatcher.ScheduleJobDepends(fences[i], Increment, &runs, JobFence());
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 64);
        dispatcher.ScheduleJobDepends(fences[128], Increment, &runs, JobFence());
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 0);
    }
    EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 1); // the destructor kicked the rest
    EXPECT_EQ(runs.load(), 129);

    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kUnlimitedJobs);
        for (int i = 129; i < 200; ++i)
            dispatcher.ScheduleJobDepends(fences[i], Increment, &runs, JobFence());
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 0);
        dispatcher.KickJobs();
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 71);
        dispatcher.KickJobs(); // nothing held: nothing happens
        EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 0);
    }
    EXPECT_EQ(runs.load(), 200);

    // kWorkerCountJobs: at least 1, so with no workers every job is kicked at once.
    JobBatchDispatcher dispatcher(kNoDependencyJobPriority, JobBatchDispatcher::kWorkerCountJobs);
    JobFence fence;
    dispatcher.ScheduleJobDepends(fence, Increment, &runs, JobFence());
    EXPECT_EQ(fence.id.group->GetDependency(), JobGroupID()); // bit 1: the null ID
    EXPECT_EQ(DrainQueuedGroups(queue.Queue()), 1);
    EXPECT_EQ(runs.load(), 201);
}

TEST(BlockRanges, SplitsAsTheWorkerCountAndMinimumGive)
{
    TestWatchdog watchdog(30);
    struct Case
    {
        int workers;    // of the job queue
        int count;      // items to split
        int minIndices; // per job
        int jobs;       // expected number of ranges
        int perRange;   // items in every range but the last
        int lastRange;  // items in the last range
    };
    const Case cases[] = {
        {3, 1000, 1, 8, 125, 125},                              // min(1001, 8)
        {3, 1003, 1, 8, 125, 128},                              // the last range takes the remainder
        {3, 10, 4, 3, 3, 4},                                    // 10 / 4 + 1
        {3, 0, 1, 1, 0, 0},        {7, 1000, 1, 16, 62, 70},    // at most 16
        {7, 100, 50, 3, 33, 34},   {0, 1000, 1, 1, 1000, 1000}, // no workers: one range over everything
        {0, 7, 100, 1, 7, 7},
    };
    for (const Case& c : cases)
    {
        JobQueueWithWorkers queue(c.workers);
        EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(c.count, c.minIndices), c.jobs);
        BlockRange ranges[16];
        const int jobs = ConfigureBlockRangesWithMinIndicesPerJob(ranges, c.count, c.minIndices);
        ASSERT_EQ(jobs, c.jobs) << c.workers << " workers, " << c.count << " items";
        int next = 0;
        for (int i = 0; i < jobs; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, next);
            EXPECT_EQ(ranges[i].rangeSize, i == jobs - 1 ? c.lastRange : c.perRange);
            EXPECT_EQ(ranges[i].rangesTotal, jobs);
            next += ranges[i].rangeSize;
        }
        EXPECT_EQ(next, c.count);
    }

    BlockRange ranges[5];
    EXPECT_EQ(ConfigureBlockRanges(ranges, 23, 5), 5);
    EXPECT_EQ(ranges[4].startIndex, 16);
    EXPECT_EQ(ranges[4].rangeSize, 7);
    EXPECT_EQ(ranges[3].rangeSize, 4);
}
