// Template body of DynamicHeapAllocator; included by DynamicHeapAllocator.cpp, which instantiates
// it for LowLevelAllocator. Other system-heap policies (tests) include it to instantiate their own.
#pragma once

#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/tlsf/tlsf.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>

namespace DynamicHeapDetail
{
// Header before a large allocation's payload: (size << 1) | padded.
typedef uint64_t LargeHeader;
const size_t kLargeHeaderSize = sizeof(LargeHeader);
const unsigned char kPadFill = 0xAA;
} // namespace DynamicHeapDetail

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(unsigned poolSize, size_t splitLimit, bool useLocking,
                                                    BucketAllocator* bucketAllocator, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_SplitLimit(splitLimit)
    , m_SmallTLSFPools(nullptr)
    , m_LargeTLSFPools(nullptr)
    , m_UseLocking(useLocking)
    , m_RequestedPoolSize(poolSize)
    , m_FirstLargeAllocation(nullptr)
    , m_CacheLimit(0)
    , m_TlsfHeader(tlsf_alloc_overhead())
    , m_TlsfMinBlock(tlsf_block_size_min())
    , m_ThreadCacheSlot(-1)
    , m_ThreadCacheSlotOffset(0)
    , m_PoolTable(&m_InlinePoolTable)
    , m_PoolTableCount(0)
    , m_PoolsOutsideTable(0)
    , m_PoolTableSequence(0)
{
    m_InlinePoolTable.retired = nullptr;
    m_InlinePoolTable.capacity = kInlinePoolRanges;
    m_InlinePoolTable.ranges = m_InlinePoolRanges;
    memset(m_InlinePoolRanges, 0, sizeof(m_InlinePoolRanges));
    memset(m_CachedBlocks, 0, sizeof(m_CachedBlocks));
    memset(m_CachedCounts, 0, sizeof(m_CachedCounts));
    // Every kept size must pick the same pool list as the requests it serves.
    m_CacheLimit = (kCachedSizeClasses - 1) * 16 + m_TlsfHeader;
    if (m_SplitLimit != 0 && m_CacheLimit >= m_SplitLimit)
        m_CacheLimit = m_SplitLimit - 1;
    for (size_t index = 1; index < kCachedSizeClasses; ++index)
        Assert(TlsfUsableSize(DynamicHeapDetail::AdjustSize(index << 4, 16)) == (index << 4) + m_TlsfHeader);
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::FlushCachedBlocks(PoolElement* pool)
{
    for (int i = 0; i < kCachedSizeClasses; ++i)
    {
        CachedBlock** link = &m_CachedBlocks[i];
        // The links lie in the kept blocks, which are poisoned: each block's own is readable
        // while the walk stands on it.
        CachedBlock* holder = nullptr; // the kept block that holds *link; null: the list's head
        while (CachedBlock* block = *link)
        {
            UnpoisonMemoryRange(block, sizeof(CachedBlock));
            if (pool != nullptr && block->pool != pool)
            {
                if (holder != nullptr)
                    PoisonMemoryRange(holder, sizeof(CachedBlock));
                holder = block;
                link = &block->next;
                continue;
            }
            *link = block->next;
            m_CachedCounts[i]--;
            PoolElement* owner = block->pool;
            PoisonMemoryRange(block, sizeof(CachedBlock));
            tlsf_free(owner->tlsfPool, block);
        }
        if (holder != nullptr)
            PoisonMemoryRange(holder, sizeof(CachedBlock));
    }
}

template <class LLAlloc> DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    // First, so that no thread gives blocks back while the pools go; threads' caches of this
    // heap are forgotten with them.
    HeapThreadCaches::Unregister(m_ThreadCacheSlot, m_AllocatorIdentifier);
    AutoLock lock(m_DHAMutex);
    PoolList* lists[2] = {&m_SmallTLSFPools, &m_LargeTLSFPools};
    for (PoolList* list : lists)
    {
        while (*list != nullptr)
        {
            PoolElement* pool = *list;
            UnlinkPool(*list, pool);
            tlsf_destroy(pool->tlsfPool);
            UnpoisonMemoryRange(pool->memory, pool->size);
            LLAlloc::Free(pool->memory, pool->size);
            LLAlloc::Free(pool, sizeof(PoolElement));
        }
    }
    // Large blocks still alive would otherwise be lost to the system.
    while (m_FirstLargeAllocation != nullptr)
    {
        LargeAllocations* large = m_FirstLargeAllocation;
        m_FirstLargeAllocation = large->next;
        LLAlloc::Free(large->allocation, large->allocationSize);
        LLAlloc::Free(large, sizeof(LargeAllocations));
    }
    for (PoolTable* table = m_PoolTable; table != &m_InlinePoolTable;)
    {
        PoolTable* retired = table->retired;
        LLAlloc::Free(table, sizeof(PoolTable) + sizeof(PoolRange) * size_t(table->capacity));
        table = retired;
    }
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::NeedsReaderLock() const
{
    return m_UseLocking || !Thread::CurrentThreadIsMainThread();
}

namespace DynamicHeapDetail
{
// Entry stores for readers that search the table while it changes (they retry on the sequence).
template <class Range> inline void StoreRange(Range& to, uintptr_t start, uintptr_t end, decltype(Range::pool) pool)
{
    __atomic_store_n(&to.start, start, __ATOMIC_RELEASE);
    __atomic_store_n(&to.end, end, __ATOMIC_RELEASE);
    __atomic_store_n(&to.pool, pool, __ATOMIC_RELEASE);
}
template <class Range> inline void CopyRange(Range& to, const Range& from)
{
    StoreRange(to, from.start, from.end, from.pool);
}
} // namespace DynamicHeapDetail

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::GrowPoolTable()
{
    const PoolTable* current = m_PoolTable;
    const int capacity = current->capacity * 2;
    PoolTable* table = (PoolTable*)LLAlloc::Malloc(sizeof(PoolTable) + sizeof(PoolRange) * size_t(capacity));
    if (table == nullptr)
        return false;
    table->retired = m_PoolTable;
    table->capacity = capacity;
    table->ranges = reinterpret_cast<PoolRange*>(table + 1);
    memcpy(table->ranges, current->ranges, sizeof(PoolRange) * size_t(m_PoolTableCount));
    __atomic_store_n(&m_PoolTable, table, __ATOMIC_RELEASE);
    return true;
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::AddPoolRange(PoolElement* pool)
{
    AutoLock lock(m_DHAMutex);
    const unsigned sequence = m_PoolTableSequence;
    // A full barrier: no entry store below moves above the odd mark.
    __atomic_store_n(&m_PoolTableSequence, sequence + 1, __ATOMIC_SEQ_CST);
    if (m_PoolTableCount < m_PoolTable->capacity || GrowPoolTable())
    {
        PoolRange* ranges = m_PoolTable->ranges;
        const uintptr_t start = (uintptr_t)pool->memory;
        const int index = DynamicHeapDetail::RangeAfter(ranges, m_PoolTableCount, start);
        for (int i = m_PoolTableCount; i > index; --i)
            DynamicHeapDetail::CopyRange(ranges[i], ranges[i - 1]);
        DynamicHeapDetail::StoreRange(ranges[index], start, start + pool->size, pool);
        __atomic_store_n(&m_PoolTableCount, m_PoolTableCount + 1, __ATOMIC_RELEASE);
    }
    else
        m_PoolsOutsideTable++;
    __atomic_store_n(&m_PoolTableSequence, sequence + 2, __ATOMIC_RELEASE);
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::RemovePoolRange(PoolElement* pool)
{
    AutoLock lock(m_DHAMutex);
    PoolRange* ranges = m_PoolTable->ranges;
    const int index = DynamicHeapDetail::RangeAfter(ranges, m_PoolTableCount, (uintptr_t)pool->memory) - 1;
    if (index < 0 || ranges[index].pool != pool)
    {
        if (m_PoolsOutsideTable > 0)
            m_PoolsOutsideTable--;
        return;
    }
    const unsigned sequence = m_PoolTableSequence;
    // A full barrier: no entry store below moves above the odd mark.
    __atomic_store_n(&m_PoolTableSequence, sequence + 1, __ATOMIC_SEQ_CST);
    for (int i = index; i + 1 < m_PoolTableCount; ++i)
        DynamicHeapDetail::CopyRange(ranges[i], ranges[i + 1]);
    __atomic_store_n(&m_PoolTableCount, m_PoolTableCount - 1, __ATOMIC_RELEASE);
    __atomic_store_n(&m_PoolTableSequence, sequence + 2, __ATOMIC_RELEASE);
}

template <class LLAlloc> inline void DynamicHeapAllocator<LLAlloc>::EnableThreadCache()
{
    if (!m_UseLocking || m_ThreadCacheSlot >= 0)
        return;
    m_ThreadCacheSlot = HeapThreadCaches::Register(this, m_AllocatorIdentifier);
    if (m_ThreadCacheSlot >= 0)
        m_ThreadCacheSlotOffset = size_t(m_ThreadCacheSlot) * sizeof(HeapThreadCacheSlot);
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::ThreadCleanup()
{
    if (m_ThreadCacheSlot >= 0)
        HeapThreadCaches::Drain(m_ThreadCacheSlot);
}

template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::MergedBytesLocked() const
{
    intptr_t bytes, count;
    HeapThreadCaches::Sum(m_ThreadCacheSlot, m_AllocatorIdentifier, bytes, count);
    return m_TotalRequestedBytes + size_t(bytes);
}

template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    if (m_ThreadCacheSlot < 0)
        return m_TotalRequestedBytes;
    AutoLock lock(m_DHAMutex);
    return MergedBytesLocked();
}

template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    if (m_ThreadCacheSlot < 0)
        return m_NumAllocations;
    AutoLock lock(m_DHAMutex);
    intptr_t bytes, count;
    HeapThreadCaches::Sum(m_ThreadCacheSlot, m_AllocatorIdentifier, bytes, count);
    return m_NumAllocations + size_t(count);
}

template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    if (m_ThreadCacheSlot < 0)
        return m_PeakRequestedBytes;
    // Readers merge too, so a rise no thread merged yet still shows.
    AutoLock lock(m_DHAMutex);
    const size_t total = MergedBytesLocked();
    size_t& peak = const_cast<size_t&>(m_PeakRequestedBytes);
    if (total > peak)
        peak = total;
    return peak;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MergePeakAfterRise(HeapThreadCacheSlot& slot, intptr_t bytes)
{
    if (bytes > slot.high)
        slot.high = bytes;
    slot.mark = bytes;
    SetMergeAbove(slot);
    AutoLock lock(m_DHAMutex);
    const size_t total = MergedBytesLocked();
    if (total > m_PeakRequestedBytes)
        m_PeakRequestedBytes = total;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleaseBlockLocked(PoolElement* pool, void* p, size_t usable)
{
    if (pool->allocationCount == 0)
    {
        FlushCachedBlocks(pool);
        tlsf_free(pool->tlsfPool, p);
        PoolList& list = InSmallList(pool) ? m_SmallTLSFPools : m_LargeTLSFPools;
        ReleasePool(list, pool);
    }
    else if (usable <= m_CacheLimit && m_CachedCounts[(usable - m_TlsfHeader) >> 4] < kCachedPerSize)
        KeepBlock(pool, p, usable);
    else
    {
        TakeBack(p, usable);
        tlsf_free(pool->tlsfPool, p);
    }
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::GiveBackCachedBlocks(HeapThreadCacheSlot& slot, size_t index, int count)
{
    const size_t usable = (index << 4) + m_TlsfHeader;
    const int held = slot.counts[index];
    if (count > held)
        count = held;
    void** blocks = slot.blocks[index];
    AutoLock lock(m_DHAMutex);
    // The oldest go; the newest stay for the thread's next requests.
    for (int i = 0; i < count; ++i)
    {
        PoolElement* pool = FindPoolFromPtr(blocks[i]);
        pool->allocationCount--;
        ReleaseBlockLocked(pool, blocks[i], usable);
    }
    memmove(blocks, blocks + count, sizeof(void*) * size_t(held - count));
    slot.counts[index] = (unsigned char)(held - count);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::RefillThreadCache(size_t size, size_t adjustedSize)
{
    const size_t index = (size + 15) >> 4;
    HeapThreadCacheSlot& slot = t_HeapThreadCache.slots[m_ThreadCacheSlot];
    if (index == 0 || index >= kHeapCacheClasses || slot.ownerId != m_AllocatorIdentifier ||
        slot.counts[index] != 0)
        return;
    const size_t usable = (index << 4) + m_TlsfHeader;
    for (int i = 0; i < kHeapCacheRefill; ++i)
    {
        void* q = m_CacheLimit != 0 ? TakeCachedBlock(adjustedSize) : nullptr;
        if (q == nullptr)
            q = AllocateInPools(size, adjustedSize, 16);
        if (q == nullptr)
            return;
        // Live in its pool, free in the statistics, like every cached block.
        const size_t got = tlsf_block_size(q);
        m_TotalRequestedBytes -= got;
        PoolElement* pool = FindPoolFromPtr(q);
        if (got != usable)
        {
            // TLSF kept a remainder too small to split: not this class's block.
            pool->allocationCount--;
            ReleaseBlockLocked(pool, q, got);
            return;
        }
        TakeBack(q, got);
        slot.blocks[index][slot.counts[index]++] = q;
    }
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::TakeBackThreadCache(HeapThreadCacheSlot& slot, HeapThreadStats& stats)
{
    AutoLock lock(m_DHAMutex);
    for (size_t index = 1; index < kHeapCacheClasses; ++index)
        GiveBackCachedBlocks(slot, index, kHeapCachePerClass);
    // Folded under the mutex that every merged read takes, so no reader counts them twice.
    m_TotalRequestedBytes += size_t(__atomic_load_n(&stats.bytes, __ATOMIC_RELAXED));
    m_NumAllocations += size_t(__atomic_load_n(&stats.count, __ATOMIC_RELAXED));
    __atomic_store_n(&stats.bytes, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&stats.count, 0, __ATOMIC_RELAXED);
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::UnlinkPool(PoolList& list, PoolElement* pool)
{
    if (pool->next == pool)
        list = nullptr;
    else
    {
        pool->prev->next = pool->next;
        pool->next->prev = pool->prev;
        if (list == pool)
            list = pool->next;
    }
    pool->next = pool->prev = pool;
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::MoveToFront(PoolList& list, PoolElement* pool)
{
    AutoLock lock(m_DHAMutex);
    if (list == pool)
        return;
    if (list != nullptr && pool->next != pool)
        UnlinkPool(list, pool);
    if (list == nullptr)
        pool->next = pool->prev = pool;
    else
    {
        pool->next = list;
        pool->prev = list->prev;
        list->prev->next = pool;
        list->prev = pool;
    }
    list = pool;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolList& list,
                                                                                               size_t size)
{
    // Halve the request while the system refuses and a pool would still be worth having.
    size_t poolBytes = m_RequestedPoolSize;
    void* memory = LLAlloc::Malloc(poolBytes);
    while (memory == nullptr && poolBytes / 2 > 2 * size)
    {
        poolBytes /= 2;
        memory = LLAlloc::Malloc(poolBytes);
    }
    if (memory == nullptr)
        return nullptr;

    PoolElement* pool = (PoolElement*)LLAlloc::Malloc(sizeof(PoolElement));
    if (pool == nullptr)
    {
        LLAlloc::Free(memory, poolBytes);
        return nullptr;
    }
    void* tlsfPool = tlsf_create(memory, poolBytes);
    if (tlsfPool == nullptr)
    {
        LLAlloc::Free(pool, sizeof(PoolElement));
        LLAlloc::Free(memory, poolBytes);
        return nullptr;
    }
    // Nothing of a new pool is handed out yet.
    PoisonMemoryRange(memory, poolBytes);
    m_TotalReservedMemory += poolBytes;
    pool->prev = pool->next = pool;
    pool->tlsfPool = tlsfPool;
    pool->memory = memory;
    pool->size = poolBytes;
    pool->allocationCount = 0;
    MoveToFront(list, pool);
    AddPoolRange(pool);
    return pool;
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::ReleasePool(PoolList& list, PoolElement* pool)
{
    {
        AutoLock lock(m_DHAMutex);
        UnlinkPool(list, pool);
        RemovePoolRange(pool);
    }
    tlsf_destroy(pool->tlsfPool);
    UnpoisonMemoryRange(pool->memory, pool->size);
    LLAlloc::Free(pool->memory, pool->size);
    m_TotalReservedMemory -= pool->size;
    LLAlloc::Free(pool, sizeof(PoolElement));
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateInPools(size_t size, size_t adjustedSize, int align)
{
    PoolList& list = GetPoolList(adjustedSize);
    void* p = nullptr;
    if (size < m_RequestedPoolSize && list != nullptr)
        p = tlsf_memalign(list->tlsfPool, align, adjustedSize);

    if (p == nullptr && size < m_RequestedPoolSize / 4)
    {
        if (list != nullptr)
        {
            // From the last pool to the first; a pool that serves moves to the front.
            PoolElement* pool = list->prev;
            for (;;)
            {
                PoolElement* earlier = pool->prev;
                const bool wasFirst = pool == list;
                p = tlsf_memalign(pool->tlsfPool, align, adjustedSize);
                if (p != nullptr)
                {
                    MoveToFront(list, pool);
                    break;
                }
                if (wasFirst)
                    break;
                pool = earlier;
            }
        }
        if (p == nullptr)
        {
            PoolElement* pool = CreatePool(list, size);
            if (pool != nullptr)
                p = tlsf_memalign(pool->tlsfPool, align, adjustedSize);
        }
    }
    if (p != nullptr)
    {
        const size_t usable = tlsf_block_size(p);
        HandOut(p, usable);
        list->allocationCount++;
        m_TotalRequestedBytes += usable;
    }
    return p;
}

template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, int align)
{
    using namespace DynamicHeapDetail;
    LargeAllocations* large = (LargeAllocations*)LLAlloc::Malloc(sizeof(LargeAllocations));
    const size_t rawSize = size + align + kLargeHeaderSize - 1;
    char* raw = large != nullptr ? (char*)LLAlloc::Malloc(rawSize) : nullptr;
    if (raw == nullptr)
    {
        printf_console("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
        if (large != nullptr)
            LLAlloc::Free(large, sizeof(LargeAllocations));
        return nullptr;
    }
    large->allocation = raw;
    large->allocationSize = rawSize;
    large->size = size;
    m_TotalReservedMemory += size;
    {
        AutoLock lock(m_DHAMutex);
        large->next = m_FirstLargeAllocation;
        m_FirstLargeAllocation = large;
    }

    // Padding of 0xAA ending in its length, then the header, as OrvexDefaultAllocator lays out
    // blocks.
    const size_t pad = size_t(-(intptr_t)raw - (intptr_t)kLargeHeaderSize) & size_t(align - 1);
    memset(raw, kPadFill, pad);
    if (pad >= sizeof(uint32_t))
    {
        const uint32_t pad32 = uint32_t(pad);
        memcpy(raw + pad - sizeof(uint32_t), &pad32, sizeof(pad32));
    }
    const LargeHeader header = (LargeHeader(size) << 1) | (pad > 0 ? 1 : 0);
    memcpy(raw + pad, &header, sizeof(header));
    void* p = raw + pad + kLargeHeaderSize;
    large->returnedPtr = p;

    m_TotalRequestedBytes += size;
    m_BookKeepingMemoryUsage += rawSize - size;
    return p;
}

template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    using namespace DynamicHeapDetail;
    if (align <= 0 || (align & (align - 1)) != 0)
    {
        AssertString("DynamicHeapAllocator: alignment must be a power of two");
        return nullptr;
    }
    if (m_BucketAllocator != nullptr && align <= 16 && size <= m_BucketAllocator->GetMaxSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, align))
            return p;
    }
    // Sizes this close to the top of the address space cannot be served and would wrap below.
    if (size > (SIZE_MAX >> 2))
        return nullptr;
    if (m_ThreadCacheSlot >= 0 && align <= 16)
        if (void* p = TryAllocateFromThreadCache(size))
            return p;

    Lock();
    const size_t adjustedSize = AdjustSize(size, align);
    void* p = align <= 16 && m_CacheLimit != 0 ? TakeCachedBlock(adjustedSize) : nullptr;
    if (p == nullptr)
        p = AllocateInPools(size, adjustedSize, align);
    bool inPool = p != nullptr;
    if (p == nullptr)
    {
        p = AllocateLarge(size, align);
        if (p == nullptr)
        {
            Unlock();
            return nullptr;
        }
    }
    CountAllocation();
    if (inPool && m_ThreadCacheSlot >= 0 && align <= 16)
        RefillThreadCache(size, adjustedSize);
    Unlock();
    return p;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement*
DynamicHeapAllocator<LLAlloc>::FindPoolFromPtr(const void* p) const
{
    auto find = [p](PoolElement* first) -> PoolElement*
    {
        if (first == nullptr)
            return nullptr;
        PoolElement* pool = first;
        do
        {
            if (DynamicHeapDetail::InRange(p, pool->memory, pool->size))
                return pool;
            pool = pool->next;
        } while (pool != first);
        return nullptr;
    };
    // The table answers alone while it lists every pool: no walk over many pools, nor for a
    // pointer of another heap.
    if (PoolElement* pool = LookupPool(p))
        return pool;
    if (PoolTableComplete())
        return nullptr;
    if (PoolElement* pool = find(m_SmallTLSFPools))
        return pool;
    return find(m_LargeTLSFPools);
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocations*
DynamicHeapAllocator<LLAlloc>::FindLarge(const void* p, LargeAllocations** previous) const
{
    LargeAllocations* prev = nullptr;
    for (LargeAllocations* large = m_FirstLargeAllocation; large != nullptr;
         prev = large, large = large->next)
    {
        if (large->returnedPtr == p)
        {
            if (previous != nullptr)
                *previous = prev;
            return large;
        }
    }
    return nullptr;
}

template <class LLAlloc> void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p)
{
    const bool freed = TryDeallocate(p);
    AssertMsg(freed, "DynamicHeapAllocator: pointer to free is not owned by this heap");
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (m_BucketAllocator != nullptr && m_BucketAllocator->TryDeallocate(p))
        return true;
    if (m_ThreadCacheSlot >= 0 && TryDeallocateToThreadCache(p))
        return true;

    Lock();
    if (PoolElement* pool = FindPoolFromPtr(p))
    {
        CheckLiveByte(p);
        const size_t usable = tlsf_live_block_size(p);
        CountFree(pool, usable);
        ReleaseBlockLocked(pool, p, usable);
        Unlock();
        return true;
    }

    LargeAllocations* previous = nullptr;
    if (LargeAllocations* large = FindLarge(p, &previous))
    {
        m_TotalRequestedBytes -= large->size;
        m_TotalReservedMemory -= large->size;
        m_BookKeepingMemoryUsage -= large->allocationSize - large->size;
        m_NumAllocations--;
        {
            AutoLock lock(m_DHAMutex);
            if (previous != nullptr)
                previous->next = large->next;
            else
                m_FirstLargeAllocation = large->next;
        }
        LLAlloc::Free(large->allocation, large->allocationSize);
        LLAlloc::Free(large, sizeof(LargeAllocations));
        Unlock();
        return true;
    }
    Unlock();
    return false;
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::InSmallList(const PoolElement* pool) const
{
    const PoolElement* first = m_SmallTLSFPools;
    if (first == nullptr)
        return false;
    const PoolElement* it = first;
    do
    {
        if (it == pool)
            return true;
        it = it->next;
    } while (it != first);
    return false;
}

template <class LLAlloc> void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    if (align <= 0 || (align & (align - 1)) != 0)
    {
        AssertString("DynamicHeapAllocator: alignment must be a power of two");
        return nullptr;
    }

    if (m_BucketAllocator != nullptr)
    {
        const size_t oldSize = m_BucketAllocator->GetPtrSize(p);
        if (oldSize != 0)
        {
            if (align <= 16 && size <= m_BucketAllocator->GetMaxSize())
            {
                if (void* q = m_BucketAllocator->Reallocate(p, size, align))
                    return q;
            }
            void* q = Allocate(size, align);
            if (q == nullptr)
                return nullptr;
            memcpy(q, p, oldSize < size ? oldSize : size);
            m_BucketAllocator->Deallocate(p);
            return q;
        }
    }
    if (size > (SIZE_MAX >> 2))
        return nullptr;

    Lock();
    size_t oldSize = 0;
    if (PoolElement* pool = FindPoolFromPtr(p))
    {
        CheckLiveByte(p);
        oldSize = tlsf_block_size(p);
        // TLSF's own move copies into a block still poisoned: under the sanitizer blocks move below.
        void* q = kMemoryPoisoning
                      ? nullptr
                      : tlsf_realloc_align(pool->tlsfPool, p, align, DynamicHeapDetail::AlignUp(size, align));
        if (q != nullptr)
        {
            m_TotalRequestedBytes += tlsf_block_size(q);
            const size_t total = m_ThreadCacheSlot >= 0 ? MergedBytesLocked() : m_TotalRequestedBytes;
            if (total > m_PeakRequestedBytes)
                m_PeakRequestedBytes = total;
            m_TotalRequestedBytes -= oldSize;
            Unlock();
            return q;
        }
    }
    else if (LargeAllocations* large = FindLarge(p, nullptr))
        oldSize = large->size;
    else
    {
        Unlock();
        AssertString("DynamicHeapAllocator: pointer to reallocate is not owned by this heap");
        return nullptr;
    }

    void* q = Allocate(size, align);
    if (q == nullptr)
    {
        Unlock();
        return nullptr;
    }
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    Unlock();
    return q;
}

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p) const
{
    if (m_BucketAllocator != nullptr && m_BucketAllocator->Contains(p))
        return true;
    const bool lock = NeedsReaderLock();
    if (lock && LookupPool(p) != nullptr)
        return true;
    if (lock)
        m_DHAMutex.Lock();
    const bool found = FindPoolFromPtr(p) != nullptr || FindLarge(p, nullptr) != nullptr;
    if (lock)
        m_DHAMutex.Unlock();
    return found;
}

template <class LLAlloc> size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator != nullptr)
    {
        const size_t size = m_BucketAllocator->GetPtrSize(p);
        if (size != 0)
            return size;
    }
    const bool lock = NeedsReaderLock();
    if (lock && LookupPool(p) != nullptr)
        return tlsf_block_size(const_cast<void*>(p));
    if (lock)
        m_DHAMutex.Lock();
    size_t size = 0;
    if (FindPoolFromPtr(p) != nullptr)
        size = tlsf_block_size(const_cast<void*>(p));
    else if (FindLarge(p, nullptr) != nullptr)
    {
        DynamicHeapDetail::LargeHeader header;
        memcpy(&header, (const char*)p - DynamicHeapDetail::kLargeHeaderSize, sizeof(header));
        size = size_t(header >> 1);
    }
    if (lock)
        m_DHAMutex.Unlock();
    return size;
}

namespace DynamicHeapDetail
{
inline void ValidateTlsfAllocation(void*, size_t, int, void*) {}
} // namespace DynamicHeapDetail

template <class LLAlloc> bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    AutoLock lock(m_DHAMutex);
    bool ok = true;
    const PoolList lists[2] = {m_SmallTLSFPools, m_LargeTLSFPools};
    for (PoolElement* first : lists)
    {
        if (first == nullptr)
            continue;
        PoolElement* pool = first;
        do
        {
            if (tlsf_check_heap(pool->tlsfPool) != 0)
                ok = false;
            tlsf_walk_heap(pool->tlsfPool, DynamicHeapDetail::ValidateTlsfAllocation, nullptr);
            pool = pool->next;
        } while (pool != first);
    }
    return ok;
}

template <class LLAlloc> int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    AutoLock lock(m_DHAMutex);
    int count = 0;
    const PoolList lists[2] = {m_SmallTLSFPools, m_LargeTLSFPools};
    for (PoolElement* first : lists)
    {
        if (first == nullptr)
            continue;
        PoolElement* pool = first;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != first);
    }
    return count;
}

template <class LLAlloc> int DynamicHeapAllocator<LLAlloc>::GetLargeAllocationCount() const
{
    AutoLock lock(m_DHAMutex);
    int count = 0;
    for (LargeAllocations* large = m_FirstLargeAllocation; large != nullptr; large = large->next)
        ++count;
    return count;
}
