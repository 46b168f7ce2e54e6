/*
 * Builds a chain of job groups that reaches the queue in one call, and cuts index counts into
 * ranges for such jobs. ScheduleJobDepends appends each new group behind m_LastGroup; KickJobs
 * passes the chain from first to last to ScheduleGroups and starts afresh, whether called by hand,
 * by the job limit or by the destructor. The range functions share no state with the class.
 */
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kMaxBlockRanges = 16;
}

JobBatchDispatcher::JobBatchDispatcher(JobPriority priority, int maxJobs)
    : m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_MaxJobs(maxJobs)
    , m_JobCount(0)
{
    JobQueue* queue = GetJobQueue();
    Assert(queue != nullptr);
    // When this is skipped, m_DefaultDependency keeps its null ID.
    if ((priority & kNoDependencyJobPriority) == 0 && queue != nullptr)
        m_DefaultDependency = queue->GetInitialGroupID();
    if (m_MaxJobs == kWorkerCountJobs)
    {
        const int workers = GetJobQueueThreadCount();
        m_MaxJobs = workers > 1 ? workers : 1;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    // Without this kick, jobs still held back would never be handed to the queue.
    KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData,
                                            const JobFence& dependsOn)
{
    SyncFence(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        function(userData);
        return;
    }
    const JobGroupID dependency = dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn.id;
    JobGroup* group = queue->CreateJobBatch(function, userData, dependency, m_LastGroup);
    if (group == nullptr)
        return; // reported by the memory manager
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    fence.id = queue->GetJobGroupID(group);
    ++m_JobCount;
    // kUnlimitedJobs is -1, which any count would reach, hence its own test. With a limit of 4,
    // the fourth job kicks the chain.
    if (m_MaxJobs != kUnlimitedJobs && m_JobCount >= m_MaxJobs)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_JobCount >= 1)
    {
        if (JobQueue* queue = GetJobQueue())
            queue->ScheduleGroups(m_FirstGroup, m_LastGroup, m_JobCount, JobQueue::kNormalQueuePriority);
    }
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Block ranges

int CalculateJobCountWithMinIndicesPerJob(int count, int minIndicesPerJob)
{
    const int workers = GetJobQueueThreadCount();
    if (workers == 0)
        return 1;
    if (minIndicesPerJob < 1)
    {
        AssertString("At least one index per job");
        minIndicesPerJob = 1;
    }
    if (count < 0)
        count = 0;
    // The + 1 gives an empty index range one job. For 1000 indices, 100 per job and 4 workers: 11,
    // cut to 2 * 4 + 2 = 10.
    int jobs = count / minIndicesPerJob + 1;
    const int most = 2 * workers + 2;
    if (jobs > most)
        jobs = most;
    if (jobs > kMaxBlockRanges)
        jobs = kMaxBlockRanges;
    return jobs;
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int count, int minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, count,
                                CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob));
}

int ConfigureBlockRanges(BlockRange* ranges, int count, int jobs)
{
    if (jobs < 1)
    {
        AssertString("A split needs at least one range");
        jobs = 1;
    }
    if (count < 0)
        count = 0;
    // 10 items in 4 ranges: perJob is 2, the starts are 0, 2, 4 and 6, and the last range holds 4.
    const int perJob = count / jobs;
    for (int i = 0; i < jobs; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i == jobs - 1 ? count - i * perJob : perJob;
        ranges[i].rangesTotal = jobs;
    }
    return jobs;
}
