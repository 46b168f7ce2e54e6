#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/tlsf/tlsf.h"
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
template <class LLAlloc> class DynamicHeapAllocator final : public BaseAllocator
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
        if (p != nullptr)
            CountAllocation();
        return p;
    }
    bool TryDeallocateKept(void* p)
    {
        PoolElement* pool = m_SmallTLSFPools;
        if (m_UseLocking || pool == nullptr || !DynamicHeapDetail::InRange(p, pool->memory, pool->size) ||
            pool->allocationCount <= 1)
            return false;
        const size_t usable = tlsf_live_block_size(p);
        if (usable > m_CacheLimit || m_CachedCounts[(usable - m_TlsfHeader) >> 4] >= kCachedPerSize)
            return false;
        CountFree(pool, usable);
        KeepBlock(pool, p, usable);
        return true;
    }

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

    size_t GetPoolSize() const { return m_RequestedPoolSize; }
    int GetPoolCount() const;
    int GetLargeAllocationCount() const;

  private:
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
        block->next = m_CachedBlocks[index];
        block->pool = pool;
        m_CachedBlocks[index] = block;
        m_CachedCounts[index]++;
    }
    // The peak and count after the requested bytes went up.
    void CountAllocation()
    {
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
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
};
