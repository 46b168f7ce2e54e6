#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryPoisoning.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Serves small blocks (up to granularity x bucketCount bytes, alignment 16 or less) from
// per-size lock-free free lists. The lists are filled from 16 KiB pages carved out of a few large
// system blocks; a page belongs to one size class and its first word holds that class's size, so
// a block's class is found from its address alone. Blocks are never returned to the system.
//
// Each thread keeps a few freed blocks per class in front of the shared free lists and gives them
// back in batches. The statistics are counted at every Allocate and Deallocate, so the cached
// blocks count as free; the cache only saves the shared lists' swaps.
//
// A batch goes back as a run: a record holding the blocks' addresses in an array is pushed on the
// class's list of runs; the blocks themselves are not written. A thread whose cache is empty takes
// a whole run in one swap, copies the addresses into its cache and asks for every block's line at
// once: the blocks were freed on another processor, and a run chained through their own memory
// gave each address only once the block before had arrived. Records come from chunks of their
// own, reused through a free list, and cost at most an eighth of the large blocks' bytes; past
// that (or without memory) the blocks go back one by one, chained through their own memory.
//
// In-use counts are kept per thread, in a record only its thread writes, and summed with the
// retired counts when read, so no line is written by every thread. A thread merges (reads the
// exact total and raises the peak) whenever its own count rises, since it last merged, past the
// room the total then had below the peak, or by kPeakMergeStep; readers merge too.
// (A thread whose blocks other threads free, as a loading thread's, rises without end, and
// merging at each of its own new highs cost it a sweep of every record per block.)
//
// Under AddressSanitizer free blocks and pages not carved yet are poisoned, but for a free block's
// link word (the lock-free pops read it on blocks another thread may have taken meanwhile).
class BucketAllocator;

// One thread's in-use counts per class for the allocator its cache is bound to. Records live in
// a static table and are reused, so readers can walk them without a lock. 256 bytes apart: at 128
// (their 72 bytes on whole lines of their own), eight threads counting into neighbouring records
// still took twice as long per pair on an Intel Xeon as at 256, where the lines of one thread's
// record lie no nearer than two lines to another's.
struct alignas(256) BucketStatRecord
{
    enum
    {
        kClasses = 16
    };
    volatile int ownerId; // the allocator counted into; 0 when none
    volatile int claimed; // held by a live thread
    int used[kClasses];   // blocks allocated minus blocks freed by the thread; atomic access
};

// The calling thread's freed blocks, per class, for one bucket allocator at a time (the one it
// last freed into, or first allocated from while bound to none). Blocks wait as pointers in the
// thread's own arrays, newest last, not linked through their memory: taking and putting them then
// touches no line that the blocks share with other threads' blocks beside them.
struct BucketThreadCache
{
    enum
    {
        kCachedClasses = 16,
        kCapacity = 32 // blocks per class
    };
    BucketAllocator* owner;
    int ownerId; // the owner's allocator identifier; 0 when unbound
    int counts[kCachedClasses];
    AtomicNode* blocks[kCachedClasses][kCapacity];
    BucketStatRecord* stats; // kept across bindings; null when the table was full
    // The record's count at which the class's merged count would meet its peak, as the last
    // merge saw them (the count then plus the room the total had below the peak).
    int ceilings[kCachedClasses];
    int marks[kCachedClasses]; // the record's count at its last merge, lowered by frees
    // min(ceilings, marks + kPeakMergeStep - 1): a count above it makes an allocation merge.
    int mergeAbove[kCachedClasses];
    // Pages whose class the thread has read, direct-mapped by page number: a page keeps its
    // class for the owner's life, and its first line is written by whichever thread holds the
    // blocks beside the header, so reading the header on every free would miss.
    enum
    {
        kPageMapSize = 64
    };
    uintptr_t pages[kPageMapSize];
    int pageClasses[kPageMapSize]; // the noted page's class index
};
extern __thread BucketThreadCache t_BucketThreadCache;
// A run of freed blocks of one class: their addresses, newest last. Linked through the node.
// Three lines, filled by the capacity. The node's data words stay unused: the addresses are one
// array, copied as it is into a thread's cache.
struct alignas(64) BucketFreedRun : AtomicNode
{
    enum
    {
        kSize = 192,
        kCapacity = (kSize - sizeof(AtomicNode) - sizeof(void*)) / sizeof(void*)
    };
    int count;
    AtomicNode* blocks[kCapacity];
};
static_assert(sizeof(BucketFreedRun) == BucketFreedRun::kSize, "the blocks fill the record's lines");

