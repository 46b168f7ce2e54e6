#pragma once

#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Types.h"
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"

// The job queue: small units of work (a function and a data pointer) run by a pool of worker
// threads. Jobs live in groups; a group completes when all its jobs have run and may name a
// completion function and a group it depends on. Waiting never just blocks: the waiter claims
// and runs the group's jobs itself. Every shared structure is lock-free.

// A job record, pooled. The job stack and the group's chain link it through the node's next;
// the node's data words hold the function, its data and the group. A for-each record stands for
// a run of consecutive indices (one call each), so that a large for-each costs a few records per
// thread instead of one per index.
class JobInfo : public AtomicNode
{
  public:
    enum : UInt32
    {
        kForEachBit = 0x80000000u
    };

    JobFunc* GetFunction() const { return reinterpret_cast<JobFunc*>(data[0]); }
    JobForEachFunc* GetForEachFunction() const { return reinterpret_cast<JobForEachFunc*>(data[0]); }
    void* GetUserData() const { return data[1]; }
    JobGroup* GetGroup() const { return static_cast<JobGroup*>(data[2]); }
    UInt32 GetIndex() const { return m_Index; }
    // The jobs this record stands for: 1, or the length of a for-each run.
    UInt32 GetJobCount() const { return m_JobCount; }
    bool IsSingleSpeculative() const { return AtomicLoadSpeculativeWord(&m_JobCount) == 1; }
    // Records that follow this one in its piece of the group's chain: the whole chain as created,
    // or the piece it went onto a job stack with. A run taken with this record off a job stack
    // holds at most that many more, so that it stops at the piece's last record without a look at
    // the line of the record below it.
    UInt32 GetFollowersSpeculative() const { return AtomicLoadSpeculativeWord(&m_Followers); }
    void SetFollowers(UInt32 followers) { m_Followers = followers; }
    // For a record another thread may have taken and be rewriting (see AtomicLoadSpeculative).
    bool IsForEachSpeculative() const { return (AtomicLoadSpeculativeWord(&m_Index) & kForEachBit) != 0; }
    JobInfo* NextJob() const { return static_cast<JobInfo*>(Next()); }

    void SetPlain(JobFunc* function, void* userData)
    {
        data[0] = reinterpret_cast<void*>(function);
        data[1] = userData;
        m_Index = 0;
        m_JobCount = 1;
    }
    // The function and data only, of a record already set plain.
    void SetFunction(JobFunc* function, void* userData)
    {
        data[0] = reinterpret_cast<void*>(function);
        data[1] = userData;
    }
    // Called as function(userData, index) for index .. index + count - 1; all below 2^31.
    void SetForEach(JobForEachFunc* function, void* userData, UInt32 index, UInt32 count = 1)
    {
        data[0] = reinterpret_cast<void*>(function);
        data[1] = userData;
        m_Index = index | kForEachBit;
        m_JobCount = count;
    }
    void SetGroup(JobGroup* group) { data[2] = group; }
    // The group and job records the creating thread expected to hand out a few groups later.
    // A thread that waits for groups in the order it created them claims long-created, cold
    // records one after another; fetching these ahead lets those misses overlap. Hints only:
    // they may be stale or freed by the time they are read, and are only ever prefetched.
    void SetAhead(const void* group, const void* job)
    {
        __atomic_store_n(&m_Ahead[0], group, __ATOMIC_RELAXED);
        __atomic_store_n(&m_Ahead[1], job, __ATOMIC_RELAXED);
    }
    void SetAheadIfChanged(const void* group, const void* job)
    {
        if (__atomic_load_n(&m_Ahead[0], __ATOMIC_RELAXED) != group ||
            __atomic_load_n(&m_Ahead[1], __ATOMIC_RELAXED) != job)
            SetAhead(group, job);
    }
    void PrefetchAhead() const
    {
        __builtin_prefetch(m_Ahead[0]);
        __builtin_prefetch(m_Ahead[1]);
    }
    // The other records of a many-job group keep the same two words for a walk down the chain
    // instead: the records kChainAhead and 2 * kChainAhead links further on. A thread taking a run
    // off a job stack reads record after record through their links; where the records were
    // written on another processor each read is a miss, and fetching these ahead lets the misses
    // overlap instead of following one another. Hints too (the record may be another thread's).
    enum
    {
        kChainAhead = 4
    };
    void SetChainAhead(int far, const void* record) { __atomic_store_n(&m_Ahead[far], record, __ATOMIC_RELAXED); }
    void PrefetchChainAheadSpeculative() const
    {
        __builtin_prefetch(AtomicLoadSpeculative(&m_Ahead[0]));
        __builtin_prefetch(AtomicLoadSpeculative(&m_Ahead[1]));
    }
    // Only a one-job record with kChainAhead followers or more holds chain hints (the first of a
    // small group holds its group hints instead).
    void PrefetchChainIfHintedSpeculative() const
    {
        if (GetFollowersSpeculative() >= kChainAhead && IsSingleSpeculative())
            PrefetchChainAheadSpeculative();
    }

