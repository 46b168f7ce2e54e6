#include "Runtime/Allocator/BucketAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <new>

namespace
{
const uint32_t kPageCursorIndexMask = 0xFF;

// Keeps the page cursor's offset part far from wrapping even with every class overshooting.
const size_t kLargestLargeBlock = 0x80000000u;

// A class holding kCacheCapacity blocks in a thread's cache gives kCacheDrainCount of them back.
enum
{
    kCachedClasses = BucketThreadCache::kCachedClasses,
    kCacheCapacity = BucketAllocator::kThreadCacheCapacity,
    kCacheDrainCount = 16,
    // Blocks a thread with an empty cache takes from a shared list at once.
    kSharedRunLength = 16,
    kMaxRegisteredAllocators = 64,
    kRunCapacity = BucketFreedRun::kCapacity,
    // Run records are carved from chunks of this size; the first line holds the chunk link.
    kRunRecordChunkSize = 0x10000,
};
static_assert(kCacheDrainCount <= kRunCapacity, "a drained batch fits one run");
static_assert(kRunCapacity <= kCacheCapacity, "a run taken fits an empty cache");

// Live bucket allocators. A thread that ends, or moves its cache to another allocator, gives its
// blocks back only to an owner still listed; a destroyed owner's blocks are gone with its memory.
struct RegisteredAllocator
{
    BucketAllocator* allocator;
    int identifier;
};
RegisteredAllocator g_RegisteredAllocators[kMaxRegisteredAllocators]; // guarded by g_RegistryLock
volatile int g_RegistryLock;

// Under the registry lock.
bool IsRegistered(const BucketAllocator* allocator, int identifier)
{
    for (const RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == allocator && entry.identifier == identifier)
            return true;
    return false;
}

// Forgets the binding and the cached blocks; the thread keeps its statistics record.
void ClearThreadCache(BucketThreadCache& cache)
{
    BucketStatRecord* stats = cache.stats;
    memset(&cache, 0, sizeof(cache));
    cache.stats = stats;
}

// Per-thread statistics records. A thread claims one on its first binding and frees it when it
// ends; past the table's size threads count in the shared counts.
enum
{
    kStatRecordCount = 256
};
BucketStatRecord g_StatRecords[kStatRecordCount];
volatile int g_StatRecordsUsed; // records ever claimed: readers walk no further

BucketStatRecord* ClaimStatRecord()
{
    return AtomicClaimTableEntry(g_StatRecords, kStatRecordCount, &g_StatRecordsUsed);
}

// Runs the calling thread's cache drain when the thread ends.
struct ThreadBlockCacheGuard
{
    bool armed = false;
    ~ThreadBlockCacheGuard();
};
thread_local ThreadBlockCacheGuard t_ThreadBlockCacheGuard;
} // namespace

__thread BucketThreadCache t_BucketThreadCache;

// Gives back every cached block to the cache's owner if it still exists, and unbinds the cache.
// A friend of the allocator's lists by way of PushAll on its buckets.
struct BucketAllocatorThreadCache
{
    static void Drain(BucketThreadCache& cache)
    {
        if (cache.ownerId == 0)
            return;
        AtomicSpinLock(&g_RegistryLock);
        if (IsRegistered(cache.owner, cache.ownerId))
        {
            cache.owner->RetireRecord(cache);
            // The newest blocks last, so that they are taken first again.
            for (int i = 0; i < kCachedClasses; ++i)
                for (int begin = 0; begin < cache.counts[i]; begin += kRunCapacity)
                    cache.owner->GiveBackRun(i, cache.blocks[i] + begin,
                                             cache.counts[i] - begin < kRunCapacity ? cache.counts[i] - begin
                                                                                    : kRunCapacity);
        }
        else
            ForgetRecord(cache);
        AtomicSpinUnlock(&g_RegistryLock);
        ClearThreadCache(cache);
    }
    // The owner is gone: its counts with it.
    static void ForgetRecord(BucketThreadCache& cache)
    {
        BucketStatRecord* record = cache.stats;
        if (record == nullptr)
            return;
        for (int& used : record->used)
            __atomic_store_n(&used, 0, __ATOMIC_RELAXED);
        AtomicStore(&record->ownerId, 0);
    }
};