// The calling thread's cache. Its address goes through an empty asm: under UBSan's null check
// GCC 12 drops the test of a thread-local address but keeps the branch on it, which then follows
// the flags of an earlier test and reports a null cache on every free.
__attribute__((always_inline)) inline BucketThreadCache& CallingThreadBucketCache()
{
    BucketThreadCache* cache = &t_BucketThreadCache;
    __asm__("" : "+r"(cache));
    return *cache;
}

class BucketAllocator final : public BaseAllocator
{
  public:
    BucketAllocator(const char* name, size_t granularity, size_t bucketCount, size_t largeBlockSize,
                    size_t maxLargeBlocks);
    ~BucketAllocator() override;

    // The common paths (a block from the thread's cache, a block back to it) are inline.
    void* Allocate(size_t size, int align) override
    {
        if (align > 16 || size > m_MaxBucketSize)
            return nullptr;
        if (void* p = TryAllocateCached(size))
            return p;
        return AllocateShared(m_Buckets[size == 0 ? 0 : (size - 1) >> m_BucketGranularityBits]);
    }
    // A block of the calling thread's cache for a size of at most GetMaxSize() (alignment 16 or
    // less), counted; null when the cache has none.
    void* TryAllocateCached(size_t size) { return TakeCached<true>(size); }
    // The same without calls, for roads that must stay leaves: also null when the count is due
    // to merge (or has no record), which the full road then does.
    __attribute__((always_inline)) void* TryAllocateCachedLeaf(size_t size)
    {
        return TakeCached<false>(size);
    }
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override
    {
        if (p != nullptr && !TryDeallocateCached(p))
            DeallocateSlow(p, GetBucketsForPtr(p));
    }
    // Puts a block of this allocator into the calling thread's cache, counted free; false (and
    // nothing done) when the cache cannot take it.
    __attribute__((always_inline)) bool TryDeallocateCached(void* p)
    {
        BucketThreadCache& cache = CallingThreadBucketCache();
        const bool bound = cache.ownerId == m_AllocatorIdentifier;
        const uintptr_t page = (uintptr_t)p & ~uintptr_t(kPageSize - 1);
        const size_t entry = (page / kPageSize) & (BucketThreadCache::kPageMapSize - 1);
        if (!bound)
            return false;
        int index;
        if (cache.pages[entry] == page)
            index = cache.pageClasses[entry];
        else
        {
            const Buckets* buckets = GetBucketsForPtr(p);
            if (buckets == nullptr)
                return false;
            index = (buckets->bucketsSize >> m_BucketGranularityBits) - 1;
            cache.pages[entry] = page;
            cache.pageClasses[entry] = index;
        }
        return PutCached(cache, p, index);
    }
    // For any pointer, from a page the thread has noted (known to be a bucket page without the
    // range test): 1 when it went into the calling thread's cache, -1 when the cache cannot take
    // it (nothing done); 0 when the page is not noted.
    __attribute__((always_inline)) int TryDeallocateNoted(void* p)
    {
        BucketThreadCache& cache = CallingThreadBucketCache();
        const uintptr_t page = (uintptr_t)p & ~uintptr_t(kPageSize - 1);
        const size_t entry = (page / kPageSize) & (BucketThreadCache::kPageMapSize - 1);
        if (cache.pages[entry] == page && cache.ownerId == m_AllocatorIdentifier)
            return PutCached(cache, p, cache.pageClasses[entry]) ? 1 : -1;
        return 0;
    }
    // TryDeallocateCached out of line, for a pointer of this allocator on a page not noted yet,
    // so that roads testing the noted pages first save no registers for it: null when done, else
    // p (nothing done).
    __attribute__((noinline)) void* FreeCachedOrReturn(void* p)
    {
        return TryDeallocateCached(p) ? nullptr : p;
    }
    // True for any address inside the large blocks. An address outside the span from the lowest
    // block start to the highest block end (every heap block, nearly always) is told at once.
    bool Contains(const void* p) const override
    {
        const uintptr_t address = (uintptr_t)p;
        if (address < __atomic_load_n(&m_SpanStart, __ATOMIC_ACQUIRE) ||
            address >= __atomic_load_n(&m_SpanEnd, __ATOMIC_ACQUIRE))
            return false;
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
        kThreadCacheCapacity = BucketThreadCache::kCapacity, // blocks per class in a thread's cache
        kPeakMergeStep = 32, // a thread's rise in blocks of a class that makes it merge
    };

