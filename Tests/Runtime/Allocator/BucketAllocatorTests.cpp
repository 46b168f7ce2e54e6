#include "Runtime/Allocator/BucketAllocator.h"
#include "Tests/Runtime/Allocator/StampedBlocks.h"
#include "Tests/Runtime/Allocator/AllocatorTestSizes.h"
#include "Tests/Runtime/Allocator/MergedStatisticsScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
uint32_t PageWord(const void* p)
{
    uint32_t word;
    memcpy(&word, (const void*)((uintptr_t)p & ~uintptr_t(0x3FFF)), 4);
    return word;
}
} // namespace

TEST(BucketAllocator, RequestsMapToSizeClasses)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    EXPECT_EQ(128u, buckets.GetMaxSize());
    struct Case
    {
        size_t size;      // request
        int align;        // alignment
        size_t classSize; // expected class size, 0: not served
    };
    const Case cases[] = {
        {0, 16, 16},                  // size 0 uses class 0
        {1, 16, 16},                  //
        {16, 16, 16},                 // class 0
        {17, 16, 32},                 //
        {24, 16, 32},                 // (24 - 1) >> 4 = class 1
        {100, 8, 112},                // small alignments are fine
        {128, 16, 128}, {129, 16, 0}, // above the largest class
        {16, 32, 0},                  // alignment above 16
    };
    std::vector<void*> live;
    for (const Case& c : cases)
    {
        void* p = buckets.Allocate(c.size, c.align);
        if (c.classSize == 0)
        {
            EXPECT_EQ(nullptr, p) << c.size;
            continue;
        }
        ASSERT_NE(nullptr, p) << c.size;
        EXPECT_EQ(0u, (uintptr_t)p % 16);
        EXPECT_TRUE(buckets.Contains(p));
        EXPECT_EQ(c.classSize, buckets.GetPtrSize(p));
        // The page's first word names the class; blocks follow the 16-byte page header.
        EXPECT_EQ(c.classSize, PageWord(p));
        EXPECT_EQ(0u, ((uintptr_t)p % 0x4000 - 16) % BucketAllocator::GetRealBucketSize(c.classSize));
        live.push_back(p);
    }
    EXPECT_EQ(16u + 16 + 16 + 32 + 32 + 112 + 128, buckets.GetAllocatedMemorySize());
    EXPECT_EQ(4 * MiB, buckets.GetReservedMemorySize());
    EXPECT_EQ(0u, buckets.GetBookKeepingMemorySize());

    uint64_t local[2] = {}; // a foreign address
    EXPECT_FALSE(buckets.Contains(local));
    EXPECT_EQ(0u, buckets.GetPtrSize(local));
    EXPECT_FALSE(buckets.TryDeallocate(local));

    for (void* p : live)
        EXPECT_TRUE(buckets.TryDeallocate(p));
    EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
    EXPECT_EQ(16u + 16 + 16 + 32 + 32 + 112 + 128, buckets.GetPeakAllocatedMemorySize());
}

TEST(BucketAllocator, FreedBlocksAreReused)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    void* a = buckets.Allocate(40, 16);
    buckets.Deallocate(a);
    EXPECT_EQ(a, buckets.Allocate(48, 16)); // same class, top of its free list
}

TEST(BucketAllocator, ClassesStopGrowingWhenTheLargeBlocksAreUsedUp)
{
    // 64 KiB blocks: pages are handed out from offset 0x4000 while below the block size, so
    // each large block yields two pages of 1023 16-byte blocks.
    const size_t perPage = (0x4000 - 16) / 16;
    struct Case
    {
        size_t maxLargeBlocks; // large blocks allowed
        size_t expected;       // class-0 blocks served before the first refusal
    };
    const Case cases[] = {{0, 0}, {1, 2 * perPage}, {3, 6 * perPage}};
    for (const Case& c : cases)
    {
        BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 64 * KiB, c.maxLargeBlocks);
        std::vector<void*> live;
        while (void* p = buckets.Allocate(16, 16))
            live.push_back(p);
        EXPECT_EQ(c.expected, live.size()) << c.maxLargeBlocks;
        EXPECT_EQ(c.maxLargeBlocks * 64 * KiB, buckets.GetReservedMemorySize());
        // Every class has stopped growing, so it refuses without a page of its own.
        EXPECT_EQ(nullptr, buckets.Allocate(100, 16));
        // Freed blocks are still served.
        if (!live.empty())
        {
            buckets.Deallocate(live.back());
            EXPECT_EQ(live.back(), buckets.Allocate(1, 16));
        }
        for (void* p : live)
            buckets.Deallocate(p);
        EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
    }
}

