#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstdint>

// Serves small blocks (up to granularity x bucketCount bytes, alignment 16 or less) from
// per-size lock-free free lists. The lists are filled from 16 KiB pages carved out of a few large
// system blocks; a page belongs to one size class and its first word holds that class's size, so
// a block's class is found from its address alone. Blocks are never returned to the system.
//
// Each thread keeps a few freed blocks per class in front of the shared free lists and gives them
// back in batches. The statistics are counted at every Allocate and Deallocate, so the cached
// blocks count as free; the cache only saves the shared lists' swaps.
class AtomicNode;

class BucketAllocator final : public BaseAllocator
{
  public:
    BucketAllocator(const char* name, size_t granularity, size_t bucketCount, size_t largeBlockSize,
                    size_t maxLargeBlocks);
    ~BucketAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // True for any address inside the large blocks.
    bool Contains(const void* p) const override
    {
        const int count = __atomic_load_n(&m_LargeBlockCount, __ATOMIC_ACQUIRE);
        for (int i = 0; i < count; ++i)
            if (p >= m_LargeBlocks[i].start && p < m_LargeBlocks[i].end)
                return true;
        return false;
    }
    bool TryDeallocate(void* p) override
    {
        if (!BucketAllocator::Contains(p))
            return false;
        BucketAllocator::Deallocate(p);
        return true;
    }
    // The size class's size; 0 for a pointer this allocator does not own.
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override { return 0; }

    // Gives the calling thread's cached blocks back to the shared free lists.
    void ThreadCleanup() override;

    size_t GetMaxSize() const { return m_MaxBucketSize; }
    // Size raised to a multiple of 16.
    static size_t GetRealBucketSize(size_t size) { return (size + 15) & ~size_t(15); }

    enum
    {
        kPageSize = 0x4000,
        kPageHeaderSize = 16,
        kMaxLargeBlockCount = 256, // the page cursor keeps the block index in 8 bits
    };

    struct Buckets;

    struct LargeBlock
    {
        char* start;
        char* end;
        char* firstPage; // start raised to a multiple of kPageSize
    };

  private:
    bool AddLargeBlock();
    bool AddMoreBuckets(Buckets* buckets);
    void AddBlockToBuckets(Buckets* buckets, char* page, size_t size);
    Buckets* GetBucketsForPtr(const void* p) const;
    friend struct BucketAllocatorThreadCache;
    AtomicNode* PopShared(Buckets* buckets);
    void BindThreadCache();
    // Pushes a chain of freed blocks of class index onto its shared list.
    void GiveBack(int index, AtomicNode* first, AtomicNode* last);

    size_t m_BucketGranularity;
    int m_BucketGranularityBits;
    size_t m_MaxBucketSize;
    size_t m_LargeBlockSize;
    LargeBlock* m_LargeBlocks;      // m_MaxLargeBlocks entries, label Default
    volatile int m_LargeBlockCount; // read atomically; written under m_NewLargeBlockMutex
    volatile uint32_t m_PageCursor; // bits 0-7 block index, the rest the offset handed out
    size_t m_MaxLargeBlocks;
    dynamic_array<Buckets*> m_Buckets; // one per size class
    Mutex m_NewLargeBlockMutex;        // serialises large-block additions
    bool m_UseThreadCache;             // registered, so that thread caches can find it alive
};
