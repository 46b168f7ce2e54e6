#include "Runtime/Animation/ChainedAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using kinetra::memory::ChainedAllocator;

std::vector<size_t> Capacities(const ChainedAllocator& allocator)
{
    std::vector<size_t> capacities;
    for (const ChainedAllocator::Block* block = allocator.GetHead(); block != nullptr; block = block->next)
        capacities.push_back(block->capacity);
    return capacities;
}

TEST(ChainedAllocatorTests, BlocksFollowTheWorstCaseFitTest)
{
    ChainedAllocator allocator(4096);
    void* first = allocator.Allocate(8, 4);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(std::vector<size_t>({4096}), Capacities(allocator));
    EXPECT_EQ(allocator.GetHead()->data, first);
    EXPECT_EQ(0u, (uintptr_t)first % 16);
    // The data and its capacity lie inside the piece: header and slack are counted.
    EXPECT_EQ(24u + 15u, ChainedAllocator::kBlockOverhead);
    EXPECT_LE(allocator.GetHead()->data + 4096, (const UInt8*)allocator.GetHead() + 4096 + 39);

    // Larger than a block: one of size + align - 1; the earlier block keeps its tail.
    void* large = allocator.Allocate(10000, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(std::vector<size_t>({4096, 10015}), Capacities(allocator));
    EXPECT_EQ(0u, (uintptr_t)large % 16);
    // The next small one comes after the large one, in its block.
    UInt8* next = (UInt8*)allocator.Allocate(4, 4);
    EXPECT_EQ((UInt8*)large + 10000, next);

    allocator.ReleaseAll();
    EXPECT_EQ(nullptr, allocator.GetHead());
    EXPECT_EQ(4096u, allocator.GetBlockSize());
    ASSERT_NE(nullptr, allocator.Allocate(1, 1));
    EXPECT_EQ(std::vector<size_t>({4096}), Capacities(allocator));
}

TEST(ChainedAllocatorTests, ReserveStartsTheBlockTheNextAllocationsUse)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(0);
    EXPECT_EQ(nullptr, allocator.GetHead());
    allocator.Reserve(32);
    ASSERT_EQ(std::vector<size_t>({32}), Capacities(allocator));
    EXPECT_EQ(allocator.GetHead()->data, allocator.Allocate(16, 16));
    // 16 bytes are left, but the fit test counts 15 bytes of padding.
    void* second = allocator.Allocate(16, 16);
    EXPECT_EQ(std::vector<size_t>({32, 4096}), Capacities(allocator));
    EXPECT_EQ(allocator.GetHead()->next->data, second);

    // On a chain: the block size at least, whatever room is left.
    allocator.Reserve(100);
    allocator.Reserve(5000);
    EXPECT_EQ(std::vector<size_t>({32, 4096, 4096, 5000}), Capacities(allocator));
    // Deallocate gives nothing back.
    allocator.Deallocate(second);
    allocator.Deallocate(nullptr);
    EXPECT_EQ(4u, Capacities(allocator).size());
}

TEST(ChainedAllocatorTests, RefusedRequestsLeaveTheChainAsItWas)
{
    ChainedAllocator allocator(64);
    ASSERT_NE(nullptr, allocator.Allocate(8, 8));
    for (size_t align : {0, 3, 32, 64})
        EXPECT_EQ(nullptr, allocator.Allocate(8, align)) << align;
    // No memory for a block: the chain and the cursor stay.
    EXPECT_EQ(nullptr, allocator.Allocate(SIZE_MAX - 8, 4));
    EXPECT_EQ(nullptr, allocator.Allocate(SIZE_MAX / 2, 16));
    allocator.Reserve(SIZE_MAX - 8);
    EXPECT_EQ(std::vector<size_t>({64}), Capacities(allocator));
    UInt8* next = (UInt8*)allocator.Allocate(8, 8);
    EXPECT_EQ(allocator.GetHead()->data + 8, next);
}
} // namespace
