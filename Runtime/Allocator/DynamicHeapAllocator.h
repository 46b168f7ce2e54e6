#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/HeapThreadCache.h"
#include "Runtime/Allocator/MemoryPoisoning.h"
#include "Runtime/Allocator/tlsf/tlsf.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>

class BucketAllocator;

namespace DynamicHeapDetail
{
inline size_t AlignUp(size_t x, size_t align)
{
    return (x + (align - 1)) & ~(align - 1);
}

inline int FloorLog2(size_t x)
{
    return 63 - __builtin_clzll(x);
}

// The request raised to its alignment and then to the TLSF second-level granule of its size, so
// that the first free list searched surely holds a big enough block.
inline size_t AdjustSize(size_t size, size_t align)
{
    size_t adjusted = AlignUp(size, align);
    if (adjusted >= 33)
        adjusted = AlignUp(adjusted, size_t(1) << (FloorLog2(adjusted) - 5));
    return adjusted;
}

inline bool InRange(const void* p, const void* start, size_t size)
{
    return p >= start && p < (const char*)start + size;
}
// The first of count ranges sorted by start that starts above address. Acquire loads (free on
// x86): lock-free readers search while a writer moves entries, and retry on its sequence.
template <class Range> inline int RangeAfter(const Range* ranges, int count, uintptr_t address)
{
    int low = 0;
    int high = count;
    while (low < high)
    {
        const int middle = (low + high) >> 1;
        if (__atomic_load_n(&ranges[middle].start, __ATOMIC_ACQUIRE) <= address)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
} // namespace DynamicHeapDetail

// The general heap: takes pools from the system through LLAlloc and manages each with a TLSF
// heap; requests that are large compared with the pool size get a system block of their own.
// Pools that become empty go back to the system at once. Small requests may be served by a
// bucket allocator first.
//
// A locking heap may be used from any thread. A non-locking heap allocates and frees on its
// owner thread only; other threads may still ask Contains and GetPtrSize, which is why the pool
// lists always change under the mutex.
//
// The constructor takes no memory, so a heap can be built in static storage before the memory
// manager exists; all of its own memory comes from LLAlloc.
//
// The heap keeps a few freed small pool blocks per usable size for its next requests of that
// size, saving the TLSF search and merge. They are counted free in every statistic and in their
// pool's live count; a pool whose last live block is freed takes them back and goes at once.
//
// A locking heap may also give each thread a cache of freed small blocks (EnableThreadCache),
// so that a thread's pairs of up to 256 bytes take no lock; see HeapThreadCache.h. Blocks in a
// thread's cache keep their pool alive until they go back to the heap.
//
// Contains and GetPtrSize on other threads find pool blocks in a table of pool ranges read
// without the lock; a live block's pool cannot go, so its range cannot change under them.
//
// Under AddressSanitizer a pool is poisoned but for its live blocks (TLSF header and usable
// bytes); kept and thread-cached blocks count as free. TLSF itself is built uninstrumented, as it
// walks the free blocks.
template <class LLAlloc>
class DynamicHeapAllocator final : public BaseAllocator, private HeapThreadCacheClient
{
  public:
    DynamicHeapAllocator(unsigned poolSize, size_t splitLimit, bool useLocking,
                         BucketAllocator* bucketAllocator, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    // The TLSF usable size of a pool block (may exceed the request); the requested size of a
    // large allocation.
    size_t GetPtrSize(const void* p) const override;
    // Walks every pool's blocks and free lists under the mutex.
    bool CheckIntegrity() override;

    // Gives every thread a cache of freed small blocks in front of this locking heap (no effect
    // on a non-locking heap or when every cache slot is taken). Before any allocation.
    void EnableThreadCache();
    bool HasThreadCache() const { return m_ThreadCacheSlot >= 0; }
    // Gives the calling thread's cached blocks back.
    void ThreadCleanup() override;
    // With thread caches: the heap's counts plus every thread's, under the mutex.
    size_t GetAllocatedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetNumberOfAllocations() const override;

    // The owner thread's commonest roads on a non-locking heap, inline: a 16-aligned request
    // served by a kept block, and a free of a front small pool's block that is kept. Null or
    // false when the general road must decide (always on a locking heap); nothing has changed
    // then.
    void* TryAllocateKept(size_t size)
    {
        if (m_UseLocking || size > m_CacheLimit)
            return nullptr;
        // Below 1 KiB a 16-aligned request keeps its size rounded to 16, and TLSF adds its
        // header: the same usable size TakeCachedBlock works out (checked at construction).
        const size_t index = (size + 15) >> 4;
        const size_t usable = (index << 4) + m_TlsfHeader;
        void* p =
            index < kCachedSizeClasses && usable <= m_CacheLimit ? PopKeptBlock(index, usable) : nullptr;
        // A non-locking heap has no thread caches: its own count is the whole count.
        if (p != nullptr)
        {
            if (m_TotalRequestedBytes > m_PeakRequestedBytes)
                m_PeakRequestedBytes = m_TotalRequestedBytes;
            m_NumAllocations++;
        }
        return p;
    }
    bool TryDeallocateKept(void* p)
    {
        PoolElement* pool = m_SmallTLSFPools;
        if (m_UseLocking || pool == nullptr || !DynamicHeapDetail::InRange(p, pool->memory, pool->size) ||
            pool->allocationCount <= 1)
            return false;
        CheckLiveByte(p);
        const size_t usable = tlsf_live_block_size(p);
        if (usable > m_CacheLimit || m_CachedCounts[(usable - m_TlsfHeader) >> 4] >= kCachedPerSize)
            return false;
        CountFree(pool, usable);
        KeepBlock(pool, p, usable);
        return true;
    }

    // The calling thread's cache roads of a heap with thread caches: a cached block for a
    // request of at most 256 bytes (alignment 16 or less), and a pool block put into the cache.
    // Null or false when the locked road must decide; nothing has changed then.
    void* TryAllocateFromThreadCache(size_t size) { return TakeFromThreadCache<true>(size); }
    bool TryDeallocateToThreadCache(void* p) { return PutIntoThreadCache<true>(p); }
    // The same without calls, for roads that must stay leaves: also null or false when the
    // peak is due to merge, the thread's cache is not bound yet, the block is not in the pool
    // the thread remembers or its class is full, which the full road then handles.
    __attribute__((always_inline)) void* TryAllocateFromThreadCacheLeaf(size_t size)
    {
        return TakeFromThreadCache<false>(size);
    }
    __attribute__((always_inline)) bool TryDeallocateToThreadCacheLeaf(void* p)
    {
        return PutIntoThreadCache<false>(p);
    }

  private:
    // Whether p lies in one of the heap's pools; remembers that pool's range for the calling
    // thread's puts when the table stood at sequence before and after the look-up (so the range
    // read is the pool's now).
    // Out of line, so that the puts that need no look-up save no registers for it.
    __attribute__((noinline, cold)) bool FindAndRememberPool(HeapThreadCacheSlot& slot, const void* p,
                                                             unsigned sequence) const
    {
        const PoolElement* pool = LookupPool(p);
        if (pool == nullptr)
            return false;
        if ((sequence & 1) == 0 && __atomic_load_n(&m_PoolTableSequence, __ATOMIC_ACQUIRE) == sequence)
        {
            slot.poolStart = (uintptr_t)pool->memory;
            slot.poolSize = pool->size;
            slot.poolSequence = sequence;
        }
        return true;
    }
    // The calling thread's cache of this heap, by the slot's byte offset (no multiply).
    __attribute__((always_inline)) HeapThreadCacheSlot& CallingThreadSlot() const
    {
        return *(HeapThreadCacheSlot*)((char*)CallingThreadHeapCache().slots + m_ThreadCacheSlotOffset);
    }
    template <bool kMayCall> __attribute__((always_inline)) void* TakeFromThreadCache(size_t size)
    {
        const size_t index = (size + 15) >> 4;
        HeapThreadCacheSlot& slot = CallingThreadSlot();
        if (index >= kHeapCacheClasses || slot.ownerId != m_AllocatorIdentifier)
            return nullptr;
        const unsigned count = slot.counts[index];
        if (count == 0)
            return nullptr;
        const intptr_t usable = intptr_t(index << 4) + intptr_t(m_TlsfHeader);
        // Bound with the slot (its owner matched above). Only this thread writes it: plain loads
        // and stores, no read-modify-write.
        HeapThreadStats& stats = *slot.stats;
        const intptr_t bytes = __atomic_load_n(&stats.bytes, __ATOMIC_RELAXED) + usable;
        const bool merge = bytes > slot.mergeAbove;
        if (!kMayCall && merge)
            return nullptr;
        void* block = slot.blocks[index][count - 1];
        slot.counts[index] = (unsigned char)(count - 1);
        HandOut(block, size_t(usable));
        __atomic_store_n(&stats.bytes, bytes, __ATOMIC_RELAXED);
        __atomic_store_n(&stats.count, __atomic_load_n(&stats.count, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
        if (kMayCall && merge)
            MergePeakAfterRise(slot, bytes);
        return block;
    }
    template <bool kMayCall> __attribute__((always_inline)) bool PutIntoThreadCache(void* p)
    {
        const int slotIndex = m_ThreadCacheSlot;
        const int identifier = m_AllocatorIdentifier;
        HeapThreadCacheSlot& slot = CallingThreadSlot();
        if (slot.ownerId != identifier && (!kMayCall || !HeapThreadCaches::Bind(slotIndex, identifier)))
            return false;
        // Only blocks of this heap's pools (whose pool then stays while the block waits). The
        // pool of the last block put is remembered with the table's sequence number: while that
        // holds no pool has gone, so the range is still this heap's.
        const uintptr_t address = (uintptr_t)p;
        const unsigned sequence = __atomic_load_n(&m_PoolTableSequence, __ATOMIC_ACQUIRE);
        if ((address - slot.poolStart >= slot.poolSize || sequence != slot.poolSequence) &&
            (!kMayCall || !FindAndRememberPool(slot, p, sequence)))
            return false;
        CheckLiveByte(p);
        const size_t usable = tlsf_live_block_size(p);
        // Payloads of 16, 32, ... 256 bytes only: one test for the multiple of 16 and the range.
        const size_t payload = usable - m_TlsfHeader;
        if (((payload - 16) & ~size_t((kHeapCacheClasses - 2) << 4)) != 0)
            return false;
        const size_t index = payload >> 4;
        unsigned count = slot.counts[index];
        if (count >= kHeapCachePerClass)
        {
            if (!kMayCall)
                return false;
            GiveBackCachedBlocks(slot, index, kHeapCacheGiveBack);
            count = slot.counts[index];
        }
        HeapThreadStats& stats = *slot.stats;
        const intptr_t bytes = __atomic_load_n(&stats.bytes, __ATOMIC_RELAXED) - intptr_t(usable);
        __atomic_store_n(&stats.bytes, bytes, __ATOMIC_RELAXED);
        __atomic_store_n(&stats.count, __atomic_load_n(&stats.count, __ATOMIC_RELAXED) - 1, __ATOMIC_RELAXED);
        if (bytes < slot.mark)
        {
            slot.mark = bytes;
            SetMergeAbove(slot);
        }
        slot.blocks[index][count] = p;
        slot.counts[index] = (unsigned char)(count + 1);
        TakeBack(p, usable);
        return true;
    }

  public:
    // Pool list entry; the pool memory is a TLSF heap.
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsfPool; // TLSF handle (== memory)
        void* memory;
        size_t size;
        int allocationCount; // live blocks in the pool
    };

    // A block with its own system allocation. The returned pointer is preceded by the same
    // padding and header as OrvexDefaultAllocator blocks, with the header widened to 64 bits.
    struct LargeAllocations
    {
        LargeAllocations* next;
        char* allocation; // raw system block
        void* returnedPtr;
        size_t allocationSize; // request + align + header - 1
        size_t size;           // requested size
    };

    // Circular doubly linked list, most recently successful pool first.
    typedef PoolElement* PoolList;

    PoolList& GetPoolList(size_t size) { return size < m_SplitLimit ? m_SmallTLSFPools : m_LargeTLSFPools; }
    PoolElement* GetActivePool(size_t size) { return GetPoolList(size); }
    PoolElement* FindPoolFromPtr(const void* p) const;
    // The pool holding p from the table of pool ranges, without the lock; null when p is in no
    // pool the table lists (it may still be in one the table could not grow for).
    PoolElement* LookupPool(const void* p) const
    {
        const uintptr_t address = (uintptr_t)p;
        for (;;)
        {
            const unsigned sequence = __atomic_load_n(&m_PoolTableSequence, __ATOMIC_ACQUIRE);
            if ((sequence & 1) != 0)
            {
                AtomicPause();
                continue;
            }
            // Acquire loads (free on x86): the sequence is read again after them, and an entry
            // written after the writer's odd mark shows the mark too. A table being replaced may
            // be shorter than the count read with it: the search stays inside it.
            const PoolTable* table = __atomic_load_n(&m_PoolTable, __ATOMIC_ACQUIRE);
            int count = __atomic_load_n(&m_PoolTableCount, __ATOMIC_ACQUIRE);
            if (count > table->capacity)
                count = table->capacity;
            // Ranges lie sorted by start and apart: the last one starting at or below p.
            const int low = DynamicHeapDetail::RangeAfter(table->ranges, count, address);
            PoolElement* found = nullptr;
            if (low > 0 && address < __atomic_load_n(&table->ranges[low - 1].end, __ATOMIC_ACQUIRE))
                found = __atomic_load_n(&table->ranges[low - 1].pool, __ATOMIC_ACQUIRE);
            if (__atomic_load_n(&m_PoolTableSequence, __ATOMIC_RELAXED) == sequence)
                return found;
        }
    }

    size_t GetPoolSize() const { return m_RequestedPoolSize; }
    int GetPoolCount() const;
    int GetLargeAllocationCount() const;

  private:
    // Pool ranges for LookupPool; written under m_DHAMutex while m_PoolTableSequence is odd.
    struct PoolRange
    {
        uintptr_t start;
        uintptr_t end;
        PoolElement* pool;
    };
    // The ranges of every pool, sorted by start. A heap starts with its own small table and
    // grows to twice the size as pools come; a table outgrown stays, linked from its successor,
    // until the heap goes, since a reader may still be searching it.
    struct PoolTable
    {
        PoolTable* retired;
        int capacity;
        PoolRange* ranges;
    };
    enum
    {
        kInlinePoolRanges = 32
    };
    void AddPoolRange(PoolElement* pool);
    void RemovePoolRange(PoolElement* pool);
    // Under the mutex, the sequence odd: a table of twice the capacity with the same ranges
    // replaces the current one; false when the system has no memory for it.
    bool GrowPoolTable();
    bool PoolTableComplete() const { return __atomic_load_n(&m_PoolsOutsideTable, __ATOMIC_RELAXED) == 0; }

    void TakeBackThreadCache(HeapThreadCacheSlot& slot, HeapThreadStats& stats) override;
    // Hands count blocks of the calling thread's class index back to the pools, under the lock.
    void GiveBackCachedBlocks(HeapThreadCacheSlot& slot, size_t index, int count);
    void MergePeakAfterRise(HeapThreadCacheSlot& slot, intptr_t bytes);
    // Under the mutex, after a locked allocation of a class whose cache is empty: a few more
    // blocks of it for the calling thread's cache, side by side in the pool.
    void RefillThreadCache(size_t size, size_t adjustedSize);
    // Under the mutex: the heap's counts plus every thread's.
    size_t MergedBytesLocked() const;
    // Under the mutex: a pool block whose pool's live count is already lowered goes back to
    // TLSF, to the kept blocks, or with its pool when that is now empty.
    void ReleaseBlockLocked(PoolElement* pool, void* p, size_t usable);

    void* AllocateInPools(size_t size, size_t adjustedSize, int align);
    PoolElement* CreatePool(PoolList& list, size_t size);
    void ReleasePool(PoolList& list, PoolElement* pool);
    void* AllocateLarge(size_t size, int align);
    LargeAllocations* FindLarge(const void* p, LargeAllocations** previous) const;
    bool InSmallList(const PoolElement* pool) const;
    void MoveToFront(PoolList& list, PoolElement* pool);
    void UnlinkPool(PoolList& list, PoolElement* pool);
    void RegisterPoolAllocation(size_t usable);
    // The usable size TLSF gives a plain (16-aligned) request of adjustedSize.
    size_t TlsfUsableSize(size_t adjustedSize) const
    {
        const size_t usable = DynamicHeapDetail::AlignUp(adjustedSize + m_TlsfHeader, 16) - m_TlsfHeader;
        return usable < m_TlsfMinBlock ? m_TlsfMinBlock : usable;
    }
    // A kept block for a plain (16-aligned or less) request; counted in its pool and the
    // requested bytes.
    void* TakeCachedBlock(size_t adjustedSize)
    {
        const size_t usable = TlsfUsableSize(adjustedSize);
        if (usable > m_CacheLimit)
            return nullptr;
        return PopKeptBlock((usable - m_TlsfHeader) >> 4, usable);
    }
    void* PopKeptBlock(size_t index, size_t usable)
    {
        CachedBlock* block = m_CachedBlocks[index];
        if (block == nullptr)
            return nullptr;
        HandOut(block, usable);
        m_CachedBlocks[index] = block->next;
        m_CachedCounts[index]--;
        block->pool->allocationCount++;
        m_TotalRequestedBytes += usable;
        return block;
    }
    // A freed pool block of a pool that stays alive, with room in its size's list.
    void KeepBlock(PoolElement* pool, void* p, size_t usable)
    {
        const size_t index = (usable - m_TlsfHeader) >> 4;
        CachedBlock* block = (CachedBlock*)p;
        // A block from a thread's cache is poisoned already.
        UnpoisonMemoryRange(block, sizeof(CachedBlock));
        block->next = m_CachedBlocks[index];
        block->pool = pool;
        m_CachedBlocks[index] = block;
        m_CachedCounts[index]++;
        TakeBack(p, usable);
    }
    // A pool block's TLSF header and usable bytes become addressable as it is handed out, and
    // poisoned as it comes back.
    void HandOut(void* p, size_t usable) const
    {
        UnpoisonMemoryRange((char*)p - m_TlsfHeader, usable + m_TlsfHeader);
    }
    void TakeBack(void* p, size_t usable) const
    {
        PoisonMemoryRange((char*)p - m_TlsfHeader, usable + m_TlsfHeader);
    }
    // The peak and count after the requested bytes went up (under the mutex when locking).
    void CountAllocation()
    {
        const size_t total = m_ThreadCacheSlot >= 0 ? MergedBytesLocked() : m_TotalRequestedBytes;
        if (total > m_PeakRequestedBytes)
            m_PeakRequestedBytes = total;
        m_NumAllocations++;
    }
    // A pool block's counts on its free, its pool's live count included.
    void CountFree(PoolElement* pool, size_t usable)
    {
        m_TotalRequestedBytes -= usable;
        m_NumAllocations--;
        pool->allocationCount--;
    }
    // Hands the cached blocks of pool (all pools when null) back to TLSF.
    void FlushCachedBlocks(PoolElement* pool);
    void Lock() const
    {
        if (m_UseLocking)
            m_DHAMutex.Lock();
    }
    void Unlock() const
    {
        if (m_UseLocking)
            m_DHAMutex.Unlock();
    }
    // Readers on other threads of a non-locking heap take the mutex too.
    bool NeedsReaderLock() const;

    BucketAllocator* m_BucketAllocator; // optional, not owned
    size_t m_SplitLimit;
    PoolList m_SmallTLSFPools; // guarded by m_DHAMutex
    PoolList m_LargeTLSFPools; // guarded by m_DHAMutex
    mutable Mutex m_DHAMutex;
    bool m_UseLocking;
    size_t m_RequestedPoolSize;
    LargeAllocations* m_FirstLargeAllocation; // guarded by m_DHAMutex

    // Freed pool blocks kept for reuse, by (usable size - TLSF header) / 16. Used where blocks
    // are allocated and freed: under m_DHAMutex when locking, else on the owner thread.
    struct CachedBlock
    {
        CachedBlock* next;
        PoolElement* pool;
    };
    enum
    {
        kCachedSizeClasses = 33, // usable sizes up to 520 bytes
        kCachedPerSize = 16,
    };
    size_t m_CacheLimit;   // largest usable size kept; 0: none
    size_t m_TlsfHeader;   // bytes of TLSF header before each block
    size_t m_TlsfMinBlock; // smallest TLSF usable size
    CachedBlock* m_CachedBlocks[kCachedSizeClasses];
    unsigned char m_CachedCounts[kCachedSizeClasses];

    int m_ThreadCacheSlot; // the heap's thread-cache slot; -1: none
    // Its byte offset in a thread's slots. 0 without a slot: slot 0 is never bound to this heap
    // then, so the call-free roads decline without testing HasThreadCache.
    size_t m_ThreadCacheSlotOffset;
    PoolTable* m_PoolTable;
    PoolTable m_InlinePoolTable;
    PoolRange m_InlinePoolRanges[kInlinePoolRanges];
    int m_PoolTableCount;
    int m_PoolsOutsideTable; // pools LookupPool cannot find
    unsigned m_PoolTableSequence;
};