TEST(BucketAllocator, ReallocateStaysInClassOrMoves)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    unsigned char* p = (unsigned char*)buckets.Allocate(20, 16);
    for (int i = 0; i < 20; ++i)
        p[i] = (unsigned char)(i + 1);
    EXPECT_EQ(p, buckets.Reallocate(p, 32, 16)); // still fits its 32-byte class
    unsigned char* q = (unsigned char*)buckets.Reallocate(p, 90, 16);
    ASSERT_NE(nullptr, q);
    EXPECT_NE(p, q);
    EXPECT_EQ(96u, buckets.GetPtrSize(q));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i + 1, q[i]);
    // Beyond the largest class: null, and the block stays valid.
    EXPECT_EQ(nullptr, buckets.Reallocate(q, 129, 16));
    EXPECT_EQ(96u, buckets.GetPtrSize(q));
    EXPECT_EQ(nullptr, buckets.Reallocate(q, 0, 16));
    EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
}

TEST(BucketAllocator, ThreadsNeverShareABlock)
{
    // A small large block makes the threads race on page additions and on exhaustion as well.
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 256 * KiB, 2);
    const int kThreads = 8;
    std::atomic<int> errors(0);
    auto worker = [&](int id)
    {
        std::mt19937 rng(id);
        StampedBlocks mine(buckets);
        for (int i = 0; i < 20000; ++i)
        {
            if (mine.Count() < 200 && rng() % 2 == 0)
            {
                const size_t size = 4 + rng() % 125;
                void* p = buckets.Allocate(size, 16);
                if (p == nullptr)
                    continue; // classes may run out; that is allowed
                mine.Add(p, size, uint32_t(id << 24 | i));
            }
            else if (mine.Count() != 0)
                errors += mine.CheckAndFreeOne(rng);
        }
        errors += mine.CheckAll();
        mine.FreeAll();
    };
    RunOnThreads(kThreads, worker);
    EXPECT_EQ(0, errors.load());
    EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
    EXPECT_GT(buckets.GetPeakAllocatedMemorySize(), 0u);
}

namespace
{
// Allocates every 16-byte block, then frees them all. Runs on a bare POSIX thread, which frees
// nothing else on its way out, so only its exit hands the blocks it kept back.
struct ExhaustAndFree
{
    BucketAllocator* buckets;
    size_t served;
    size_t allocatedAfterFrees;

    static void* Run(void* data)
    {
        ExhaustAndFree* self = static_cast<ExhaustAndFree*>(data);
        void* live[4096];
        size_t count = 0;
        while (count < 4096 && (live[count] = self->buckets->Allocate(16, 16)) != nullptr)
            ++count;
        self->served = count;
        for (size_t i = 0; i < count; ++i)
            self->buckets->Deallocate(live[i]);
        self->allocatedAfterFrees = self->buckets->GetAllocatedMemorySize();
        return nullptr;
    }
};
} // namespace

TEST(BucketAllocator, BlocksKeptByAThreadComeBackWhenItEnds)
{
    // One 64 KiB large block: two pages of 1023 16-byte blocks, and no more.
    const size_t perPage = (0x4000 - 16) / 16;
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 64 * KiB, 1);
    ExhaustAndFree work = {&buckets, 0, 1};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, ExhaustAndFree::Run, &work));
    pthread_join(thread, nullptr);
    EXPECT_EQ(2 * perPage, work.served);
    // Counted free at once, though some waited in the thread's cache.
    EXPECT_EQ(0u, work.allocatedAfterFrees);
    EXPECT_EQ(2 * perPage * 16, buckets.GetPeakAllocatedMemorySize());

    // Every block is there for another thread.
    std::vector<void*> live;
    while (void* p = buckets.Allocate(1, 16))
        live.push_back(p);
    EXPECT_EQ(2 * perPage, live.size());
    EXPECT_EQ(2 * perPage * 16, buckets.GetPeakAllocatedMemorySize());
    for (void* p : live)
        buckets.Deallocate(p);

    // A thread that gives its allocators back before it ends does the same.
    std::thread cleaned(
        [&]
        {
            void* p = buckets.Allocate(16, 16);
            buckets.Deallocate(p);
            buckets.ThreadCleanup();
            EXPECT_EQ(p, buckets.Allocate(16, 16)); // from the shared list again
            buckets.Deallocate(p);
        });
    cleaned.join();
}

