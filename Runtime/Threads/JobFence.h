#pragma once

// Scheduling work on the job queue through fences: a fence is a handle on scheduled work.
// Scheduling into a fence first completes what it still held; completing it waits for the work,
// helping to run it. Job sets bundle several for-each schedules under one fence.

struct JobGroup;

typedef void JobFunc(void*);
typedef void JobForEachFunc(void*, unsigned int);

// A group and the tag it will carry once complete. A null group means no group and counts as
// completed. The tag compares modulo 2^32.
struct JobGroupID
{
    JobGroup* group;
    int tag;

    JobGroupID()
        : group(nullptr)
        , tag(0)
    {
    }
    JobGroupID(JobGroup* g, int t)
        : group(g)
        , tag(t)
    {
    }
    bool operator==(const JobGroupID& o) const { return group == o.group && tag == o.tag; }
    bool operator!=(const JobGroupID& o) const { return !(*this == o); }
};

// Empty when the group is null. While a job set is open, the group field holds the set's record.
struct JobFence
{
    JobGroupID id;

    bool IsEmpty() const { return id.group == nullptr; }
};

struct Job
{
    JobFunc* function;
    void* userData;
};

enum JobPriority
{
    kNormalJobPriority = 0,       // the group is queued, first in first out
    kHighJobPriority = 1,         // the jobs go straight onto the job stack
    kNoDependencyJobPriority = 2, // pass the null ID, not the queue's initial group, for "no dependency"
    kHighNoDependencyJobPriority = 3,
};

void ClearFenceWithoutSync(JobFence& fence);
// Waits for a non-empty fence (helping to run its jobs), then empties it.
void CompleteFenceInternal(JobFence& fence);
inline void SyncFence(JobFence& fence)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
}
// True for an empty fence.
bool IsFenceDone(const JobFence& fence);

void ScheduleJob(JobFence& fence, JobFunc* function, void* userData,
                 JobPriority priority = kNormalJobPriority);
// No dependency when dependsOn is empty.
void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                        JobPriority priority = kNormalJobPriority);
// One group of count plain jobs, job i running jobs[i]. A count of 0 leaves the fence alone.
void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count,
                                     JobPriority priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count,
                                            const JobFence& dependsOn,
                                            JobPriority priority = kNormalJobPriority);
// function(userData, i) for i in 0..count - 1, then combine(userData) once (combine may be null).
void ScheduleForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count, JobFunc* combine,
                     JobPriority priority = kNormalJobPriority);
void ScheduleForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                            const JobFence& dependsOn, JobFunc* combine,
                            JobPriority priority = kNormalJobPriority);
// The job queue's worker count (0 without a queue).
int GetJobQueueThreadCount();

// Job sets: between BeginJobSet and EndJobSet the fence stands for an open set of at most
// capacity for-each schedules; after EndJobSet it stands for all of them.
void BeginJobSet(JobFence& setFence, int capacity);
void ScheduleForEachJobSet(JobFence& setFence, JobForEachFunc* function, void* userData, int count,
                           JobFunc* combine, const JobFence& dependsOn,
                           JobPriority priority = kNormalJobPriority);
void EndJobSet(JobFence& setFence, JobPriority priority = kNormalJobPriority);
// The set's final job: waits for every member, then frees the record.
void WaitForJobSetJob(void* record);