    // One size class. Blocks are pushed and popped without a lock; growMutex only serialises page
    // additions so that threads racing on an empty list add one page, not one each. Each class has
    // cache lines of its own: its counters change on every allocation and free.
    struct alignas(64) Buckets
    {
        AtomicStack availableBuckets;
        // Runs given back by thread caches (records of BucketFreedRun, see above), on a line of
        // their own: the threads giving runs back are rarely the ones taking single blocks.
        alignas(64) AtomicStack freedRuns;
        volatile int usedBucketsCount;    // blocks handed out, less those counted in thread records
        volatile int usedBlocksCount;     // pages added
        volatile int maxUsedBucketsCount; // peak of the merged in-use count
        volatile int canGrow;             // cleared when no page can be had any more
        int bucketsSize;
        int realBucketsSize; // bucketsSize raised to a multiple of 16
        Mutex growMutex;

        explicit Buckets(int size)
            : usedBucketsCount(0)
            , usedBlocksCount(0)
            , maxUsedBucketsCount(0)
            , canGrow(1)
            , bucketsSize(size)
            , realBucketsSize(int(GetRealBucketSize(size)))
        {
        }
    };

    struct LargeBlock
    {
        char* start;
        char* end;
        char* firstPage; // start raised to a multiple of kPageSize
    };

  private:
    // A block of class index into the calling thread's cache, bound here; false when it is full.
    // The class comes from the thread's page map, so the class's shared line is not read.
    __attribute__((always_inline)) bool PutCached(BucketThreadCache& cache, void* p, int index)
    {
        if (index >= BucketThreadCache::kCachedClasses)
            return false;
        const int count = cache.counts[index];
        if (count >= kThreadCacheCapacity)
            return false;
        if (kMemoryPoisoning)
            TakeBack(p, m_Buckets[index]);
        // Counted free before anyone can take the block again.
        CountFree(cache, size_t(index));
        cache.blocks[index][count] = (AtomicNode*)p;
        cache.counts[index] = count + 1;
        return true;
    }
    template <bool kMayCall> __attribute__((always_inline)) void* TakeCached(size_t size)
    {
        // Size 0 wraps to a class past the cache: the full road serves it.
        const size_t index = (size - 1) >> m_BucketGranularityBits;
        BucketThreadCache& cache = CallingThreadBucketCache();
        if (index >= BucketThreadCache::kCachedClasses || cache.ownerId != m_AllocatorIdentifier)
            return nullptr;
        const int count = cache.counts[index];
        if (count == 0)
            return nullptr;
        if (kMayCall)
        {
            AtomicNode* node = TakeCachedBlock(cache, index, count);
            CountAllocation(cache, index);
            UnpoisonMemoryRange(node, size_t(m_Buckets[index]->realBucketsSize));
            return node;
        }
        // CountAllocation's common case with every value read once; the record is bound with
        // the cache (its owner matched above).
        BucketStatRecord* record = cache.stats;
        if (record == nullptr)
            return nullptr;
        const int used = __atomic_load_n(&record->used[index], __ATOMIC_RELAXED) + 1;
        if (used > cache.mergeAbove[index])
            return nullptr;
        AtomicNode* node = TakeCachedBlock(cache, index, count);
        __atomic_store_n(&record->used[index], used, __ATOMIC_RELAXED);
        if (kMemoryPoisoning)
            UnpoisonMemoryRange(node, size_t(m_Buckets[index]->realBucketsSize));
        return node;
    }
    // The newest block of class index's array (count of them, at least one).
    __attribute__((always_inline)) static AtomicNode* TakeCachedBlock(BucketThreadCache& cache, size_t index,
                                                                      int count)
    {
        cache.counts[index] = count - 1;
        return cache.blocks[index][count - 1];
    }
    // A block coming back: the byte past its link word is poisoned when it is free already (the
    // read then reports the second free), and everything past the link word is poisoned before
    // another thread can take the block.
    static void TakeBack(void* p, const Buckets* buckets)
    {
        CheckLiveByte((char*)p + sizeof(AtomicNode*));
        PoisonMemoryRange((char*)p + sizeof(AtomicNode*),
                          size_t(buckets->realBucketsSize) - sizeof(AtomicNode*));
    }
    bool AddLargeBlock();
    bool AddMoreBuckets(Buckets* buckets);
    void AddBlockToBuckets(Buckets* buckets, char* page, size_t size);
    Buckets* GetBucketsForPtr(const void* p) const
    {
        uint32_t size;
        memcpy(&size, (const void*)((uintptr_t)p & ~uintptr_t(kPageSize - 1)), sizeof(size));
        if (size == 0 || size > m_MaxBucketSize || (size & (m_BucketGranularity - 1)) != 0)
            return nullptr;
        return m_Buckets[(size >> m_BucketGranularityBits) - 1];
    }
    // Counts a block of class index handed out: in the calling thread's record when its cache is
    // bound here, else in the shared count; merges when the rule above says so.
    void CountAllocation(BucketThreadCache& cache, size_t index)
    {
        BucketStatRecord* record = cache.stats;
        if (record == nullptr || cache.ownerId != m_AllocatorIdentifier ||
            index >= BucketStatRecord::kClasses)
        {
            CountSharedAllocation(index);
            return;
        }
        // Only this thread writes the record: a plain load and store, no read-modify-write.
        const int used = __atomic_load_n(&record->used[index], __ATOMIC_RELAXED) + 1;
        __atomic_store_n(&record->used[index], used, __ATOMIC_RELAXED);
        if (used > cache.mergeAbove[index])
            MergeAfterRise(cache, index, used);
    }
    void CountFree(BucketThreadCache& cache, size_t index)
    {
        BucketStatRecord* record = cache.stats;
        if (record == nullptr || cache.ownerId != m_AllocatorIdentifier ||
            index >= BucketStatRecord::kClasses)
        {
            __atomic_sub_fetch(&m_Buckets[index]->usedBucketsCount, 1, __ATOMIC_SEQ_CST);
            return;
        }
        const int used = __atomic_load_n(&record->used[index], __ATOMIC_RELAXED) - 1;
        __atomic_store_n(&record->used[index], used, __ATOMIC_RELAXED);
        if (used < cache.marks[index])
        {
            cache.marks[index] = used;
            SetMergeAbove(cache, index);
        }
    }
    static void SetMergeAbove(BucketThreadCache& cache, size_t index)
    {
        const int stepLimit = cache.marks[index] + int(kPeakMergeStep) - 1;
        cache.mergeAbove[index] = cache.ceilings[index] < stepLimit ? cache.ceilings[index] : stepLimit;
    }
    void CountSharedAllocation(size_t index);
    void MergeAfterRise(BucketThreadCache& cache, size_t index, int used);
    // The exact in-use count of class index: the shared count plus every bound record's.
    int MergedInUse(size_t index) const;
    // Raises the class's peak to its merged in-use count; returns that count.
    int MergePeak(size_t index) const;
    void RetireRecord(BucketThreadCache& cache);
    friend struct BucketAllocatorThreadCache;
    void* AllocateShared(Buckets* buckets);
    void DeallocateSlow(void* p, Buckets* buckets);
    AtomicNode* PopShared(Buckets* buckets);
    void BindThreadCache();
    // Gives the count blocks (at most a run's capacity, at least one) of class index back as one
    // run, the last taken first again; the array is left as it is. Without a record to be had
    // they are chained onto the class's free list.
    void GiveBackRun(int index, AtomicNode* const* blocks, int count);
    // A record for a run; null when none is free and the chunks are at their limit (or no memory
    // can be had).
    BucketFreedRun* TakeRunRecord();
    void ReleaseRunRecord(BucketFreedRun* record) { m_FreeRunRecords->Push(record); }
    // A run's newest block for a thread without a cache here; the rest stays a run.
    AtomicNode* TakeFromRuns(Buckets* buckets);

