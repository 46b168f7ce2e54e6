/*
 * Runs the tlsf_* functions on small private buffers, covering creation limits, splitting and
 * merging, alignment, reallocation and damage detection. A wrapper owns each heap's buffer and
 * counts its used and free blocks by walking it. Two signs of health recur: tlsf_check_heap
 * answers 0, and a heap whose blocks have gone back is a single free block again. The random test
 * also keeps its own list of live blocks with their expected bytes, so it notices contents that
 * the heap's own check does not look at.
 */
#include "Runtime/Allocator/tlsf/tlsf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
// A TLSF heap over a private, 16-byte-aligned buffer.
class TLSFHeap
{
  public:
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 112.
    // TLSF is still told the unrounded count, which keeps the pool limits exact.
    explicit TLSFHeap(size_t bytes)
        : m_Memory(std::aligned_alloc(16, (bytes + 15) & ~size_t(15)))
        , m_Bytes(bytes)
    {
        m_Tlsf = tlsf_create(m_Memory, bytes);
    }
    // The heap's own control data lies in this buffer too, so freeing it ends the heap along with
    // blocks still in use.
    ~TLSFHeap() { std::free(m_Memory); }

    tlsf_t Get() const { return m_Tlsf; }
    bool Owns(const void* p) const { return p >= m_Memory && p < (const char*)m_Memory + m_Bytes; }

    struct WalkTotals
    {
        int used = 0;
        int freeBlocks = 0;
        size_t freeBytes = 0;
    };
    WalkTotals Walk() const
    {
        WalkTotals totals;
        // The callback captures nothing, so that it converts to a plain function pointer; the
        // totals reach it through the user argument.
        tlsf_walk_heap(
            m_Tlsf,
            [](void*, size_t size, int used, void* user)
            {
                WalkTotals* t = (WalkTotals*)user;
                if (used)
                    ++t->used;
                else
                {
                    ++t->freeBlocks;
                    t->freeBytes += size;
                }
            },
            &totals);
        return totals;
    }

  private:
    void* m_Memory;
    size_t m_Bytes;
    tlsf_t m_Tlsf;
};

struct LiveBlock
{
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

bool Intact(const LiveBlock& b)
{
    for (size_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.fill)
            return false;
    return true;
}
} // namespace

TEST(TLSF, CreateRefusesPoolsOutsideItsRange)
{
    const size_t minimum = tlsf_overhead() + tlsf_block_size_min();
    // The spare words leave room for the start shifted by 4 and the 16 extra bytes below, so that
    // call is refused for its alignment and not for its size.
    std::vector<uint64_t> memory(minimum / 8 + 8);
    EXPECT_EQ(nullptr, tlsf_create(memory.data(), minimum - 8));
    EXPECT_NE(nullptr, tlsf_create(memory.data(), minimum));
    // A misaligned start is refused rather than building unaligned blocks.
    EXPECT_EQ(nullptr, tlsf_create((char*)memory.data() + 4, minimum + 16));
    // Sizes are checked before the memory is touched.
    EXPECT_EQ(nullptr, tlsf_create(memory.data(), tlsf_overhead() + tlsf_block_size_max() + 8));
}

TEST(TLSF, FreshPoolIsOneFreeBlockAndMergesBackAfterFrees)
{
    TLSFHeap heap(64 * 1024);
    ASSERT_NE(nullptr, heap.Get());
    const TLSFHeap::WalkTotals fresh = heap.Walk();
    EXPECT_EQ(0, fresh.used);
    EXPECT_EQ(1, fresh.freeBlocks);
    EXPECT_EQ(64 * 1024 - tlsf_overhead(), fresh.freeBytes);

    void* a = tlsf_malloc(heap.Get(), 100);
    void* b = tlsf_malloc(heap.Get(), 200);
    void* c = tlsf_malloc(heap.Get(), 300);
    ASSERT_TRUE(a && b && c);
    EXPECT_GE(tlsf_block_size(a), 100u);
    EXPECT_EQ(0u, (uintptr_t)a % 8);
    EXPECT_EQ(3, heap.Walk().used);

    // Free the middle first, then its neighbours: every free must coalesce.
    tlsf_free(heap.Get(), b);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    // Freeing a joins it to the free b behind it. Freeing c then merges on both sides, with a and
    // b in front and the rest of the pool behind.
    tlsf_free(heap.Get(), a);
    tlsf_free(heap.Get(), c);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    const TLSFHeap::WalkTotals after = heap.Walk();
    EXPECT_EQ(1, after.freeBlocks);
    EXPECT_EQ(fresh.freeBytes, after.freeBytes);
}

