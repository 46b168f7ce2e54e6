#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/ProcessMemoryBarrier.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <cstring>
#include <new>
#include <sched.h>

AtomicStack* JobQueue::g_GroupPool = nullptr;
AtomicStack* JobQueue::g_JobPool = nullptr;

namespace
{
JobQueue* g_Queue = nullptr;
// A queue whose workers did not stop at its destruction: left, with the record pools, to the
// workers still in their jobs and to the process's exit.
JobQueue* s_AbandonedQueue = nullptr;

const int kMaxWorkerThreads = 128;
// Checks of the stack and the queue, a pause apart, when a worker runs out of work.
const int kIdleChecksBeforeSleep = 200;
// How long an idle worker keeps checking for work, yielding between checks, after the checks
// above and before it sleeps.
const uint64_t kIdleYieldNanoseconds = 200000;
// Pauses an idle worker waits after losing a race for work, doubled per lost race up to this.
const unsigned int kMaxIdleBackoff = 64;
// Of an idle worker's checks, one in this many looks at the other workers' rings too.
const int kChecksPerRingScan = 8;

// Tags compare modulo 2^32.
inline int TagPlus(int tag, int n)
{
    return (int)((UInt32)tag + (UInt32)n);
}

inline JobGroup* GroupOfNode(AtomicNode* node)
{
    return static_cast<JobGroup*>(node->data[0]);
}

// Job records are carved out of slabs that live until the pools are destroyed, and never freed one
// by one: a run read off a job stack may follow the link of a record another thread has taken,
// and only addresses of records in the slabs are followed (IsJobRecord), so such a read always
// lands on a record's words, never on memory handed to someone else.
struct JobRecordSlabs
{
    enum
    {
        kMaxSlabs = 32,
        kFirstSlabRecords = 256,
        kLargestSlabRecords = 1 << 16
    };
    // A line per record: records in use by different threads share no line.
    static const size_t kStride = (sizeof(JobInfo) + 63) & ~(size_t)63;

    char* begin[kMaxSlabs];
    char* end[kMaxSlabs];
    unsigned int count;      // slabs published (release); readers walk this many
    char* cursor;            // next free record of the newest slab; under lock
    unsigned int generation; // counts the frees, so that a thread's list of freed records is dropped
    volatile int lock;

    bool Contains(const void* p) const
    {
        const unsigned int slabs = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
        for (unsigned int i = 0; i < slabs; ++i)
        {
            if (p >= begin[i] && p < end[i])
                return (size_t)((const char*)p - begin[i]) % kStride == 0;
        }
        return false;
    }

    void* Take()
    {
        AtomicSpinLock(&lock);
        if (count == 0 || cursor + kStride > end[count - 1])
        {
            if (count == kMaxSlabs)
            {
                AtomicSpinUnlock(&lock);
                return nullptr;
            }
            size_t records = (size_t)kFirstSlabRecords << count;
            if (records > kLargestSlabRecords)
                records = kLargestSlabRecords;
            char* slab = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemThread, records * kStride, 64));
            if (slab == nullptr)
            {
                AtomicSpinUnlock(&lock);
                return nullptr;
            }
            begin[count] = slab;
            end[count] = slab + records * kStride;
            cursor = slab;
            __atomic_store_n(&count, count + 1, __ATOMIC_RELEASE);
        }
        void* record = cursor;
        cursor += kStride;
        AtomicSpinUnlock(&lock);
        return record;
    }

    // Only when no queue and no pool is left to reach a record.
    void FreeAll()
    {
        AtomicSpinLock(&lock);
        const unsigned int slabs = count;
        __atomic_store_n(&count, 0u, __ATOMIC_RELEASE);
        for (unsigned int i = 0; i < slabs; ++i)
            ORVEX_FREE(kMemThread, begin[i]);
        cursor = nullptr;
        __atomic_add_fetch(&generation, 1u, __ATOMIC_RELEASE);
        AtomicSpinUnlock(&lock);
    }
};
JobRecordSlabs g_JobSlabs;

inline bool IsJobRecord(const void* p)
{
    return g_JobSlabs.Contains(p);
}

// Set once the thread gave its lists back as it ends (ThreadPools).
thread_local bool t_PoolsGivenBack = false;

// A thread's own short list of records in front of a global pool. Records are created on one
// thread and recycled on another, so taking and giving back each one through the shared pool
// costs a cache-line transfer per record; here they move in batches.
struct LocalPool
{
    enum
    {
        kBatch = 64,
        kLookahead = 8
    };
    AtomicNode* head = nullptr;
    int count = 0; // records pushed here and not spilled yet (a lower bound of the list's length)
    // The last kLookahead records pushed since the last pop, by push count: the one pushed
    // kLookahead pushes before a record lies that many pops after it, here or, once spilled in
    // batches, in the global pool. A group node's group is kept as it was at its push: the node
    // may have moved on to another thread since.
    struct Pushed
    {
        AtomicNode* node;
        void* group;
    };
    Pushed pushed[kLookahead] = {};
    unsigned int pushRun = 0;
    // Job records only: the slabs' generation the list's records come from. Once the slabs are
    // freed the list refers to nothing and is dropped unread.
    unsigned int generation = 0;

    void DropIfFreed(bool groups)
    {
        const unsigned int current = __atomic_load_n(&g_JobSlabs.generation, __ATOMIC_ACQUIRE);
        if (groups || generation == current)
            return;
        head = nullptr;
        count = 0;
        pushRun = 0;
        generation = current;
    }

    // recordSize: the bytes of the record a node stands for; groups: a group node, whose record
    // is the group data[0] points at. upcoming: the record this list is expected to hand out
    // kLookahead pops later (or at the next pop when no farther link is known); a hint only.
    AtomicNode* Pop(AtomicStack* global, size_t recordSize, bool groups, const void*& upcoming)
    {
        DropIfFreed(groups);
        pushRun = 0;
        upcoming = nullptr;
        if (AtomicNode* node = head)
        {
            head = node->Next();
            // Records most likely come from another thread's cache, and each fetch costs a line
            // transfer: the batch's links say which record lies kLookahead pops ahead, so that
            // it is fetched (for writing) long before it is needed. Without a link, the next
            // node was fetched one pop ago: fetch the one after it and the next group record.
            AtomicNode* ahead = static_cast<AtomicNode*>(__atomic_load_n(&node->data[1], __ATOMIC_RELAXED));
            if (ahead != nullptr)
            {
                Prefetch(ahead, groups ? sizeof(AtomicNode) : recordSize);
                upcoming = ahead;
                if (groups)
                    if (void* group = __atomic_load_n(&node->data[2], __ATOMIC_RELAXED))
                    {
                        Prefetch(group, recordSize);
                        upcoming = group;
                    }
            }
            else if (head != nullptr)
            {
                if (AtomicNode* after = head->Next())
                    Prefetch(after, groups ? sizeof(AtomicNode) : recordSize);
                upcoming = head;
                if (groups)
                {
                    Prefetch(head->data[0], recordSize);
                    upcoming = head->data[0];
                }
            }
            if (count > 0)
                --count;
            return node;
        }
        // Later in the thread's exit (a thread-local destroyed after its lists) one at a time:
        // what the list holds then is lost with the thread.
        if (t_PoolsGivenBack)
            return global->Pop();
        // Everything pooled at once, in one swap; the first record is handed out. Pushes give
        // back batches again, so records keep circulating between the threads.
        AtomicNode* first = global->IsEmpty() ? nullptr : global->PopAll();
        if (first == nullptr)
            return nullptr;
        head = first->Next();
        if (head != nullptr)
            PrefetchLine(head);
        count = 0;
        return first;
    }

    // For writing: the records were last written by the workers that ran them.
    static void PrefetchLine(const void* p) { AtomicPrefetchForWrite(p); }

    static void Prefetch(const void* record, size_t size)
    {
        const char* bytes = static_cast<const char*>(record);
        PrefetchLine(bytes);
        // A record may straddle two lines.
        if (((uintptr_t)bytes & 63) + size > 64)
            PrefetchLine(bytes + 64);
    }

    // The link to the record kLookahead pops ahead, kept in spare words while a record is pooled:
    // data[1], and for a group node data[2] for that node's group.
    // ahead must still be this thread's when its group is read; Push passes the group it kept.
    static void SetAhead(AtomicNode* node, AtomicNode* ahead, bool groups)
    {
        SetAhead(node, ahead, groups && ahead != nullptr ? GroupOfNode(ahead) : nullptr, groups);
    }
    static void SetAhead(AtomicNode* node, AtomicNode* ahead, void* aheadGroup, bool groups)
    {
        __atomic_store_n(&node->data[1], static_cast<void*>(ahead), __ATOMIC_RELAXED);
        if (groups)
            __atomic_store_n(&node->data[2], aheadGroup, __ATOMIC_RELAXED);
    }

    void Push(AtomicStack* global, AtomicNode* node, bool groups)
    {
        DropIfFreed(groups);
        // A record pushed here is popped again last in, first out: the one pushed kLookahead
        // pushes before it comes kLookahead pops after it, unless a pop came in between. Batches
        // spilled from one run of pushes lie in the global pool in the same order, so the link
        // holds across a spill as well.
        Pushed& slot = pushed[pushRun % kLookahead];
        if (pushRun >= kLookahead)
            SetAhead(node, slot.node, slot.group, groups);
        else
            SetAhead(node, nullptr, nullptr, groups);
        slot.node = node;
        slot.group = groups ? GroupOfNode(node) : nullptr;
        ++pushRun;
        node->Link(head);
        head = node;
        if (++count < 2 * kBatch)
            return;
        // The batch leaves with its look-ahead links, set here where its records are in cache.
        AtomicNode* window[kLookahead];
        AtomicNode* last = head;
        for (int i = 0; i < kBatch; ++i)
        {
            if (i > 0)
                last = last->Next();
            if (i >= kLookahead)
                SetAhead(window[i % kLookahead], last, groups);
            window[i % kLookahead] = last;
        }
        // The batch's last records keep their push-time links, into the batch spilled before.
        AtomicNode* kept = last->Next();
        global->PushAll(head, last);
        head = kept;
        count -= kBatch;
    }

