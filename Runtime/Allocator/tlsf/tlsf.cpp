#include "Runtime/Allocator/tlsf/tlsf.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>

// Two-level segregated fit. Free blocks are kept in FL x SL lists: the first level is the power
// of two of the size, the second level splits each power of two into 32 equal ranges. Two
// bitmaps record which lists are non-empty, so finding a list that surely holds a big enough
// block is two bit scans.
//
// Block layout: a block starts at its prev_phys field, which lies in the last word of the
// previous block's payload and is only valid while that block is free. Then the size word (bit 0:
// this block is free, bit 1: the previous block is free), then the payload. A free block keeps
// its list links in the first two payload words, which sets the minimum block size.
//
// Sizes are kept in 16-byte units plus one word: every payload is 16k + 8 bytes, so with the
// 8-byte size word between blocks every payload starts on a 16-byte boundary and requests aligned
// to 16 (all of the memory manager's) take the plain path.

namespace
{
enum
{
    kSLIndexCountLog2 = 5,
    kAlignSizeLog2 = 4,
    kAlignSize = 1 << kAlignSizeLog2,
    kFLIndexMax = 32, // largest block 4 GiB
    kSLIndexCount = 1 << kSLIndexCountLog2,
    kFLIndexShift = kSLIndexCountLog2 + kAlignSizeLog2,
    kFLIndexCount = kFLIndexMax - kFLIndexShift + 1,
    kSmallBlockSize = 1 << kFLIndexShift,
};

static_assert(sizeof(size_t) == 8, "this configuration is for 64-bit pointers");
static_assert(kFLIndexCount <= 32, "first-level bitmap is 32 bits");

const size_t kBlockFreeBit = 1;
const size_t kBlockPrevFreeBit = 2;

struct BlockHeader
{
    BlockHeader* prevPhys; // valid only when the previous block is free
    size_t size;           // payload bytes | flag bits
    BlockHeader* nextFree; // valid only when this block is free
    BlockHeader* prevFree;
};

const size_t kBlockHeaderOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
const size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
const size_t kBlockSizeMax = size_t(1) << kFLIndexMax;
static_assert(kBlockStartOffset - offsetof(BlockHeader, size) == sizeof(size_t) &&
                  (kBlockFreeBit | kBlockPrevFreeBit) == 3,
              "tlsf_live_block_size reads the size word before the payload");
static_assert(kBlockSizeMin % kAlignSize == kBlockHeaderOverhead, "the smallest payload is 16k + 8 bytes");

struct ControlFields
{
    BlockHeader blockNull; // terminates every free list
    unsigned flBitmap;
    unsigned slBitmap[kFLIndexCount];
    size_t poolBytes; // payload bytes of the first block, bounds the heap walk
    BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
};

// Padded so that the first block's payload, one size word after the control structure, starts on
// a 16-byte boundary.
constexpr size_t ControlPadding()
{
    return (sizeof(ControlFields) + kBlockHeaderOverhead) % kAlignSize == 0
               ? (size_t)kAlignSize
               : kAlignSize - (sizeof(ControlFields) + kBlockHeaderOverhead) % kAlignSize;
}
struct Control : ControlFields
{
    char padding[ControlPadding()];
};
static_assert((sizeof(Control) + kBlockHeaderOverhead) % kAlignSize == 0, "first payload aligned");

inline int BitScanForward(unsigned word)
{
    return __builtin_ctz(word);
}
inline int BitScanReverse64(size_t word)
{
    return 63 - __builtin_clzll(word);
}

// A live block's size word is read without the heap's lock by its owner (tlsf_live_block_size)
// while a neighbour's free or allocation flips its previous-free bit under the lock: the word is
// read and written whole, atomically (plain moves on x86).
inline size_t LoadSizeWord(const BlockHeader* b)
{
    return __atomic_load_n(&b->size, __ATOMIC_RELAXED);
}
inline void StoreSizeWord(BlockHeader* b, size_t word)
{
    __atomic_store_n(&b->size, word, __ATOMIC_RELAXED);
}
inline size_t BlockSize(const BlockHeader* b)
{
    return LoadSizeWord(b) & ~(kBlockFreeBit | kBlockPrevFreeBit);
}
inline void BlockSetSize(BlockHeader* b, size_t size)
{
    StoreSizeWord(b, size | (LoadSizeWord(b) & (kBlockFreeBit | kBlockPrevFreeBit)));
}
inline bool BlockIsLast(const BlockHeader* b)
{
    return BlockSize(b) == 0;
}
inline bool BlockIsFree(const BlockHeader* b)
{
    return (LoadSizeWord(b) & kBlockFreeBit) != 0;
}
inline void BlockSetFree(BlockHeader* b)
{
    StoreSizeWord(b, LoadSizeWord(b) | kBlockFreeBit);
}
inline void BlockSetUsed(BlockHeader* b)
{
    StoreSizeWord(b, LoadSizeWord(b) & ~kBlockFreeBit);
}
inline bool BlockIsPrevFree(const BlockHeader* b)
{
    return (LoadSizeWord(b) & kBlockPrevFreeBit) != 0;
}
inline void BlockSetPrevFree(BlockHeader* b)
{
    StoreSizeWord(b, LoadSizeWord(b) | kBlockPrevFreeBit);
}
inline void BlockSetPrevUsed(BlockHeader* b)
{
    StoreSizeWord(b, LoadSizeWord(b) & ~kBlockPrevFreeBit);
}

inline BlockHeader* BlockFromPtr(const void* p)
{
    return (BlockHeader*)((char*)p - kBlockStartOffset);
}
inline void* BlockToPtr(const BlockHeader* b)
{
    return (char*)b + kBlockStartOffset;
}
inline BlockHeader* OffsetToBlock(const void* p, size_t offset)
{
    return (BlockHeader*)((char*)p + offset);
}

inline BlockHeader* BlockNext(const BlockHeader* b)
{
    return OffsetToBlock(BlockToPtr(b), BlockSize(b) - kBlockHeaderOverhead);
}

inline BlockHeader* BlockLinkNext(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    next->prevPhys = b;
    return next;
}

inline void BlockMarkAsFree(BlockHeader* b)
{
    BlockHeader* next = BlockLinkNext(b);
    BlockSetPrevFree(next);
    BlockSetFree(b);
}

inline void BlockMarkAsUsed(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    BlockSetPrevUsed(next);
    BlockSetUsed(b);
}

inline size_t AlignUp(size_t x, size_t align)
{
    return (x + (align - 1)) & ~(align - 1);
}
inline size_t AlignDown(size_t x, size_t align)
{
    return x - (x & (align - 1));
}
inline char* AlignPtr(const void* p, size_t align)
{
    return (char*)(((uintptr_t)p + (align - 1)) & ~(uintptr_t)(align - 1));
}

// Request size raised to the next 16k + 8 bytes and the minimum block size; 0 when it cannot be
// served.
inline size_t AdjustRequestSize(size_t size)
{
    if (size >= kBlockSizeMax)
        return 0;
    const size_t aligned = AlignUp(size + kBlockHeaderOverhead, kAlignSize) - kBlockHeaderOverhead;
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

inline void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = int(size) / (kSmallBlockSize / kSLIndexCount);
    }
    else
    {
        fl = BitScanReverse64(size);
        sl = int(size >> (fl - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
        fl -= (kFLIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds size up to the next list boundary so that any block in the list found is big enough.
inline void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (BitScanReverse64(size) - kSLIndexCountLog2)) - 1;
    MappingInsert(size, fli, sli);
}

BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    unsigned slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        const unsigned flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = BitScanForward(flMap);
        slMap = control->slBitmap[fl];
    }
    sl = BitScanForward(slMap);
    *fli = fl;
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* b, int fl, int sl)
{
    BlockHeader* prev = b->prevFree;
    BlockHeader* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == b)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* b, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &control->blockNull;
    current->prevFree = b;
    control->blocks[fl][sl] = b;
    control->flBitmap |= 1u << fl;
    control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    RemoveFreeBlock(control, b, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    InsertFreeBlock(control, b, fl, sl);
}

inline bool BlockCanSplit(const BlockHeader* b, size_t size)
{
    return BlockSize(b) >= sizeof(BlockHeader) + size;
}

// Splits b after size payload bytes; returns the free remainder (not yet in a list).
BlockHeader* BlockSplit(BlockHeader* b, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(b), size - kBlockHeaderOverhead);
    const size_t remainSize = BlockSize(b) - (size + kBlockHeaderOverhead);
    StoreSizeWord(remaining, remainSize); // flags cleared; set by the caller
    BlockSetSize(b, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

// Merges b into its physical predecessor prev; returns prev.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* b)
{
    StoreSizeWord(prev, LoadSizeWord(prev) + BlockSize(b) + kBlockHeaderOverhead);
    BlockLinkNext(prev);
    return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* b)
{
    if (BlockIsPrevFree(b))
    {
        BlockHeader* prev = b->prevPhys;
        BlockRemove(control, prev);
        b = BlockAbsorb(prev, b);
    }
    return b;
}

BlockHeader* BlockMergeNext(Control* control, BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        b = BlockAbsorb(b, next);
    }
    return b;
}

// b is free and out of the lists: give its tail beyond size back to the lists.
void BlockTrimFree(Control* control, BlockHeader* b, size_t size)
{
    if (BlockCanSplit(b, size))
    {
        BlockHeader* remaining = BlockSplit(b, size);
        BlockLinkNext(b);
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

// b is used: give its tail beyond size back, merged with a free successor.
void BlockTrimUsed(Control* control, BlockHeader* b, size_t size)
{
    if (BlockCanSplit(b, size))
    {
        BlockHeader* remaining = BlockSplit(b, size);
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

// b is free and out of the lists: give its first gap bytes back; returns the block after the gap.
BlockHeader* BlockTrimFreeLeading(Control* control, BlockHeader* b, size_t gap)
{
    BlockHeader* remaining = b;
    if (BlockCanSplit(b, gap))
    {
        remaining = BlockSplit(b, gap - kBlockHeaderOverhead);
        BlockSetPrevFree(remaining);
        BlockLinkNext(b);
        BlockInsert(control, b);
    }
    return remaining;
}

BlockHeader* BlockLocateFree(Control* control, size_t size)
{
    if (!size)
        return nullptr;
    int fl, sl;
    MappingSearch(size, &fl, &sl);
    // Rounding up the largest sizes can step past the last first level.
    if (fl >= kFLIndexCount)
        return nullptr;
    BlockHeader* b = SearchSuitableBlock(control, &fl, &sl);
    if (b == nullptr || b == &control->blockNull)
        return nullptr;
    Assert(BlockSize(b) >= size);
    RemoveFreeBlock(control, b, fl, sl);
    return b;
}

void* BlockPrepareUsed(Control* control, BlockHeader* b, size_t size)
{
    if (b == nullptr)
        return nullptr;
    Assert(BlockSize(b) >= size);
    BlockTrimFree(control, b, size);
    BlockMarkAsUsed(b);
    return BlockToPtr(b);
}

void ControlConstruct(Control* control)
{
    control->blockNull.prevPhys = nullptr;
    control->blockNull.size = 0;
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->flBitmap = 0;
    control->poolBytes = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }
}

inline BlockHeader* FirstBlock(tlsf_t tlsf)
{
    return OffsetToBlock(tlsf, sizeof(Control) - kBlockHeaderOverhead);
}

inline bool IsPowerOfTwo(size_t x)
{
    return x != 0 && (x & (x - 1)) == 0;
}

void DefaultWalker(void* ptr, size_t size, int used, void* /*user*/)
{
    printf_console("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", (unsigned)size,
                   (void*)BlockFromPtr(ptr));
}
} // namespace

extern "C"
{

    size_t tlsf_overhead(void)
    {
        return sizeof(Control) + 2 * kBlockHeaderOverhead;
    }
    size_t tlsf_block_size_min(void)
    {
        return kBlockSizeMin;
    }
    // The largest block a pool can hold: the last 16k + 8 size below 2^kFLIndexMax, since a block
    // of that size would map to a first level past the table.
    size_t tlsf_block_size_max(void)
    {
        return kBlockSizeMax - kBlockHeaderOverhead;
    }
    size_t tlsf_alloc_overhead(void)
    {
        return kBlockHeaderOverhead;
    }

    tlsf_t tlsf_create(void* mem, size_t bytes)
    {
        if (mem == nullptr || ((uintptr_t)mem % kAlignSize) != 0)
        {
            printf_console("tlsf_create: Memory must be aligned to %u bytes.\n", (unsigned)kAlignSize);
            return nullptr;
        }
        const size_t usable = bytes > tlsf_overhead() ? bytes - tlsf_overhead() : 0;
        const size_t poolBytes =
            usable >= kBlockHeaderOverhead
                ? AlignDown(usable - kBlockHeaderOverhead, kAlignSize) + kBlockHeaderOverhead
                : 0;
        if (poolBytes < kBlockSizeMin || usable > tlsf_block_size_max())
        {
            printf_console("tlsf_create: Pool size must be between %zu and %zu bytes.\n",
                           tlsf_overhead() + kBlockSizeMin, tlsf_overhead() + tlsf_block_size_max());
            return nullptr;
        }

        Control* control = (Control*)mem;
        ControlConstruct(control);
        control->poolBytes = poolBytes;

        // One free block over the whole pool, followed by a zero-sized used sentinel.
        BlockHeader* b = FirstBlock(mem);
        StoreSizeWord(b, poolBytes);
        BlockSetFree(b);
        BlockSetPrevUsed(b);
        BlockInsert(control, b);

        BlockHeader* next = BlockLinkNext(b);
        StoreSizeWord(next, 0);
        BlockSetUsed(next);
        BlockSetPrevFree(next);
        return mem;
    }

    void tlsf_destroy(tlsf_t /*tlsf*/) {}

    void* tlsf_malloc(tlsf_t tlsf, size_t size)
    {
        Control* control = (Control*)tlsf;
        const size_t adjust = AdjustRequestSize(size);
        BlockHeader* b = BlockLocateFree(control, adjust);
        return BlockPrepareUsed(control, b, adjust);
    }

    void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
    {
        Control* control = (Control*)tlsf;
        if (!IsPowerOfTwo(align) || align >= kBlockSizeMax)
            return nullptr;
        const size_t adjust = AdjustRequestSize(size);
        if (adjust == 0)
            return nullptr;
        if (align <= kAlignSize)
            return BlockPrepareUsed(control, BlockLocateFree(control, adjust), adjust);

        // Room for the request, the worst alignment shift and a leading gap big enough to be a free
        // block of its own.
        const size_t gapMinimum = sizeof(BlockHeader);
        const size_t sizeWithGap = AdjustRequestSize(adjust + align + gapMinimum);
        BlockHeader* b = BlockLocateFree(control, sizeWithGap);
        if (b == nullptr)
            return nullptr;

        char* ptr = (char*)BlockToPtr(b);
        char* aligned = AlignPtr(ptr, align);
        size_t gap = size_t(aligned - ptr);
        if (gap && gap < gapMinimum)
        {
            const size_t gapRemain = gapMinimum - gap;
            const size_t offset = gapRemain > align ? gapRemain : align;
            aligned = AlignPtr(aligned + offset, align);
            gap = size_t(aligned - ptr);
        }
        if (gap)
        {
            Assert(gap >= gapMinimum);
            b = BlockTrimFreeLeading(control, b, gap);
        }
        return BlockPrepareUsed(control, b, adjust);
    }

    void tlsf_free(tlsf_t tlsf, void* ptr)
    {
        if (ptr == nullptr)
            return;
        Control* control = (Control*)tlsf;
        BlockHeader* b = BlockFromPtr(ptr);
        if (BlockIsFree(b))
        {
            AssertString("tlsf_free: block already marked as free");
            return;
        }
        BlockMarkAsFree(b);
        b = BlockMergePrev(control, b);
        b = BlockMergeNext(control, b);
        BlockInsert(control, b);
    }

    void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
    {
        return tlsf_realloc_align(tlsf, ptr, kAlignSize, size);
    }

    void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size)
    {
        Control* control = (Control*)tlsf;
        if (ptr == nullptr)
            return tlsf_memalign(tlsf, align, size);
        if (size == 0)
        {
            tlsf_free(tlsf, ptr);
            return nullptr;
        }
        if (!IsPowerOfTwo(align))
            return nullptr;

        BlockHeader* b = BlockFromPtr(ptr);
        BlockHeader* next = BlockNext(b);
        const size_t curSize = BlockSize(b);
        const size_t combined = curSize + BlockSize(next) + kBlockHeaderOverhead;
        const size_t adjust = AdjustRequestSize(size);
        if (adjust == 0)
            return nullptr;

        const bool aligned = ((uintptr_t)ptr & (align - 1)) == 0;
        if (aligned && (adjust <= curSize || (BlockIsFree(next) && adjust <= combined)))
        {
            if (adjust > curSize)
            {
                BlockMergeNext(control, b);
                BlockMarkAsUsed(b);
            }
            BlockTrimUsed(control, b, adjust);
            return ptr;
        }

        void* p = tlsf_memalign(tlsf, align, size);
        if (p != nullptr)
        {
            memcpy(p, ptr, curSize < size ? curSize : size);
            tlsf_free(tlsf, ptr);
        }
        return p;
    }

    size_t tlsf_block_size(void* ptr)
    {
        return ptr ? BlockSize(BlockFromPtr(ptr)) : 0;
    }

    int tlsf_check_heap(tlsf_t tlsf)
    {
        Control* control = (Control*)tlsf;
        int status = 0;
        size_t freeInLists = 0;

        for (int i = 0; i < kFLIndexCount; ++i)
        {
            const bool flSet = (control->flBitmap & (1u << i)) != 0;
            const unsigned slList = control->slBitmap[i];
            if (flSet != (slList != 0))
                --status; // first-level bit disagrees with its second-level map
            for (int j = 0; j < kSLIndexCount; ++j)
            {
                const bool slSet = (slList & (1u << j)) != 0;
                BlockHeader* b = control->blocks[i][j];
                if (!slSet)
                {
                    if (b != &control->blockNull)
                        --status; // list without its bit
                    continue;
                }
                if (b == &control->blockNull)
                {
                    --status; // bit without a list
                    continue;
                }
                for (; b != &control->blockNull; b = b->nextFree)
                {
                    ++freeInLists;
                    if (!BlockIsFree(b))
                        --status;
                    if (BlockIsPrevFree(b))
                        --status; // two free neighbours were not merged
                    BlockHeader* next = BlockNext(b);
                    if (BlockIsFree(next) || !BlockIsPrevFree(next))
                        --status;
                    if (BlockSize(b) < kBlockSizeMin)
                        --status;
                    int fli, sli;
                    MappingInsert(BlockSize(b), &fli, &sli);
                    if (fli != i || sli != j)
                        --status; // block in the wrong list
                    if (freeInLists > control->poolBytes / kBlockSizeMin)
                        return status - 1; // the list loops
                }
            }
        }

        // Physical walk: flags and back links agree, sizes stay inside the pool.
        const char* poolEnd = (const char*)BlockToPtr(FirstBlock(tlsf)) + control->poolBytes;
        size_t freePhysical = 0;
        bool prevFree = false;
        BlockHeader* prev = nullptr;
        for (BlockHeader* b = FirstBlock(tlsf);; b = BlockNext(b))
        {
            if (BlockIsPrevFree(b) != prevFree)
                --status;
            if (prevFree && b->prevPhys != prev)
                --status;
            if (BlockIsLast(b))
                break;
            if ((const char*)BlockToPtr(b) + BlockSize(b) > poolEnd)
                return status - 1; // size runs past the pool
            prevFree = BlockIsFree(b);
            if (prevFree)
                ++freePhysical;
            prev = b;
        }
        if (freePhysical != freeInLists)
            --status;
        return status;
    }

    void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
    {
        if (walker == nullptr)
            walker = DefaultWalker;
        Control* control = (Control*)tlsf;
        const char* poolEnd = (const char*)BlockToPtr(FirstBlock(tlsf)) + control->poolBytes;
        for (BlockHeader* b = FirstBlock(tlsf); !BlockIsLast(b); b = BlockNext(b))
        {
            if ((const char*)BlockToPtr(b) + BlockSize(b) > poolEnd)
                break;
            walker(BlockToPtr(b), BlockSize(b), !BlockIsFree(b), user);
        }
    }

} // extern "C"