ThreadBlockCacheGuard::~ThreadBlockCacheGuard()
{
    BucketThreadCache& cache = t_BucketThreadCache;
    BucketAllocatorThreadCache::Drain(cache);
    if (cache.stats != nullptr)
    {
        AtomicStore(&cache.stats->claimed, 0);
        cache.stats = nullptr;
    }
}

BucketAllocator::BucketAllocator(const char* name, size_t granularity, size_t bucketCount,
                                 size_t largeBlockSize, size_t maxLargeBlocks)
    : BaseAllocator(name)
    , m_BucketGranularity(granularity)
    , m_BucketGranularityBits(0)
    , m_MaxBucketSize(0)
    , m_LargeBlockSize(largeBlockSize)
    , m_LargeBlocks(nullptr)
    , m_LargeBlockCount(0)
    , m_SpanStart(UINTPTR_MAX)
    , m_SpanEnd(0)
    , m_PageCursor(0)
    , m_MaxLargeBlocks(maxLargeBlocks)
    , m_Buckets(kMemDynamicArray)
    , m_UseThreadCache(false)
    , m_RetireSequence(0)
    , m_FreeRunRecords(CreateAtomicStack())
    , m_RunRecordChunks(nullptr)
    , m_RunRecordChunkCount(0)
    , m_MaxRunRecordChunks(0)
{
    Assert(granularity >= 1 && (granularity & (granularity - 1)) == 0);
    while ((size_t(1) << m_BucketGranularityBits) < granularity)
        ++m_BucketGranularityBits;
    m_BucketGranularity = size_t(1) << m_BucketGranularityBits;
    m_MaxBucketSize = m_BucketGranularity * bucketCount;
    AssertMsg(GetRealBucketSize(m_MaxBucketSize) + kPageHeaderSize <= kPageSize,
              "BucketAllocator: buckets must fit a page");
    if (m_MaxLargeBlocks > kMaxLargeBlockCount)
    {
        AssertString("BucketAllocator: at most 256 large blocks");
        m_MaxLargeBlocks = kMaxLargeBlockCount;
    }
    if (m_LargeBlockSize > kLargestLargeBlock)
    {
        AssertString("BucketAllocator: large blocks are limited to 2 GiB");
        m_LargeBlockSize = kLargestLargeBlock;
    }

    // A record holds up to a run's blocks in 192 bytes: for the smallest class that is most of
    // the blocks' own memory, so records stop at an eighth of what the large blocks can hold
    // (enough for a level's unload to hand every run it frees to the loading thread in records).
    const size_t recordBudget = m_LargeBlockSize / 8 * m_MaxLargeBlocks / kRunRecordChunkSize;
    m_MaxRunRecordChunks = recordBudget < 1 ? 1 : recordBudget > 0x10000 ? 0x10000 : int(recordBudget);

    m_Buckets.reserve(bucketCount);
    for (size_t i = 0; i < bucketCount; ++i)
        m_Buckets.push_back(ORVEX_NEW_ALIGNED(Buckets, kMemDefault, 64)(int((i + 1) * m_BucketGranularity)));

    m_LargeBlocks = (LargeBlock*)ORVEX_MALLOC(kMemDefault,
                                              sizeof(LargeBlock) * (m_MaxLargeBlocks ? m_MaxLargeBlocks : 1));
    bool haveBlock = false;
    if (m_LargeBlocks != nullptr && m_MaxLargeBlocks > 0)
    {
        AutoLock lock(m_NewLargeBlockMutex);
        haveBlock = AddLargeBlock();
    }
    if (!haveBlock)
        for (Buckets* buckets : m_Buckets)
            buckets->canGrow = 0;

    AtomicSpinLock(&g_RegistryLock);
    for (RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == nullptr)
        {
            entry.allocator = this;
            entry.identifier = m_AllocatorIdentifier;
            m_UseThreadCache = true;
            break;
        }
    AtomicSpinUnlock(&g_RegistryLock);
}

