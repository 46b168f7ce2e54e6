#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

// One thread's live blocks in an allocator stress test. Each block is filled with a stamp unique
// to its thread and step, so a block handed out twice shows up as a changed word.
class StampedBlocks
{
  public:
    explicit StampedBlocks(BaseAllocator& allocator)
        : m_Allocator(allocator)
    {
    }

    size_t Count() const { return m_Blocks.size(); }

    // Fills the size / 4 whole words of p with stamp and keeps it.
    void Add(void* p, size_t size, uint32_t stamp)
    {
        Block block = {static_cast<uint32_t*>(p), size / 4, stamp};
        for (size_t w = 0; w < block.words; ++w)
            block.p[w] = stamp;
        m_Blocks.push_back(block);
    }

    // Frees a block picked with rng; answers how many of its words had changed.
    int CheckAndFreeOne(std::mt19937& rng)
    {
        const size_t k = rng() % m_Blocks.size();
        const int changed = ChangedWords(m_Blocks[k]);
        m_Allocator.Deallocate(m_Blocks[k].p);
        m_Blocks[k] = m_Blocks.back();
        m_Blocks.pop_back();
        return changed;
    }

    // Answers how many words of the live blocks had changed.
    int CheckAll() const
    {
        int changed = 0;
        for (const Block& block : m_Blocks)
            changed += ChangedWords(block);
        return changed;
    }

    void FreeAll()
    {
        for (const Block& block : m_Blocks)
            m_Allocator.Deallocate(block.p);
        m_Blocks.clear();
    }

  private:
    struct Block
    {
        uint32_t* p;
        size_t words;
        uint32_t stamp;
    };

    static int ChangedWords(const Block& block)
    {
        int changed = 0;
        for (size_t w = 0; w < block.words; ++w)
            if (block.p[w] != block.stamp)
                ++changed;
        return changed;
    }

    BaseAllocator& m_Allocator;
    std::vector<Block> m_Blocks;
};

// Runs worker(id) on threadCount threads at once, with ids from 1, and waits for them all.
template <class Worker> void RunOnThreads(int threadCount, Worker worker)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back(worker, t + 1);
    for (std::thread& t : threads)
        t.join();
}

// On a thread of its own: for each size, a stamped block freed into the thread's cache and asked
// for again comes back as the newest cached block with its stamp whole, since the cache keeps
// its blocks without writing into them. Answers how many sizes failed.
template <class Allocator>
int CachedBlocksComeBackUnwritten(Allocator& allocator, const std::vector<size_t>& sizes)
{
    int failed = 0;
    std::thread(
        [&]
        {
            for (size_t size : sizes)
            {
                void* warm = allocator.Allocate(size, 16); // binds the cache and fills its class
                StampedBlocks blocks(allocator);
                void* p = allocator.Allocate(size, 16);
                blocks.Add(p, size, 0x5A5A0000u + uint32_t(size));
                allocator.Deallocate(p);
                const bool same = allocator.Allocate(size, 16) == p;
                if (!same || blocks.CheckAll() != 0)
                    ++failed;
                allocator.Deallocate(p);
                allocator.Deallocate(warm);
            }
            allocator.ThreadCleanup();
        })
        .join();
    return failed;
}