    void Spill(AtomicStack* global, bool groups)
    {
        DropIfFreed(groups);
        // Job records belong to the slabs: without a pool to take them they are left there.
        if (!groups && global == nullptr)
            head = nullptr;
        pushRun = 0;
        while (AtomicNode* node = head)
        {
            head = node->Next();
            if (global != nullptr)
            {
                // Pushed one by one, so its link says nothing about the order it is taken in.
                SetAhead(node, nullptr, groups);
                global->Push(node);
            }
            else
            {
                // The queue is gone: nobody else will free these.
                JobGroup* group = GroupOfNode(node);
                group->~JobGroup();
                ORVEX_FREE(kMemThread, group);
                ORVEX_FREE(kMemThread, node);
            }
        }
        count = 0;
    }
};

struct ThreadPools
{
    LocalPool groups;
    LocalPool jobs;
    // A thread that ends gives its records back (or frees them when the queue is gone).
    ~ThreadPools()
    {
        Spill();
        t_PoolsGivenBack = true;
    }
    void Spill()
    {
        groups.Spill(JobQueue::g_GroupPool, true);
        jobs.Spill(JobQueue::g_JobPool, false);
    }
};
thread_local ThreadPools t_Pools;

// The queue whose worker this thread is, and the worker's own stack.
thread_local const JobQueue* t_WorkerOf = nullptr;
thread_local unsigned int t_OwnStack = 0;
// A scheduling thread's next stack: round-robin, kept per thread so that it costs no shared line.
thread_local unsigned int t_NextStack = 0;

inline void RecycleJob(JobInfo* job)
{
    t_Pools.jobs.Push(JobQueue::g_JobPool, job, false);
}

// The longest run of one group's jobs taken off the job stack at once.
const unsigned int kMaxJobRun = 32;
// Records of a for-each group per thread that may run it: a large for-each is cut into this many
// runs of indices per thread, enough for uneven jobs to even out over the threads, and few enough
// that building, handing out and recycling records costs next to nothing per index.
const unsigned int kForEachRecordsPerThread = 8;

// The jobs of a group sit on the stack one after another, in their order. Taking them a run at a
// time costs one swap of the shared stack per run instead of one per job: groups of many short
// jobs (a for-each, one job per object of a pass) would otherwise have every thread take turns at
// the stack's top for each job. A run is at most a quarter of the group's unfinished jobs per
// thread, so that groups of a few long jobs still spread over every thread, and it holds only
// records of the top's group.
struct JobRun
{
    unsigned int threads;
    unsigned int operator()(AtomicNode* top) const
    {
        JobGroup* group = static_cast<JobGroup*>(AtomicLoadSpeculative(&top->data[2]));
        if (group == nullptr)
            return 1;
        // The group may be recycled and being filled again by now: the count only sizes the run.
        const UInt32 active = AtomicLoadSpeculativeWord(const_cast<const UInt32*>(&group->m_ActiveCount)) &
                              JobGroup::kCountMask;
        unsigned int run = active / (4 * threads);
        const JobInfo* topJob = static_cast<JobInfo*>(top);
        const UInt32 followers = topJob->GetFollowersSpeculative();
        if (run > followers + 1)
            run = followers + 1;
        run = run < 1 ? 1 : (run > kMaxJobRun ? kMaxJobRun : run);
        // A run of one walks no chain.
        if (run > 1)
            topJob->PrefetchChainIfHintedSpeculative();
        return run;
    }
    bool operator()(AtomicNode* top, AtomicNode* node) const
    {
        // A piece's last record (every record of a one-job group) and a run of indices are taken
        // alone, without a look at the next record's line.
        const JobInfo* topJob = static_cast<JobInfo*>(top);
        if (!(topJob->GetFollowersSpeculative() != 0 && topJob->IsSingleSpeculative() && IsJobRecord(node) &&
              static_cast<JobInfo*>(node)->IsSingleSpeculative() &&
              AtomicLoadSpeculative(&node->data[2]) == AtomicLoadSpeculative(&top->data[2])))
            return false;
        static_cast<JobInfo*>(node)->PrefetchChainIfHintedSpeculative();
        return true;
    }
};

// Any jobs, to search the stack with: the run is taken apart afterwards.
struct SearchRun
{
    unsigned int operator()(AtomicNode*) const { return kMaxJobRun; }
    bool operator()(AtomicNode*, AtomicNode* node) const { return IsJobRecord(node); }
};

} // namespace

// A ring of job slots that one thread fills and any thread takes from, newest first. The owner
// publishes a job with two plain stores (the slot, then the count of pushes); a taker claims a
// slot by swapping its job for null. The owner fills a slot only once it is empty, so every job
// not taken yet lies among the last kCapacity pushed. Indices count pushes modulo 2^32, a multiple
// of the capacity. Each slot has a line of its own: the owner fills one while takers empty others.
struct alignas(64) JobSlotRing
{
    enum : UInt32
    {
        kCapacity = 16,
        kAhead = 4 // pushes ahead that the owner asks for a slot's line
    };
    struct alignas(64) Slot
    {
        JobInfo* job;
    };

    volatile UInt32 published; // pushes so far; written by the owner only
    // (n << 32) | k: the jobs of indices k to n - 1 have all been taken, so that a search skips
    // them. Takers write it as they learn more; a stale one is still true, as taken slots are only
    // filled again by later pushes.
    alignas(64) volatile UInt64 takenHint;
    alignas(64) void* volatile owner; // the owning thread's token; null while free
    // published as the owner last wrote it, on the owner's line: the owner never reads the line
    // the takers poll, which would wait for it whenever a taker had just read it.
    UInt32 pushed;
    Slot slots[kCapacity];

    static UInt64 Hint(UInt32 top, UInt32 bottom) { return ((UInt64)top << 32) | bottom; }

    void Init()
    {
        published = 0;
        takenHint = Hint(0, 0u - kCapacity);
        owner = nullptr;
        pushed = 0;
        for (Slot& slot : slots)
            slot.job = nullptr;
    }

    // The owner's push; false when every slot holds a job. A slot still holding a job is passed
    // over, its job counted as pushed again: it lies among the last pushes once more, and being
    // taken newest first, it is not left behind for good by the jobs pushed after it.
    bool Push(JobInfo* job)
    {
        const UInt32 n = pushed;
        for (UInt32 i = n; i != n + kCapacity; ++i)
        {
            Slot& slot = slots[i % kCapacity];
            if (__atomic_load_n(&slot.job, __ATOMIC_RELAXED) != nullptr)
                continue;
            __atomic_store_n(&slot.job, job, __ATOMIC_RELEASE);
            pushed = i + 1;
            __atomic_store_n(&published, i + 1, __ATOMIC_RELEASE);
            // A taker emptied that slot last: asked for early, the check above finds it here.
            AtomicPrefetchForWrite(&slots[(i + 1 + kAhead) % kCapacity]);
            return true;
        }
        return false;
    }

    // The owner's, kAhead pushes before a run moves here: the lines its first pushes write, which
    // the ring's worker took while it polled; asked for only at the move, they took half the pushes' time.
    void PrefetchFirstPushes() const
    {
        AtomicPrefetchForWrite(const_cast<const UInt32*>(&published));
        for (UInt32 i = pushed; i != pushed + kAhead; ++i)
            AtomicPrefetchForWrite(&slots[i % kCapacity]);
    }

    bool IsEmpty()
    {
        const UInt32 n = __atomic_load_n(&published, __ATOMIC_ACQUIRE);
        const UInt64 hint = __atomic_load_n(&takenHint, __ATOMIC_RELAXED);
        if ((UInt32)(hint >> 32) == n && n - (UInt32)hint >= kCapacity)
            return true;
        return Search([](JobInfo*) { return true; }, false) == nullptr;
    }

    // The newest job match accepts, searched from the last push down; claim: swapped out of its
    // slot (the caller's from then on), else only looked at.
    template <class Match> JobInfo* Search(Match match, bool claim)
    {
        const UInt32 n = __atomic_load_n(&published, __ATOMIC_ACQUIRE);
        const UInt32 low = n - kCapacity;
        const UInt64 hint = __atomic_load_n(&takenHint, __ATOMIC_RELAXED);
        const UInt32 hintTop = (UInt32)(hint >> 32);
        UInt32 hintBottom = (UInt32)hint;
        // A hint from a taker that saw more pushes than n says nothing about them.
        const bool useHint = n - hintTop <= kCapacity && hintTop != hintBottom;
        if (useHint && n - hintBottom > kCapacity)
            hintBottom = low;
        UInt32 taken = n; // indices taken to n - 1 are known taken
        JobInfo* found = nullptr;
        for (UInt32 j = n; j != low;)
        {
            if (useHint && j == hintTop)
            {
                if (taken == j)
                    taken = hintBottom;
                j = hintBottom;
                continue;
            }
            --j;
            Slot& slot = slots[j % kCapacity];
            JobInfo* job = __atomic_load_n(&slot.job, __ATOMIC_ACQUIRE);
            if (job == nullptr)
            {
                if (taken == j + 1)
                    taken = j;
                continue;
            }
            if (!match(job))
                continue;
            if (!claim)
            {
                found = job;
                break;
            }
            // Lost: taken by another thread, or already refilled by a push a lap later.
            if (!__atomic_compare_exchange_n(&slot.job, &job, nullptr, false, __ATOMIC_ACQ_REL,
                                             __ATOMIC_ACQUIRE))
                continue;
            found = job;
            if (taken == j + 1)
                taken = useHint && j == hintTop ? hintBottom : j;
            break;
        }
        // Stored only when it says more than the one read (a stale search's says less).
        if (taken != n && (hintTop != n || n - taken > n - hintBottom))
            __atomic_store_n(&takenHint, Hint(n, taken), __ATOMIC_RELAXED);
        return found;
    }
};

// One-job groups a thread other than the workers schedules, kept by it and used in turn: a group
// record, with its job record, whose finisher leaves both in place. Taken from the pools and given
// back to them, a one-job group cost the scheduling thread the lines of the pool node, the group
// and the job that the finishing worker had written while pooling them; kept, the worker writes
// only the group's count and tag, and the job's line is read on its way, not written. The thread
// looks at its kept groups in turn and uses one again once its count and tag say it is done and
// out of the group queue; when the two it looks at are still busy it keeps one more, up to
// kMaxCells, and past that takes pooled records as before. So as many are kept as the thread has
// had in flight at once: a thread that waits for each group soon keeps a few.
struct JobCells
{
    enum : unsigned int
    {
        kFirstCells = 64,
        kMaxCells = 1u << 17,
        kLooks = 2, // kept groups looked at before one more is made
        kAhead = 16 // cells ahead whose lines are asked for (last written by their finishers)
    };
    // A kept group; its one job is its m_LastJob.
    typedef JobGroup* Cell;
    Cell* cells;
    unsigned int count;    // cells made
    unsigned int capacity; // cells the array holds
    unsigned int next;     // the one looked at next

