#include "Runtime/Threads/ProcessMemoryBarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Store buffering: each thread stores its own word, then reads the other's. A processor lets a
// read pass its thread's earlier store, so both threads can read 0 unless a barrier keeps the
// order. Here the hot side has only a compiler barrier and the rare side puts a barrier on both.
// Both sides of a round start at one agreed moment, the hot side a few nanoseconds earlier or
// later from round to round, so that their steps overlap.
class StoreBufferingRounds
{
  public:
    explicit StoreBufferingRounds(int rounds)
        : m_HotSaw(rounds)
    {
    }

    void HotSide()
    {
        for (int round = 0; round < (int)m_HotSaw.size(); ++round)
        {
            AwaitOtherSide([&] { return m_Round.load(std::memory_order_acquire) == round; });
            WaitUntil(m_StartAt.load(std::memory_order_relaxed) + (round % 64) * 4 - 128);
            m_HotWord.store(1, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            m_HotSaw[round] = m_RareWord.load(std::memory_order_relaxed);
            m_Finished.store(round + 1, std::memory_order_release);
        }
    }

    // The rounds in which both sides read the other's word as 0.
    template <class Barrier> int RareSide(Barrier barrier)
    {
        int bothMissed = 0;
        for (int round = 0; round < (int)m_HotSaw.size(); ++round)
        {
            m_HotWord.store(0, std::memory_order_relaxed);
            m_RareWord.store(0, std::memory_order_relaxed);
            // Long enough for a hot side that has just yielded to see the round in time.
            const long long startAt = Now() + 10000;
            m_StartAt.store(startAt, std::memory_order_relaxed);
            m_Round.store(round, std::memory_order_release);
            WaitUntil(startAt);
            m_RareWord.store(1, std::memory_order_relaxed);
            barrier();
            const int rareSaw = m_HotWord.load(std::memory_order_relaxed);
            AwaitOtherSide([&] { return m_Finished.load(std::memory_order_acquire) == round + 1; });
            if (rareSaw == 0 && m_HotSaw[round] == 0)
                ++bothMissed;
        }
        return bothMissed;
    }

  private:
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Spins for the other side's step, and yields once that takes longer than a step should: both
    // sides may share one processor (another test on the other), where a spin that never yields
    // waits a whole time slice each round.
    template <class Done> static void AwaitOtherSide(Done done)
    {
        const long long yieldAfter = Now() + 20000;
        while (!done())
        {
            if (Now() > yieldAfter)
                std::this_thread::yield();
        }
    }
    static void WaitUntil(long long moment)
    {
        while (Now() < moment)
        {
        }
    }

    std::vector<int> m_HotSaw;
    alignas(64) std::atomic<int> m_Round{-1};
    std::atomic<long long> m_StartAt{0};
    alignas(64) std::atomic<int> m_Finished{0};
    alignas(64) std::atomic<int> m_HotWord{0};
    alignas(64) std::atomic<int> m_RareWord{0};
};
} // namespace

TEST(ProcessMemoryBarrier, OrdersTheOtherThreadsStoreBeforeItsLaterRead)
{
    if (!EnableProcessMemoryBarrier())
        GTEST_SKIP() << "the system offers no process-wide barrier";
    StoreBufferingRounds rounds(20000);
    std::thread hot([&] { rounds.HotSide(); });
    const int bothMissed = rounds.RareSide([] { ProcessMemoryBarrier(); });
    hot.join();
    EXPECT_EQ(0, bothMissed);
}