BucketAllocator::~BucketAllocator()
{
    // Unlisted first: a thread draining its cache into this allocator finishes before the
    // memory goes, and later drains find it gone.
    AtomicSpinLock(&g_RegistryLock);
    for (RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == this && entry.identifier == m_AllocatorIdentifier)
            entry = RegisteredAllocator();
    AtomicSpinUnlock(&g_RegistryLock);
    if (t_BucketThreadCache.ownerId == m_AllocatorIdentifier)
    {
        BucketAllocatorThreadCache::ForgetRecord(t_BucketThreadCache);
        ClearThreadCache(t_BucketThreadCache);
    }
    for (int i = 0; i < m_LargeBlockCount; ++i)
    {
        UnpoisonMemoryRange(m_LargeBlocks[i].start, m_LargeBlockSize);
        MemoryManager::LowLevelFree(m_LargeBlocks[i].start, m_LargeBlockSize);
    }
    for (Buckets* buckets : m_Buckets)
        ORVEX_DELETE(buckets, kMemDefault);
    ORVEX_FREE(kMemDefault, m_LargeBlocks);
    while (m_RunRecordChunks != nullptr)
    {
        void* chunk = m_RunRecordChunks;
        m_RunRecordChunks = *(void**)chunk;
        MemoryManager::LowLevelFree(chunk, kRunRecordChunkSize);
    }
    DestroyAtomicStack(m_FreeRunRecords);
}

// Called under m_NewLargeBlockMutex.
bool BucketAllocator::AddLargeBlock()
{
    const int index = m_LargeBlockCount;
    if (size_t(index) >= m_MaxLargeBlocks)
        return false;
    char* memory = (char*)MemoryManager::LowLevelAllocate(m_LargeBlockSize);
    if (memory == nullptr)
        return false;
    PoisonMemoryRange(memory, m_LargeBlockSize);
    LargeBlock& block = m_LargeBlocks[index];
    block.start = memory;
    block.end = memory + m_LargeBlockSize;
    block.firstPage = (char*)(((uintptr_t)memory + kPageSize - 1) & ~uintptr_t(kPageSize - 1));
    if ((uintptr_t)block.start < m_SpanStart)
        __atomic_store_n(&m_SpanStart, (uintptr_t)block.start, __ATOMIC_RELEASE);
    if ((uintptr_t)block.end > m_SpanEnd)
        __atomic_store_n(&m_SpanEnd, (uintptr_t)block.end, __ATOMIC_RELEASE);
    // The entry and the span are complete before readers can see the new count.
    AtomicStore(&m_LargeBlockCount, index + 1);
    AtomicStore(&m_PageCursor, uint32_t(index) | uint32_t(kPageSize));
    return true;
}

void BucketAllocator::AddBlockToBuckets(Buckets* buckets, char* page, size_t size)
{
    const uint32_t size32 = uint32_t(size);
    UnpoisonMemoryRange(page, kPageHeaderSize);
    memcpy(page, &size32, sizeof(size32));
    const size_t step = buckets->realBucketsSize;
    char* first = page + kPageHeaderSize;
    char* last = first;
    UnpoisonMemoryRange(first, sizeof(AtomicNode*));
    for (char* block = first + step; block + step <= page + kPageSize; block += step)
    {
        UnpoisonMemoryRange(block, sizeof(AtomicNode*));
        ((AtomicNode*)last)->Link((AtomicNode*)block);
        last = block;
    }
    buckets->availableBuckets.PushAll((AtomicNode*)first, (AtomicNode*)last);
}

// Called under the class's growMutex. False when the class cannot grow any more.
bool BucketAllocator::AddMoreBuckets(Buckets* buckets)
{
    const uint32_t cursor = AtomicAdd((volatile unsigned int*)&m_PageCursor, (unsigned int)kPageSize);
    const uint32_t index = cursor & kPageCursorIndexMask;
    const uint32_t offset = cursor & ~kPageCursorIndexMask;
    if (offset < m_LargeBlockSize)
    {
        char* page = m_LargeBlocks[index].firstPage + (offset - kPageSize);
        AtomicIncrement(&buckets->usedBlocksCount);
        AddBlockToBuckets(buckets, page, buckets->bucketsSize);
        return true;
    }

    AutoLock lock(m_NewLargeBlockMutex);
    if ((AtomicLoad(&m_PageCursor) & kPageCursorIndexMask) != index)
        return true; // another class moved on to a new large block meanwhile: take a page there
    if (AddLargeBlock())
        return true;
    AtomicStore(&buckets->canGrow, 0);
    return false;
}