TEST(TLSF, MallocFailsCleanlyWhenFull)
{
    TLSFHeap heap(16 * 1024);
    EXPECT_EQ(nullptr, tlsf_malloc(heap.Get(), 16 * 1024));
    std::vector<void*> blocks;
    // Ends at the first null. The heap's own overhead and the block headers take their share of 16
    // KiB, so fewer than 64 blocks of 256 bytes fit.
    while (void* p = tlsf_malloc(heap.Get(), 256))
        blocks.push_back(p);
    EXPECT_FALSE(blocks.empty());
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    for (void* p : blocks)
        tlsf_free(heap.Get(), p);
    EXPECT_EQ(1, heap.Walk().freeBlocks);
}

TEST(TLSF, MemalignHonoursLargeAlignments)
{
    TLSFHeap heap(256 * 1024);
    const size_t aligns[] = {16, 32, 64, 256, 4096};
    std::vector<void*> blocks;
    for (size_t align : aligns)
        for (size_t size : {1, 24, 100, 1000})
        {
            // For the larger alignments TLSF may split a leading gap off the block it chose and
            // keep it as a free block. The check after each request covers those gaps, and the
            // final walk shows that they merged back.
            void* p = tlsf_memalign(heap.Get(), align, size);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, (uintptr_t)p % align) << "align " << align << " size " << size;
            EXPECT_GE(tlsf_block_size(p), size);
            memset(p, 0x5A, size);
            blocks.push_back(p);
            EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
        }
    for (void* p : blocks)
        tlsf_free(heap.Get(), p);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    EXPECT_EQ(1, heap.Walk().freeBlocks);
}

TEST(TLSF, ReallocGrowsInPlaceIntoFreeNeighbourAndMovesOtherwise)
{
    TLSFHeap heap(64 * 1024);
    char* a = (char*)tlsf_malloc(heap.Get(), 64);
    for (int i = 0; i < 64; ++i)
        a[i] = char(i);
    // The rest of the pool is the free neighbour.
    char* grown = (char*)tlsf_realloc_align(heap.Get(), a, 8, 4000);
    EXPECT_EQ(a, grown);
    EXPECT_GE(tlsf_block_size(grown), 4000u);

    // Shrinking stays in place and gives the tail back.
    EXPECT_EQ(a, tlsf_realloc(heap.Get(), a, 32));
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));

    // A used neighbour forces a move; contents survive.
    void* blocker = tlsf_malloc(heap.Get(), 64);
    // The tail given back by the shrink joined the free rest of the pool, so blocker sits directly
    // behind a and leaves it no room to grow.
    char* moved = (char*)tlsf_realloc(heap.Get(), a, 8000);
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    // Only 32 bytes are compared, because the shrink to 32 gave up the claim on the others.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(char(i), moved[i]);

    // No room: null, and the old block stays valid.
    EXPECT_EQ(nullptr, tlsf_realloc(heap.Get(), moved, 1 << 20));
    EXPECT_EQ(char(5), moved[5]);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));

    // Null pointer allocates; size 0 frees.
    void* fresh = tlsf_realloc_align(heap.Get(), nullptr, 64, 10);
    EXPECT_EQ(0u, (uintptr_t)fresh % 64);
    EXPECT_EQ(nullptr, tlsf_realloc(heap.Get(), fresh, 0));
    // The move already freed a, and the call with size 0 freed fresh, so these two are the last
    // live blocks.
    tlsf_free(heap.Get(), blocker);
    tlsf_free(heap.Get(), moved);
    EXPECT_EQ(1, heap.Walk().freeBlocks);
}

TEST(TLSF, ReallocAlignMovesMisalignedBlock)
{
    TLSFHeap heap(64 * 1024);
    // Of two neighbouring 40-byte blocks at most one is 256-aligned.
    void* first = tlsf_malloc(heap.Get(), 40);
    void* p = tlsf_malloc(heap.Get(), 40);
    if ((uintptr_t)p % 256 == 0)
        std::swap(first, p);
    ASSERT_NE(0u, (uintptr_t)p % 256);
    memset(p, 7, 40);
    // The size stays 40, so the alignment alone forces the move.
    unsigned char* q = (unsigned char*)tlsf_realloc_align(heap.Get(), p, 256, 40);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0u, (uintptr_t)q % 256);
    EXPECT_EQ(7, q[39]);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
}

TEST(TLSF, CheckHeapReportsCorruption)
{
    TLSFHeap heap(16 * 1024);
    void* a = tlsf_malloc(heap.Get(), 64);
    void* b = tlsf_malloc(heap.Get(), 64);
    // Freeing a sets the bit in b's header that says the block in front is free; b is in use, so
    // the two do not merge.
    tlsf_free(heap.Get(), a);
    ASSERT_EQ(0, tlsf_check_heap(heap.Get()));
    // Clear the "previous block is free" bit of b: the heap no longer agrees with itself.
    size_t* sizeWord = (size_t*)((char*)b - sizeof(size_t));
    *sizeWord &= ~size_t(2);
    EXPECT_LT(tlsf_check_heap(heap.Get()), 0);
    *sizeWord |= 2;
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
}