    size_t m_BucketGranularity;
    int m_BucketGranularityBits;
    size_t m_MaxBucketSize;
    size_t m_LargeBlockSize;
    LargeBlock* m_LargeBlocks;      // m_MaxLargeBlocks entries, label Default
    volatile int m_LargeBlockCount; // read atomically; written under m_NewLargeBlockMutex
    // The lowest large-block start and the highest end (an empty span before the first block);
    // widened, under m_NewLargeBlockMutex, before the count shows the new block.
    volatile uintptr_t m_SpanStart;
    volatile uintptr_t m_SpanEnd;
    volatile uint32_t m_PageCursor; // bits 0-7 block index, the rest the offset handed out
    size_t m_MaxLargeBlocks;
    dynamic_array<Buckets*> m_Buckets; // one per size class
    Mutex m_NewLargeBlockMutex;        // serialises large-block additions
    bool m_UseThreadCache;             // registered, so that thread caches can find it alive
    // Odd while a thread record's counts move into the shared counts; readers retry then.
    mutable volatile unsigned m_RetireSequence;
    // Records of no run, on a line of their own: every thread giving runs back and taking them
    // swaps it, and the fields above are read on every slow free. Null without memory.
    AtomicStack* m_FreeRunRecords;
    void* m_RunRecordChunks;            // chunks of records, each linked through its first word
    volatile int m_RunRecordChunkCount; // written under m_RunRecordMutex
    int m_MaxRunRecordChunks;           // records cost at most an eighth of the large blocks' bytes
    Mutex m_RunRecordMutex;             // serialises chunk additions
};
