#include "Runtime/Allocator/DualThreadAllocator.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Tests/Runtime/Allocator/AllocatorTestSizes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
typedef DualThreadAllocator<Heap> DualHeap;

template <class F> void OnWorker(F f)
{
    std::thread worker(f);
    worker.join();
}

// "ALLOC_DEFAULT" as the memory manager builds it, with a bucket allocator that may be given no
// memory so that small blocks reach the heaps.
class DualThreadFixture : public ::testing::Test
{
  protected:
    explicit DualThreadFixture(size_t bucketLargeBlocks = 1)
        : m_Buckets("ALLOC_BUCKET", 16, 8, 4 * MiB, bucketLargeBlocks)
        , m_Main(4 * MiB, 1024, false, nullptr, "ALLOC_DEFAULT_MAIN")
        , m_Thread(1 * MiB, 1024, true, nullptr, "ALLOC_DEFAULT_THREAD")
        , m_Dual("ALLOC_DEFAULT", &m_Buckets, &m_Main, &m_Thread)
    {
    }
    ~DualThreadFixture() override { m_Dual.ThreadCleanup(); }

    BucketAllocator m_Buckets;
    Heap m_Main;
    Heap m_Thread;
    DualHeap m_Dual;
};

class DualThreadWithoutBuckets : public DualThreadFixture
{
  protected:
    DualThreadWithoutBuckets()
        : DualThreadFixture(0)
    {
    }
};
} // namespace

TEST_F(DualThreadFixture, RequestsGoToBucketsThenToTheCallingThreadsHeap)
{
    void* small = m_Dual.Allocate(100, 16);
    void* mainBlock = m_Dual.Allocate(200, 16);
    void* aligned = m_Dual.Allocate(64, 32); // alignment above 16 skips the buckets
    void* threadBlock = nullptr;
    OnWorker(
        [&]
        {
            threadBlock = m_Dual.Allocate(200, 16);
            EXPECT_EQ(&m_Thread, m_Dual.GetCurrentAllocator());
        });
    EXPECT_EQ(&m_Main, m_Dual.GetCurrentAllocator());
    EXPECT_TRUE(m_Buckets.Contains(small));
    EXPECT_TRUE(m_Main.Contains(mainBlock));
    EXPECT_TRUE(m_Main.Contains(aligned));
    EXPECT_TRUE(m_Thread.Contains(threadBlock));
    for (void* p : {small, mainBlock, aligned, threadBlock})
        EXPECT_TRUE(m_Dual.Contains(p));
    EXPECT_EQ(112u, m_Dual.GetPtrSize(small));
    EXPECT_EQ(m_Thread.GetPtrSize(threadBlock), m_Dual.GetPtrSize(threadBlock));

    // The buckets are counted by the memory manager, not here.
    EXPECT_EQ(m_Main.GetAllocatedMemorySize() + m_Thread.GetAllocatedMemorySize(),
              m_Dual.GetAllocatedMemorySize());
    EXPECT_EQ(m_Main.GetReservedMemorySize() + m_Thread.GetReservedMemorySize(),
              m_Dual.GetReservedMemorySize());
    EXPECT_TRUE(m_Dual.CheckIntegrity());

    // The main thread frees a thread-heap block directly (that heap locks).
    m_Dual.Deallocate(threadBlock);
    EXPECT_EQ(0u, m_Thread.GetNumberOfAllocations());
    m_Dual.Deallocate(small);
    m_Dual.Deallocate(mainBlock);
    m_Dual.Deallocate(aligned);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());
    EXPECT_EQ(nullptr, m_Dual.GetDelayedDeletionManager());
}

