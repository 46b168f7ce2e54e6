#pragma once
// A known sequence on eight threads after whose phases an allocator's merged statistics must be
// exact: all threads holding blocks, neighbours freeing them, threads rising one at a time, and
// threads that end while holding blocks.
#include "Runtime/Allocator/BaseAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace allocatortests
{
// Lets the workers and the checking thread meet between the phases of a sequence.
class PhaseBarrier
{
  public:
    explicit PhaseBarrier(int parties)
        : m_Parties(parties)
    {
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const int generation = m_Generation;
        if (++m_Arrived == m_Parties)
        {
            m_Arrived = 0;
            ++m_Generation;
            m_Wake.notify_all();
            return;
        }
        m_Wake.wait(lock, [&] { return generation != m_Generation; });
    }

  private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    int m_Parties;
    int m_Arrived = 0;
    int m_Generation = 0;
};

struct MergedStatisticsCase
{
    size_t size;       // request size
    size_t count;      // blocks per thread
    size_t block;      // what one block counts for in the byte totals
    bool countsBlocks; // the allocator keeps an exact number of allocations, and GetPtrSize is block
};

// Runs the sequence on allocator a, checking bytes, peak and (where kept) counts after each phase.
inline void RunMergedStatisticsScenario(BaseAllocator& a, const MergedStatisticsCase& c)
{
    enum
    {
        kThreads = 8
    };
    const size_t all = kThreads * c.count * c.block;
    std::vector<std::vector<void*>> held(kThreads);
    PhaseBarrier barrier(kThreads + 1);
    std::atomic<int> failures(0);
    std::atomic<int> turn(0);

    auto worker = [&](int id)
    {
        // 1: every thread holds its blocks at once.
        for (size_t i = 0; i < c.count; ++i)
        {
            void* p = a.Allocate(c.size, 16);
            failures += p == nullptr || (c.countsBlocks && a.GetPtrSize(p) != c.block);
            held[id].push_back(p);
        }
        barrier.Wait();
        barrier.Wait();
        // 2: each thread frees its neighbour's blocks.
        for (void* p : held[(id + 1) % kThreads])
            a.Deallocate(p);
        barrier.Wait();
        barrier.Wait();
        // 3: one thread at a time rises to its count and falls back.
        while (turn.load() != id)
            std::this_thread::yield();
        std::vector<void*> mine;
        for (size_t i = 0; i < c.count; ++i)
            mine.push_back(a.Allocate(c.size, 16));
        for (void* p : mine)
            a.Deallocate(p);
        turn.store(id + 1);
        barrier.Wait();
        barrier.Wait();
        // 4: thread id keeps id + 1 blocks and ends; the checking thread frees them.
        held[id].clear();
        for (int i = 0; i <= id; ++i)
            held[id].push_back(a.Allocate(c.size, 16));
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back(worker, id);

    barrier.Wait();
    EXPECT_EQ(all, a.GetAllocatedMemorySize());
    if (c.countsBlocks)
    {
        EXPECT_EQ(kThreads * c.count, a.GetNumberOfAllocations());
    }
    EXPECT_EQ(all, a.GetPeakAllocatedMemorySize());
    barrier.Wait();
    barrier.Wait();
    EXPECT_EQ(0u, a.GetAllocatedMemorySize());
    if (c.countsBlocks)
    {
        EXPECT_EQ(0u, a.GetNumberOfAllocations());
    }
    EXPECT_EQ(all, a.GetPeakAllocatedMemorySize());
    barrier.Wait();
    barrier.Wait();
    EXPECT_EQ(0u, a.GetAllocatedMemorySize());
    EXPECT_EQ(all, a.GetPeakAllocatedMemorySize());
    barrier.Wait();
    for (std::thread& t : threads)
        t.join();
    const size_t staircase = (kThreads * (kThreads + 1) / 2) * c.block;
    EXPECT_EQ(staircase, a.GetAllocatedMemorySize());
    if (c.countsBlocks)
    {
        EXPECT_EQ(size_t(kThreads * (kThreads + 1) / 2), a.GetNumberOfAllocations());
    }
    const size_t peak = all > staircase ? all : staircase;
    EXPECT_EQ(peak, a.GetPeakAllocatedMemorySize());
    for (std::vector<void*>& blocks : held)
        for (void* p : blocks)
            a.Deallocate(p);
    EXPECT_EQ(0u, a.GetAllocatedMemorySize());
    if (c.countsBlocks)
    {
        EXPECT_EQ(0u, a.GetNumberOfAllocations());
    }
    EXPECT_EQ(peak, a.GetPeakAllocatedMemorySize());
    EXPECT_EQ(0, failures.load());
}
} // namespace allocatortests