  private:
    UInt32 m_Index;     // bit 31: a for-each job called with bits 0 to 30
    UInt32 m_JobCount;  // jobs (for-each indices from m_Index on) the record stands for
    UInt32 m_Followers; // records after this one in its piece of the group's chain
    const void* m_Ahead[2];
};

// A group record, pooled together with its pool node: one cache line, so that a group's words
// share no line with another group's.
struct alignas(64) JobGroup
{
    enum : UInt32
    {
        kQueuedFlag = 0x80000000u,
        kCountMask = 0x7FFFFFFFu
    };

    JobInfo* FirstJob() { return static_cast<JobInfo*>(m_List.Peek()); }
    JobInfo* LastJob() { return m_LastJob; }
    // alsoWhenDropped: run it too when the queue drops the group's jobs unrun (at its
    // destruction), for a completion that frees what the group owns; others run only after jobs.
    void SetCompletionFunction(JobFunc* function, void* userData, bool alsoWhenDropped = false)
    {
        m_CompletionFunction = function;
        m_CompletionData = userData;
        m_DependencyBits = (m_DependencyBits & ~kRunsCompletionWhenDropped) |
                           (alsoWhenDropped ? kRunsCompletionWhenDropped : 0);
    }
    bool RunsCompletionWhenDropped() const { return (m_DependencyBits & kRunsCompletionWhenDropped) != 0; }
    // A one-job group kept by the thread that made it, for its next one-job group: whoever
    // finishes it leaves both records where they are instead of pooling them (see JobCells).
    void Keep() { m_DependencyBits |= kKeptByScheduler; }
    bool IsKept() const { return (m_DependencyBits & kKeptByScheduler) != 0; }
    // Clears the marks above: set the completion and the keeping after.
    void SetDependency(JobGroupID dependency)
    {
        m_DependencyBits = reinterpret_cast<uintptr_t>(dependency.group);
        m_DependencyTag = dependency.tag;
    }
    // Completes before any job of this group runs.
    JobGroupID GetDependency() const
    {
        return JobGroupID(reinterpret_cast<JobGroup*>(m_DependencyBits & ~kMarkBits), m_DependencyTag);
    }

    AtomicList m_List;             // (first unclaimed job, tag); changed only as one cell
    JobInfo* m_LastJob;            // end of the job chain
    JobFunc* m_CompletionFunction; // called once by the thread finishing the last job
    void* m_CompletionData;
    AtomicNode* m_PoolNode; // data[0] points back here; pooled, queued and chained through it
    // The dependency's group, with the drop mark in bit 0 and the kept mark in bit 1 (groups are
    // 64-byte aligned): the record has no byte to spare.
    uintptr_t m_DependencyBits;
    static constexpr uintptr_t kRunsCompletionWhenDropped = 1;
    static constexpr uintptr_t kKeptByScheduler = 2;
    static constexpr uintptr_t kMarkBits = 3;
    int m_DependencyTag;
    volatile UInt32 m_ActiveCount; // unfinished jobs, plus kQueuedFlag while the node is queued
};
static_assert(sizeof(JobGroup) == 64, "a group record fills one cache line");