TEST_F(DualThreadWithoutBuckets, MainThreadBlockFreedOnWorkerWaitsForTheMainThread)
{
    // Main-thread block freed by a worker: still allocated until the main thread next allocates.
    void* p = m_Dual.Allocate(100, 16);
    ASSERT_TRUE(m_Main.Contains(p));
    OnWorker([&] { EXPECT_TRUE(m_Dual.TryDeallocate(p)); });
    EXPECT_EQ(1u, m_Main.GetNumberOfAllocations());
    ASSERT_NE(nullptr, m_Dual.GetDelayedDeletionManager());
    EXPECT_TRUE(m_Dual.GetDelayedDeletionManager()->HasPending());

    void* q = m_Dual.Allocate(100, 16);
    EXPECT_EQ(1u, m_Main.GetNumberOfAllocations()); // p freed, q allocated
    EXPECT_FALSE(m_Dual.GetDelayedDeletionManager()->HasPending());

    // ... or until frame maintenance.
    OnWorker([&] { m_Dual.Deallocate(q); });
    EXPECT_EQ(1u, m_Main.GetNumberOfAllocations());
    m_Dual.FrameMaintenance(false);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());

    // Allocating on a worker does not free the main thread's queue.
    void* r = m_Dual.Allocate(100, 16);
    OnWorker(
        [&]
        {
            m_Dual.Deallocate(r);
            void* w = m_Dual.Allocate(100, 16);
            m_Dual.Deallocate(w);
        });
    EXPECT_EQ(1u, m_Main.GetNumberOfAllocations());

    // Clean-up on the main thread frees what is queued and forgets the manager; the pending
    // array lived in the thread heap.
    m_Dual.FrameMaintenance(true);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Thread.GetNumberOfAllocations());
    m_Dual.ThreadCleanup();
    EXPECT_EQ(nullptr, m_Dual.GetDelayedDeletionManager());
}

// The inline roads the memory manager tries first take only what the full roads would do the
// same way, and leave the rest (pending main-thread frees above all) to them.
TEST_F(DualThreadFixture, InlineRoadsLeaveTheRestToTheFullOnes)
{
    m_Dual.Deallocate(m_Dual.Allocate(200, 16)); // the main thread's ID is known from here on
    void* keep = m_Dual.Allocate(300, 16);       // keeps the main pool alive
    void* small = m_Dual.Allocate(100, 16);
    m_Dual.Deallocate(small);
    EXPECT_EQ(small, m_Dual.TryAllocateFast(100)); // the thread's bucket cache
    EXPECT_TRUE(m_Dual.TryDeallocateFast(small));
    void* p = m_Dual.Allocate(200, 16);
    EXPECT_TRUE(m_Dual.TryDeallocateFast(p)); // kept by the main-thread heap
    EXPECT_EQ(p, m_Dual.TryAllocateFast(200));
    EXPECT_EQ(2u, m_Main.GetNumberOfAllocations());
    m_Dual.Deallocate(m_Dual.Allocate(208, 16)); // kept, but not to be handed out while frees wait

    void* threadBlock = nullptr;
    int local = 0;
    OnWorker(
        [&]
        {
            bool decided = false;
            EXPECT_EQ(nullptr, m_Dual.TryAllocateFast(200)); // no kept blocks of the main heap here
            EXPECT_EQ(nullptr, m_Dual.AllocateOnOtherThread(100, decided)); // bucket sizes are not its
            EXPECT_FALSE(decided);
            threadBlock = m_Dual.AllocateOnOtherThread(200, decided);
            EXPECT_TRUE(decided);
            EXPECT_TRUE(m_Thread.Contains(threadBlock));
            EXPECT_FALSE(m_Dual.TryDeallocateFast(p));
            EXPECT_TRUE(m_Dual.DeallocateOnOtherThread(p)); // a main-thread block: queued
            EXPECT_FALSE(m_Dual.DeallocateOnOtherThread(&local));
        });
    EXPECT_EQ(2u, m_Main.GetNumberOfAllocations());
    ASSERT_TRUE(m_Dual.GetDelayedDeletionManager()->HasPending());
    // While blocks wait, the main thread's heap requests take the full road, which frees them.
    EXPECT_EQ(nullptr, m_Dual.TryAllocateFast(208));
    bool decided = false;
    EXPECT_EQ(nullptr, m_Dual.AllocateOnOtherThread(200, decided));
    EXPECT_FALSE(decided);
    void* q = m_Dual.Allocate(200, 16);
    EXPECT_FALSE(m_Dual.GetDelayedDeletionManager()->HasPending());
    EXPECT_EQ(2u, m_Main.GetNumberOfAllocations());
    // A thread-heap block freed on the main thread is not the main heap's to keep.
    EXPECT_FALSE(m_Dual.TryDeallocateFast(threadBlock));
    const size_t threadBlocks = m_Thread.GetNumberOfAllocations(); // with the pending array
    m_Dual.Deallocate(threadBlock);
    EXPECT_EQ(threadBlocks - 1, m_Thread.GetNumberOfAllocations());
    m_Dual.Deallocate(q);
    m_Dual.Deallocate(keep);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());
}