    static bool IsDone(JobGroup* group)
    {
        // The finisher's count change comes before its tag's; the queue's taker's last write is
        // its count change.
        return __atomic_load_n(&group->m_ActiveCount, __ATOMIC_ACQUIRE) == 0 && (group->m_List.Tag() & 1) == 0;
    }

    // n < count; no division: this runs for every one-job group.
    const Cell& Ahead(unsigned int n) const
    {
        const unsigned int i = next + n;
        return cells[i < count ? i : i - count];
    }
};

namespace
{
// The threads other than the workers that get rings, the main thread first: each has one ring per
// stack (per worker), filled round-robin, so that each ring is mostly read by one worker.
const int kMaxRings = 4;
// The calling thread's ring of its own that it fills now.
thread_local unsigned int t_NextRing = 0;
// A run fills one ring (its capacity) before the next: the push count's line moves to the
// ring's worker once a run rather than once a push.
const unsigned int kRingRun = JobSlotRing::kCapacity;
thread_local unsigned int t_RingRunLeft = 0;
// Each queue's number, so that a thread's cached ring never outlives its queue.
volatile UInt32 s_QueueSerials = 0;
// The calling thread's ring in the queue of serial t_RingSerial (0 while it holds none there),
// and its token, by which it finds its sets again after using another queue and gives them up
// when it ends (JobRingClaim).
thread_local UInt32 t_RingSerial = 0;
thread_local JobSlotRing* t_Ring = nullptr;
thread_local int t_RingSet = -1; // t_Ring's set, which also names the thread's schedulers' stack
thread_local char t_RingToken = 0;
// Set once the thread's claim is destroyed (JobRingClaim): scheduling later in its exit (a
// thread-local destroyed after it, static destructors) takes the pooled path, as its sets may
// already be another thread's.
thread_local bool t_RingsGivenUp = false;
// Bumped (release) after a thread gives up sets: a thread that found every set claimed tries
// again once it moved, rather than on every scheduling or never.
volatile UInt32 s_RingSetsGivenUp = 0;
thread_local UInt32 t_RingFailedSerial = 0; // the queue where the claim failed
thread_local UInt32 t_RingFailedAt = 0;     // s_RingSetsGivenUp when it failed

// The live queues, linked through m_NextLive: a thread that ends looks for its ring sets there.
JobQueue* s_LiveQueues = nullptr;
volatile int s_LiveLock = 0;

// Appends job to the chain first..last, which is empty while first is null.
inline void AppendJob(JobInfo*& first, JobInfo*& last, JobInfo* job)
{
    job->Link(nullptr);
    if (last != nullptr)
        last->Link(job);
    else
        first = job;
    last = job;
}

// The group a node from the group queue carries. The node becomes the group's own: nobody else
// uses it while the queued flag is set. Takes the group's jobs into first (null when there were
// none or another thread took them first), with the list's tag at the take.
inline JobGroup* TakeQueuedGroup(AtomicNode* node, JobInfo*& first, int& tag)
{
    JobGroup* group = GroupOfNode(node);
    group->m_PoolNode = node;
    tag = 0;
    first = static_cast<JobInfo*>(group->m_List.Load(tag));
    if (first != nullptr && group->m_List.Clear(first, tag) != first)
        first = nullptr;
    return group;
}

// For a group-queue node's words: a group whose jobs have all been taken. Group records stay
// valid memory while the queue lives, so the words of a node another thread has just taken are
// safe to follow too.
bool IsGroupOfTakenJobs(void* const* data)
{
    JobGroup* group = static_cast<JobGroup*>(data[0]);
    return group != nullptr && group->FirstJob() == nullptr;
}

// A group record with its pool node: recycled, or new with tag 0. Node and group are separate
// blocks: the group queue hands nodes from one group to another, so a node cannot share a block
// with the group it happens to carry.
// upcoming: the group record expected a few allocations later (a hint, see JobInfo::SetAhead).
// pooledOnly: null instead of a new record when none is pooled.
JobGroup* AllocateGroup(const void*& upcoming, bool pooledOnly)
{
    AtomicNode* node = t_Pools.groups.Pop(JobQueue::g_GroupPool, sizeof(JobGroup), true, upcoming);
    JobGroup* group = nullptr;
    if (node != nullptr)
    {
        group = GroupOfNode(node);
        // Atomic: a consumer of the group queue may still read a former dummy's words, and
        // discards what it read.
        __atomic_store_n(&node->data[1], nullptr, __ATOMIC_RELAXED);
        __atomic_store_n(&node->data[2], nullptr, __ATOMIC_RELAXED);
    }
    else if (pooledOnly)
        return nullptr;
    else
    {
        // Each on a line of its own: the node moves between threads apart from its group.
        void* nodeMemory = ORVEX_MALLOC_ALIGNED(kMemThread, 64, 64);
        void* groupMemory = ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup));
        if (nodeMemory == nullptr || groupMemory == nullptr)
        {
            ORVEX_FREE(kMemThread, nodeMemory);
            ORVEX_FREE(kMemThread, groupMemory);
            return nullptr;
        }
        node = new (nodeMemory) AtomicNode();
        group = new (groupMemory) JobGroup();
        group->m_List.Init();
        node->data[0] = group;
    }
    group->m_PoolNode = node;
    node->Link(nullptr);
    return group;
}

JobInfo* AllocateJob(const void*& upcoming)
{
    if (AtomicNode* node = t_Pools.jobs.Pop(JobQueue::g_JobPool, sizeof(JobInfo), false, upcoming))
        return static_cast<JobInfo*>(node);
    void* memory = g_JobSlabs.Take();
    if (memory == nullptr)
    {
        AssertString("The job queue could not allocate a job record");
        return nullptr;
    }
    return new (memory) JobInfo();
}
} // namespace

// Gives up the calling thread's ring sets when it ends. Left claimed, an ended thread's sets
// were never claimed again, with their kept groups, and a program that starts and ends many
// scheduling threads ran out of sets. The next thread to claim one takes its rings and kept
// groups as they stand: a kept group still running is passed over until it is done, and a job
// still in a ring is taken as any other.
struct JobRingClaim
{
    bool claimed = false;
    ~JobRingClaim()
    {
        t_RingsGivenUp = true;
        t_RingSerial = 0;
        t_Ring = nullptr;
        t_RingSet = -1;
        if (claimed)
            Release(&t_RingToken);
    }
    static void Release(void* token)
    {
        bool gaveUp = false;
        AtomicSpinLock(&s_LiveLock);
        for (JobQueue* queue = s_LiveQueues; queue != nullptr; queue = queue->m_NextLive)
        {
            Assert(queue->m_Rings != nullptr); // only queues with rings are linked
            for (int i = 0; i < kMaxRings; ++i)
            {
                void* owner = token;
                // Release: the next owner's claim sees the push counts and kept groups as left here.
                gaveUp |= __atomic_compare_exchange_n(&queue->m_Rings[i * queue->m_StackCount].owner, &owner,
                                                      nullptr, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
            }
        }
        AtomicSpinUnlock(&s_LiveLock);
        if (gaveUp)
            __atomic_add_fetch(&s_RingSetsGivenUp, 1u, __ATOMIC_RELEASE);
    }
    static void Link(JobQueue* queue)
    {
        AtomicSpinLock(&s_LiveLock);
        queue->m_NextLive = s_LiveQueues;
        s_LiveQueues = queue;
        AtomicSpinUnlock(&s_LiveLock);
    }
    // Before anything the queue owns goes: a thread ending meanwhile waits for the lock.
    static void Unlink(JobQueue* queue)
    {
        AtomicSpinLock(&s_LiveLock);
        for (JobQueue** link = &s_LiveQueues; *link != nullptr; link = &(*link)->m_NextLive)
            if (*link == queue)
            {
                *link = queue->m_NextLive;
                break;
            }
        AtomicSpinUnlock(&s_LiveLock);
    }
};

namespace
{
thread_local JobRingClaim t_RingClaim;
} // namespace

bool JobQueue::OwnsJobRecord(const void* p)
{
    return IsJobRecord(p);
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    t_Pools.groups.Push(g_GroupPool, group->m_PoolNode, true);
}

// ---------------------------------------------------------------------------------------------
// Construction

JobQueue::JobQueue(unsigned int workerCount, int firstProcessor, JobQueueFlags flags, const char* threadName)
    : m_JobStacks(nullptr)
    , m_StackCount(0)
    , m_SchedulersStacks{}
    , m_NextWorker(0)
    , m_Rings(nullptr)
    , m_RingsUsed(0)
    , m_Cells{}
    , m_Serial(__atomic_add_fetch(&s_QueueSerials, 1u, __ATOMIC_RELAXED))
    , m_NextLive(nullptr)
    , m_ProcessBarrier(EnableProcessMemoryBarrier())
    , m_GroupQueue(nullptr)
    , m_WorkerCount(workerCount)
    , m_Threads(nullptr)
    , m_SleepingWorkers(0)
    , m_SpinningWorkers(0)
    , m_Quit(false)
    , m_Flags((UInt8)(flags & 2))
{
    if (g_GroupPool == nullptr)
        g_GroupPool = CreateAtomicStack();
    if (g_JobPool == nullptr)
        g_JobPool = CreateAtomicStack();

    m_Semaphore.Create();
    const unsigned int stacks = m_WorkerCount > 0 ? m_WorkerCount : 1;
    m_JobStacks = static_cast<AtomicStack**>(ORVEX_MALLOC(kMemThread, sizeof(AtomicStack*) * stacks));
    if (m_JobStacks != nullptr)
    {
        for (; m_StackCount < stacks; ++m_StackCount)
        {
            AtomicStack* stack = CreateAtomicStack();
            if (stack == nullptr)
                break;
            m_JobStacks[m_StackCount] = stack;
        }
    }
    if (m_StackCount == 0)
    {
        // Nothing can run without a stack.
        ORVEX_FREE(kMemThread, m_JobStacks);
        m_JobStacks = nullptr;
        m_WorkerCount = 0;
        AssertString("The job queue could not allocate its job stack");
    }
    // Without rings every job goes onto the stacks.
    m_Rings = static_cast<JobSlotRing*>(ORVEX_MALLOC_ALIGNED(
        kMemThread, sizeof(JobSlotRing) * kMaxRings * m_StackCount, alignof(JobSlotRing)));
    if (m_Rings != nullptr)
    {
        for (unsigned int i = 0; i < kMaxRings * m_StackCount; ++i)
            (new (&m_Rings[i]) JobSlotRing())->Init();
        JobRingClaim::Link(this);
    }
    static_assert(sizeof(m_SchedulersStacks) / sizeof(m_SchedulersStacks[0]) == (size_t)kMaxRings,
                  "one schedulers' stack per set of rings");
    static_assert(sizeof(m_Cells) / sizeof(m_Cells[0]) == (size_t)kMaxRings, "one kept set per set of rings");
    // Without one a thread's share goes onto the workers' stacks with the rest of the group.
    for (int i = 0; m_WorkerCount > 0 && m_Rings != nullptr && i < kMaxRings; ++i)
    {
        m_SchedulersStacks[i] = CreateAtomicStack();
        if (m_SchedulersStacks[i] == nullptr)
        {
            while (i > 0)
                DestroyAtomicStack(m_SchedulersStacks[--i]);
            break;
        }
    }
    m_GroupQueue = CreateAtomicQueue();
    m_InitialGroupID = GetJobGroupID(CreateGroup(0, JobGroupID()));

    if (m_WorkerCount == 0)
        return;
    void* memory = ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_WorkerCount, alignof(Thread));
    if (memory == nullptr)
    {
        m_WorkerCount = 0; // the waiters run everything
        return;
    }
    m_Threads = static_cast<Thread*>(memory);
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        new (&m_Threads[i]) Thread();
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
    {
        // One distinct affinity per worker, after the main thread's processor 0. (A bit per
        // worker, as a mask, would fold several workers onto one processor where affinities are
        // processor numbers.)
        const int processor = firstProcessor >= 0 ? (int)(((unsigned int)firstProcessor + i) % 32u) : -1;
        m_Threads[i].SetName(threadName);
        m_Threads[i].Run(WorkLoop, this, 0, processor);
    }
}

