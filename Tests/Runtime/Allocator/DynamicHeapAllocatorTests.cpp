#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include "Runtime/Allocator/DynamicHeapAllocator.inl"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/tlsf/tlsf.h"
#include "Tests/Runtime/Allocator/AllocatorTestSizes.h"
#include "Tests/Runtime/Allocator/MergedStatisticsScenario.h"
#include "Tests/Runtime/Allocator/StampedBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;

// A system heap that refuses requests above a limit and records what it was asked for.
struct LimitedLowLevel
{
    static size_t s_Limit;
    static std::vector<size_t>* s_Requests;

    static void* Malloc(size_t size)
    {
        if (s_Requests != nullptr)
            s_Requests->push_back(size);
        return size > s_Limit ? nullptr : std::malloc(size);
    }
    static void* Realloc(void* p, size_t size, size_t)
    {
        return size > s_Limit ? nullptr : std::realloc(p, size);
    }
    static void Free(void* p, size_t) { std::free(p); }
};
size_t LimitedLowLevel::s_Limit = ~size_t(0);
std::vector<size_t>* LimitedLowLevel::s_Requests = nullptr;

class LimitedSystemHeap : public ::testing::Test
{
  protected:
    void SetUp() override { LimitedLowLevel::s_Requests = &m_Requests; }
    void TearDown() override
    {
        LimitedLowLevel::s_Requests = nullptr;
        LimitedLowLevel::s_Limit = ~size_t(0);
    }
    std::vector<size_t> m_Requests;
};
} // namespace

template class DynamicHeapAllocator<LimitedLowLevel>;