BucketFreedRun* BucketAllocator::TakeRunRecord()
{
    if (m_FreeRunRecords == nullptr)
        return nullptr;
    if (AtomicNode* node = m_FreeRunRecords->Pop())
        return static_cast<BucketFreedRun*>(node);
    // Past the budget only a record freed by a taker serves; the lock is not worth taking.
    if (AtomicLoad(&m_RunRecordChunkCount) >= m_MaxRunRecordChunks)
        return nullptr;
    AutoLock lock(m_RunRecordMutex);
    if (AtomicNode* node = m_FreeRunRecords->Pop())
        return static_cast<BucketFreedRun*>(node);
    if (m_RunRecordChunkCount >= m_MaxRunRecordChunks)
        return nullptr;
    char* chunk = (char*)MemoryManager::LowLevelAllocate(kRunRecordChunkSize);
    if (chunk == nullptr)
        return nullptr;
    *(void**)chunk = m_RunRecordChunks;
    m_RunRecordChunks = chunk;
    AtomicStore(&m_RunRecordChunkCount, m_RunRecordChunkCount + 1);
    const uintptr_t firstRecord = ((uintptr_t)chunk + sizeof(void*) + alignof(BucketFreedRun) - 1) &
                                  ~uintptr_t(alignof(BucketFreedRun) - 1);
    // Left uninitialised: a record's fields are written before it goes on a list of runs.
    BucketFreedRun* first = new ((void*)firstRecord) BucketFreedRun;
    // The first record serves the caller; the others go on the free list as one chain.
    BucketFreedRun* top = nullptr;
    BucketFreedRun* last = nullptr;
    for (char* p = (char*)first + sizeof(BucketFreedRun);
         p + sizeof(BucketFreedRun) <= chunk + kRunRecordChunkSize; p += sizeof(BucketFreedRun))
    {
        BucketFreedRun* record = new ((void*)p) BucketFreedRun;
        record->Link(top);
        if (last == nullptr)
            last = record;
        top = record;
    }
    if (top != nullptr)
        m_FreeRunRecords->PushAll(top, last);
    return first;
}

void BucketAllocator::GiveBackRun(int index, AtomicNode* const* blocks, int count)
{
    Buckets* buckets = m_Buckets[index];
    if (BucketFreedRun* run = TakeRunRecord())
    {
        memcpy(run->blocks, blocks, sizeof(AtomicNode*) * size_t(count));
        run->count = count;
        buckets->freedRuns.Push(run);
        return;
    }
    // No record to be had: the blocks go on the class's free list, the last on top.
    for (int i = count - 1; i > 0; --i)
        blocks[i]->Link(blocks[i - 1]);
    buckets->availableBuckets.PushAll(blocks[count - 1], blocks[0]);
}

AtomicNode* BucketAllocator::TakeFromRuns(Buckets* buckets)
{
    BucketFreedRun* run = static_cast<BucketFreedRun*>(buckets->freedRuns.Pop());
    if (run == nullptr)
        return nullptr;
    const int count = run->count;
    AtomicNode* node = run->blocks[count - 1];
    if (count > 1)
    {
        run->count = count - 1;
        buckets->freedRuns.Push(run);
    }
    else
        ReleaseRunRecord(run);
    return node;
}

AtomicNode* BucketAllocator::PopShared(Buckets* buckets)
{
    AtomicNode* node = buckets->availableBuckets.Pop();
    while (node == nullptr)
    {
        // Blocks given back by thread caches before a new page.
        if ((node = TakeFromRuns(buckets)) != nullptr)
            break;
        if (!AtomicLoad(&buckets->canGrow))
            return nullptr;
        const int pages = AtomicLoad(&buckets->usedBlocksCount);
        buckets->growMutex.Lock();
        bool grown = true;
        if (pages == AtomicLoad(&buckets->usedBlocksCount))
            grown = AddMoreBuckets(buckets);
        buckets->growMutex.Unlock();
        if (!grown)
            return nullptr;
        node = buckets->availableBuckets.Pop();
    }
    return node;
}