bool JobQueue::StopWorkers(double seconds)
{
    __atomic_store_n(&m_Quit, true, __ATOMIC_SEQ_CST);
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        m_Semaphore.Signal();
    bool stopped = true;
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        stopped = m_Threads[i].WaitForExit(true, seconds) && stopped;
    return stopped;
}

JobQueue::~JobQueue()
{
    if (m_Rings != nullptr)
        JobRingClaim::Unlink(this);
    __atomic_store_n(&m_Quit, true, __ATOMIC_SEQ_CST);
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        m_Semaphore.Signal();
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].WaitForExit(true); // at once for the workers StopWorkers joined
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].~Thread();
    ORVEX_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;

    // Work nobody waited for is dropped, not run (its data may be gone); the records go back to
    // the pools so that they are freed below.
    for (unsigned int i = 0; i < AllStackCount(); ++i)
        if (AtomicStack* stack = AnyStack(i))
            while (AtomicNode* node = stack->Pop())
                DropJob(static_cast<JobInfo*>(node));
    for (unsigned int i = 0; m_Rings != nullptr && i < kMaxRings * m_StackCount; ++i)
        for (JobSlotRing::Slot& slot : m_Rings[i].slots)
            if (JobInfo* job = __atomic_exchange_n(&slot.job, nullptr, __ATOMIC_ACQ_REL))
                DropJob(job);
    while (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        JobInfo* first;
        int tag;
        JobGroup* group = TakeQueuedGroup(node, first, tag);
        if (first != nullptr)
        {
            JobInfo* last = group->m_LastJob;
            for (JobInfo* job = first; job != nullptr;)
            {
                JobInfo* next = job == last ? nullptr : job->NextJob();
                DropJob(job);
                job = next;
            }
        }
        ReleaseQueuedGroup(group);
    }

    // Kept records are all done by now: pooled again, so that they are freed or reused like any.
    for (JobCells*& cells : m_Cells)
    {
        if (cells == nullptr)
            continue;
        for (unsigned int i = 0; i < cells->count; ++i)
        {
            JobGroup* group = cells->cells[i];
            JobInfo* job = group->m_LastJob;
            group->SetDependency(JobGroupID());
            RecycleGroup(group);
            RecycleJob(job);
        }
        ORVEX_FREE(kMemThread, cells->cells);
        ORVEX_FREE(kMemThread, cells);
        cells = nullptr;
    }
    if (m_InitialGroupID.group != nullptr)
        RecycleGroup(m_InitialGroupID.group);
    t_Pools.Spill(); // the workers gave theirs back as they ended
    while (AtomicNode* node = g_GroupPool->Pop())
    {
        JobGroup* group = GroupOfNode(node);
        group->~JobGroup();
        ORVEX_FREE(kMemThread, group);
        ORVEX_FREE(kMemThread, node);
    }
    // Job records stay pooled in their slabs, which go with the pools (DestroyJobQueue).

    DestroyAtomicQueue(m_GroupQueue);
    for (unsigned int i = 0; i < m_StackCount; ++i)
        DestroyAtomicStack(m_JobStacks[i]);
    for (AtomicStack* stack : m_SchedulersStacks)
        if (stack != nullptr)
            DestroyAtomicStack(stack);
    ORVEX_FREE(kMemThread, m_JobStacks);
    ORVEX_FREE(kMemThread, m_Rings);
    m_Semaphore.Destroy();
}

namespace
{
void RunCopiedJob(void* data, unsigned int index)
{
    const Job& job = static_cast<const Job*>(data)[index];
    job.function(job.userData);
}

// The completion of a group of different jobs; also run when such a group's jobs are dropped.
void FreeCopiedJobs(void* data)
{
    ORVEX_FREE(kMemTempJobAlloc, data);
}
} // namespace

void JobQueue::DropJob(JobInfo* job)
{
    JobGroup* group = job->GetGroup();
    const bool kept = group->IsKept();
    const UInt32 remaining = AtomicAdd(&group->m_ActiveCount, 0u - job->GetJobCount());
    if ((remaining & JobGroup::kCountMask) == 0)
    {
        // Only completions that free what the group owns run for work that never ran.
        if (group->RunsCompletionWhenDropped())
            group->m_CompletionFunction(group->m_CompletionData);
        group->m_List.Touch(TagPlus(group->m_List.Tag(), 1)); // running (odd) to idle (even)
        if (remaining == 0 && !kept)
            RecycleGroup(group);
    }
    if (!kept)
        RecycleJob(job);
}

// ---------------------------------------------------------------------------------------------
// Groups

JobGroup* JobQueue::CreateGroup(unsigned int jobCount, JobGroupID dependency, JobGroup* previous)
{
    return CreateGroupOf(jobCount, dependency, previous, nullptr, nullptr, nullptr);
}

JobGroup* JobQueue::CreateGroupOf(unsigned int jobCount, JobGroupID dependency, JobGroup* previous,
                                  JobFunc* function, JobForEachFunc* forEach, void* userData)
{
    if (jobCount > JobGroup::kCountMask)
    {
        AssertString("A job group holds at most 2^31 - 1 jobs");
        return nullptr;
    }
    const void* groupAhead = nullptr;
    JobGroup* group = AllocateGroup(groupAhead, true);
    // None pooled: records of groups whose jobs are done may still wait in the queue for a
    // worker to take their nodes. Released here, they come back to this thread's pool, so that
    // a thread that schedules faster than the workers drain the queue reuses them instead of
    // making new ones without bound.
    if (group == nullptr && ReleaseTakenGroups())
        group = AllocateGroup(groupAhead, true);
    if (group == nullptr)
        group = AllocateGroup(groupAhead, false);
    if (group == nullptr)
        return nullptr;

    const int tag = group->m_List.Tag();
    group->m_CompletionFunction = nullptr;
    group->m_CompletionData = nullptr;
    group->SetDependency(dependency);
    if (jobCount == 0)
    {
        group->m_LastJob = nullptr;
        group->m_ActiveCount = 0;
    }
    else
    {
        // A for-each larger than a few records per thread gets runs of consecutive indices.
        const unsigned int maxRecords = kForEachRecordsPerThread * (m_WorkerCount + 1);
        const unsigned int records = forEach != nullptr && jobCount > maxRecords ? maxRecords : jobCount;
        const bool singles = records == jobCount;
        JobInfo* first = nullptr;
        JobInfo* last = nullptr;
        const unsigned int kChainWindow = 2 * JobInfo::kChainAhead;
        JobInfo* chain[kChainWindow];
        for (unsigned int i = 0; i < records; ++i)
        {
            const void* jobAhead = nullptr;
            JobInfo* job = AllocateJob(jobAhead);
            if (job == nullptr)
            {
                // The memory manager has reported it; give back what was taken.
                while (first != nullptr)
                {
                    JobInfo* next = first == last ? nullptr : first->NextJob();
                    RecycleJob(first);
                    first = next;
                }
                group->m_ActiveCount = 0;
                RecycleGroup(group);
                return nullptr;
            }
            // Set here, in the one pass over the records, which are rarely in this thread's cache.
            if (forEach != nullptr)
            {
                const UInt32 start = (UInt32)((UInt64)jobCount * i / records);
                const UInt32 end = (UInt32)((UInt64)jobCount * (i + 1) / records);
                job->SetForEach(forEach, userData, start, end - start);
            }
            else
                job->SetPlain(function, userData);
            job->SetGroup(group);
            job->SetFollowers(records - 1 - i);
            if (i == 0)
                job->SetAhead(groupAhead, jobAhead);
            else
                job->SetAhead(nullptr, nullptr);
            // The records before this one whose walk hints name it (still in this cache); the first
            // one's group hints give way to them in a group of more than a few. Only where every
            // record is one job: a record of a run of indices is always taken alone, so its hints
            // would never be read, while the first one's group hints are.
            if (singles)
            {
                if (i >= JobInfo::kChainAhead)
                    chain[(i - JobInfo::kChainAhead) % kChainWindow]->SetChainAhead(0, job);
                if (i >= 2 * JobInfo::kChainAhead)
                    chain[(i - 2 * JobInfo::kChainAhead) % kChainWindow]->SetChainAhead(1, job);
                chain[i % kChainWindow] = job;
            }
            AppendJob(first, last, job);
        }
        group->m_LastJob = last;
        group->m_ActiveCount = jobCount;
        group->m_List.Reset(first, tag);
    }
    if (previous != nullptr)
        previous->m_PoolNode->Link(group->m_PoolNode);
    return group;
}