TEST(BucketAllocator, ThreadCacheLeavesItsBlocksUnwritten)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    EXPECT_EQ(0, CachedBlocksComeBackUnwritten(buckets, {16, 48, 64, 128}));
}

TEST(BucketAllocator, AThreadMayOutliveTheAllocatorItCachesFor)
{
    std::atomic<int> step(0);
    BucketAllocator* buckets = new BucketAllocator("ALLOC_BUCKET", 16, 8, 64 * KiB, 1);
    std::thread worker(
        [&]
        {
            buckets->Deallocate(buckets->Allocate(32, 16));
            step = 1;
            while (step.load() != 2)
                std::this_thread::yield();
            // Ends with a cached block of an allocator that is gone: nothing is touched.
        });
    while (step.load() != 1)
        std::this_thread::yield();
    delete buckets;
    // A new allocator, possibly at the same address, is not confused with the old one.
    BucketAllocator again("ALLOC_BUCKET", 16, 8, 64 * KiB, 1);
    step = 2;
    worker.join();
    void* p = again.Allocate(32, 16);
    EXPECT_TRUE(again.Contains(p));
    again.Deallocate(p);
    EXPECT_EQ(0u, again.GetAllocatedMemorySize());
}

// Counts are kept per thread and merged when read: after each phase of a known sequence on eight
// threads the totals and the peak are exact, with blocks freed by other threads and by threads
// that have ended.
TEST(BucketAllocator, MergedStatisticsAreExactUnderEightThreads)
{
    struct Case
    {
        size_t size;  // request size; its class size is what is counted
        size_t count; // blocks per thread, below and above a thread's merge step
    };
    const Case cases[] = {{16, 3}, {40, 33}, {128, 100}, {100, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
        allocatortests::RunMergedStatisticsScenario(
            buckets, {c.size, c.count, BucketAllocator::GetRealBucketSize(c.size), false});
    }
}

// One thread at a time rising and falling must not add up to a peak no moment had.
TEST(BucketAllocator, PeakOfThreadsTakingTurnsIsTheLargestTurn)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    const size_t counts[] = {5, 70, 2, 40, 70, 1, 33, 9};
    for (size_t count : counts)
        std::thread(
            [&]
            {
                std::vector<void*> mine;
                for (size_t i = 0; i < count; ++i)
                    mine.push_back(buckets.Allocate(64, 16));
                for (void* p : mine)
                    buckets.Deallocate(p);
            })
            .join();
    EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
    EXPECT_EQ(70u * 64, buckets.GetPeakAllocatedMemorySize());
}

// A thread's cache is bound to one bucket allocator at a time, the one it last freed into or first
// allocated from: the threads below make no other allocations (their vectors are reserved ahead),
// so that their caches serve the allocator under test.

// A loading thread's blocks freed by the main thread come back to it through the runs its
// neighbour's cache gives back: with at most 512 blocks in flight, 50,000 allocations fit an
// allocator of 2,046 blocks only if every run is served again, and each block is checked whole
// on the freeing side, so one handed out twice shows.
TEST(BucketAllocator, BlocksFreedOnAnotherThreadAreServedAgain)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 64 * KiB, 1);
    const int kBlocks = 50000;
    const int kInFlight = 512;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t*> queue; // guarded by mutex
    queue.reserve(kInFlight);
    bool done = false;
    int failures = 0; // written by the producer before done, read after both joined
    std::atomic<int> corrupted(0);

    std::thread consumer(
        [&]
        {
            std::vector<uint32_t*> taken;
            taken.reserve(kInFlight);
            for (;;)
            {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !queue.empty() || done; });
                    if (queue.empty())
                        return;
                    taken.assign(queue.begin(), queue.end());
                    queue.clear();
                }
                changed.notify_all();
                for (uint32_t* p : taken)
                {
                    corrupted += p[0] != p[1] || p[2] != ~p[0] || p[3] != ~p[1];
                    buckets.Deallocate(p);
                }
            }
        });
    std::thread producer(
        [&]
        {
            for (int i = 0; i < kBlocks; ++i)
            {
                uint32_t* p = static_cast<uint32_t*>(buckets.Allocate(16, 16));
                if (p == nullptr)
                {
                    ++failures;
                    break;
                }
                p[0] = p[1] = uint32_t(i);
                p[2] = p[3] = ~uint32_t(i);
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return queue.size() < size_t(kInFlight); });
                queue.push_back(p);
                changed.notify_all();
            }
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        });
    producer.join();
    consumer.join();
    EXPECT_EQ(0, failures);
    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
    EXPECT_EQ(64 * KiB, buckets.GetReservedMemorySize());
}

