/*
 * Turns fence calls into groups on the job queue, or runs the work on the caller when there is no
 * queue. The public schedule functions lead to three internal ones, which complete the old fence,
 * choose the dependency and store the new group's ID in the fence. A job set gathers the fences of
 * its members in a heap record, and its final job waits for them and frees that record. The calls
 * must come in the order BeginJobSet, ScheduleForEachJobSet, EndJobSet.
 */
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The job-set record: a header, then capacity fence slots.
struct JobSetRecord
{
    int capacity;
    // Slots filled so far, from the front; it never passes capacity.
    int count;
    int ended;
    // Makes the header 4 * 4 = 16 bytes, so the slots behind it keep the 16-byte alignment of the
    // allocation.
    int padding;

    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }
};

inline JobQueue::JobQueuePriority QueuePriority(JobPriority priority)
{
    // A bit test, so kHighNoDependencyJobPriority (3) goes to the high queue as well.
    return (priority & kHighJobPriority) != 0 ? JobQueue::kHighQueuePriority : JobQueue::kNormalQueuePriority;
}

JobGroupID DependencyFor(JobQueue& queue, const JobFence* dependsOn, JobPriority priority)
{
    // A real dependency wins over the priority bit, which only decides what an absent or empty one
    // means.
    if (dependsOn != nullptr && !dependsOn->IsEmpty())
        return dependsOn->id;
    if ((priority & kNoDependencyJobPriority) != 0)
        return JobGroupID();
    return queue.GetInitialGroupID();
}

// Without a queue (before graphics start-up or after clean-up) the work runs at once on the caller.
JobQueue* QueueOrRunHere()
{
    JobQueue* queue = GetJobQueue();
    AssertMsg(queue != nullptr, "Jobs scheduled without a job queue run on the calling thread");
    // Null tells the caller to run the work itself; the fence then stays empty and counts as done.
    return queue;
}

void ScheduleJobInternal(JobFence& fence, JobFunc* function, void* userData, const JobFence* dependsOn,
                         JobPriority priority)
{
    // Has to come before fence.id is overwritten, or the earlier group could no longer be waited
    // for through this fence. If dependsOn is the same fence, it is empty by the time
    // DependencyFor reads it.
    SyncFence(fence);
    JobQueue* queue = QueueOrRunHere();
    if (queue == nullptr)
    {
        function(userData);
        return;
    }
    fence.id = queue->ScheduleJob(function, userData, DependencyFor(*queue, dependsOn, priority),
                                  QueuePriority(priority));
}

void ScheduleDifferentJobsInternal(JobFence& fence, const Job* jobs, int count, const JobFence* dependsOn,
                                   JobPriority priority)
{
    // Tested before the sync, so older work in the fence is neither waited for nor dropped. The
    // for-each version differs: there a count of 0 still syncs and schedules.
    if (count <= 0)
        return;
    SyncFence(fence);
    JobQueue* queue = QueueOrRunHere();
    if (queue == nullptr)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    fence.id = queue->ScheduleDifferentJobs(jobs, (unsigned int)count, DependencyFor(*queue, dependsOn, priority),
                                            QueuePriority(priority));
}

void ScheduleForEachInternal(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                             const JobFence* dependsOn, JobFunc* combine, JobPriority priority)
{
    SyncFence(fence);
    // Cast to unsigned, a count of -1 would become 4294967295 iterations. With 0 the combine step
    // still has its turn.
    if (count < 0)
        count = 0;
    JobQueue* queue = QueueOrRunHere();
    if (queue == nullptr)
    {
        for (int i = 0; i < count; ++i)
            function(userData, (unsigned int)i);
        if (combine != nullptr)
            combine(userData);
        return;
    }
    fence.id =
        queue->ScheduleJobsForEach(function, userData, (unsigned int)count, combine,
                                   DependencyFor(*queue, dependsOn, priority), QueuePriority(priority));
}
} // namespace

void ClearFenceWithoutSync(JobFence& fence)
{
    // Drops only the handle; the work itself carries on.
    fence.id = JobGroupID();
}