JobGroup* JobQueue::CreateJob(JobFunc* function, void* userData, JobGroupID dependency, JobGroup* previous)
{
    return CreateGroupOf(1, dependency, previous, function, nullptr, userData);
}

JobGroup* JobQueue::CreateJobBatch(JobFunc* function, void* userData, JobGroupID dependency,
                                   JobGroup* previous)
{
    JobGroup* group = CreateJob(function, userData, dependency, previous);
    if (group != nullptr)
        AtomicAdd(&group->m_ActiveCount, JobGroup::kQueuedFlag);
    return group;
}

JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc* function, void* userData, unsigned int count,
                                      JobFunc* completion, JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateGroupOf(count, dependency, previous, nullptr, function, userData);
    if (group != nullptr)
        group->SetCompletionFunction(completion, userData);
    return group;
}

JobGroup* JobQueue::CreateDifferentJobs(const Job* jobs, unsigned int count, JobGroupID dependency)
{
    if (count == 0)
        return nullptr; // scheduled, the null ID
    if (count > JobGroup::kCountMask)
        return CreateGroupOf(count, dependency, nullptr, nullptr, nullptr, nullptr); // reports it
    Job* copy = static_cast<Job*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(Job) * (size_t)count, 16));
    if (copy == nullptr)
        return nullptr; // reported by the memory manager
    memcpy(copy, jobs, sizeof(Job) * (size_t)count);
    JobGroup* group = CreateGroupOf(count, dependency, nullptr, nullptr, RunCopiedJob, copy);
    if (group == nullptr)
    {
        FreeCopiedJobs(copy);
        return nullptr;
    }
    group->SetCompletionFunction(FreeCopiedJobs, copy, true); // nothing else frees the copy
    return group;
}

JobGroupID JobQueue::GetJobGroupID(JobGroup* group)
{
    if (group == nullptr)
        return JobGroupID();
    return JobGroupID(group, TagPlus(group->m_List.Tag(), 2));
}

int JobQueue::CountGroup(JobGroup* group)
{
    int count = 0;
    for (JobInfo* job = group->FirstJob(); job != nullptr;
         job = job == group->m_LastJob ? nullptr : job->NextJob())
        count += (int)job->GetJobCount();
    return count;
}

int JobQueue::CountGroups(JobGroup* first, JobGroup* last)
{
    if (first == nullptr)
        return 0;
    int count = 1;
    for (AtomicNode* node = first->m_PoolNode; GroupOfNode(node) != last && node->Next() != nullptr;
         node = node->Next())
        ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void JobQueue::Signal(unsigned int n, bool behindWaitingWork)
{
    // Only sleeping workers need the semaphore, and only for work the idle workers still checking
    // for it will not take: a signal to a sleeper costs a system call on both sides. The work was
    // published by a full-barrier swap before these reads; a worker announces that it sleeps
    // before it stops checking and looks for work once more, so it either sees the work or is
    // counted here.
    // Sleepers are counted on a line that changes rarely, so a burst of work with every worker
    // awake reads no changing line here.
    if (!AnyWorkerSleeping())
        return;
    const unsigned int sleeping = (unsigned int)__atomic_load_n(&m_SleepingWorkers, __ATOMIC_SEQ_CST);
    // One job behind work that is still waiting, with a worker awake: that worker comes back for
    // it before it may sleep, and the one that takes the waiting work wakes a sleeper when more
    // remains (StopSpinning).
    if (behindWaitingWork && sleeping < m_WorkerCount)
        return;
    const unsigned int spinning = (unsigned int)__atomic_load_n(&m_SpinningWorkers, __ATOMIC_SEQ_CST);
    unsigned int count = n < m_WorkerCount ? n : m_WorkerCount;
    count = count > spinning ? count - spinning : 0;
    if (count > sleeping)
        count = sleeping;
    for (unsigned int i = 0; i < count; ++i)
        m_Semaphore.Signal();
}

bool JobQueue::AnyWorkerSleeping() const
{
    return __atomic_load_n(&m_SleepingWorkers, __ATOMIC_SEQ_CST) != 0;
}

void JobQueue::Wake(unsigned int n)
{
    Signal(n);
}

AtomicStack* JobQueue::PushStack()
{
    if (t_WorkerOf == this)
        return m_JobStacks[t_OwnStack];
    return m_JobStacks[t_NextStack++ % m_StackCount];
}

AtomicStack* JobQueue::OwnSchedulersStack() const
{
    // Only a thread that claimed its rings has one; a thread that only waits claims none.
    if (t_WorkerOf == this || t_RingSerial != m_Serial || t_RingSet < 0)
        return nullptr;
    return m_SchedulersStacks[t_RingSet];
}

unsigned int JobQueue::TakeStackCount(bool worker, AtomicStack* own) const
{
    if (!worker)
        return m_StackCount + (own != nullptr ? 1 : 0);
    // Workers look at the schedulers' stacks of the threads that claimed rings so far.
    const unsigned int sets = m_SchedulersStacks[0] == nullptr
                                  ? 0
                                  : (unsigned int)__atomic_load_n(&m_RingsUsed, __ATOMIC_ACQUIRE);
    return m_StackCount + sets;
}

AtomicStack* JobQueue::TakeStack(unsigned int i, unsigned int stacks, bool worker, AtomicStack* own) const
{
    if (worker)
    {
        // The own stack, then the schedulers' shares: a share a scheduler leaves behind without
        // waiting must not wait behind every other job. The others' stacks last.
        if (i == 0)
            return m_JobStacks[t_OwnStack];
        const unsigned int sets = stacks - m_StackCount;
        if (i <= sets)
            return m_SchedulersStacks[i - 1];
        return m_JobStacks[(t_OwnStack + i - sets) % m_StackCount];
    }
    if (own == nullptr)
        return m_JobStacks[i];
    return i == 0 ? own : m_JobStacks[i - 1];
}

unsigned int JobQueue::AllStackCount() const
{
    return m_StackCount + (unsigned int)kMaxRings;
}

AtomicStack* JobQueue::AnyStack(unsigned int i) const
{
    return i < m_StackCount ? m_JobStacks[i] : m_SchedulersStacks[i - m_StackCount];
}

bool JobQueue::AnyStackedJobs(bool allRings) const
{
    for (unsigned int i = 0; i < AllStackCount(); ++i)
        if (AtomicStack* stack = AnyStack(i))
            if (!stack->IsEmpty())
                return true;
    return AnyRingJobs(allRings);
}

bool JobQueue::AnyRingJobs(bool allRings) const
{
    const unsigned int sets = (unsigned int)__atomic_load_n(&m_RingsUsed, __ATOMIC_ACQUIRE);
    if (!allRings && t_WorkerOf == this)
    {
        for (unsigned int r = 0; r < sets; ++r)
            if (!m_Rings[r * m_StackCount + t_OwnStack].IsEmpty())
                return true;
        return false;
    }
    for (unsigned int i = 0; i < sets * m_StackCount; ++i)
        if (!m_Rings[i].IsEmpty())
            return true;
    return false;
}

JobSlotRing* JobQueue::OwnRing()
{
    if (t_RingSerial == m_Serial)
        return t_Ring;
    if (t_RingsGivenUp)
        return nullptr;
    // Acquire: seen moved, the sets given up before it are seen free below.
    const UInt32 givenUp = __atomic_load_n(&s_RingSetsGivenUp, __ATOMIC_ACQUIRE);
    if (t_RingFailedSerial == m_Serial && t_RingFailedAt == givenUp)
        return nullptr;
    t_RingSerial = 0;
    t_Ring = nullptr;
    t_RingSet = -1;
    void* token = &t_RingToken;
    for (int i = 0; m_Rings != nullptr && i < kMaxRings; ++i)
    {
        JobSlotRing& ring = m_Rings[i * m_StackCount];
        void* owner = __atomic_load_n(&ring.owner, __ATOMIC_ACQUIRE);
        if (owner == token ||
            (owner == nullptr && __atomic_compare_exchange_n(&ring.owner, &owner, token, false,
                                                             __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)))
        {
            int used = __atomic_load_n(&m_RingsUsed, __ATOMIC_ACQUIRE);
            while (used < i + 1 && !__atomic_compare_exchange_n(&m_RingsUsed, &used, i + 1, false,
                                                                __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE))
            {
            }
            t_RingSerial = m_Serial;
            t_Ring = &ring;
            t_RingSet = i;
            t_RingClaim.claimed = true; // given up when the thread ends
            return t_Ring;
        }
    }
    t_RingFailedSerial = m_Serial;
    t_RingFailedAt = givenUp;
    return nullptr;
}

JobInfo* JobQueue::TakeFromRings(const JobGroupID* id, bool allRings)
{
    const unsigned int used = (unsigned int)__atomic_load_n(&m_RingsUsed, __ATOMIC_ACQUIRE);
    // A worker's own rings first, those filled for it.
    const unsigned int start = t_WorkerOf == this ? t_OwnStack : 0;
    const unsigned int rings = allRings || t_WorkerOf != this ? m_StackCount : 1;
    for (unsigned int s = 0; s < rings; ++s)
        for (unsigned int r = 0; r < used; ++r)
        {
            JobSlotRing& ring = m_Rings[r * m_StackCount + (start + s) % m_StackCount];
            if (id == nullptr)
            {
                if (JobInfo* job = ring.Search([](JobInfo*) { return true; }, true))
                    return job;
                continue;
            }
            const int running = TagPlus(id->tag, -1);
            // Other threads may be taking and rewriting the records looked at.
            JobInfo* job = ring.Search(
                [id](JobInfo* job) { return AtomicLoadSpeculative(&job->data[2]) == id->group; }, true);
            if (job == nullptr)
                continue;
            if (job->GetGroup() == id->group && id->group->m_List.Tag() == running)
                return job;
            // Another job in a record the search saw as one of id's: back for anyone to take.
            PushJobs(job, job);
            Signal(1);
        }
    return nullptr;
}

bool JobQueue::PushToOwnRings(JobInfo* job)
{
    JobSlotRing* rings = OwnRing();
    if (rings == nullptr)
        return false;
    // The thread may have filled the rings of a queue with more stacks last.
    if (t_NextRing >= m_StackCount)
        t_NextRing = 0;
    // Runs of pushes to one ring: its worker, busy with the run's first job, no longer holds the
    // push count's line, so the run's later pushes write it without taking it back.
    if (t_RingRunLeft > 0)
    {
        if (--t_RingRunLeft == JobSlotRing::kAhead)
            rings[t_NextRing + 1 < m_StackCount ? t_NextRing + 1 : 0].PrefetchFirstPushes();
        if (rings[t_NextRing].Push(job))
            return true;
    }
    for (unsigned int i = 0; i < m_StackCount; ++i)
    {
        if (++t_NextRing >= m_StackCount)
            t_NextRing = 0;
        if (rings[t_NextRing].Push(job))
        {
            t_RingRunLeft = kRingRun - 1;
            return true;
        }
    }
    return false;
}

void JobQueue::PushJobs(JobInfo* first, JobInfo* last)
{
    PushStack()->PushAll(first, last);
}

namespace
{
// A claimer that did not create the group (a worker resolving a dependency) walks records written
// on another processor: their chain hints keep several of those misses on the way at once.
inline void PrefetchChainAhead(const JobInfo* job, UInt32 n)
{
    if (n % JobInfo::kChainAhead == 1)
        job->PrefetchChainIfHintedSpeculative();
}
} // namespace

void JobQueue::PushSpread(JobInfo* first, JobInfo* last)
{
    // Pushed as one chain onto one stack, a group's jobs had every worker take turns at that
    // stack's top, a line each take waited for while the others held it: the workers started
    // their first jobs microseconds apart and spent a third of their time between jobs. A piece
    // on every stack gives each worker a share of its own to start on; those done first take
    // from the others as before.
    // A thread other than the workers keeps the first piece on the schedulers' stack and hands the
    // others to the workers' stacks from the first on; a worker keeps the first on its own.
    // Each such thread has a stack of its own for its share (claimed with its rings); one
    // without keeps none.
    const bool worker = t_WorkerOf == this;
    AtomicStack* own = nullptr;
    if (!worker && m_SchedulersStacks[0] != nullptr && OwnRing() != nullptr)
        own = OwnSchedulersStack();
    const unsigned int targets = m_StackCount + (own != nullptr ? 1 : 0);
    if (targets < 2 || first == last)
    {
        PushJobs(first, last);
        return;
    }
    // Exact here: set when the group was created, and the chain is claimed whole.
    const UInt32 records = first->GetFollowersSpeculative() + 1;
    const unsigned int pieces = targets < records ? targets : records;
    JobInfo* piece = first;
    JobInfo* end = nullptr;
    for (unsigned int p = 0; p < pieces; ++p)
    {
        // A run taken with a piece's records stops at its end (see JobRun): the followers become
        // the piece's own.
        const UInt32 length =
            (UInt32)((UInt64)records * (p + 1) / pieces - (UInt64)records * p / pieces);
        end = piece;
        UInt32 n = 1;
        PrefetchChainAhead(end, n);
        end->SetFollowers(length - 1);
        while (n < length)
        {
            end = end->NextJob();
            ++n;
            PrefetchChainAhead(end, n);
            end->SetFollowers(length - n);
        }
        // Read before the push: from then on the stack owns the piece's last link.
        JobInfo* next = end != last ? end->NextJob() : nullptr;
        AtomicStack* stack = worker ? m_JobStacks[(t_OwnStack + p) % m_StackCount] : TakeStack(p, targets, false, own);
        stack->PushAll(piece, end);
        piece = next;
    }
    Assert(end == last);
}

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, JobQueuePriority priority)
{
    if (group == nullptr)
        return JobGroupID();
    int tag = 0;
    JobInfo* first = static_cast<JobInfo*>(group->m_List.Load(tag));
    if (first == nullptr)
        return JobGroupID();

    // Read before publishing: from then on other threads may finish and recycle the group.
    const JobGroupID id(group, TagPlus(tag, 2));
    const UInt32 count = group->m_ActiveCount & JobGroup::kCountMask;
    bool hadWork;
    if (priority == kHighQueuePriority)
    {
        JobInfo* last = group->m_LastJob;
        group->m_List.Touch(TagPlus(tag, 1));
        if (first == last && t_WorkerOf != this && PushToOwnRings(first))
        {
            // The push's stores before the sleepers' count is read: a worker about to sleep
            // runs the barrier on this thread's behalf (WorkLoop), else it is a fence here.
            if (m_ProcessBarrier)
                __atomic_signal_fence(__ATOMIC_SEQ_CST);
            else
                AtomicMemoryBarrier();
            hadWork = false;
        }
        else if (first == last)
            hadWork = PushStack()->PushAllOnTopOfOthers(first, last);
        else
        {
            // Whether work was waiting only matters for a single job.
            PushSpread(first, last);
            hadWork = false;
        }
    }
    else
    {
        if ((group->m_ActiveCount & JobGroup::kQueuedFlag) == 0)
            AtomicAdd(&group->m_ActiveCount, JobGroup::kQueuedFlag);
        AtomicNode* previous = m_GroupQueue->EnqueueBehind(group->m_PoolNode);
        // Whether work was waiting only matters when a worker sleeps.
        hadWork = count == 1 && AnyWorkerSleeping() && m_GroupQueue->WasWaitingBehind(previous);
    }
    Signal(count, hadWork && count == 1);
    return id;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last, int count, JobQueuePriority priority)
{
    if (first == nullptr || last == nullptr)
        return;
    UInt32 sum = 0;
    if (priority == kHighQueuePriority)
    {
        JobInfo* chainFirst = nullptr;
        JobInfo* chainLast = nullptr;
        for (AtomicNode* node = first->m_PoolNode; node != nullptr;)
        {
            JobGroup* group = GroupOfNode(node);
            AtomicNode* next = group == last ? nullptr : node->Next();
            int tag = 0;
            JobInfo* jobs = static_cast<JobInfo*>(group->m_List.Load(tag));
            if (jobs != nullptr)
            {
                if (chainLast != nullptr)
                    chainLast->Link(jobs);
                else
                    chainFirst = jobs;
                chainLast = group->m_LastJob;
                sum += group->m_ActiveCount & JobGroup::kCountMask;
                group->m_List.Touch(TagPlus(tag, 1));
            }
            node = next;
        }
        if (chainFirst != nullptr)
            PushJobs(chainFirst, chainLast);
    }
    else
    {
        for (AtomicNode* node = first->m_PoolNode; node != nullptr;)
        {
            JobGroup* group = GroupOfNode(node);
            AtomicNode* next = group == last ? nullptr : node->Next();
            const UInt32 active = group->m_ActiveCount;
            Assert((active & JobGroup::kQueuedFlag) != 0);
            sum += active & JobGroup::kCountMask;
            node = next;
        }
        m_GroupQueue->EnqueueAll(first->m_PoolNode, last->m_PoolNode);
    }
    Signal(sum);
}