// Every block freed on another thread is there again once the threads holding runs of them end,
// for a thread whose cache serves this allocator and for one whose cache is bound to another. In
// the 2 MiB allocator the runs outnumber the run records of one chunk (a few hundred), so that
// records of all its chunks carry the first runs; there and in the 512 KiB one (a single chunk)
// the records' budget then runs out and the later runs go back chained through the blocks.
TEST(BucketAllocator, RunsHeldByThreadsComeBackWhenTheyEnd)
{
    struct Case
    {
        size_t largeBlockSize;
        size_t pages;   // of 16-byte blocks
        bool elsewhere; // the taking thread's cache serves another allocator
    };
    const Case cases[] = {{64 * KiB, 2, false},    {64 * KiB, 2, true},    {2048 * KiB, 126, false},
                          {2048 * KiB, 126, true}, {512 * KiB, 30, false}, {512 * KiB, 30, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.largeBlockSize << " " << c.elsewhere);
        const bool elsewhere = c.elsewhere;
        const size_t all = c.pages * ((0x4000 - 16) / 16);
        BucketAllocator buckets("ALLOC_BUCKET", 16, 8, c.largeBlockSize, 1);
        BucketAllocator other("ALLOC_BUCKET", 16, 8, 64 * KiB, 1);
        std::vector<void*> first, again;
        first.reserve(all);
        again.reserve(all);
        std::thread(
            [&]
            {
                while (void* p = buckets.Allocate(16, 16))
                    first.push_back(p);
            })
            .join();
        ASSERT_EQ(all, first.size());
        std::thread(
            [&]
            {
                for (void* p : first)
                    buckets.Deallocate(p);
            })
            .join();
        // A few blocks taken, so that the rest of a run waits in the thread's cache as it ends.
        std::thread(
            [&]
            {
                if (elsewhere)
                    other.Deallocate(other.Allocate(16, 16));
                void* taken[5];
                for (void*& p : taken)
                    p = buckets.Allocate(16, 16);
                for (void* p : taken)
                    buckets.Deallocate(p);
            })
            .join();
        std::thread(
            [&]
            {
                if (elsewhere)
                    other.Deallocate(other.Allocate(16, 16));
                while (void* p = buckets.Allocate(16, 16))
                    again.push_back(p);
            })
            .join();
        std::sort(first.begin(), first.end());
        std::sort(again.begin(), again.end());
        EXPECT_TRUE(first == again); // the same blocks, none twice
        EXPECT_EQ(all * 16, buckets.GetAllocatedMemorySize());
        for (void* p : again)
            buckets.Deallocate(p);
    }
}

// A thread whose blocks another thread frees rises without end; the peak still follows the
// total: rounds of a loading thread's blocks freed by the test's thread.
TEST(BucketAllocator, PeakFollowsTheTotalWhenAnotherThreadFrees)
{
    BucketAllocator buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    struct Case
    {
        size_t count; // blocks the loading thread allocates in the round
        size_t peak;  // peak in blocks after the round's blocks are freed
    };
    const Case rounds[] = {{100, 100}, {100, 100}, {150, 150}, {40, 150}, {151, 151}};
    std::mutex mutex;
    std::condition_variable changed;
    size_t round = 0;    // the round asked for; guarded by mutex
    size_t finished = 0; // rounds whose blocks are allocated; guarded by mutex
    std::vector<void*> blocks;
    blocks.reserve(200);
    std::thread loader(
        [&]
        {
            for (const Case& c : rounds)
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return round > finished; });
                for (size_t i = 0; i < c.count; ++i)
                    blocks.push_back(buckets.Allocate(64, 16));
                ++finished;
                changed.notify_all();
            }
        });
    for (const Case& c : rounds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++round;
        changed.notify_all();
        changed.wait(lock, [&] { return finished == round; });
        for (void* p : blocks)
            buckets.Deallocate(p);
        blocks.clear();
        EXPECT_EQ(0u, buckets.GetAllocatedMemorySize());
        EXPECT_EQ(c.peak * 64, buckets.GetPeakAllocatedMemorySize()) << c.count;
    }
    loader.join();
}
