// The bump allocator: alignment within a block, oversized requests, rewinding to the first block.
#include "Runtime/Network/ForwardLinearAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
TEST(ForwardLinearAllocatorTests, AllocationsAlignAndGrowByBlocksAndRewindToTheFirst)
{
    ForwardLinearAllocator allocator(64, kMemTempAlloc);
    char* first = static_cast<char*>(allocator.allocate(3, 4));
    EXPECT_EQ(0u, (uintptr_t)first % 16);
    // Padded to 16 within the same block.
    char* second = static_cast<char*>(allocator.allocate(16, 16));
    EXPECT_EQ(first + 16, second);
    EXPECT_EQ(1u, allocator.GetBlockCount());
    // 40 more do not fit the 64 bytes: a new block of the block size.
    char* third = static_cast<char*>(allocator.allocate(40, 4));
    EXPECT_EQ(0u, (uintptr_t)third % 16);
    EXPECT_EQ(2u, allocator.GetBlockCount());
    // Larger than a block: a block of its own size, wholly usable.
    char* big = static_cast<char*>(allocator.allocate(1000, 16));
    std::memset(big, 0x5a, 1000);
    EXPECT_EQ(3u, allocator.GetBlockCount());

    allocator.rewind();
    EXPECT_EQ(1u, allocator.GetBlockCount());
    EXPECT_EQ(first, allocator.allocate(8, 16));
    allocator.rewind();
    allocator.rewind();
    EXPECT_EQ(1u, allocator.GetBlockCount());

    ForwardLinearAllocator empty(64, kMemTempAlloc);
    empty.rewind();
    EXPECT_EQ(0u, empty.GetBlockCount());
}
} // namespace
