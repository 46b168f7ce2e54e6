#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
class MemoryPoolTest : public ErrorRecordingTest
{
};

TEST_F(MemoryPoolTest, SmallBlocksAreRaisedToHoldTheFreeListLink)
{
    MemoryPool pool(false, "test", 2, 4096, kMemPoolAlloc);
    const int blockSize = (int)sizeof(void*);
    EXPECT_EQ(pool.GetAllocationSize(), blockSize);

    void* fits = pool.Allocate(3);
    EXPECT_NE(fits, nullptr);
    EXPECT_NE(pool.Allocate((size_t)blockSize), nullptr);
    EXPECT_TRUE(s_Errors.empty());

    EXPECT_EQ(pool.Allocate((size_t)blockSize + 1), nullptr);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "requested larger amount than block size! requested: " +
                               std::to_string(blockSize + 1) + ", blocksize: " + std::to_string(blockSize));
}

TEST_F(MemoryPoolTest, BubbleSizesAndBlockCounts)
{
    struct Case
    {
        int blockSize;       // requested
        int bubbleSize;      // requested
        int expectBubble;    // rounded up to 4096
        int expectPerBubble; // bubble / block, the rest unused
    };
    const Case cases[] = {
        {12, 4096, 4096, 341},
        {32, 16384, 16384, 512},
        {12, 1, 4096, 341},
        {100, 4097, 8192, 81},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockSize);
        MemoryPool pool(false, "test", c.blockSize, c.bubbleSize, kMemPoolAlloc);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0); // construction allocates nothing
    }
}

TEST_F(MemoryPoolTest, BubbleHandsOutAdjacentBlocksAndGrowsWhenExhausted)
{
    MemoryPool pool(false, "EventManager", 12, 4096, kMemPoolAlloc);
    std::set<char*> seen;
    char* previous = nullptr;
    for (int i = 0; i < 341; ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        ASSERT_NE(block, nullptr);
        if (previous)
        {
            EXPECT_EQ(block, previous + 12) << "block " << i;
        }
        memset(block, 0xAB, 12); // writing a whole block must not disturb the free list
        EXPECT_TRUE(seen.insert(block).second);
        previous = block;
    }
    EXPECT_EQ(pool.GetBubbleCount(), 1);
    char* next = static_cast<char*>(pool.Allocate());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2);
    EXPECT_EQ(seen.count(next), 0u);
}

TEST_F(MemoryPoolTest, ReleasedBlockIsTheNextHandedOut)
{
    MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(c);
    pool.Deallocate(nullptr); // ignored
    EXPECT_EQ(pool.Allocate(), c);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_NE(pool.Allocate(), b);
}

TEST_F(MemoryPoolTest, PoolThatMayNotGrowOnlyUsesPreallocatedBubbles)
{
    MemoryPool pool(false, "test", 1024, 4096, kMemPoolAlloc);
    pool.SetAllocateMemoryAutomatically(false);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 0);

    // 4096 / (1024 * 4) + 1 = 2 bubbles, even though the pool may not grow.
    pool.PreallocateMemory(4096);
    EXPECT_EQ(pool.GetBubbleCount(), 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(pool.Allocate(), nullptr) << i;
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MemoryPoolTest, ResetAbandonsFreeBlocksAndDeallocateAllFreesBubbles)
{
    MemoryPool pool(false, "test", 64, 4096, kMemPoolAlloc);
    void* first = pool.Allocate();
    pool.Deallocate(first);
    pool.Reset();
    // The old bubble's blocks are not handed out again: a fresh bubble serves the request.
    void* afterReset = pool.Allocate();
    EXPECT_EQ(pool.GetBubbleCount(), 2);
    EXPECT_NE(afterReset, first);

    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1);
}

TEST_F(MemoryPoolTest, StaticPoolsAreFreedAtStaticDestroy)
{
    MemoryPool::StaticDestroy(); // whatever an earlier run left
    MemoryPool::StaticInitialize();
    MemoryPool* pool = ORVEX_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", 48, 32768, kMemPoolAlloc);
    EXPECT_NE(pool->Allocate(), nullptr);
    MemoryPool::RegisterStaticMemoryPool(pool);
    MemoryPool::StaticDestroy(); // frees the bubbles and the pool; leak checks would see a miss
    MemoryPool::StaticDestroy(); // a second call finds nothing to free
}

TEST(Memset32, FillsWordsThenLeadingPatternBytesAtAnyAlignment)
{
    const UInt32 value = 0x04030201u;
    unsigned char pattern[4];
    memcpy(pattern, &value, 4);
    for (int offset = 0; offset < 4; ++offset)
        for (int count = 0; count <= 11; ++count)
        {
            unsigned char buffer[20];
            memset(buffer, 0xEE, sizeof(buffer));
            memset32(buffer + offset, value, (UInt64)count);
            for (int i = 0; i < (int)sizeof(buffer); ++i)
            {
                const bool inside = i >= offset && i < offset + count;
                EXPECT_EQ(buffer[i], inside ? pattern[(i - offset) % 4] : 0xEE)
                    << "offset " << offset << " count " << count << " byte " << i;
            }
        }
}
} // namespace
