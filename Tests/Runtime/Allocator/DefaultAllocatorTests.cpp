/*
 * Checks two allocators through their public calls: a general one that writes a size header in
 * front of a block and tracks block starts in a page table, and a debug one that sets blocks
 * against guard pages so that stray writes fault. Tests build their own allocators, so counts
 * start at zero and can be compared exactly. Some read the raw bytes before a block and so depend
 * on the header layout. The debug tests also depend on allocation order, since placement
 * alternates with a counter.
 */
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/OrvexDefaultAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;

// Copies the bytes instead of casting the pointer, so reading a header word out of a char block
// breaks no aliasing rule.
static uint32_t ReadWord(const void* p)
{
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

TEST(OrvexDefaultAllocator, BlocksAreAlignedAndCarryTheirRequestedSize)
{
    struct Case
    {
        size_t size; // requested
        int align;   // requested alignment
    };
    const Case cases[] = {{1, 16}, {100, 16}, {4096, 32}, {33, 64}, {7, 256}};
    DefaultAllocator a("test");
    for (const Case& c : cases)
    {
        void* p = a.Allocate(c.size, c.align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % c.align) << c.align;
        EXPECT_EQ(c.size, a.GetPtrSize(p));
        EXPECT_TRUE(a.Contains(p));
        a.Deallocate(p);
        EXPECT_FALSE(a.Contains(p));
    }
    EXPECT_EQ(0u, a.GetNumberOfAllocations());
    EXPECT_EQ(0u, a.GetAllocatedMemorySize());
}

TEST(OrvexDefaultAllocator, SixteenByteAlignmentOnSystemMemoryPadsTwelveBytes)
{
    DefaultAllocator a("test");
    char* p = (char*)a.Allocate(40, 16);
    ASSERT_NE(nullptr, p);
    // System memory is 16-aligned, so pad = 12: header bit 0 set, pad stored before the header.
    EXPECT_EQ(1u, ReadWord(p - 4) & 1);
    // The size sits above the flag bit: 40 with padding is stored as 40 * 2 + 1 = 81.
    EXPECT_EQ(40u, ReadWord(p - 4) >> 1);
    EXPECT_EQ(12u, ReadWord(p - 8));
    // Padding starts at p - 16; its last four bytes hold the length, so the filler shows in the
    // first eight.
    EXPECT_EQ(0xAA, (unsigned char)p[-16]);
    a.Deallocate(p);
}

TEST(OrvexDefaultAllocator, StatisticsAndPageTableNodesFollowLiveBlocks)
{
    DefaultAllocator a("test");
    EXPECT_EQ(0u, a.GetBookKeepingMemorySize());
    char* small = (char*)a.Allocate(64, 16);
    // A block big enough for the system heap to map it apart lies in another address region.
    char* large = (char*)a.Allocate(8 * 1024 * 1024, 16);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(2u, a.GetNumberOfAllocations());
    EXPECT_EQ(64u + 8 * 1024 * 1024, a.GetAllocatedMemorySize());
    // 19 is the 4-byte header plus 15 bytes, the most that 16-byte alignment can need.
    EXPECT_EQ(a.GetAllocatedMemorySize() + 2 * 19, a.GetReservedMemorySize());
    // The excess over the two 19-byte overheads is the page table's nodes.
    EXPECT_GT(a.GetBookKeepingMemorySize(), 2u * 19);

    // Contains answers for 16-byte units of block starts only.
    EXPECT_TRUE(a.Contains(small + 15));
    EXPECT_FALSE(a.Contains(small + 16));
    EXPECT_TRUE(a.Contains(large));
    EXPECT_FALSE(a.Contains(large + 4096));
    int onStack;
    EXPECT_FALSE(a.Contains(&onStack));

    a.Deallocate(large);
    EXPECT_FALSE(a.Contains(large));
    EXPECT_TRUE(a.Contains(small));
    a.Deallocate(small);
    EXPECT_EQ(0u, a.GetBookKeepingMemorySize()); // every node released, roots included
    EXPECT_EQ(64u + 8 * 1024 * 1024, a.GetPeakAllocatedMemorySize());
}

TEST(OrvexDefaultAllocator, ReallocateKeepsLeadingBytesAcrossMovesAndPaddings)
{
    DefaultAllocator a("test");
    const size_t sizes[] = {100, 5000, 3, 70000, 2 * 1024 * 1024, 50, 1};
    unsigned char* p = (unsigned char*)a.Allocate(200, 64);
    for (size_t i = 0; i < 200; i++)
        p[i] = (unsigned char)i;
    // Counts the stamped bytes that must still be intact. It never grows back: 200, 100, 100, 3, 3
    // and so on, since bytes gained by growing hold no stamp.
    size_t live = 200;
    for (size_t size : sizes)
    {
        p = (unsigned char*)a.Reallocate(p, size, 64);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 64);
        live = live < size ? live : size;
        for (size_t i = 0; i < live; i++)
            ASSERT_EQ((unsigned char)i, p[i]) << "size " << size << " byte " << i;
        EXPECT_EQ(size, a.GetPtrSize(p));
        EXPECT_EQ(1u, a.GetNumberOfAllocations());
        EXPECT_EQ(size, a.GetAllocatedMemorySize());
    }
    // A null block makes Reallocate allocate; p is still live here, so the two must not disturb
    // each other.
    a.Deallocate(a.Reallocate(nullptr, 10, 16));
    a.Deallocate(p);
    EXPECT_EQ(0u, a.GetNumberOfAllocations());
}