void CompleteFenceInternal(JobFence& fence)
{
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForJobGroup(fence.id);
    ClearFenceWithoutSync(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    // Only a poll: the fence keeps its ID, so a later SyncFence still goes through the queue.
    if (fence.IsEmpty())
        return true;
    JobQueue* queue = GetJobQueue();
    return queue == nullptr || queue->HasJobGroupCompleted(fence.id);
}

void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, JobPriority priority)
{
    ScheduleJobInternal(fence, function, userData, nullptr, priority);
}

void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependsOn,
                        JobPriority priority)
{
    ScheduleJobInternal(fence, function, userData, &dependsOn, priority);
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, JobPriority priority)
{
    ScheduleDifferentJobsInternal(fence, jobs, count, nullptr, priority);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count,
                                            const JobFence& dependsOn, JobPriority priority)
{
    ScheduleDifferentJobsInternal(fence, jobs, count, &dependsOn, priority);
}

void ScheduleForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count, JobFunc* combine,
                     JobPriority priority)
{
    ScheduleForEachInternal(fence, function, userData, count, nullptr, combine, priority);
}

void ScheduleForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                            const JobFence& dependsOn, JobFunc* combine, JobPriority priority)
{
    ScheduleForEachInternal(fence, function, userData, count, &dependsOn, combine, priority);
}

int GetJobQueueThreadCount()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? (int)queue->GetWorkerCount() : 0;
}

// ---------------------------------------------------------------------------------------------
// Job sets

void BeginJobSet(JobFence& setFence, int capacity)
{
    SyncFence(setFence);
    // A negative capacity would turn into a huge size_t below. With 0 there are no slots, and each
    // member is finished inside ScheduleForEachJobSet.
    if (capacity < 0)
        capacity = 0;
    const size_t size = sizeof(JobSetRecord) + sizeof(JobFence) * (size_t)capacity;
    JobSetRecord* record = static_cast<JobSetRecord*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, size, 16));
    if (record == nullptr)
        return; // reported by the memory manager; the members below then run as plain fences
    record->capacity = capacity;
    record->count = 0;
    record->ended = 0;
    record->padding = 0;
    // The fence is no longer empty, but its group is not a real JobGroup: until EndJobSet it must
    // not be synced or used as a dependency, since the queue would read the record as a group.
    setFence.id = JobGroupID(reinterpret_cast<JobGroup*>(record), 0);
}

void ScheduleForEachJobSet(JobFence& setFence, JobForEachFunc* function, void* userData, int count,
                           JobFunc* combine, const JobFence& dependsOn, JobPriority priority)
{
    JobSetRecord* record = reinterpret_cast<JobSetRecord*>(setFence.id.group);
    // Starts empty, so the sync inside the schedule call has nothing to wait for.
    JobFence member;
    ScheduleForEachDepends(member, function, userData, count, dependsOn, combine, priority);
    if (record != nullptr && record->count < record->capacity)
        record->Fences()[record->count++] = member;
    else
    {
        // No slot (or no record): the set could not stand for this work, so finish it here.
        AssertMsg(record == nullptr, "More for-each schedules than the job set's capacity");
        SyncFence(member);
    }
    // The ID now lives in a slot or its work is finished, so the local handle can go.
    ClearFenceWithoutSync(member);
}

void EndJobSet(JobFence& setFence, JobPriority priority)
{
    JobSetRecord* record = reinterpret_cast<JobSetRecord*>(setFence.id.group);
    // Must precede ScheduleJob, whose sync would otherwise wait on the record as if it were a
    // group.
    ClearFenceWithoutSync(setFence);
    // Without a record each member was already completed when it was scheduled, so the empty fence
    // is correct.
    if (record == nullptr)
        return;
    record->ended = 1;
    // The record now belongs to the job and must not be touched afterwards: without a queue the
    // job runs, and frees it, before this call returns.
    ScheduleJob(setFence, WaitForJobSetJob, record, priority);
}

void WaitForJobSetJob(void* data)
{
    JobSetRecord* record = static_cast<JobSetRecord*>(data);
    JobQueue* queue = GetJobQueue();
    for (int i = 0; i < record->count; ++i)
        if (queue != nullptr)
            queue->WaitForJobGroup(record->Fences()[i].id);
    // Only after the last wait, because the loop reads the member IDs from this memory.
    ORVEX_FREE(kMemTempJobAlloc, record);
}