struct JobSlotRing;
struct JobCells;
struct JobRingClaim;

class JobQueue
{
  public:
    enum JobQueuePriority
    {
        kNormalQueuePriority = 0, // the group is queued: first in, first out
        kHighQueuePriority = 1,   // the jobs go straight onto the job stack
    };
    typedef int JobQueueFlags; // bit 1 is kept; no other bit is used

    JobQueue(unsigned int workerCount, int firstProcessor, JobQueueFlags flags, const char* threadName);
    // Joins the workers (WorkLoop reads the queue until it returns).
    ~JobQueue();
    // Asks the workers to end and waits for each at most seconds (a quit must end): false, with an
    // error naming each one still in a job, which then keeps using the queue; it must outlive them.
    bool StopWorkers(double seconds);

    // A group of jobCount job records whose functions the caller sets. When previous is given,
    // its pool node is linked to the new group's (a chain for ScheduleGroups).
    JobGroup* CreateGroup(unsigned int jobCount, JobGroupID dependency, JobGroup* previous = nullptr);
    JobGroup* CreateJob(JobFunc* function, void* userData, JobGroupID dependency,
                        JobGroup* previous = nullptr);
    // CreateJob with the queued flag already set: for ScheduleGroups at normal priority.
    JobGroup* CreateJobBatch(JobFunc* function, void* userData, JobGroupID dependency,
                             JobGroup* previous = nullptr);
    // count for-each jobs with indices 0 to count - 1; completion(userData) after the last.
    JobGroup* CreateJobsForEach(JobForEachFunc* function, void* userData, unsigned int count,
                                JobFunc* completion, JobGroupID dependency, JobGroup* previous = nullptr);

    // count plain jobs, job i running jobs[i], built as a for-each group is: a few records per
    // thread, each standing for a run of consecutive jobs of the group's own copy of the array
    // (the caller's may go once this returns), freed when the group completes or, when its jobs
    // never run, when the queue drops them. One record per job cost a line handed between the
    // scheduling and the running thread per job, twice. Null for a count of 0.
    JobGroup* CreateDifferentJobs(const Job* jobs, unsigned int count, JobGroupID dependency);

    // A group without jobs is not scheduled and yields the null ID.
    JobGroupID ScheduleGroup(JobGroup* group, JobQueuePriority priority);
    // The chain first..last at once. At normal priority every group must carry the queued flag.
    void ScheduleGroups(JobGroup* first, JobGroup* last, int count, JobQueuePriority priority);
    JobGroupID ScheduleJob(JobFunc* function, void* userData, JobGroupID dependency,
                           JobQueuePriority priority);
    JobGroupID ScheduleJobsForEach(JobForEachFunc* function, void* userData, unsigned int count,
                                   JobFunc* completion, JobGroupID dependency, JobQueuePriority priority);
    // The null ID for a count of 0.
    JobGroupID ScheduleDifferentJobs(const Job* jobs, unsigned int count, JobGroupID dependency,
                                     JobQueuePriority priority);

    // Runs the group's jobs (and its dependency's) on the calling thread as far as it can, then
    // waits for the rest. Never wait for the initial group's ID.
    void WaitForJobGroup(JobGroupID id);
    bool HasJobGroupCompleted(JobGroupID id);

    // A job from the stack, else a group from the queue; true when one ran.
    bool ExecuteOneJob();
    bool ExecuteJobFromHighPriorityStack();
    bool ExecuteJobFromQueue();

    JobGroupID GetJobGroupID(JobGroup* group);
    // Jobs in the group's unclaimed list.
    int CountGroup(JobGroup* group);
    // Groups in the chain first..last.
    int CountGroups(JobGroup* first, JobGroup* last);
    // Signals min(n, worker count) sleeping workers.
    void Wake(unsigned int n);
    void SetThreadPriority(ThreadPriority priority);
    // With no workers: takes one group off the queue, publishes its unclaimed jobs on the stack
    // and drops the queue's hold on the group.
    void Cleanup();

