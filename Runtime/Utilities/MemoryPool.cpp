/*
 * Carves fixed-size blocks out of large bubbles and recycles them through a free list. Allocate
 * pops the head of that list and Deallocate pushes onto it, so the block freed last is handed out
 * next; when the list is empty, Allocate has AllocNewBubble fetch a bubble and link its blocks in.
 * m_Bubbles records the bubbles so that DeallocateAll can free them. Long-lived pools sit in one
 * shared list, which StaticInitialize must create before RegisterStaticMemoryPool is called.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
enum
{
    kBubbleGranularity = 4096,
    kMinBlockSize = (int)sizeof(UInt32), // a free block's first word is the next pointer
};

// Start-up and shutdown only.
dynamic_array<MemoryPool*>* s_StaticMemoryPools = nullptr;

RegisterRuntimeInitializeAndCleanup s_MemoryPoolRegistrar(MemoryPool::StaticInitialize,
                                                          MemoryPool::StaticDestroy, 0);

// The pointer is copied with memcpy because a block need not be aligned for one: with a block size
// of 12, the second block starts 12 bytes into the bubble.
inline void* NextFree(void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

inline void SetNextFree(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
} // namespace

MemoryPool::MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabelId label,
                       int alignment)
    : m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocateMemoryAutomatically(true)
    , m_Alignment(alignment)
    , m_Label(label)
{
    // A free block holds a full pointer, so on 64-bit builds the minimum is 8 bytes, not 4.
    const int minimum = (int)sizeof(void*) > kMinBlockSize ? (int)sizeof(void*) : kMinBlockSize;
    m_BlockSize = blockSize < minimum ? minimum : blockSize;
    // Rounds up by integer division: 5000 gives (5000 + 4095) / 4096 = 2 granules, so 8192 bytes.
    m_BubbleSize = (bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    if (m_BubbleSize < m_BlockSize)
    {
        // A bubble must hold at least one block, or growing would link nothing.
        AssertString("MemoryPool bubble size is smaller than its block size");
        m_BubbleSize = (m_BlockSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    }
    // The remainder stays unused: 4096 / 48 gives 85 blocks and leaves 16 bytes over.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate()
{
    return Allocate((size_t)m_BlockSize);
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > (size_t)m_BlockSize)
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d", (int)size,
                           m_BlockSize));
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        // AllocNewBubble returns no status; a failure shows only in the list still being empty, so
        // the head is tested again before NextFree reads through it.
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = NextFree(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    SetNextFree(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllocateMemoryAutomatically)
        return;

    char* bubble =
        static_cast<char*>(malloc_internal((size_t)m_BubbleSize, m_Alignment, m_Label,
                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    const size_t bubbleCount = m_Bubbles.size();
    m_Bubbles.push_back(bubble);
    if (m_Bubbles.size() == bubbleCount)
    {
        // The bubble array could not grow: a bubble it does not hold could never be freed.
        free_alloc_internal(bubble, m_Label);
        ErrorString("out of memory!");
        return;
    }

    // Address order, so consecutive allocations from a fresh bubble are adjacent.
    for (int k = 0; k + 1 < m_BlocksPerBubble; ++k)
        SetNextFree(bubble + (size_t)k * m_BlockSize, bubble + (size_t)(k + 1) * m_BlockSize);
    // The last block links to the old head, so free blocks the pool still had when
    // PreallocateMemory added a bubble stay reachable behind the new ones. With one block per
    // bubble, the loop above does nothing.
    SetNextFree(bubble + (size_t)(m_BlocksPerBubble - 1) * m_BlockSize, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

void MemoryPool::PreallocateMemory(int bytes)
{
    const bool mayGrow = m_AllocateMemoryAutomatically;
    m_AllocateMemoryAutomatically = true;
    // Capacity counts whole blocks, not bubble bytes. With 85 blocks of 48 bytes a bubble holds
    // 4080, so a request for 4000 adds one bubble and a request for 4080 adds two.
    const int bubbles = bytes / (m_BlockSize * m_BlocksPerBubble) + 1;
    for (int i = 0; i < bubbles; ++i)
        AllocNewBubble();
    m_AllocateMemoryAutomatically = mayGrow;
}

void MemoryPool::Reset()
{
    // Blocks in use stay valid, since their bubbles remain in m_Bubbles, and can still be returned
    // to the emptied list.
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::DeallocateAll()
{
    for (size_t i = 0; i < m_Bubbles.size(); ++i)
        free_alloc_internal(m_Bubbles[i], m_Label);
    m_Bubbles.clear_dealloc();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::StaticInitialize()
{
    if (s_StaticMemoryPools == nullptr)
        s_StaticMemoryPools = ORVEX_NEW(dynamic_array<MemoryPool*>, kMemPoolAlloc)(kMemPoolAlloc);
}

void MemoryPool::StaticDestroy()
{
    if (s_StaticMemoryPools == nullptr)
        return;
    for (size_t i = 0; i < s_StaticMemoryPools->size(); ++i)
    {
        MemoryPool*& pool = (*s_StaticMemoryPools)[i];
        ORVEX_DELETE(pool, kMemPoolAlloc); // the destructor frees the bubbles and their array
    }
    // The list goes last because the loop above reads the pools from it.
    ORVEX_DELETE(s_StaticMemoryPools, kMemPoolAlloc);
}

// Register a pool only once: duplicates are not detected, and StaticDestroy deletes every entry.
void MemoryPool::RegisterStaticMemoryPool(MemoryPool* pool)
{
    if (s_StaticMemoryPools == nullptr)
    {
        AssertString("MemoryPool::RegisterStaticMemoryPool called before the pool list exists");
        return;
    }
    s_StaticMemoryPools->push_back(pool);
}

void memset32(void* destination, UInt32 value, UInt64 byteCount)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    const UInt64 words = byteCount / 4;
    for (UInt64 i = 0; i < words; ++i, out += 4)
        memcpy(out, &value, 4);
    // After the loop, out points just past the last whole word. For 10 bytes that is offset 8, and
    // the two bytes left get pattern[0] and pattern[1].
    unsigned char pattern[4];
    memcpy(pattern, &value, 4);
    for (UInt64 i = 0; i < (byteCount & 3); ++i)
        out[i] = pattern[i];
}
