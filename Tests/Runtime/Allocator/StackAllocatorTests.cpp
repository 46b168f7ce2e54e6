#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Allocator/AllocatorTestSizes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace
{
// A 64 KiB stack whose overflow goes to the TempOverflow label's allocator.
class StackAllocatorTest : public testing::Test
{
  protected:
    StackAllocatorTest()
        : stack(64 * KiB, "ALLOC_TEMP_THREAD")
    {
    }
    StackAllocator stack;
};
} // namespace

TEST_F(StackAllocatorTest, FirstBlockSitsBehindItsHeaderArea)
{
    char* a = (char*)stack.Allocate(16, 16);
    EXPECT_EQ(stack.GetBlock() + 16, a); // bytes 0-15 header area, 16-31 payload
    char* b = (char*)stack.Allocate(16, 16);
    EXPECT_EQ(stack.GetBlock() + 48, b);
    char* c = (char*)stack.Allocate(1, 64);
    EXPECT_EQ(0u, (uintptr_t)c % 64);
    EXPECT_EQ(3u, stack.GetNumberOfAllocations());
    EXPECT_EQ(33u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(3u * StackAllocator::kHeaderSize, stack.GetBookKeepingMemorySize());
    EXPECT_EQ(64 * KiB, stack.GetReservedMemorySize());
}

// Requests aligned below 16 after odd-sized ones still get a 16-byte aligned header and payload,
// as the sixteen road places them, so the header's words are never read misaligned.
TEST_F(StackAllocatorTest, RequestsAlignedBelowSixteenKeepTheHeaderAligned)
{
    StackAllocator sixteen(64 * KiB, "ALLOC_TEMP_THREAD");
    const struct
    {
        size_t size;
        int align;
    } requests[] = {{3, 1}, {5, 4}, {7, 8}, {1, 2}, {9, 16}};
    for (const auto& r : requests)
    {
        char* p = (char*)stack.Allocate(r.size, r.align);
        char* s = (char*)sixteen.TryAllocateInBlock16(r.size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 16) << r.size << " at " << r.align;
        EXPECT_EQ(s - sixteen.GetBlock(), p - stack.GetBlock()) << r.size << " at " << r.align;
    }
    EXPECT_EQ(5u, stack.GetNumberOfAllocations());
}

TEST(StackAllocator, SixteenAlignedRoadPlacesBlocksAsTheGeneralOne)
{
    // Requests that walk a 1 KiB block up to and past its end, with odd sizes in between so that
    // free starts are not aligned; the 48 fills the block to its last byte.
    const size_t sizes[] = {1, 15, 16, 17, 100, 3, 250, 31, 200, 180, 170, 64, 1, 48, 1, 1024};
    StackAllocator general(1 * KiB, "ALLOC_TEMP_THREAD");
    StackAllocator sixteen(1 * KiB, "ALLOC_TEMP_THREAD");
    for (size_t size : sizes)
    {
        char* g = (char*)general.TryAllocateInBlock(size, 16);
        char* s = (char*)sixteen.TryAllocateInBlock16(size);
        ASSERT_EQ(g == nullptr, s == nullptr) << size;
        if (g != nullptr)
        {
            EXPECT_EQ(g - general.GetBlock(), s - sixteen.GetBlock()) << size;
        }
    }
    EXPECT_EQ(general.GetAllocatedMemorySize(), sixteen.GetAllocatedMemorySize());
    EXPECT_EQ(general.GetNumberOfAllocations(), sixteen.GetNumberOfAllocations());
    EXPECT_EQ(general.GetPeakAllocatedMemorySize(), sixteen.GetPeakAllocatedMemorySize());
}

TEST_F(StackAllocatorTest, OutOfOrderFreesAreReclaimedOnceEverythingAboveIsGone)
{
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    EXPECT_TRUE(stack.TryDeallocate(b));
    EXPECT_TRUE(stack.TryDeallocate(c)); // pops c and the freed b
    void* d = stack.Allocate(100, 16);
    EXPECT_EQ(b, d); // the top is a again

    EXPECT_TRUE(stack.TryDeallocate(a)); // a stays in use below d
    void* e = stack.Allocate(100, 16);
    EXPECT_GT((char*)e, (char*)d);
    stack.Deallocate(e);
    stack.Deallocate(d);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(a, stack.Allocate(100, 16));
}

TEST_F(StackAllocatorTest, TryDeallocateDeclinesBlocksItDoesNotOwn)
{
    void* a = stack.Allocate(100, 16);
    void* foreign = GetMemoryManager().Allocate(100, 16, kMemDefault);
    int onStack = 0;
    char* unused = (char*)stack.GetBlock() + 32 * KiB; // inside the block, above the top

    EXPECT_FALSE(stack.TryDeallocate(foreign)); // no overflow outstanding
    EXPECT_FALSE(stack.TryDeallocate(&onStack));
    EXPECT_FALSE(stack.TryDeallocate(unused));
    EXPECT_FALSE(stack.Contains(unused));
    EXPECT_EQ(1u, stack.GetNumberOfAllocations());
    EXPECT_EQ(nullptr, stack.Reallocate(&onStack, 10, 16));

    void* overflow = stack.Allocate(100 * KiB, 16);
    EXPECT_GT(stack.GetOverflowBytes(), 0u);
    EXPECT_FALSE(stack.TryDeallocate(&onStack)); // still not TempOverflow's
    EXPECT_TRUE(stack.TryDeallocate(overflow));
    EXPECT_EQ(0u, stack.GetOverflowBytes());
    EXPECT_TRUE(stack.TryDeallocate(a));
    GetMemoryManager().Deallocate(foreign, kMemDefault);
}

TEST_F(StackAllocatorTest, ReallocateInPlaceOnlyForTheTopOrWhenShrinking)
{
    char* a = (char*)stack.Allocate(64, 16);
    char* b = (char*)stack.Allocate(64, 16);
    memset(a, 'a', 64);
    memset(b, 'b', 64);
    EXPECT_EQ(b, stack.Reallocate(b, 1000, 16)); // top grows in place
    EXPECT_EQ(1000u, stack.GetPtrSize(b));
    EXPECT_EQ(a, stack.Reallocate(a, 32, 16)); // any block shrinks in place
    EXPECT_EQ(1032u, stack.GetAllocatedMemorySize());

    char* moved = (char*)stack.Reallocate(a, 500, 16);        // grows below the top: moves
    EXPECT_GE(moved, b + 1000 + StackAllocator::kHeaderSize); // above the grown top
    EXPECT_EQ(std::string(32, 'a'), std::string(moved, 32));

    char* big = (char*)stack.Reallocate(moved, 200 * KiB, 16); // no room: overflow
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_EQ(std::string(32, 'a'), std::string(big, 32));
    EXPECT_GE(stack.GetOverflowBytes(), 200 * KiB);
    stack.Deallocate(big);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, FrameMaintenanceGrowsTheBlockToCoverThePeakOverflow)
{
    struct Case
    {
        size_t blockSize; // before
        size_t overflow;  // one overflow request
        size_t grown;     // block size after maintenance
    };
    const Case cases[] = {
        {64 * KiB, 100 * KiB, 256 * KiB},
        {512 * KiB, 600 * KiB, 2 * MiB},
        {1 * MiB, 1536 * KiB, 3 * MiB},
        // Below the 1 MiB step: the overflow heap may serve the request from a pool, whose
        // usable size exceeds it by a few bytes.
        {2 * MiB, 3 * MiB - 64 * KiB, 5 * MiB},
    };
    for (const Case& c : cases)
    {
        StackAllocator stack(c.blockSize, "ALLOC_TEMP_THREAD");
        void* kept = stack.Allocate(16, 16);
        void* p = stack.Allocate(c.overflow, 16);
        ASSERT_NE(nullptr, p);
        const uint64_t peak = stack.GetOverflowBytes();
        EXPECT_GE(peak, c.overflow);
        stack.FrameMaintenance(false); // overflow outstanding: nothing
        stack.Deallocate(p);
        stack.FrameMaintenance(false); // stack not empty: nothing
        EXPECT_EQ(c.blockSize, stack.GetBlockSize());
        stack.Deallocate(kept);
        stack.FrameMaintenance(false);
        EXPECT_EQ(c.grown, stack.GetBlockSize()) << c.blockSize << " + " << peak;
        EXPECT_EQ(c.grown, stack.GetReservedMemorySize());
        EXPECT_EQ(0u, stack.GetPeakOverflowBytes());
        stack.FrameMaintenance(false); // no overflow since: stays
        EXPECT_EQ(c.grown, stack.GetBlockSize());
    }
}

TEST(StackAllocator, SetBlockSizeResizesAnEmptyStack)
{
    StackAllocator stack(64 * KiB, "ALLOC_TEMP_THREAD");
    EXPECT_TRUE(stack.SetBlockSize(256 * KiB));
    EXPECT_EQ(256 * KiB, stack.GetReservedMemorySize());
    EXPECT_TRUE(stack.InBlock(stack.Allocate(200 * KiB, 16)));
    EXPECT_EQ(0u, stack.GetOverflowBytes());
}

TEST(TLSAllocator, ThreadsWithoutAStackGetNothing)
{
    TLSAllocator<StackAllocator>* tls = GetMemoryManager().GetTempAllocator();
    ASSERT_NE(nullptr, tls);
    EXPECT_TRUE(tls->IsAssigned()); // the main thread has its stack
    void* p = tls->Allocate(32, 16);
    EXPECT_TRUE(tls->Contains(p));
    EXPECT_TRUE(tls->TryDeallocate(p));

    bool assigned = true, declined = false;
    void* allocated = &assigned;
    std::thread(
        [&]
        {
            assigned = tls->IsAssigned();
            allocated = tls->Allocate(32, 16);
            declined = !tls->TryDeallocate(&assigned) && !tls->Contains(&assigned);
        })
        .join();
    EXPECT_FALSE(assigned);
    EXPECT_EQ(nullptr, allocated);
    EXPECT_TRUE(declined);
}

TEST(TLSAllocator, StatisticsSumEveryThreadsStack)
{
    MemoryManager& mm = GetMemoryManager();
    TLSAllocator<StackAllocator>* tls = mm.GetTempAllocator();
    const size_t before = tls->GetReservedMemorySize();
    EXPECT_EQ(tls->GetCurrentAllocator()->GetBlockSize(), before); // only the main thread's stack
    size_t during = 0;
    std::thread(
        [&]
        {
            mm.ThreadInitialize(0);
            void* p = mm.Allocate(1000, 16, kMemTempAlloc);
            during = tls->GetReservedMemorySize();
            EXPECT_GE(tls->GetAllocatedMemorySize(), 1000u);
            mm.Deallocate(p, kMemTempAlloc);
            mm.ThreadCleanup();
        })
        .join();
    EXPECT_EQ(before + 0x10000, during);
    EXPECT_EQ(before, tls->GetReservedMemorySize());
}

static std::string s_LoggedMessage;
static void RecordMessage(const std::string& message, const std::string&, int)
{
    s_LoggedMessage = message;
}

TEST(TLSAllocator, ASecondInstanceIsReported)
{
    RegisterLogCallback(RecordMessage, true);
    {
        TLSAllocator<StackAllocator> second("second");
    }
    RegisterLogCallback(nullptr, true);
    EXPECT_EQ("Only one instance of the TLS allocator is allowed because of TLS implementation",
              s_LoggedMessage);
}
