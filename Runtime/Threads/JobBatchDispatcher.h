#pragma once

#include "Runtime/Threads/JobFence.h"

// Collects many dependent jobs and hands them to the job queue in one operation, as one chain of
// groups at normal priority. Each job exists (and its dependency is fixed) as soon as it is
// scheduled, so its fence may be waited for before the kick: the waiter runs the job itself.
// Belongs to the thread that fills it.
class JobBatchDispatcher
{
  public:
    enum
    {
        kUnlimitedJobs = -1,
        kWorkerCountJobs = -2
    };

    // maxJobs: kick after that many jobs; kUnlimitedJobs only on KickJobs or destruction;
    // kWorkerCountJobs the queue's worker count, at least 1. Priority bit 1 makes jobs without a
    // dependency pass the null ID.
    explicit JobBatchDispatcher(JobPriority priority = kNormalJobPriority, int maxJobs = kUnlimitedJobs);
    ~JobBatchDispatcher();

    // Completes the fence if needed, then holds back one job that runs after dependsOn (no
    // dependency when it is empty); the fence stands for the new job.
    void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn);
    void KickJobs();

  private:
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    JobGroup* m_FirstGroup; // the held-back chain
    JobGroup* m_LastGroup;
    JobGroupID m_DefaultDependency; // the queue's initial group, or null
    int m_MaxJobs;                  // kUnlimitedJobs: no limit
    int m_JobCount;                 // held back
};

// One slice of an index range split into jobs.
struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal; // the number of ranges of the split
};

// 1 without workers; otherwise count / minIndicesPerJob + 1, at most 2 x workers + 2 and at most 16.
int CalculateJobCountWithMinIndicesPerJob(int count, int minIndicesPerJob);
// Fills ranges (room for 16) with that many slices of count items; the last takes the remainder.
// Returns the number of ranges.
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int count, int minIndicesPerJob);
// The same split into jobs ranges; returns jobs.
int ConfigureBlockRanges(BlockRange* ranges, int count, int jobs);