    unsigned int GetWorkerCount() const { return m_WorkerCount; }
    JobGroupID GetInitialGroupID() const { return m_InitialGroupID; }

    // True for the address of a job record (of the slabs records are carved from), at its start:
    // the only nodes a run taken off a job stack follows.
    static bool OwnsJobRecord(const void* p);

    static AtomicStack* g_GroupPool; // recycled group nodes; data[0] is the group
    static AtomicStack* g_JobPool;   // recycled job records

  private:
    friend struct JobRingClaim;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    static void* WorkLoop(void* queue);
    // A worker's take: a run of jobs from the stack, else a group from the queue (with the groups
    // done while queued right behind it); false when there was none. spinning: the worker is
    // counted as idle and stops being so when it runs.
    // allRings: the other workers' rings too, else a worker's own only unless groups are queued
    // (a job in any ring comes before them).
    bool RunWork(bool spinning, bool allRings = true);
    // CreateGroup with every job set to function(userData), or to forEach(userData, index).
    JobGroup* CreateGroupOf(unsigned int jobCount, JobGroupID dependency, JobGroup* previous,
                            JobFunc* function, JobForEachFunc* forEach, void* userData);
    // Runs the run of records first.. of one group (linked through next), then takes their jobs
    // off the group's count together with queuedFlag; 1 when that completed the group.
    int Exec(JobInfo* first, unsigned int jobs, int doneTag, UInt32 queuedFlag);
    // Runs a job popped from the stack; takes and runs a group whose node was dequeued.
    void ExecuteStackJob(AtomicNode* node);
    void ExecuteQueuedGroup(AtomicNode* node);
    void StopSpinning();
    void WakeHelperForWaitingWork();
    void ResolveDependency(JobGroupID id);
    // Claims and runs id's group on this thread; true when a run here completed it. spread: a
    // claim spreads the group's jobs over every stack (see PushSpread), else they go as one chain.
    bool HelpGroup(JobGroupID id, bool spread);
    // A run of id's jobs from the stack (its length in jobs); other jobs on the way go back.
    // topFirst: take the top first while it is one of id's; cleared when it is not.
    JobInfo* Pop(JobGroupID id, unsigned int& jobs, bool& topFirst);
    void PushJobs(JobInfo* first, JobInfo* last);
    // The rest of a group just claimed, first..last (one group's records in their chain), in
    // consecutive pieces over the stacks: one piece a stack, from the pusher's own on.
    void PushSpread(JobInfo* first, JobInfo* last);
    // The stack this thread pushes onto: a worker's own, else the next one round-robin.
    AtomicStack* PushStack();
    // The rings of a thread that is not one of the workers, one per stack (claimed at its first
    // use); null when every set is another thread's.
    JobSlotRing* OwnRing();
    // A single job onto the calling thread's rings, round-robin; false when it has none or they are full.
    bool PushToOwnRings(JobInfo* job);
    // A one-job group from the calling thread's kept records (see JobCells); null when it has
    // none free or is a worker.
    JobGroup* CreateKeptJob(JobFunc* function, void* userData, JobGroupID dependency, JobQueuePriority priority);
    // A job from the rings, newest first in each: of id's running group when id is given, else any.
    // allRings false: a worker looks at its own rings only.
    JobInfo* TakeFromRings(const JobGroupID* id, bool allRings = true);
    bool AnyRingJobs(bool allRings = true) const;
    bool AnyStackedJobs(bool allRings = true) const;
    // behindWaitingWork: one job was added while other work was waiting to be taken.
    void Signal(unsigned int n, bool behindWaitingWork = false);
    bool AnyWorkerSleeping() const;
    // Dequeues and releases the oldest groups while their jobs have all been taken (at most
    // AtomicQueue::kMaxRun); true when it released any.
    bool ReleaseTakenGroups();
    // Drops the queue's hold on a group whose node was dequeued; recycles it when nothing else holds it.
    void ReleaseQueuedGroup(JobGroup* group);
    static void RecycleGroup(JobGroup* group);
    // At destruction: gives back a job that will never run, completing its group's count.
    void DropJob(JobInfo* job);