JobGroup* JobQueue::CreateKeptJob(JobFunc* function, void* userData, JobGroupID dependency,
                                  JobQueuePriority priority)
{
    if (t_WorkerOf == this || OwnRing() == nullptr)
        return nullptr;
    JobCells*& cells = m_Cells[t_RingSet];
    if (cells == nullptr)
    {
        cells = static_cast<JobCells*>(ORVEX_MALLOC(kMemThread, sizeof(JobCells)));
        if (cells == nullptr)
            return nullptr;
        memset(cells, 0, sizeof(JobCells));
    }
    const JobCells::Cell* cell = nullptr;
    for (unsigned int look = 0; look < JobCells::kLooks && look < cells->count; ++look)
    {
        const JobCells::Cell& candidate = cells->cells[cells->next];
        cells->next = cells->next + 1 == cells->count ? 0 : cells->next + 1;
        if (JobCells::IsDone(candidate))
        {
            cell = &candidate;
            break;
        }
    }
    if (cell == nullptr)
    {
        // Every group looked at is still busy: one more is kept.
        if (cells->count == cells->capacity)
        {
            if (cells->capacity == JobCells::kMaxCells)
                return nullptr; // the pools serve this one
            const unsigned int capacity = cells->capacity == 0 ? JobCells::kFirstCells : 2 * cells->capacity;
            JobCells::Cell* grown =
                static_cast<JobCells::Cell*>(ORVEX_MALLOC(kMemThread, sizeof(JobCells::Cell) * capacity));
            if (grown == nullptr)
                return nullptr;
            if (cells->count != 0)
                memcpy(grown, cells->cells, sizeof(JobCells::Cell) * cells->count);
            ORVEX_FREE(kMemThread, cells->cells);
            cells->cells = grown;
            cells->capacity = capacity;
        }
        const void* upcoming = nullptr;
        JobGroup* group = AllocateGroup(upcoming, false);
        if (group == nullptr)
            return nullptr;
        JobInfo* job = AllocateJob(upcoming);
        if (job == nullptr)
        {
            group->m_ActiveCount = 0;
            RecycleGroup(group);
            return nullptr;
        }
        JobCells::Cell& made = cells->cells[cells->count++];
        made = group;
        cell = &made;
        // What stays the same from one use to the next is set once: the scheduling thread's
        // stores wait for lines the finishers had, and fewer of them leave more in flight.
        group->m_CompletionFunction = nullptr;
        group->m_CompletionData = nullptr;
        group->SetDependency(JobGroupID());
        group->Keep();
        group->m_LastJob = job;
        job->SetPlain(function, userData);
        job->SetGroup(group);
        job->SetFollowers(0);
        job->SetAhead(nullptr, nullptr);
        job->Link(nullptr);
    }
    if (cells->count > JobCells::kAhead)
    {
        // The group's line first; its job's once that line, asked for earlier, names the job.
        AtomicPrefetchForWrite(cells->Ahead(JobCells::kAhead));
        const JobGroup* soon = cells->Ahead(JobCells::kAhead / 2);
        AtomicPrefetchForWrite(soon->m_LastJob);
        // Queued, the group's node is linked too; the consumer that took it last wrote its line.
        // A hint: that group may still be queued, its node being taken over by a consumer.
        if (priority != kHighQueuePriority)
            AtomicPrefetchForWrite(AtomicLoadSpeculative(&soon->m_PoolNode));
    }

    JobGroup* group = *cell;
    JobInfo* job = group->m_LastJob;
    const int tag = group->m_List.Tag();
    if (group->GetDependency() != dependency)
    {
        group->SetDependency(dependency);
        group->Keep();
    }
    job->SetFunction(function, userData);
    // A waiter claiming these in order fetches the next ones' lines ahead (see JobInfo::SetAhead).
    if (cells->count > LocalPool::kLookahead)
    {
        const JobCells::Cell& ahead = cells->Ahead(LocalPool::kLookahead - 1);
        job->SetAheadIfChanged(ahead, ahead->m_LastJob);
    }
    // A stack the job went onto, or a search that passed it, may have linked it to others.
    if (job->Next() != nullptr)
        job->Link(nullptr);
    // Queued at normal priority: the flag is set here, with the count, where a locked add in
    // ScheduleGroup waited for every store before it.
    group->m_ActiveCount = priority == kHighQueuePriority ? 1u : 1u | JobGroup::kQueuedFlag;
    group->m_List.Reset(job, tag);
    return group;
}