TEST(DynamicHeapAllocator, AdjustedSizeRoundsToAlignmentThenToSecondLevelGranule)
{
    struct Case
    {
        size_t size;     // request
        size_t align;    // alignment
        size_t adjusted; // expected adjusted size
    };
    const Case cases[] = {
        {100, 16, 112},   // 112 is already a multiple of 2^(6 - 5)
        {20, 16, 32},     // below 33: the alignment alone
        {1000, 16, 1008}, // granule 2^(9 - 5) = 16
        {1025, 16, 1056}, // 1040 rounds to the granule 2^(10 - 5) = 32
        {5000, 64, 5120}, // 5056 rounds to 2^(12 - 5) = 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.adjusted, DynamicHeapDetail::AdjustSize(c.size, c.align)) << c.size;
}

TEST(DynamicHeapAllocator, PoolIsCreatedOnDemandAndReleasedWithItsLastBlock)
{
    Heap heap(1 * MiB, 0, true, nullptr, "TestHeap");
    EXPECT_EQ(0, heap.GetPoolCount());
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(200, 16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(0u, (uintptr_t)a % 16);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(1 * MiB, heap.GetReservedMemorySize());
    EXPECT_EQ(2u, heap.GetNumberOfAllocations());
    // Pool blocks report their TLSF usable size, which may exceed the request.
    EXPECT_EQ(tlsf_block_size(a), heap.GetPtrSize(a));
    EXPECT_GE(heap.GetPtrSize(a), 100u);
    EXPECT_EQ(heap.GetPtrSize(a) + heap.GetPtrSize(b), heap.GetAllocatedMemorySize());
    EXPECT_TRUE(heap.Contains(a));

    heap.Deallocate(a);
    EXPECT_EQ(1, heap.GetPoolCount());
    heap.Deallocate(b);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_FALSE(heap.Contains(b));
    EXPECT_GE(heap.GetPeakAllocatedMemorySize(), 300u);

    void* c = heap.Allocate(10, 16);
    EXPECT_EQ(1, heap.GetPoolCount());
    heap.Deallocate(c);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocator, FreedSmallBlocksAreReusedWithExactStatistics)
{
    for (bool locking : {false, true})
    {
        Heap heap(1 * MiB, 1024, locking, nullptr, "TestHeap");
        void* keep = heap.Allocate(600, 16); // keeps the pool alive
        void* a = heap.Allocate(100, 16);
        const size_t usable = heap.GetPtrSize(a);
        const size_t before = heap.GetAllocatedMemorySize();
        heap.Deallocate(a);
        // A kept block counts as free at once.
        EXPECT_EQ(before - usable, heap.GetAllocatedMemorySize()) << locking;
        EXPECT_EQ(1u, heap.GetNumberOfAllocations());
        // Requests of the same usable size get it back, with the size TLSF gave it.
        void* b = heap.Allocate(97, 16);
        EXPECT_EQ(a, b);
        EXPECT_EQ(usable, heap.GetPtrSize(b));
        EXPECT_EQ(before, heap.GetAllocatedMemorySize());
        EXPECT_EQ(before, heap.GetPeakAllocatedMemorySize());
        // Another size does not.
        heap.Deallocate(b);
        void* c = heap.Allocate(300, 16);
        EXPECT_NE(b, c);
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(c);

        // The pool's last live block takes the kept ones back, so the pool goes; a kept block of
        // the released pool is never handed out again.
        heap.Deallocate(keep);
        EXPECT_EQ(0, heap.GetPoolCount());
        EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
        void* d = heap.Allocate(100, 16);
        EXPECT_EQ(1, heap.GetPoolCount());
        EXPECT_TRUE(heap.Contains(d));
        heap.Deallocate(d);
        EXPECT_EQ(0, heap.GetPoolCount());
    }
}

// The owner's inline roads keep the same blocks and counts as the general ones, and leave
// everything else to them.
TEST(DynamicHeapAllocator, KeptBlockRoadsMatchTheGeneralOnes)
{
    Heap heap(1 * MiB, 1024, false, nullptr, "TestHeap");
    void* keep = heap.Allocate(600, 16); // keeps the pool alive
    for (size_t size : {1, 16, 17, 100, 144, 256, 500})
    {
        void* a = heap.Allocate(size, 16);
        const size_t usable = heap.GetPtrSize(a);
        const size_t before = heap.GetAllocatedMemorySize();
        const size_t peak = heap.GetPeakAllocatedMemorySize();
        ASSERT_TRUE(heap.TryDeallocateKept(a)) << size;
        EXPECT_EQ(before - usable, heap.GetAllocatedMemorySize()) << size;
        EXPECT_EQ(1u, heap.GetNumberOfAllocations()) << size;
        // Back through the inline road, and through the general one after a general free.
        EXPECT_EQ(a, heap.TryAllocateKept(size)) << size;
        EXPECT_EQ(usable, heap.GetPtrSize(a)) << size;
        EXPECT_EQ(before, heap.GetAllocatedMemorySize()) << size;
        EXPECT_EQ(peak, heap.GetPeakAllocatedMemorySize()) << size;
        heap.Deallocate(a);
        EXPECT_EQ(a, heap.TryAllocateKept(size)) << size;
        ASSERT_TRUE(heap.TryDeallocateKept(a)) << size;
        EXPECT_EQ(a, heap.Allocate(size, 16)) << size;
        EXPECT_EQ(2u, heap.GetNumberOfAllocations()) << size;
        heap.Deallocate(a);
    }
    // Left to the general roads: no kept block of that size, a size above the kept range, a
    // large block, and the pool's last block (its pool must go).
    EXPECT_EQ(nullptr, heap.TryAllocateKept(48));
    EXPECT_EQ(nullptr, heap.TryAllocateKept(600));
    void* large = heap.Allocate(512 * KiB, 16);
    EXPECT_FALSE(heap.TryDeallocateKept(large));
    heap.Deallocate(large);
    EXPECT_FALSE(heap.TryDeallocateKept(keep));
    heap.Deallocate(keep);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_TRUE(heap.CheckIntegrity());

    // A locking heap always takes its lock: the inline roads decline.
    Heap locking(1 * MiB, 1024, true, nullptr, "TestHeap");
    void* b = locking.Allocate(100, 16);
    void* c = locking.Allocate(100, 16);
    EXPECT_FALSE(locking.TryDeallocateKept(b));
    locking.Deallocate(b);
    EXPECT_EQ(nullptr, locking.TryAllocateKept(100));
    locking.Deallocate(c);
}

TEST(DynamicHeapAllocator, LargeRequestsGetTheirOwnSystemBlock)
{
    Heap heap(1 * MiB, 0, true, nullptr, "TestHeap");
    // No pool yet: a request of at least a quarter of the pool size does not create one.
    void* large = heap.Allocate(300 * KiB, 64);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_EQ(0u, (uintptr_t)large % 64);
    EXPECT_EQ(300 * KiB, heap.GetPtrSize(large));
    EXPECT_EQ(300 * KiB, heap.GetAllocatedMemorySize());
    EXPECT_EQ(300 * KiB, heap.GetReservedMemorySize());
    EXPECT_EQ(64u + 7u, heap.GetBookKeepingMemorySize());
    // Widened header: (size << 1) | padded right before the block, padding filled with 0xAA.
    uint64_t header;
    memcpy(&header, (char*)large - 8, 8);
    EXPECT_EQ(uint64_t(300 * KiB), header >> 1);
    // System memory is 16-aligned, so alignment 64 always needs padding; it ends in its length.
    ASSERT_EQ(1u, header & 1);
    uint32_t pad;
    memcpy(&pad, (char*)large - 12, 4);
    EXPECT_EQ(8u, pad % 16);
    EXPECT_LT(pad, 64u);
    for (uint32_t i = 12; i < 8 + pad; ++i)
        EXPECT_EQ(0xAA, ((unsigned char*)large)[-(int)i - 1]);
    memset(large, 1, 300 * KiB);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains((char*)large + 16)); // only the returned pointer names a large block

    // With a front pool that can hold it, the same request is served from the pool.
    void* small = heap.Allocate(64, 16);
    void* pooled = heap.Allocate(300 * KiB, 16);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_EQ(tlsf_block_size(pooled), heap.GetPtrSize(pooled));

    // Above the pool size a request is always large.
    void* huge = heap.Allocate(MiB + MiB / 2, 16);
    ASSERT_NE(nullptr, huge);
    EXPECT_EQ(2, heap.GetLargeAllocationCount());

    heap.Deallocate(large);
    heap.Deallocate(huge);
    heap.Deallocate(pooled);
    heap.Deallocate(small);
    EXPECT_EQ(0, heap.GetLargeAllocationCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetBookKeepingMemorySize());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, SplitLimitSeparatesSmallAndLargePools)
{
    Heap heap(1 * MiB, 1024, true, nullptr, "TestHeap");
    void* small = heap.Allocate(1000, 16); // adjusted 1008: below the split limit
    void* big = heap.Allocate(1024, 16);   // adjusted 1024: not below it
    EXPECT_EQ(2, heap.GetPoolCount());
    EXPECT_EQ(heap.GetPoolList(1000), heap.FindPoolFromPtr(small));
    EXPECT_EQ(heap.GetPoolList(1024), heap.FindPoolFromPtr(big));
    EXPECT_NE(heap.FindPoolFromPtr(small), heap.FindPoolFromPtr(big));
    heap.Deallocate(small);
    heap.Deallocate(big);
    EXPECT_EQ(0, heap.GetPoolCount());
}

TEST(DynamicHeapAllocator, FullPoolsGetCompanionsAndTheServingPoolMovesToTheFront)
{
    Heap heap(64 * KiB, 0, true, nullptr, "TestHeap");
    std::vector<void*> blocks;
    // Fill three pools exactly.
    while (heap.GetPoolCount() < 2)
        blocks.push_back(heap.Allocate(4 * KiB, 16));
    const size_t perPool = blocks.size() - 1;
    while (blocks.size() < 3 * perPool)
        blocks.push_back(heap.Allocate(4 * KiB, 16));
    EXPECT_EQ(3, heap.GetPoolCount());
    EXPECT_EQ(0, heap.GetLargeAllocationCount());

    // Make room in the oldest pool only: the next request fits nowhere else, finds it and moves it
    // to the front.
    Heap::PoolElement* oldest = heap.FindPoolFromPtr(blocks[0]);
    EXPECT_NE(oldest, heap.GetActivePool(4 * KiB));
    heap.Deallocate(blocks[1]);
    heap.Deallocate(blocks[2]);
    blocks[2] = nullptr;
    blocks[1] = heap.Allocate(4 * KiB, 16);
    EXPECT_EQ(3, heap.GetPoolCount());
    EXPECT_EQ(oldest, heap.FindPoolFromPtr(blocks[1]));
    EXPECT_EQ(oldest, heap.GetActivePool(4 * KiB));
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* p : blocks)
        if (p != nullptr)
            heap.Deallocate(p);
    EXPECT_EQ(0, heap.GetPoolCount());
}

