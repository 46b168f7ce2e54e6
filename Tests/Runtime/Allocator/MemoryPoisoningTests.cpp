// Under AddressSanitizer the engine's allocators poison what they hold free: a second free or a use
// after free inside their memory is reported as the sanitizer reports the system heap's. Only the
// sanitizer build has these tests.
#include "Runtime/Allocator/MemoryPoisoning.h"

#if ORVEX_ASAN
#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;

const char* const kReport = "AddressSanitizer: use-after-poison";

// Faults inside an engine allocator, each made by a function that returns only when nothing
// reported it; every one must end in the sanitizer's report.
struct Fault
{
    const char* name;
    void (*make)();
};

void ExpectEachReported(const std::vector<Fault>& faults)
{
    // Each case forks: a fresh start of this executable under the sanitizer would cost seconds.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Fault& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        EXPECT_DEATH(fault.make(), kReport);
    }
}

TEST(MemoryPoisoningDeathTest, ASecondFreeOfADynamicHeapBlockIsReported)
{
    ExpectEachReported({
        {"block kept for reuse",
         []
         {
             Heap heap(1 << 20, 0, false, nullptr, "ALLOC_TEST");
             void* keep = heap.Allocate(64, 16); // the pool stays while the other block is kept
             void* p = heap.Allocate(64, 16);
             heap.Deallocate(p);
             heap.Deallocate(p);
             heap.Deallocate(keep);
         }},
        {"block back in TLSF",
         []
         {
             Heap heap(1 << 20, 0, false, nullptr, "ALLOC_TEST");
             void* keep = heap.Allocate(64, 16);
             void* p = heap.Allocate(4096, 16);
             heap.Deallocate(p);
             heap.Deallocate(p);
             heap.Deallocate(keep);
         }},
        {"block in a thread's cache",
         []
         {
             Heap heap(1 << 20, 0, true, nullptr, "ALLOC_TEST");
             heap.EnableThreadCache();
             void* p = heap.Allocate(48, 16);
             heap.Deallocate(p);
             heap.Deallocate(p);
             heap.ThreadCleanup();
         }},
    });
}

TEST(MemoryPoisoningDeathTest, ASecondFreeOfABucketOrOfATemporaryBlockIsReported)
{
    ExpectEachReported({
        {"bucket",
         []
         {
             BucketAllocator buckets("ALLOC_TEST_BUCKETS", 16, 8, 1 << 20, 1);
             void* p = buckets.Allocate(32, 16);
             buckets.Deallocate(p);
             buckets.Deallocate(p);
         }},
        {"temporary block on top",
         []
         {
             StackAllocator stack(1 << 16, "ALLOC_TEST_STACK");
             void* below = stack.Allocate(32, 16);
             void* p = stack.Allocate(32, 16);
             stack.Deallocate(p);
             stack.Deallocate(p);
             stack.Deallocate(below);
         }},
        {"temporary block below the top",
         []
         {
             StackAllocator stack(1 << 16, "ALLOC_TEST_STACK");
             void* p = stack.Allocate(32, 16);
             void* top = stack.Allocate(32, 16);
             stack.Deallocate(p);
             stack.Deallocate(p);
             stack.Deallocate(top);
         }},
    });
}

TEST(MemoryPoisoningDeathTest, AUseAfterFreeIsReported)
{
    ExpectEachReported({
        {"dynamic heap block written",
         []
         {
             Heap heap(1 << 20, 0, false, nullptr, "ALLOC_TEST");
             void* keep = heap.Allocate(64, 16);
             volatile char* p = (volatile char*)heap.Allocate(200, 16);
             heap.Deallocate((void*)p);
             p[100] = 1;
             heap.Deallocate(keep);
         }},
        {"bucket written",
         []
         {
             BucketAllocator buckets("ALLOC_TEST_BUCKETS", 16, 8, 1 << 20, 1);
             volatile char* p = (volatile char*)buckets.Allocate(64, 16);
             buckets.Deallocate((void*)p);
             p[40] = 1;
         }},
        {"temporary block read",
         []
         {
             StackAllocator stack(1 << 16, "ALLOC_TEST_STACK");
             volatile char* p = (volatile char*)stack.Allocate(32, 16);
             stack.Deallocate((void*)p);
             (void)p[0];
         }},
    });
}

// The same roads without a fault report nothing: every block handed out is addressable to its
// usable size, also after its memory was free once.
TEST(MemoryPoisoning, LiveBlocksAreAddressableToTheirUsableSize)
{
    Heap heap(1 << 16, 0, false, nullptr, "ALLOC_TEST");
    BucketAllocator buckets("ALLOC_TEST_BUCKETS", 16, 8, 1 << 20, 1);
    StackAllocator stack(1 << 16, "ALLOC_TEST_STACK");
    BaseAllocator* allocators[] = {&heap, &buckets, &stack};
    for (BaseAllocator* allocator : allocators)
    {
        for (int round = 0; round < 2; ++round)
        {
            void* blocks[8];
            for (int i = 0; i < 8; ++i)
            {
                const size_t size = allocator == &buckets ? 16 * size_t(i + 1) : 1 + 700 * size_t(i);
                blocks[i] = allocator->Allocate(size, 16);
                ASSERT_NE(blocks[i], nullptr);
                memset(blocks[i], 0x5A, allocator->GetPtrSize(blocks[i]));
            }
            for (int i = 7; i >= 0; --i)
                allocator->Deallocate(blocks[i]);
        }
    }
}
} // namespace
#endif