JobGroupID JobQueue::ScheduleJob(JobFunc* function, void* userData, JobGroupID dependency,
                                 JobQueuePriority priority)
{
    JobGroup* group = CreateKeptJob(function, userData, dependency, priority);
    if (group == nullptr)
        group = CreateJob(function, userData, dependency);
    return ScheduleGroup(group, priority);
}

JobGroupID JobQueue::ScheduleDifferentJobs(const Job* jobs, unsigned int count, JobGroupID dependency,
                                           JobQueuePriority priority)
{
    if (count == 0)
        return JobGroupID();
    return ScheduleGroup(CreateDifferentJobs(jobs, count, dependency), priority);
}

JobGroupID JobQueue::ScheduleJobsForEach(JobForEachFunc* function, void* userData, unsigned int count,
                                         JobFunc* completion, JobGroupID dependency,
                                         JobQueuePriority priority)
{
    JobGroup* group = CreateJobsForEach(function, userData, count, completion, dependency);
    if (group != nullptr && count == 0)
    {
        // Nothing to run: the record goes straight back instead of being lost to the pool.
        RecycleGroup(group);
        return JobGroupID();
    }
    return ScheduleGroup(group, priority);
}

// ---------------------------------------------------------------------------------------------
// Running

int JobQueue::Exec(JobInfo* first, unsigned int jobs, int doneTag, UInt32 queuedFlag)
{
    JobGroup* group = first->GetGroup();
    const JobGroupID dependency = group->GetDependency();
    // Read while the group is still this run's: once it is done its maker may use it again.
    const bool kept = group->IsKept();
    if (dependency.group != nullptr && dependency != m_InitialGroupID)
        ResolveDependency(dependency);

    JobInfo* job = first;
    UInt32 finished = 0;
    for (unsigned int i = 0; i < jobs; ++i)
    {
        // The last job's next belongs to the stack by now: only the run's own links are followed.
        JobInfo* next = i + 1 < jobs ? job->NextJob() : nullptr;
        const UInt32 index = job->GetIndex();
        const UInt32 count = job->GetJobCount();
        if ((index & JobInfo::kForEachBit) != 0)
        {
            JobForEachFunc* function = job->GetForEachFunction();
            void* userData = job->GetUserData();
            const UInt32 start = index & ~JobInfo::kForEachBit;
            for (UInt32 k = start; k != start + count; ++k)
                function(userData, k);
        }
        else
            job->GetFunction()(job->GetUserData());
        finished += count;
        job = next;
    }

    // The group's count drops once for the whole run: its jobs stay unfinished until all have run.
    int completed = 0;
    const UInt32 remaining = AtomicAdd(&group->m_ActiveCount, 0u - (finished | queuedFlag));
    if ((remaining & JobGroup::kCountMask) == 0)
    {
        // The completion runs before the tag says "complete", so waiters see its effects.
        if (group->m_CompletionFunction != nullptr)
            group->m_CompletionFunction(group->m_CompletionData);
        group->m_List.Touch(doneTag);
        if (remaining == 0 && !kept)
            RecycleGroup(group);
        completed = 1;
    }
    if (kept)
        return completed; // its one record stays with the group
    job = first;
    for (unsigned int i = 0; i < jobs; ++i)
    {
        JobInfo* next = i + 1 < jobs ? job->NextJob() : nullptr;
        RecycleJob(job);
        job = next;
    }
    return completed;
}

bool JobQueue::HelpGroup(JobGroupID id, bool spread)
{
    JobGroup* group = id.group;
    const int notStarted = TagPlus(id.tag, -2);
    const int running = TagPlus(id.tag, -1);

    if (group->m_List.Tag() == notStarted)
    {
        int tag = 0;
        JobInfo* first = static_cast<JobInfo*>(group->m_List.Load(tag));
        if (tag == notStarted && first != nullptr && group->m_List.Clear(first, tag) == first)
        {
            first->PrefetchAhead();
            JobInfo* last = group->m_LastJob;
            if (first != last && spread)
                PushSpread(first->NextJob(), last);
            else if (first != last)
                PushJobs(first->NextJob(), last);
            if (Exec(first, 1, id.tag, 0))
                return true;
        }
    }
    bool topFirst = true;
    while (group->m_List.Tag() == running)
    {
        unsigned int jobs = 0;
        if (JobInfo* run = Pop(id, jobs, topFirst))
        {
            if (Exec(run, jobs, id.tag, 0))
                return true;
        }
        else
            AtomicPause();
    }
    return false;
}

void JobQueue::ResolveDependency(JobGroupID id)
{
    // A worker resolving a dependency claims records written on another processor: a spread would
    // walk all of them before its first job (as a queued group's claim would, see
    // ExecuteQueuedGroup), where one chain is pushed without a look at them.
    HelpGroup(id, false);
}

JobInfo* JobQueue::Pop(JobGroupID id, unsigned int& jobs, bool& topFirst)
{
    const int running = TagPlus(id.tag, -1);
    JobInfo* found = nullptr;
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    unsigned int skipped = 0;
    unsigned int count = 0;
    // A worker's own stack first, where its own pushes went; another thread's share first else.
    const bool worker = t_WorkerOf == this;
    AtomicStack* own = worker ? nullptr : OwnSchedulersStack();
    const unsigned int stacks = TakeStackCount(worker, own);
    for (unsigned int s = 0; s < stacks && found == nullptr; ++s)
    {
        AtomicStack* stack = TakeStack(s, stacks, worker, own);
        if (stack->IsEmpty())
            continue;
        first = nullptr;
        last = nullptr;
        // A group just scheduled or claimed here has its jobs on top: the top is taken as a worker
        // takes it, alone or with its run, without reading the records below (a search run read
        // and relinked up to kMaxJobRun records for every job it took). Once the top is another
        // group's, as for groups waited for long after they were scheduled, the wait searches.
        const JobRun run{m_WorkerCount + 1};
        AtomicNode* node = topFirst ? stack->PopRun(run, run, count) : nullptr;
        if (node != nullptr)
        {
            JobInfo* job = static_cast<JobInfo*>(node);
            if (job->GetGroup() == id.group && id.group->m_List.Tag() == running)
            {
                found = job;
                jobs = count;
                break;
            }
            topFirst = false;
            for (unsigned int i = 0; i < count; ++i)
            {
                JobInfo* next = i + 1 < count ? job->NextJob() : nullptr;
                AppendJob(first, last, job);
                ++skipped;
                job = next;
            }
        }
        // Else the stack is searched a run of any jobs at a time: one swap per run instead of per job.
        while (AtomicNode* node = stack->PopRun(SearchRun(), SearchRun(), count))
        {
            JobInfo* job = static_cast<JobInfo*>(node);
            for (unsigned int i = 0; i < count; ++i)
            {
                // The run's last next belongs to the stack: only the run's own links are followed.
                JobInfo* next = i + 1 < count ? job->NextJob() : nullptr;
                if (found == nullptr && job->GetGroup() == id.group && id.group->m_List.Tag() == running)
                {
                    // The match, with the jobs right after it that a worker would take with it.
                    found = job;
                    jobs = 1;
                    const unsigned int maxJobs = run(job);
                    while (jobs < maxJobs && i + 1 < count && run(found, next))
                    {
                        ++jobs;
                        ++i;
                        job = next;
                        next = i + 1 < count ? job->NextJob() : nullptr;
                    }
                }
                else
                {
                    // Kept in order, so that pushing the chain back restores the stack.
                    AppendJob(first, last, job);
                    ++skipped;
                }
                job = next;
            }
            if (found != nullptr)
                break;
        }
        // Back onto the stack they came from, in their order.
        if (first != nullptr)
            stack->PushAll(first, last);
    }
    if (skipped != 0)
        Signal(skipped);
    // Then the rings, where a search takes the job out of its slot and leaves the others.
    if (found == nullptr && (found = TakeFromRings(&id)) != nullptr)
        jobs = 1;
    return found;
}

void JobQueue::WaitForJobGroup(JobGroupID id)
{
    if (id.group != nullptr)
        HelpGroup(id, true);
    if (m_WorkerCount == 0)
        Cleanup();
}

bool JobQueue::HasJobGroupCompleted(JobGroupID id)
{
    if (id.group == nullptr)
        return true;
    const int tag = id.group->m_List.Tag();
    return tag != TagPlus(id.tag, -2) && tag != TagPlus(id.tag, -1);
}

bool JobQueue::ExecuteJobFromHighPriorityStack()
{
    const bool worker = t_WorkerOf == this;
    AtomicStack* own = worker ? nullptr : OwnSchedulersStack();
    const unsigned int stacks = TakeStackCount(worker, own);
    for (unsigned int i = 0; i < stacks; ++i)
    {
        if (AtomicNode* node = TakeStack(i, stacks, worker, own)->Pop())
        {
            ExecuteStackJob(node);
            return true;
        }
    }
    if (JobInfo* job = TakeFromRings(nullptr))
    {
        ExecuteStackJob(job);
        return true;
    }
    return false;
}