TEST_F(LimitedSystemHeap, PoolRequestIsHalvedWhileTheSystemRefuses)
{
    LimitedLowLevel::s_Limit = 1 * MiB;
    {
        DynamicHeapAllocator<LimitedLowLevel> heap(4 * MiB, 0, true, nullptr, "TestHeap");
        void* p = heap.Allocate(100 * KiB, 16);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(1, heap.GetPoolCount());
        EXPECT_EQ(1 * MiB, heap.GetReservedMemorySize());
        ASSERT_GE(m_Requests.size(), 3u);
        EXPECT_EQ(4 * MiB, m_Requests[0]);
        EXPECT_EQ(2 * MiB, m_Requests[1]);
        EXPECT_EQ(1 * MiB, m_Requests[2]);
        heap.Deallocate(p);
    }
    m_Requests.clear();
    {
        // 700 KiB: halving stops at 2 MiB (1 MiB is not above twice the request), then the
        // request becomes a large allocation.
        DynamicHeapAllocator<LimitedLowLevel> heap(4 * MiB, 0, true, nullptr, "TestHeap");
        void* p = heap.Allocate(700 * KiB, 16);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0, heap.GetPoolCount());
        EXPECT_EQ(1, heap.GetLargeAllocationCount());
        ASSERT_GE(m_Requests.size(), 2u);
        EXPECT_EQ(4 * MiB, m_Requests[0]);
        EXPECT_EQ(2 * MiB, m_Requests[1]);
        heap.Deallocate(p);
    }
    {
        // Nothing at all from the system: null, and the heap is unchanged.
        LimitedLowLevel::s_Limit = 0;
        DynamicHeapAllocator<LimitedLowLevel> heap(1 * MiB, 0, true, nullptr, "TestHeap");
        EXPECT_EQ(nullptr, heap.Allocate(2 * MiB, 16));
        EXPECT_EQ(0u, heap.GetNumberOfAllocations());
        EXPECT_EQ(0u, heap.GetReservedMemorySize());
    }
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsAcrossPoolsAndLargeBlocks)
{
    Heap heap(1 * MiB, 0, true, nullptr, "TestHeap");
    unsigned char* p = (unsigned char*)heap.Allocate(100, 16);
    for (int i = 0; i < 100; ++i)
        p[i] = (unsigned char)i;

    struct Step
    {
        size_t size; // new size
        int align;   // alignment
        bool large;  // expected to end up in a large block
    };
    const Step steps[] = {
        {5000, 16, false},      // grows within the pool
        {40, 16, false},        // shrinks in place
        {600 * KiB, 16, false}, // a quarter of the pool or more, but it grows in place
        {2 * MiB, 16, true},    // pool to large
        {3 * MiB, 32, true},    // large to large
        {80, 64, false},        // large back to a pool
    };
    size_t kept = 100;
    for (const Step& s : steps)
    {
        unsigned char* q = (unsigned char*)heap.Reallocate(p, s.size, s.align);
        ASSERT_NE(nullptr, q) << s.size;
        EXPECT_EQ(0u, (uintptr_t)q % s.align);
        kept = kept < s.size ? kept : s.size;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ((unsigned char)i, q[i]) << "after resizing to " << s.size;
        EXPECT_EQ(s.large ? 1 : 0, heap.GetLargeAllocationCount()) << s.size;
        EXPECT_GE(heap.GetPtrSize(q), s.size);
        EXPECT_EQ(1u, heap.GetNumberOfAllocations());
        EXPECT_EQ(heap.GetPtrSize(q), heap.GetAllocatedMemorySize());
        p = q;
    }
    EXPECT_EQ(nullptr, heap.Reallocate(p, 0, 16));
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    void* fresh = heap.Reallocate(nullptr, 10, 16);
    EXPECT_TRUE(heap.Contains(fresh));
    heap.Deallocate(fresh);
}