void* BucketAllocator::AllocateShared(Buckets* buckets)
{
    BucketThreadCache& cache = t_BucketThreadCache;
    // A thread bound nowhere yet binds here, so that its counts stay in its own record.
    if (cache.ownerId == 0 && m_UseThreadCache)
        BindThreadCache();
    const size_t index = (buckets->bucketsSize >> m_BucketGranularityBits) - 1;
    AtomicNode* node = nullptr;
    if (cache.ownerId == m_AllocatorIdentifier && index < size_t(kCachedClasses) && cache.counts[index] == 0)
    {
        if (BucketFreedRun* run = static_cast<BucketFreedRun*>(buckets->freedRuns.Pop()))
        {
            // A run another thread gave back: its newest block now, the rest into the empty cache,
            // every line asked for at once (next handed out first).
            const int count = run->count;
            AtomicNode** blocks = cache.blocks[index];
            memcpy(blocks, run->blocks, sizeof(AtomicNode*) * size_t(count));
            ReleaseRunRecord(run);
            node = blocks[count - 1];
            for (int i = count - 2; i >= 0; --i)
                AtomicPrefetchForWrite(blocks[i]);
            cache.counts[index] = count - 1;
        }
    }
    if (node == nullptr && cache.ownerId == m_AllocatorIdentifier && index < size_t(kCachedClasses) &&
        cache.counts[index] == 0)
    {
        // A run of neighbours in one swap, the rest into the empty cache: a thread's blocks then
        // lie side by side, not on lines other threads' blocks share.
        unsigned int count = 0;
        // A block another thread takes while the run is read may already hold its data, link
        // word too: only addresses of blocks in the large blocks are followed.
        node = buckets->availableBuckets.PopRun([](AtomicNode*) { return (unsigned int)kSharedRunLength; },
                                                [this](AtomicNode*, AtomicNode* below) {
                                                    return ((uintptr_t)below & 15) == 0 &&
                                                           BucketAllocator::Contains(below);
                                                },
                                                count);
        if (node != nullptr && count > 1)
        {
            // The run's order is kept: the block below the top is handed out next.
            AtomicNode** blocks = cache.blocks[index];
            AtomicNode* below = node->Next();
            for (int i = int(count) - 2; i >= 0; --i, below = below->Next())
                blocks[i] = below;
            cache.counts[index] = int(count - 1);
        }
    }
    if (node == nullptr)
        node = PopShared(buckets);
    if (node == nullptr)
        return nullptr;
    CountAllocation(cache, index);
    UnpoisonMemoryRange(node, size_t(buckets->realBucketsSize));
    return node;
}

void BucketAllocator::BindThreadCache()
{
    BucketThreadCache& cache = t_BucketThreadCache;
    BucketAllocatorThreadCache::Drain(cache);
    t_ThreadBlockCacheGuard.armed = true; // the thread's exit now drains the cache
    if (cache.stats == nullptr)
        cache.stats = ClaimStatRecord();
    if (cache.stats != nullptr)
        AtomicStore(&cache.stats->ownerId, m_AllocatorIdentifier); // its counts are all 0 here
    cache.owner = this;
    cache.ownerId = m_AllocatorIdentifier;
}

void BucketAllocator::CountSharedAllocation(size_t index)
{
    __atomic_add_fetch(&m_Buckets[index]->usedBucketsCount, 1, __ATOMIC_SEQ_CST);
    MergePeak(index);
}

void BucketAllocator::MergeAfterRise(BucketThreadCache& cache, size_t index, int used)
{
    const int total = MergePeak(index);
    const int peak = __atomic_load_n(&m_Buckets[index]->maxUsedBucketsCount, __ATOMIC_RELAXED);
    cache.ceilings[index] = used + (peak > total ? peak - total : 0);
    cache.marks[index] = used;
    SetMergeAbove(cache, index);
}

int BucketAllocator::MergedInUse(size_t index) const
{
    const Buckets* buckets = m_Buckets[index];
    for (;;)
    {
        const unsigned sequence = __atomic_load_n(&m_RetireSequence, __ATOMIC_ACQUIRE);
        if ((sequence & 1) != 0)
        {
            AtomicPause();
            continue;
        }
        int total = __atomic_load_n(&buckets->usedBucketsCount, __ATOMIC_ACQUIRE);
        if (index < BucketStatRecord::kClasses)
        {
            const int records = AtomicLoad(&g_StatRecordsUsed);
            for (int i = 0; i < records; ++i)
                if (__atomic_load_n(&g_StatRecords[i].ownerId, __ATOMIC_ACQUIRE) == m_AllocatorIdentifier)
                    total += __atomic_load_n(&g_StatRecords[i].used[index], __ATOMIC_ACQUIRE);
        }
        // The acquire loads above keep this read after them.
        if (__atomic_load_n(&m_RetireSequence, __ATOMIC_RELAXED) == sequence)
            return total;
    }
}