    // The job stack, split in one last-in-first-out stack per worker (one without workers): a
    // worker pushes onto and pops from its own, other threads push round-robin, and a worker with
    // an empty stack takes from the others. One shared top for every worker made each take a
    // fight over one line.
    AtomicStack** m_JobStacks;
    unsigned int m_StackCount;
    // With workers, one stack more for each thread other than the workers that claimed rings
    // (same index as its set), for the share it keeps of a group it spreads: it takes from its
    // own first, the workers right after theirs. Split so, the same thread scheduling the same
    // group runs the same jobs every time and each worker's piece lies on its own stack, so that
    // a job's data stays on one processor from one pass to the next; before, the split turned
    // with every schedule. One stack shared by every such thread mixed their shares: a waiter
    // found another's on top and ran it. A thread without rings keeps no share.
    AtomicStack* m_SchedulersStacks[4];
    // The calling thread's schedulers' stack, if it claimed one (never claims).
    AtomicStack* OwnSchedulersStack() const;
    // The stacks in the order the calling thread takes from them: a worker its own, the
    // schedulers' claimed so far, then the other workers'; any other thread its own schedulers'
    // stack (own, may be null) and then the workers' from the first on. stacks: the count.
    unsigned int TakeStackCount(bool worker, AtomicStack* own) const;
    AtomicStack* TakeStack(unsigned int i, unsigned int stacks, bool worker, AtomicStack* own) const;
    // Every stack, for scans that take from none in particular; null for a schedulers' one never made.
    unsigned int AllStackCount() const;
    AtomicStack* AnyStack(unsigned int i) const;
    unsigned int m_NextWorker;   // hands each starting worker its own stack
    // Single jobs that other threads (the main thread, a loading thread) schedule at high
    // priority go into rings of slots of their own instead, one per stack, filled round-robin: a
    // push is two plain stores, where the swap of a stack's top waited for the line from the
    // worker that popped last. Rings hand out the newest job first too; takers look at them after
    // the stacks, a worker at its own first. m_StackCount rings per thread, kept while the queue lives.
    JobSlotRing* m_Rings;
    volatile int m_RingsUsed;    // sets of rings claimed so far, the first ones of the array
    // Each set's kept one-job groups, made at the set's first one-job group; only the set's
    // owner reads them, and the destructor. They pass with the set to its next owner.
    JobCells* m_Cells[4]; // one per set of rings
    UInt32 m_Serial;             // tells queues built at one address apart in the threads' ring cache
    JobQueue* m_NextLive;        // the live queues, for a thread that ends to give up its ring sets
    bool m_ProcessBarrier;       // workers going to sleep run a barrier on every thread for the rings
    AtomicQueue* m_GroupQueue;   // pool nodes of groups scheduled at normal priority
    JobGroupID m_InitialGroupID; // a jobless group: the default "no dependency", never waited for
    unsigned int m_WorkerCount;
    Thread* m_Threads;             // m_WorkerCount workers
    PlatformSemaphore m_Semaphore; // sleeping workers wait here
    // Each 128 bytes from the others and from the fields every job reads (a line and the one
    // fetched with it): the spinning count changes whenever a worker runs out of work, the
    // sleeping count only when one sleeps.
    alignas(128) volatile int m_SleepingWorkers; // workers at or past announcing that they will wait
    alignas(128) volatile int m_SpinningWorkers; // idle workers still checking for work before they sleep
    alignas(128) volatile bool m_Quit;
    UInt8 m_Flags; // bit 1 of the construction flags
};

// The global queue, built during graphics start-up: one worker fewer than the physical cores, at
// most 128; the calling (main) thread is pinned to processor 0.
void CreateJobQueue();
// The same with a given worker count (clamped to 0..128): tests and benchmarks that measure the
// split of work by worker count.
void CreateJobQueue(int workerCount);
void DestroyJobQueue();
JobQueue* GetJobQueue();