TEST(DynamicHeapAllocator, ForeignPointersAreDeclined)
{
    Heap heap(1 * MiB, 0, true, nullptr, "TestHeap");
    void* own = heap.Allocate(32, 16);
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_EQ(0u, heap.GetPtrSize(&local));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    EXPECT_TRUE(heap.TryDeallocate(own));
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, RandomisedUseKeepsContentsStatisticsAndIntegrity)
{
    Heap heap(256 * KiB, 1024, false, nullptr, "TestHeap");
    std::mt19937 rng(99);
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 6000; ++step)
    {
        const int op = rng() % 8;
        if (op < 4 || live.empty())
        {
            const size_t size = rng() % 3 == 0 ? rng() % (100 * KiB) : rng() % 2000;
            const int align = 16 << (rng() % 3);
            unsigned char* p = (unsigned char*)heap.Allocate(size, align);
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(0u, (uintptr_t)p % align);
            const unsigned char fill = (unsigned char)(1 + step % 250);
            memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else
        {
            const size_t i = rng() % live.size();
            for (size_t k = 0; k < live[i].size; k += 61)
                ASSERT_EQ(live[i].fill, live[i].p[k]) << "step " << step;
            if (op < 7)
            {
                heap.Deallocate(live[i].p);
                live[i] = live.back();
                live.pop_back();
            }
            else
            {
                const size_t size = rng() % (80 * KiB);
                unsigned char* p = (unsigned char*)heap.Reallocate(live[i].p, size + 1, 16);
                ASSERT_NE(nullptr, p);
                memset(p, live[i].fill, size + 1);
                live[i].p = p;
                live[i].size = size + 1;
            }
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity());
            size_t sum = 0;
            for (const Live& l : live)
                sum += heap.GetPtrSize(l.p);
            ASSERT_EQ(sum, heap.GetAllocatedMemorySize());
            ASSERT_EQ(live.size(), heap.GetNumberOfAllocations());
        }
    }
    for (const Live& l : live)
        heap.Deallocate(l.p);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0, heap.GetLargeAllocationCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

