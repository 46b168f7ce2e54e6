/*
 * Exercises a linear allocator that serves requests from a limited number of fixed-size blocks and
 * falls back to overflow allocations when the blocks cannot serve. The tests look behind the
 * public interface: HeaderOf copies the 16 bytes in front of a returned pointer, and the fields
 * there tell which block served it and whether it is live. Each test builds its own allocator, so
 * its block numbers and counts start fresh. The last test shares one allocator among eight
 * threads.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/Runtime/Allocator/StampedBlocks.h"
#include "Tests/Runtime/Allocator/AllocatorTestSizes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Bit 0 of info marks an overflow allocation, bits 1 to 8 hold the block index, and the bits from
// 9 up hold the distance from the start of the reservation to the data. The fields must add up to
// 16 bytes to match the step back in HeaderOf.
struct Header
{
    uint64_t size;
    uint32_t info;
    uint32_t tag;
};

// Returns a snapshot, so a test that wants to see the tag change has to call it again after the
// free.
Header HeaderOf(const void* p)
{
    Header h;
    memcpy(&h, (const char*)p - 16, sizeof(h));
    return h;
}
} // namespace

TEST(ThreadsafeLinearAllocator, AllocationsCarryTheirHeader)
{
    ThreadsafeLinearAllocator linear(256 * KiB, 64, "ALLOC_TEMP_JOB");
    struct Case
    {
        size_t size; // request
        int align;   // alignment
    };
    // The zero-byte row must still yield a usable pointer whose reported size is 0.
    const Case cases[] = {{1, 16}, {100, 16}, {1000, 64}, {0, 16}, {5000, 256}};
    std::vector<void*> live;
    for (const Case& c : cases)
    {
        void* p = linear.Allocate(c.size, c.align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % c.align);
        EXPECT_TRUE(linear.Contains(p));
        // The requested size, not the reserved amount.
        EXPECT_EQ(c.size, linear.GetPtrSize(p));
        const Header h = HeaderOf(p);
        EXPECT_EQ(ThreadsafeLinearAllocator::kLiveTag, h.tag);
        EXPECT_EQ(0u, h.info & 1);
        EXPECT_EQ(0u, (h.info >> 1) & 0xFF); // all in block 0
        // The header takes 16 bytes and alignment adds at most align - 1, so for alignment 64 the
        // distance lies between 16 and 79.
        EXPECT_GE(h.info >> 9, 16u);
        EXPECT_LT(h.info >> 9, 16u + c.align);
        live.push_back(p);
    }
    EXPECT_EQ(1, linear.GetBlockCount());
    EXPECT_EQ(256 * KiB, linear.GetReservedMemorySize());
    size_t reserved = 0;
    // Each request is charged for worst-case padding, whatever it really used: 100 bytes at
    // alignment 16 count as 131, and the five rows add up to 6544.
    for (const Case& c : cases)
        reserved += c.size + c.align + 15;
    EXPECT_EQ(reserved, linear.GetAllocatedMemorySize());

    for (void* p : live)
    {
        EXPECT_TRUE(linear.TryDeallocate(p));
        EXPECT_EQ(ThreadsafeLinearAllocator::kFreedTag, HeaderOf(p).tag);
    }
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

TEST(ThreadsafeLinearAllocator, RequestsBeyondABlockOverflow)
{
    ThreadsafeLinearAllocator linear(256 * KiB, 64, "ALLOC_TEMP_JOB");
    void* p = linear.Allocate(300 * KiB, 16);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1u, HeaderOf(p).info & 1);
    EXPECT_EQ(300 * KiB, linear.GetPtrSize(p));
    EXPECT_EQ(1, linear.GetOverflowCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize()); // nothing of it in the blocks
    memset(p, 3, 300 * KiB);
    EXPECT_TRUE(linear.Contains(p));
    EXPECT_TRUE(linear.TryDeallocate(p));
    EXPECT_EQ(0, linear.GetOverflowCount());
}

TEST(ThreadsafeLinearAllocator, AllBlocksBusyOverflowsUntilOneEmpties)
{
    ThreadsafeLinearAllocator linear(256 * KiB, 64, "ALLOC_TEMP_JOB");
    // Each 200 KiB request fills a block of its own.
    std::vector<void*> held;
    for (int i = 0; i < 64; ++i)
    {
        void* p = linear.Allocate(200 * KiB, 16);
        ASSERT_EQ(0u, HeaderOf(p).info & 1) << i;
        EXPECT_EQ(uint32_t(i), (HeaderOf(p).info >> 1) & 0xFF);
        held.push_back(p);
    }
    EXPECT_EQ(64, linear.GetBlockCount());
    void* spill = linear.Allocate(200 * KiB, 16);
    EXPECT_EQ(1u, HeaderOf(spill).info & 1);
    // This needs just 47 bytes and would fit in the 56 KiB or so left in a block, yet it is
    // expected to overflow: once all blocks are in use, leftover room in them is not searched.
    void* small = linear.Allocate(16, 16);
    EXPECT_EQ(1u, HeaderOf(small).info & 1);
    EXPECT_EQ(2, linear.GetOverflowCount());
    EXPECT_EQ(64, linear.GetBlockCount());

    // Freeing block 5's only allocation makes it the current block again.
    linear.Deallocate(held[5]);
    void* again = linear.Allocate(200 * KiB, 16);
    EXPECT_EQ(0u, HeaderOf(again).info & 1);
    EXPECT_EQ(5u, (HeaderOf(again).info >> 1) & 0xFF);
    held[5] = again;

    linear.Deallocate(spill);
    linear.Deallocate(small);
    for (void* p : held)
        linear.Deallocate(p);
    EXPECT_EQ(0, linear.GetOverflowCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}

TEST(ThreadsafeLinearAllocator, SingleBlockIsReusedOnceEmpty)
{
    ThreadsafeLinearAllocator linear(4 * KiB, 1, "ALLOC_TEMP_JOB");
    for (int round = 0; round < 3; ++round)
    {
        std::vector<void*> live;
        for (;;)
        {
            void* p = linear.Allocate(100, 16);
            // The first overflow shows that the block is full. It is freed at once and kept out of
            // live, so the overflow count can return to zero.
            if (HeaderOf(p).info & 1)
            {
                linear.Deallocate(p);
                break;
            }
            live.push_back(p);
        }
        // 4096 / 131 gives 31 requests, which use 4061 bytes and leave 35, too few for another.
        // The same count in every round shows that the emptied block is filled from its start
        // again.
        EXPECT_EQ(4 * KiB / (100 + 16 + 15), live.size());
        for (void* p : live)
            linear.Deallocate(p);
    }
    EXPECT_EQ(0, linear.GetOverflowCount());
}

TEST(ThreadsafeLinearAllocator, ReallocateAndForeignPointers)
{
    ThreadsafeLinearAllocator linear(256 * KiB, 64, "ALLOC_TEMP_JOB");
    char* p = (char*)linear.Allocate(100, 16);
    memset(p, 9, 100);
    EXPECT_EQ(p, linear.Reallocate(p, 60, 16)); // fits and is aligned
    char* q = (char*)linear.Reallocate(p, 500, 16);
    ASSERT_NE(p, q);
    EXPECT_EQ(500u, linear.GetPtrSize(q));
    // All 100 bytes must arrive although the call before asked for 60, so shrinking in place must
    // not shorten a later copy.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(9, q[i]);
    EXPECT_EQ(ThreadsafeLinearAllocator::kFreedTag, HeaderOf(p).tag);
    // The smaller size would fit where it is, but the stricter alignment can force a move.
    char* r = (char*)linear.Reallocate(q, 64, 1024);
    EXPECT_EQ(0u, (uintptr_t)r % 1024);

    // A pointer that is not ours is declined and left untouched.
    uint32_t foreign[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Pointing at the middle of the array leaves 16 bytes in front, so even a header read would
    // stay inside it.
    EXPECT_FALSE(linear.Contains(&foreign[4]));
    EXPECT_FALSE(linear.TryDeallocate(&foreign[4]));
    // This element lies where the tag of a header would be, so a freed tag written by mistake
    // would show here.
    EXPECT_EQ(4u, foreign[3]);
    linear.Deallocate(r);
}

TEST(ThreadsafeLinearAllocator, ThreadsGetDisjointMemory)
{
    // Small blocks so that the threads also race on switching and recycling blocks.
    ThreadsafeLinearAllocator linear(16 * KiB, 8, "ALLOC_TEMP_JOB");
    const int kThreads = 8;
    std::atomic<int> errors(0);
    auto worker = [&](int id)
    {
        std::mt19937 rng(id);
        StampedBlocks mine(linear);
        for (int i = 0; i < 20000; ++i)
        {
            // A thread holds at most 16 allocations; at that limit it goes on to check and free
            // one.
            if (mine.Count() < 16 && rng() % 2 == 0)
            {
                // About one request in fifty draws from the larger range, up to 20003 bytes, which
                // can exceed a 16 KiB block and take the overflow path.
                const size_t size = 4 + rng() % (rng() % 50 == 0 ? 20000 : 700);
                void* p = linear.Allocate(size, 16);
                if (p == nullptr)
                {
                    ++errors;
                    continue;
                }
                // The loop index stays below 2^24, so it never runs into the id bits: id 3 at step
                // 5 gives 0x03000005.
                mine.Add(p, size, uint32_t(id << 24 | i));
            }
            else if (mine.Count() != 0)
                errors += mine.CheckAndFreeOne(rng);
        }
        // Each thread returns its remaining blocks before it ends, which the zero counts after the
        // join depend on.
        mine.FreeAll();
    };
    RunOnThreads(kThreads, worker);
    EXPECT_EQ(0, errors.load());
    EXPECT_EQ(0, linear.GetOverflowCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
}