int BucketAllocator::MergePeak(size_t index) const
{
    Buckets* buckets = m_Buckets[index];
    // The caller's own count is stored before the sweep reads the others': of two threads
    // rising at once, at least the later sees both.
    AtomicMemoryBarrier();
    const int used = MergedInUse(index);
    int peak = __atomic_load_n(&buckets->maxUsedBucketsCount, __ATOMIC_RELAXED);
    while (used > peak && !__atomic_compare_exchange_n(&buckets->maxUsedBucketsCount, &peak, used, false,
                                                       __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
    {
    }
    return used;
}

// Under the registry lock, so retirements of one allocator never overlap.
void BucketAllocator::RetireRecord(BucketThreadCache& cache)
{
    BucketStatRecord* record = cache.stats;
    if (record == nullptr || AtomicLoad(&record->ownerId) != m_AllocatorIdentifier)
        return;
    // The counts below are released stores: a reader that sees one sees the odd sequence too.
    __atomic_store_n(&m_RetireSequence, m_RetireSequence + 1, __ATOMIC_RELAXED);
    const int classes = int(m_Buckets.size()) < int(BucketStatRecord::kClasses)
                            ? int(m_Buckets.size())
                            : int(BucketStatRecord::kClasses);
    for (int i = 0; i < classes; ++i)
    {
        const int used = __atomic_load_n(&record->used[i], __ATOMIC_RELAXED);
        if (used != 0)
            __atomic_add_fetch(&m_Buckets[i]->usedBucketsCount, used, __ATOMIC_SEQ_CST);
        __atomic_store_n(&record->used[i], 0, __ATOMIC_RELEASE);
    }
    AtomicStore(&record->ownerId, 0);
    __atomic_store_n(&m_RetireSequence, m_RetireSequence + 1, __ATOMIC_RELEASE);
}

void BucketAllocator::ThreadCleanup()
{
    if (t_BucketThreadCache.ownerId == m_AllocatorIdentifier)
        BucketAllocatorThreadCache::Drain(t_BucketThreadCache);
}

void BucketAllocator::DeallocateSlow(void* p, Buckets* buckets)
{
    if (buckets == nullptr)
    {
        AssertString("BucketAllocator: pointer to free is not a bucket");
        return;
    }
    const int index = (buckets->bucketsSize >> m_BucketGranularityBits) - 1;
    BucketThreadCache& cache = t_BucketThreadCache;
    TakeBack(p, buckets);
    if (!m_UseThreadCache || index >= kCachedClasses)
    {
        // Counted free before anyone can take the block again, so the in-use count never
        // overshoots.
        CountFree(cache, size_t(index));
        buckets->availableBuckets.Push((AtomicNode*)p);
        return;
    }
    if (cache.ownerId != m_AllocatorIdentifier)
        BindThreadCache();
    CountFree(cache, size_t(index));
    if (cache.counts[index] == kCacheCapacity)
    {
        // Keep the most recently freed blocks, give the older ones back in one swap.
        AtomicNode** blocks = cache.blocks[index];
        GiveBackRun(index, blocks, kCacheDrainCount);
        memmove(blocks, blocks + kCacheDrainCount, sizeof(AtomicNode*) * (kCacheCapacity - kCacheDrainCount));
        cache.counts[index] = kCacheCapacity - kCacheDrainCount;
    }
    cache.blocks[index][cache.counts[index]++] = (AtomicNode*)p;
}

void* BucketAllocator::Reallocate(void* p, size_t size, int align)
{
    return ReallocateByMoving(p, size, align);
}

size_t BucketAllocator::GetPtrSize(const void* p) const
{
    if (!Contains(p))
        return 0;
    const Buckets* buckets = GetBucketsForPtr(p);
    return buckets != nullptr ? buckets->bucketsSize : 0;
}

size_t BucketAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Buckets.size(); ++i)
        total += size_t(m_Buckets[i]->bucketsSize) * size_t(MergedInUse(i));
    return total;
}

size_t BucketAllocator::GetPeakAllocatedMemorySize() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Buckets.size(); ++i)
    {
        MergePeak(i); // the current count may stand above the last merge
        total += size_t(m_Buckets[i]->bucketsSize) * size_t(AtomicLoad(&m_Buckets[i]->maxUsedBucketsCount));
    }
    return total;
}

size_t BucketAllocator::GetReservedMemorySize() const
{
    return m_LargeBlockSize * size_t(AtomicLoad(&m_LargeBlockCount));
}