TEST(DynamicHeapAllocator, LockingHeapIsSafeUnderContention)
{
    Heap heap(256 * KiB, 1024, true, nullptr, "TestHeap");
    std::atomic<bool> failed(false);
    auto worker = [&](unsigned seed)
    {
        std::mt19937 rng(seed);
        std::vector<std::pair<unsigned char*, size_t>> mine;
        for (int i = 0; i < 4000; ++i)
        {
            if (mine.size() < 64 && rng() % 3 != 0)
            {
                const size_t size = 1 + rng() % (rng() % 10 == 0 ? 90 * KiB : 700);
                unsigned char* p = (unsigned char*)heap.Allocate(size, 16);
                if (p == nullptr)
                {
                    failed = true;
                    return;
                }
                memset(p, (unsigned char)seed, size);
                mine.push_back({p, size});
            }
            else if (!mine.empty())
            {
                const size_t k = rng() % mine.size();
                for (size_t j = 0; j < mine[k].second; j += 97)
                    if (mine[k].first[j] != (unsigned char)seed)
                        failed = true;
                heap.Deallocate(mine[k].first);
                mine[k] = mine.back();
                mine.pop_back();
            }
        }
        for (auto& m : mine)
            heap.Deallocate(m.first);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back(worker, 11 + t);
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(failed);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetPoolCount());
}

namespace
{
using allocatortests::PhaseBarrier;

// A locking heap with thread caches, as the memory manager builds its other-thread heaps.
struct CachedHeap
{
    Heap heap{1 * MiB, 1024, true, nullptr, "TestCachedHeap"};
    CachedHeap() { heap.EnableThreadCache(); }
    ~CachedHeap() { heap.ThreadCleanup(); }
};
} // namespace