TEST(OrvexDefaultAllocator, RefusesSizesTheHeaderCannotHold)
{
    DefaultAllocator a("test");
    // One bit of the 32-bit header is the padding flag, which leaves 31 for the size: 2^31 is the
    // first that does not fit.
    EXPECT_EQ(nullptr, a.Allocate((size_t)1 << 31, 16));
    void* p = a.Allocate(16, 16);
    EXPECT_EQ(nullptr, a.Reallocate(p, (size_t)1 << 40, 16));
    EXPECT_TRUE(a.Contains(p)); // the old block stays valid
    a.Deallocate(p);
}

TEST(BaseAllocator, TryDeallocateFreesOnlyOwnBlocksAndIdentifiersAreUnique)
{
    DefaultAllocator a("a");
    DefaultAllocator b("b");
    // Holds only while no other allocator is constructed between a and b.
    EXPECT_EQ(a.GetAllocatorIdentifier() + 1, b.GetAllocatorIdentifier());
    void* p = a.Allocate(32, 16);
    EXPECT_FALSE(b.TryDeallocate(p));
    EXPECT_EQ(1u, a.GetNumberOfAllocations());
    EXPECT_TRUE(a.TryDeallocate(p));
    EXPECT_EQ(0u, a.GetNumberOfAllocations());
}

TEST(DebugAllocator, BlocksAlternateBetweenLeadingAndTrailingGuardPages)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    DebugAllocator a("debug");
    char* first = (char*)a.Allocate(64, 16);  // counter 2: right after the leading page
    char* second = (char*)a.Allocate(64, 16); // counter 3: against the trailing page
    ASSERT_TRUE(first && second);
    EXPECT_EQ(0u, (uintptr_t)first % page);
    EXPECT_EQ(0u, (uintptr_t)(second + 64) % page);
    memset(first, 1, 64);
    memset(second, 2, 64);
    EXPECT_TRUE(a.Contains(first));
    EXPECT_TRUE(a.Contains(second));
    EXPECT_EQ(64u, a.GetPtrSize(second));
    EXPECT_EQ(2u, a.GetNumberOfAllocations());
    EXPECT_EQ(128u, a.GetAllocatedMemorySize());

    char* moved = (char*)a.Reallocate(second, 200, 16);
    ASSERT_NE(nullptr, moved);
    // Byte 63 is the last of the old 64, so the copy covered the whole block.
    EXPECT_EQ(2, moved[63]);
    a.Deallocate(first);
    a.Deallocate(moved);
    EXPECT_EQ(0u, a.GetNumberOfAllocations());
    EXPECT_EQ(0u, a.GetReservedMemorySize());
}

TEST(DebugAllocator, ContainsReadsTheTagWord)
{
    DebugAllocator a("debug");
    struct Case
    {
        uint32_t word; // the word before the pointer
        bool contained;
    };
    const Case cases[] = {
        {0xD09F00D0, true}, {0xD09F00DF, true}, {0xD09F00E0, false}, {0xD09F00CF, false}, {0, false}};
    for (const Case& c : cases)
    {
        // The tested pointer is one past the array, so the word before it is buffer[3]; the
        // pointer itself is never read through.
        alignas(16) uint32_t buffer[4] = {0, 0, 0, c.word};
        EXPECT_EQ(c.contained, a.Contains(&buffer[4])) << std::hex << c.word;
    }
}

TEST(DebugAllocatorDeathTest, OverrunAndUseAfterFreeFault)
{
    DebugAllocator a("debug");
    a.Deallocate(a.Allocate(64, 16));                   // the underrun-catching placement
    volatile char* overrun = (char*)a.Allocate(64, 16); // ends against the trailing page
    // The faulting write runs in a child process, so this one carries on; volatile keeps the store
    // from being optimised away.
    EXPECT_DEATH(overrun[64] = 1, "");
    volatile char* freed = (char*)a.Allocate(64, 16);
    freed[0] = 1;
    a.Deallocate((void*)freed);
    EXPECT_DEATH(freed[0] = 2, "");
}