TEST_F(DualThreadWithoutBuckets, WorkerDeclinesPointersNeitherHeapOwns)
{
    int local = 0;
    bool answer = true;
    OnWorker([&] { answer = m_Dual.TryDeallocate(&local); });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(m_Dual.TryDeallocate(&local));
    EXPECT_FALSE(m_Dual.Contains(&local));
    EXPECT_EQ(nullptr, m_Dual.GetDelayedDeletionManager());
}

TEST_F(DualThreadFixture, ReallocateMovesBlocksToTheCallingThreadsHeap)
{
    unsigned char* p = (unsigned char*)m_Dual.Allocate(300, 16);
    for (int i = 0; i < 300; ++i)
        p[i] = (unsigned char)i;

    // Main-thread block reallocated on a worker: copied into the thread heap, the old block queued.
    unsigned char* q = nullptr;
    OnWorker([&] { q = (unsigned char*)m_Dual.Reallocate(p, 5000, 16); });
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(m_Thread.Contains(q));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ((unsigned char)i, q[i]);
    EXPECT_EQ(1u, m_Main.GetNumberOfAllocations());
    m_Dual.FrameMaintenance(false);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());

    // Thread-heap block reallocated on the main thread: back into the main heap at once.
    unsigned char* r = (unsigned char*)m_Dual.Reallocate(q, 200, 16);
    EXPECT_TRUE(m_Main.Contains(r));
    // The queue of main-thread blocks holds no memory of the thread heap: it links the blocks.
    EXPECT_EQ(0u, m_Thread.GetNumberOfAllocations());
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ((unsigned char)i, r[i]);

    // A bucket block that outgrows the buckets moves to the heap; one that fits stays.
    unsigned char* b = (unsigned char*)m_Dual.Allocate(20, 16);
    EXPECT_TRUE(m_Buckets.Contains(b));
    memcpy(b, r, 20);
    EXPECT_EQ(b, m_Dual.Reallocate(b, 30, 16));
    unsigned char* h = (unsigned char*)m_Dual.Reallocate(b, 1000, 16);
    EXPECT_TRUE(m_Main.Contains(h));
    EXPECT_EQ(0, memcmp(h, r, 20));
    EXPECT_EQ(0u, m_Buckets.GetAllocatedMemorySize());

    EXPECT_EQ(nullptr, m_Dual.Reallocate(h, 0, 16));
    m_Dual.Deallocate(r);
    m_Dual.FrameMaintenance(true);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Thread.GetNumberOfAllocations());
}

TEST_F(DualThreadWithoutBuckets, WorkersFreeingMainThreadBlocksConcurrently)
{
    const int kThreads = 6;
    const int kPerThread = 2000;
    std::vector<void*> blocks;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        blocks.push_back(m_Dual.Allocate(64 + i % 300, 16));

    std::atomic<bool> go(false);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(
            [&, t]
            {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kPerThread; ++i)
                {
                    m_Dual.Deallocate(blocks[t * kPerThread + i]);
                    void* own = m_Dual.Allocate(48, 16); // thread-heap traffic alongside
                    m_Dual.Deallocate(own);
                }
            });
    go = true;
    // The main thread keeps allocating meanwhile, which drains the queue as it goes.
    for (int i = 0; i < 2000; ++i)
        m_Dual.Deallocate(m_Dual.Allocate(32, 16));
    for (std::thread& w : workers)
        w.join();
    m_Dual.FrameMaintenance(true);
    EXPECT_EQ(0u, m_Main.GetNumberOfAllocations());
    EXPECT_EQ(0u, m_Thread.GetNumberOfAllocations());
    EXPECT_TRUE(m_Dual.CheckIntegrity());
}