void JobQueue::ExecuteStackJob(AtomicNode* node)
{
    JobInfo* job = static_cast<JobInfo*>(node);
    // The group cannot complete while this job is unfinished, so its tag is still "running".
    Exec(job, 1, TagPlus(job->GetGroup()->m_List.Tag(), 1), 0);
}

void JobQueue::ReleaseQueuedGroup(JobGroup* group)
{
    const bool kept = group->IsKept();
    // Adding the flag's bit clears it.
    if (AtomicAdd(&group->m_ActiveCount, JobGroup::kQueuedFlag) != 0 || kept)
        return;
    // The last job ran elsewhere: wait until that thread has stopped touching the record.
    while ((group->m_List.Tag() & 1) != 0)
        AtomicPause();
    RecycleGroup(group);
}

bool JobQueue::ExecuteJobFromQueue()
{
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return false;
    ExecuteQueuedGroup(node);
    return true;
}

void JobQueue::ExecuteQueuedGroup(AtomicNode* node)
{
    // The queue hands back another node carrying the group.
    JobInfo* first;
    int tag;
    JobGroup* group = TakeQueuedGroup(node, first, tag);
    if (first != nullptr)
    {
        JobInfo* last = group->m_LastJob;
        if (first != last)
            PushJobs(first->NextJob(), last);
        Exec(first, 1, TagPlus(tag, 2), JobGroup::kQueuedFlag);
    }
    else
        ReleaseQueuedGroup(group);
}

bool JobQueue::ExecuteOneJob()
{
    return ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue();
}

void JobQueue::Cleanup()
{
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return;
    JobInfo* first;
    int tag;
    JobGroup* group = TakeQueuedGroup(node, first, tag);
    if (first != nullptr)
        PushJobs(first, group->m_LastJob);
    ReleaseQueuedGroup(group);
}

void JobQueue::StopSpinning()
{
    __atomic_sub_fetch(&m_SpinningWorkers, 1, __ATOMIC_SEQ_CST);
}

void JobQueue::WakeHelperForWaitingWork()
{
    // A worker that takes work while more is waiting and nobody idle will take it wakes a sleeper
    // for it: schedulers leave work queued behind other work to the workers, and a burst thus
    // spreads over the workers one wake-up at a time. The two counts change only when workers go
    // idle or to sleep, so reading them is cheap.
    if (__atomic_load_n(&m_SleepingWorkers, __ATOMIC_SEQ_CST) > 0 &&
        __atomic_load_n(&m_SpinningWorkers, __ATOMIC_SEQ_CST) == 0 &&
        (AnyStackedJobs() || !m_GroupQueue->IsEmpty()))
        m_Semaphore.Signal();
}

bool JobQueue::RunWork(bool spinning, bool allRings)
{
    unsigned int jobs = 0;
    const JobRun run{m_WorkerCount + 1};
    AtomicNode* node = nullptr;
    // The own stack first; then the schedulers' shares; then the other workers', from the next one on.
    const unsigned int stacks = TakeStackCount(true, nullptr);
    for (unsigned int i = 0; i < stacks && node == nullptr; ++i)
    {
        AtomicStack* stack = TakeStack(i, stacks, true, nullptr);
        if (i == 0 || !stack->IsEmpty())
            node = stack->PopRun(run, run, jobs);
    }
    // Past its own rings a worker looks at every ring before the queue: a job put in a busy
    // worker's ring is high-priority work and comes before the queued groups.
    if (node == nullptr)
    {
        node = TakeFromRings(nullptr, allRings);
        if (node == nullptr && !allRings && !m_GroupQueue->IsEmpty())
            node = TakeFromRings(nullptr, true);
        if (node != nullptr)
            jobs = 1;
    }
    if (node != nullptr)
    {
        if (spinning)
            StopSpinning();
        WakeHelperForWaitingWork();
        JobInfo* first = static_cast<JobInfo*>(node);
        // The group cannot complete while these jobs are unfinished: its tag is still "running".
        Exec(first, jobs, TagPlus(first->GetGroup()->m_List.Tag(), 1), 0);
        return true;
    }
    // With the oldest group, the groups queued behind it whose jobs others have taken already
    // (waiters run their own groups' jobs while the nodes are still queued): one swap releases
    // them all. Taken one swap each, the workers fell behind a waiter that outran them.
    AtomicNode* nodes[AtomicQueue::kMaxRun];
    const unsigned int taken = m_GroupQueue->DequeueRun(nodes, AtomicQueue::kMaxRun, 1, IsGroupOfTakenJobs);
    if (taken != 0)
    {
        if (spinning)
            StopSpinning();
        WakeHelperForWaitingWork();
        // Past the first, no jobs are left: only the records are released.
        for (unsigned int i = 0; i < taken; ++i)
            ExecuteQueuedGroup(nodes[i]);
        return true;
    }
    return false;
}

bool JobQueue::ReleaseTakenGroups()
{
    AtomicNode* nodes[AtomicQueue::kMaxRun];
    const unsigned int taken = m_GroupQueue->DequeueRun(nodes, AtomicQueue::kMaxRun, 0, IsGroupOfTakenJobs);
    for (unsigned int i = 0; i < taken; ++i)
        ExecuteQueuedGroup(nodes[i]);
    return taken != 0;
}

void* JobQueue::WorkLoop(void* data)
{
    JobQueue* queue = static_cast<JobQueue*>(data);
    t_WorkerOf = queue;
    t_OwnStack = __atomic_fetch_add(&queue->m_NextWorker, 1u, __ATOMIC_RELAXED) % queue->m_StackCount;
    while (!__atomic_load_n(&queue->m_Quit, __ATOMIC_ACQUIRE))
    {
        // Fresh from a job, a worker looks at its own rings only (all of them only before taking a
        // queued group): every worker polling every ring had the scheduling thread's push take
        // each ring's lines back from all of them.
        if (queue->RunWork(false, false))
            continue;
        // Idle: counted as spinning while it checks, so that schedulers leave new work to it.
        __atomic_add_fetch(&queue->m_SpinningWorkers, 1, __ATOMIC_SEQ_CST);
        bool ran = false;
        // When several idle workers see the same new job, one takes it; the others back off
        // longer after every race they lose, so that they do not keep taking the shared line
        // from the thread that schedules.
        unsigned int backoff = 1;
        for (int i = 0; i < kIdleChecksBeforeSleep && !ran; ++i)
        {
            // The other workers' rings every few checks: a job there waits a few pauses at most
            // while its worker is busy.
            const bool allRings = i % kChecksPerRingScan == kChecksPerRingScan - 1;
            if (queue->AnyStackedJobs(allRings) || !queue->m_GroupQueue->IsEmpty())
            {
                ran = queue->RunWork(true, allRings);
                if (ran)
                    break;
                backoff = ContentionBackoff(backoff, kMaxIdleBackoff);
            }
            else
                AtomicPause();
        }
        // Then it keeps checking, giving its processor away between checks, for a while before
        // it sleeps: still counted as spinning, so that work coming back within that time
        // (the next burst, the next for-each of a loop) costs the scheduler no signal and the
        // worker no wake-up, which would also place it on the scheduler's processor.
        if (!ran)
        {
            const uint64_t end = machtime::GetAbsoluteTime() + kIdleYieldNanoseconds;
            do
            {
                sched_yield();
                if (queue->AnyStackedJobs() || !queue->m_GroupQueue->IsEmpty())
                    ran = queue->RunWork(true);
            } while (!ran && !__atomic_load_n(&queue->m_Quit, __ATOMIC_ACQUIRE) &&
                     machtime::GetAbsoluteTime() < end);
        }
        if (ran)
            continue;
        __atomic_add_fetch(&queue->m_SleepingWorkers, 1, __ATOMIC_SEQ_CST);
        __atomic_sub_fetch(&queue->m_SpinningWorkers, 1, __ATOMIC_SEQ_CST);
        // Ring pushes are plain stores with no barrier before the scheduler reads the counts:
        // this barrier on every thread makes a push either seen by the check below or followed by
        // a read of the count that includes this worker.
        if (queue->m_ProcessBarrier && __atomic_load_n(&queue->m_RingsUsed, __ATOMIC_SEQ_CST) != 0)
            ProcessMemoryBarrier();
        if (!queue->AnyStackedJobs() && queue->m_GroupQueue->IsEmptyToTail() &&
            !__atomic_load_n(&queue->m_Quit, __ATOMIC_ACQUIRE))
            queue->m_Semaphore.WaitForSignal();
        __atomic_sub_fetch(&queue->m_SleepingWorkers, 1, __ATOMIC_SEQ_CST);
    }
    t_Pools.Spill();
    t_WorkerOf = nullptr;
    return nullptr;
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    for (unsigned int i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].SetPriority(priority);
}

// ---------------------------------------------------------------------------------------------
// The global queue

void CreateJobQueue()
{
    CreateJobQueue(systeminfo::GetNumberOfCores() - 1);
}

void CreateJobQueue(int workers)
{
    if (g_Queue != nullptr)
    {
        AssertString("The job queue exists already");
        return;
    }
    if (JobQueue::g_GroupPool == nullptr)
        JobQueue::g_GroupPool = CreateAtomicStack();
    if (JobQueue::g_JobPool == nullptr)
        JobQueue::g_JobPool = CreateAtomicStack();

    if (workers < 0)
        workers = 0;
    if (workers > kMaxWorkerThreads)
        workers = kMaxWorkerThreads;

    Thread::SetCurrentThreadProcessor(0);
    g_Queue = ORVEX_NEW_ALIGNED(JobQueue, kMemThread, alignof(JobQueue))((unsigned int)workers, 1, 3,
                                                                         "OrvexWorker");
}

void DestroyJobQueue()
{
    // Bounded, as every wait at quit.
    if (g_Queue != nullptr && !g_Queue->StopWorkers(Thread::kQuitWaitSeconds))
    {
        ErrorString("The job queue is left to its workers that did not stop");
        s_AbandonedQueue = g_Queue;
        g_Queue = nullptr;
        return;
    }
    if (g_Queue != nullptr)
        ORVEX_DELETE(g_Queue, kMemThread);
    DestroyAtomicStack(JobQueue::g_GroupPool);
    JobQueue::g_GroupPool = nullptr;
    DestroyAtomicStack(JobQueue::g_JobPool);
    JobQueue::g_JobPool = nullptr;
    g_JobSlabs.FreeAll();
}

JobQueue* GetJobQueue()
{
    return g_Queue;
}