// Random malloc/memalign/realloc/free against a shadow list of live blocks: contents never
// overlap or change, and the heap stays consistent throughout.
TEST(TLSF, RandomisedStressAgainstShadowModel)
{
    TLSFHeap heap(512 * 1024);
    std::mt19937 rng(1234);
    std::vector<LiveBlock> live;
    unsigned char nextFill = 1;

    for (int step = 0; step < 20000; ++step)
    {
        // 0 to 3 allocate, 4 to 6 free and 7 to 9 reallocate; an empty list turns any of them into
        // an allocation. Within an allocation, odd values use tlsf_malloc and even ones
        // tlsf_memalign.
        const int op = rng() % 10;
        if (op < 4 || live.empty())
        {
            const size_t size = (rng() % 4 == 0) ? rng() % 20000 : rng() % 300;
            const size_t align = size_t(1) << (rng() % 9);
            unsigned char* p = (unsigned char*)(op % 2 ? tlsf_malloc(heap.Get(), size)
                                                       : tlsf_memalign(heap.Get(), align, size));
            // A full or fragmented pool may refuse a request, which is no error here. Nothing was
            // added to the list, so the step just ends.
            if (p == nullptr)
                continue;
            ASSERT_TRUE(heap.Owns(p));
            ASSERT_GE(tlsf_block_size(p), size);
            if (op % 2 == 0)
            {
                ASSERT_EQ(0u, (uintptr_t)p % align);
            }
            memset(p, nextFill, size);
            live.push_back({p, size, nextFill++});
        }
        else if (op < 7)
        {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(Intact(live[i])) << "step " << step;
            tlsf_free(heap.Get(), live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(Intact(live[i])) << "step " << step;
            // Starts at 1 because size 0 would free the block and return null, which is read below
            // as a refusal that left the old block valid.
            const size_t size = 1 + rng() % 5000;
            const size_t align = size_t(8) << (rng() % 4);
            unsigned char* p = (unsigned char*)tlsf_realloc_align(heap.Get(), live[i].p, align, size);
            if (p == nullptr)
                continue; // old block still valid, checked again later
            ASSERT_EQ(0u, (uintptr_t)p % align);
            // The shorter of both sizes must survive: 100 to 40 and 40 to 100 each compare 40
            // bytes.
            const size_t kept = live[i].size < size ? live[i].size : size;
            for (size_t k = 0; k < kept; ++k)
                ASSERT_EQ(live[i].fill, p[k]) << "step " << step;
            // Fills the grown part too, since Intact will compare the whole new size.
            memset(p, live[i].fill, size);
            live[i].p = p;
            live[i].size = size;
        }
        // The check visits the whole heap, so it runs only on multiples of 97. Steps ended early
        // by a refused request skip it.
        if (step % 97 == 0)
        {
            ASSERT_EQ(0, tlsf_check_heap(heap.Get())) << "step " << step;
        }
        // After 255 the byte wraps to 0, which is skipped, so fills run from 1 to 255 and then
        // repeat.
        if (nextFill == 0)
            nextFill = 1;
    }
    for (const LiveBlock& b : live)
    {
        ASSERT_TRUE(Intact(b));
        tlsf_free(heap.Get(), b.p);
    }
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    EXPECT_EQ(1, heap.Walk().freeBlocks);
}

// Requests aligned to 16 leave no gaps: every payload starts on a 16-byte boundary, so no
// leading gap is split off, and a pool filled front to back holds only used blocks and its free
// tail.
TEST(TLSF, SixteenByteAlignedRequestsLeaveNoGaps)
{
    TLSFHeap heap(64 * 1024);
    ASSERT_NE(nullptr, heap.Get());
    std::vector<void*> blocks;
    // Sizes 1, 8, 15 and so on up to 295 make 43 blocks with varied remainders.
    for (size_t size = 1; size <= 300; size += 7)
    {
        void* p = tlsf_memalign(heap.Get(), 16, size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 16) << size;
        EXPECT_GE(tlsf_block_size(p), size);
        // An 8-byte size word sits between neighbouring payloads, so a block's size plus 8 must be
        // a multiple of 16 for the next payload to be aligned as well: 24 + 8 = 32.
        EXPECT_EQ(8u, tlsf_block_size(p) % 16) << size;
        blocks.push_back(p);
    }
    const TLSFHeap::WalkTotals filled = heap.Walk();
    EXPECT_EQ((int)blocks.size(), filled.used);
    // The single free block is the tail; a gap split off between payloads would be counted as
    // another.
    EXPECT_EQ(1, filled.freeBlocks);
    EXPECT_EQ(0, tlsf_check_heap(heap.Get()));
    for (void* p : blocks)
        tlsf_free(heap.Get(), p);
    EXPECT_EQ(1, heap.Walk().freeBlocks);
}

