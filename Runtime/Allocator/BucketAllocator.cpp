#include "Runtime/Allocator/BucketAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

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
    kMaxRegisteredAllocators = 64,
};

// Live bucket allocators. A thread that ends, or moves its cache to another allocator, gives its
// blocks back only to an owner still listed; a destroyed owner's blocks are gone with its memory.
struct RegisteredAllocator
{
    BucketAllocator* allocator;
    int identifier;
};
RegisteredAllocator g_RegisteredAllocators[kMaxRegisteredAllocators]; // guarded by g_RegistryLock
volatile int g_RegistryLock;

void LockRegistry()
{
    while (!AtomicCompareAndSwap(&g_RegistryLock, 0, 1))
        AtomicPause();
}

void UnlockRegistry()
{
    AtomicStore(&g_RegistryLock, 0);
}

// Under the registry lock.
bool IsRegistered(const BucketAllocator* allocator, int identifier)
{
    for (const RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == allocator && entry.identifier == identifier)
            return true;
    return false;
}

void ClearThreadCache(BucketThreadCache& cache)
{
    memset(&cache, 0, sizeof(cache));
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
        LockRegistry();
        if (IsRegistered(cache.owner, cache.ownerId))
        {
            for (int i = 0; i < kCachedClasses; ++i)
            {
                AtomicNode* first = cache.heads[i];
                if (first == nullptr)
                    continue;
                AtomicNode* last = first;
                while (AtomicNode* next = last->Next())
                    last = next;
                cache.owner->GiveBack(i, first, last);
            }
        }
        UnlockRegistry();
        ClearThreadCache(cache);
    }
};

ThreadBlockCacheGuard::~ThreadBlockCacheGuard()
{
    BucketAllocatorThreadCache::Drain(t_BucketThreadCache);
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
    , m_PageCursor(0)
    , m_MaxLargeBlocks(maxLargeBlocks)
    , m_Buckets(kMemDynamicArray)
    , m_UseThreadCache(false)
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

    LockRegistry();
    for (RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == nullptr)
        {
            entry.allocator = this;
            entry.identifier = m_AllocatorIdentifier;
            m_UseThreadCache = true;
            break;
        }
    UnlockRegistry();
}

BucketAllocator::~BucketAllocator()
{
    // Unlisted first: a thread draining its cache into this allocator finishes before the
    // memory goes, and later drains find it gone.
    LockRegistry();
    for (RegisteredAllocator& entry : g_RegisteredAllocators)
        if (entry.allocator == this && entry.identifier == m_AllocatorIdentifier)
            entry = RegisteredAllocator();
    UnlockRegistry();
    if (t_BucketThreadCache.ownerId == m_AllocatorIdentifier)
        ClearThreadCache(t_BucketThreadCache);
    for (int i = 0; i < m_LargeBlockCount; ++i)
        MemoryManager::LowLevelFree(m_LargeBlocks[i].start, m_LargeBlockSize);
    for (Buckets* buckets : m_Buckets)
        ORVEX_DELETE(buckets, kMemDefault);
    ORVEX_FREE(kMemDefault, m_LargeBlocks);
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
    LargeBlock& block = m_LargeBlocks[index];
    block.start = memory;
    block.end = memory + m_LargeBlockSize;
    block.firstPage = (char*)(((uintptr_t)memory + kPageSize - 1) & ~uintptr_t(kPageSize - 1));
    // The entry is complete before readers can see the new count.
    AtomicStore(&m_LargeBlockCount, index + 1);
    AtomicStore(&m_PageCursor, uint32_t(index) | uint32_t(kPageSize));
    return true;
}

void BucketAllocator::AddBlockToBuckets(Buckets* buckets, char* page, size_t size)
{
    const uint32_t size32 = uint32_t(size);
    memcpy(page, &size32, sizeof(size32));
    const size_t step = buckets->realBucketsSize;
    char* first = page + kPageHeaderSize;
    char* last = first;
    for (char* block = first + step; block + step <= page + kPageSize; block += step)
    {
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

AtomicNode* BucketAllocator::PopShared(Buckets* buckets)
{
    AtomicNode* node = buckets->availableBuckets.Pop();
    while (node == nullptr)
    {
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
    AtomicNode* node = PopShared(buckets);
    if (node != nullptr)
        CountAllocation(buckets);
    return node;
}

void BucketAllocator::BindThreadCache()
{
    BucketAllocatorThreadCache::Drain(t_BucketThreadCache);
    t_ThreadBlockCacheGuard.armed = true; // the thread's exit now drains the cache
    t_BucketThreadCache.owner = this;
    t_BucketThreadCache.ownerId = m_AllocatorIdentifier;
}

void BucketAllocator::GiveBack(int index, AtomicNode* first, AtomicNode* last)
{
    m_Buckets[index]->availableBuckets.PushAll(first, last);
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
    // Counted free before anyone can take the block again, so the in-use count never overshoots.
    AtomicDecrement(&buckets->usedBucketsCount);
    const int index = (buckets->bucketsSize >> m_BucketGranularityBits) - 1;
    if (!m_UseThreadCache || index >= kCachedClasses)
    {
        buckets->availableBuckets.Push((AtomicNode*)p);
        return;
    }
    BucketThreadCache& cache = t_BucketThreadCache;
    if (cache.ownerId != m_AllocatorIdentifier)
        BindThreadCache();
    if (cache.counts[index] == kCacheCapacity)
    {
        // Keep the most recently freed blocks, give the older ones back in one swap.
        AtomicNode* keep = cache.heads[index];
        for (int i = 1; i < kCacheCapacity - kCacheDrainCount; ++i)
            keep = keep->Next();
        AtomicNode* first = keep->Next();
        AtomicNode* last = first;
        while (AtomicNode* next = last->Next())
            last = next;
        keep->Link(nullptr);
        buckets->availableBuckets.PushAll(first, last);
        cache.counts[index] = kCacheCapacity - kCacheDrainCount;
    }
    AtomicNode* node = (AtomicNode*)p;
    node->Link(cache.heads[index]);
    cache.heads[index] = node;
    cache.counts[index]++;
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
    for (const Buckets* buckets : m_Buckets)
        total += size_t(buckets->bucketsSize) * size_t(AtomicLoad(&buckets->usedBucketsCount));
    return total;
}

size_t BucketAllocator::GetPeakAllocatedMemorySize() const
{
    size_t total = 0;
    for (const Buckets* buckets : m_Buckets)
        total += size_t(buckets->bucketsSize) * size_t(AtomicLoad(&buckets->maxUsedBucketsCount));
    return total;
}

size_t BucketAllocator::GetReservedMemorySize() const
{
    return m_LargeBlockSize * size_t(AtomicLoad(&m_LargeBlockCount));
}