// Counts, bytes and the peak are the heap's plus every thread's, merged when read: after each
// phase of a known sequence on eight threads they are exact, with blocks freed by other threads
// and by threads that have ended. Sizes above 256 bytes take the locked road.
TEST(DynamicHeapAllocator, ThreadCacheStatisticsAreExactUnderEightThreads)
{
    struct Case
    {
        size_t size;  // request size; its TLSF usable size is what is counted
        size_t count; // blocks per thread: within a cache class, past it, and past the peak step
    };
    const Case cases[] = {{144, 3}, {200, 40}, {256, 100}, {600, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        CachedHeap cached;
        Heap& heap = cached.heap;
        ASSERT_TRUE(heap.HasThreadCache());
        const size_t block = ((c.size + 15) & ~size_t(15)) + tlsf_alloc_overhead();
        allocatortests::RunMergedStatisticsScenario(heap, {c.size, c.count, block, true});
        // Every cache given back (the workers' at their end, this thread's now): no pool is left.
        heap.ThreadCleanup();
        EXPECT_EQ(0, heap.GetPoolCount());
        EXPECT_TRUE(heap.CheckIntegrity());
    }
}

TEST(DynamicHeapAllocator, ThreadCacheLeavesItsBlocksUnwritten)
{
    CachedHeap cached;
    EXPECT_EQ(0, CachedBlocksComeBackUnwritten(cached.heap, {16, 100, 144, 256}));
}

TEST(DynamicHeapAllocator, ThreadCacheKeepsPoolsUntilGivenBack)
{
    for (bool cleanup : {true, false})
    {
        SCOPED_TRACE(cleanup);
        CachedHeap cached;
        Heap& heap = cached.heap;
        std::thread(
            [&]
            {
                std::vector<void*> blocks;
                for (int i = 0; i < 40; ++i)
                    blocks.push_back(heap.Allocate(16 + 16 * (i % 16), 16));
                for (void* p : blocks)
                {
                    EXPECT_TRUE(heap.Contains(p));
                    heap.Deallocate(p);
                }
                EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
                EXPECT_EQ(0u, heap.GetNumberOfAllocations());
                EXPECT_EQ(1, heap.GetPoolCount());
                // The cache serves the same sizes again without the pools.
                void* again = heap.Allocate(100, 16);
                EXPECT_EQ(tlsf_block_size(again), heap.GetAllocatedMemorySize());
                heap.Deallocate(again);
                if (cleanup)
                {
                    heap.ThreadCleanup();
                    EXPECT_EQ(0, heap.GetPoolCount());
                }
            })
            .join();
        EXPECT_EQ(0, heap.GetPoolCount());
        EXPECT_EQ(0u, heap.GetReservedMemorySize());
        EXPECT_TRUE(heap.CheckIntegrity());
    }
}

// A heap destroyed while a thread still caches its blocks: the thread forgets them, then
// caches blocks of the next heap and gives them back at its end.
TEST(DynamicHeapAllocator, ThreadCacheOfAHeapThatIsGoneIsForgotten)
{
    std::unique_ptr<CachedHeap> first(new CachedHeap);
    std::unique_ptr<CachedHeap> second;
    PhaseBarrier barrier(2);
    std::thread worker(
        [&]
        {
            void* p = first->heap.Allocate(200, 16);
            first->heap.Deallocate(p);
            barrier.Wait();
            barrier.Wait();
            for (int i = 0; i < 3; ++i)
            {
                void* q = second->heap.Allocate(200, 16);
                EXPECT_TRUE(second->heap.Contains(q));
                second->heap.Deallocate(q);
            }
        });
    barrier.Wait();
    first.reset();
    second.reset(new CachedHeap);
    barrier.Wait();
    worker.join();
    EXPECT_EQ(0u, second->heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, second->heap.GetPoolCount());
}

// Random sizes around the cache's classes, half of each thread's blocks freed by its neighbour.
TEST(DynamicHeapAllocator, ThreadCachedHeapIsSafeUnderContentionWithCrossThreadFrees)
{
    CachedHeap cached;
    Heap& heap = cached.heap;
    enum
    {
        kThreads = 6,
        kRounds = 200
    };
    std::vector<std::vector<std::pair<unsigned char*, size_t>>> handed(kThreads);
    std::vector<std::mutex> handedLocks(kThreads);
    std::atomic<bool> failed(false);
    auto worker = [&](int id)
    {
        std::mt19937 rng(31 + id);
        for (int round = 0; round < kRounds; ++round)
        {
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int i = 0; i < 24; ++i)
            {
                const size_t size = 1 + rng() % 400;
                unsigned char* p = (unsigned char*)heap.Allocate(size, 16);
                if (p == nullptr)
                {
                    failed = true;
                    return;
                }
                memset(p, id + 1, size);
                mine.push_back({p, size});
            }
            {
                std::lock_guard<std::mutex> lock(handedLocks[(id + 1) % kThreads]);
                for (size_t i = 0; i < mine.size(); i += 2)
                    handed[(id + 1) % kThreads].push_back(mine[i]);
            }
            for (size_t i = 1; i < mine.size(); i += 2)
            {
                for (size_t j = 0; j < mine[i].second; ++j)
                    if (mine[i].first[j] != (unsigned char)(id + 1))
                        failed = true;
                heap.Deallocate(mine[i].first);
            }
            std::vector<std::pair<unsigned char*, size_t>> theirs;
            {
                std::lock_guard<std::mutex> lock(handedLocks[id]);
                theirs.swap(handed[id]);
            }
            const unsigned char from = (unsigned char)((id + kThreads - 1) % kThreads + 1);
            for (auto& block : theirs)
            {
                for (size_t j = 0; j < block.second; ++j)
                    if (block.first[j] != from)
                        failed = true;
                heap.Deallocate(block.first);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back(worker, id);
    for (std::thread& t : threads)
        t.join();
    for (auto& blocks : handed)
        for (auto& block : blocks)
            heap.Deallocate(block.first);
    EXPECT_FALSE(failed);
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    heap.ThreadCleanup();
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_TRUE(heap.CheckIntegrity());
}

namespace
{
// A system heap that hands every pool-sized request the same buffer while it is free, so that a
// pool one heap gives back becomes the next heap's pool at the same address.
struct RecyclingLowLevel
{
    enum
    {
        kPoolBytes = 64 * 1024
    };
    alignas(64) static char s_Buffer[kPoolBytes];
    static bool s_BufferTaken;

    static void* Malloc(size_t size)
    {
        if (size != kPoolBytes)
            return std::malloc(size);
        if (s_BufferTaken)
            return nullptr;
        s_BufferTaken = true;
        return s_Buffer;
    }
    static void* Realloc(void* p, size_t size, size_t) { return std::realloc(p, size); }
    static void Free(void* p, size_t)
    {
        if (p == s_Buffer)
            s_BufferTaken = false;
        else
            std::free(p);
    }
};
alignas(64) char RecyclingLowLevel::s_Buffer[RecyclingLowLevel::kPoolBytes];
bool RecyclingLowLevel::s_BufferTaken = false;
} // namespace


// A thread remembers the pool of the block it last cached; once that pool has gone and its
// memory is another heap's pool, the other heap's blocks are not taken for the first one's.
TEST(DynamicHeapAllocator, ThreadCacheForgetsAPoolThatHasGone)
{
    typedef DynamicHeapAllocator<RecyclingLowLevel> RecyclingHeap;
    RecyclingHeap first(RecyclingLowLevel::kPoolBytes, 1024, true, nullptr, "TestFirstHeap");
    RecyclingHeap second(RecyclingLowLevel::kPoolBytes, 1024, true, nullptr, "TestSecondHeap");
    first.EnableThreadCache();
    void* a = first.Allocate(200, 16);
    void* b = first.Allocate(200, 16);
    ASSERT_NE(nullptr, a);
    PhaseBarrier barrier(2);
    std::thread worker(
        [&]
        {
            first.Deallocate(a); // cached here; the thread remembers the pool
            EXPECT_EQ(a, first.Allocate(200, 16));
            barrier.Wait(); // the main thread frees a and b, and the pool goes
            barrier.Wait();
            void* foreign = second.Allocate(200, 16);
            ASSERT_TRUE(first.GetPoolCount() == 0 && second.GetPoolCount() == 1);
            EXPECT_FALSE(first.TryDeallocate(foreign));
            EXPECT_EQ(1u, second.GetNumberOfAllocations());
            EXPECT_TRUE(second.TryDeallocate(foreign));
            first.ThreadCleanup();
        });
    barrier.Wait();
    first.Deallocate(a);
    first.Deallocate(b);
    first.ThreadCleanup(); // the main thread's cache gives them back
    EXPECT_EQ(0, first.GetPoolCount());
    barrier.Wait();
    worker.join();
    EXPECT_EQ(0u, second.GetNumberOfAllocations());
    second.ThreadCleanup();
    EXPECT_TRUE(first.CheckIntegrity() && second.CheckIntegrity());
}

// The call-free roads the memory manager's default label takes first decline, changing nothing,
// where the full road would call out: a thread not bound yet, a full class, a peak due to merge.
TEST(DynamicHeapAllocator, ThreadCacheLeafRoadsLeaveCallsToTheFullRoads)
{
    CachedHeap cached;
    Heap& heap = cached.heap;
    std::thread(
        [&]
        {
            std::vector<void*> blocks;
            for (int i = 0; i < 8 * kHeapCachePerClass; ++i)
                blocks.push_back(heap.Allocate(144 + 16 * (i % 8), 16));
            void* extra = heap.Allocate(144, 16);
            const size_t live = heap.GetNumberOfAllocations();
            EXPECT_FALSE(heap.TryDeallocateToThreadCacheLeaf(blocks[0])); // not bound
            EXPECT_EQ(live, heap.GetNumberOfAllocations());
            for (void* p : blocks)
                heap.Deallocate(p); // binds, then every class fills
            EXPECT_FALSE(heap.TryDeallocateToThreadCacheLeaf(extra)); // its class is full
            EXPECT_EQ(1u, heap.GetNumberOfAllocations());
            heap.Deallocate(extra);
            // Taking the cached bytes back rises past the peak step from the last merge (the 144-byte
            // class gave half its blocks back for the extra one).
            std::vector<void*> taken;
            while (void* p = heap.TryAllocateFromThreadCacheLeaf(160 + 16 * (taken.size() % 7)))
                taken.push_back(p);
            EXPECT_GT(taken.size(), 0u);
            EXPECT_LT(taken.size(), blocks.size());
            EXPECT_EQ(taken.size(), heap.GetNumberOfAllocations());
            void* p = heap.TryAllocateFromThreadCache(160 + 16 * (taken.size() % 7));
            ASSERT_NE(nullptr, p);
            taken.push_back(p);
            EXPECT_EQ(taken.size(), heap.GetNumberOfAllocations());
            for (void* q : taken)
                heap.Deallocate(q);
            heap.ThreadCleanup();
        })
        .join();
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    EXPECT_EQ(0, heap.GetPoolCount());
}

// Threads' caches, Contains and GetPtrSize find blocks of every pool however many pools the heap
// has, while pools come (another thread looking up meanwhile) and go in any order.
TEST(DynamicHeapAllocator, EveryPoolIsFoundAsPoolsComeAndGo)
{
    Heap heap(64 * 1024, 1024, true, nullptr, "TestManyPoolsHeap");
    heap.EnableThreadCache();
    const int kPools = 100;
    void* const first = heap.Allocate(200, 16);
    std::vector<void*> blocks{first};
    std::atomic<bool> growing{true};
    std::atomic<int> misses{0};
    std::thread reader(
        [&]
        {
            while (growing.load())
                if (!heap.Contains(first) || heap.GetPtrSize(first) != tlsf_block_size(first))
                    misses.fetch_add(1);
        });
    while (heap.GetPoolCount() < kPools)
        blocks.push_back(heap.Allocate(200, 16));
    growing = false;
    reader.join();
    EXPECT_EQ(0, misses.load());
    int foreign = 0;
    EXPECT_FALSE(heap.Contains(&foreign));

    std::mt19937 random(7);
    std::shuffle(blocks.begin(), blocks.end(), random);
    std::thread(
        [&]
        {
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                ASSERT_TRUE(heap.TryDeallocateToThreadCache(blocks[i])) << i;
                // The pools left are still found as others go from between them.
                if (i % 1024 == 0)
                {
                    for (size_t j = i + 1; j < blocks.size(); j += 97)
                        ASSERT_EQ(tlsf_block_size(blocks[j]), heap.GetPtrSize(blocks[j])) << i << " " << j;
                }
            }
            heap.ThreadCleanup();
        })
        .join();
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetNumberOfAllocations());
    void* again = heap.Allocate(200, 16);
    EXPECT_TRUE(heap.Contains(again));
    heap.Deallocate(again);
    EXPECT_TRUE(heap.CheckIntegrity());
}
