#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Header fields, in order, directly before the returned pointer.
const size_t kSizeOffset = 16; // requested size, 64-bit
const size_t kInfoOffset = 8;  // distance << 9 | block index << 1 | overflow bit
const size_t kTagOffset = 4;

const uint32_t kOverflowBit = 1;
const int kDistanceShift = 9;
const size_t kMaxDistance = (size_t(1) << (32 - kDistanceShift)) - 1;

inline size_t AtomicAddSize(volatile size_t* value, size_t addend)
{
    return __atomic_add_fetch(value, addend, __ATOMIC_SEQ_CST);
}

inline uint32_t ReadWord(const void* p, size_t offset)
{
    uint32_t word;
    memcpy(&word, (const char*)p - offset, sizeof(word));
    return word;
}
inline void WriteWord(void* p, size_t offset, uint32_t word)
{
    memcpy((char*)p - offset, &word, sizeof(word));
}

// The pointer inside the reservation and its header.
void* WriteHeader(char* reservation, size_t size, int align, uint32_t where)
{
    char* p = (char*)(((uintptr_t)reservation + ThreadsafeLinearAllocator::kHeaderSize + (align - 1)) &
                      ~uintptr_t(align - 1));
    const uint64_t size64 = size;
    memcpy(p - kSizeOffset, &size64, sizeof(size64));
    WriteWord(p, kInfoOffset, uint32_t(p - reservation) << kDistanceShift | where);
    WriteWord(p, kTagOffset, ThreadsafeLinearAllocator::kLiveTag);
    return p;
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_CurrentBlock(-1)
    , m_NumBlocks(0)
    , m_OverflowAllocationCount(0)
    , m_BlockSize(blockSize > 0 ? size_t(blockSize) : 0)
    , m_MaxBlocks(maxBlocks > 0 ? maxBlocks : 0)
{
    if (m_MaxBlocks > kMaxBlockCount)
    {
        AssertString("ThreadsafeLinearAllocator: at most 256 blocks");
        m_MaxBlocks = kMaxBlockCount;
    }
    if (m_MaxBlocks > 0)
    {
        m_Blocks = (Block*)MemoryManager::LowLevelAllocate(sizeof(Block) * m_MaxBlocks);
        if (m_Blocks != nullptr)
            memset((void*)m_Blocks, 0, sizeof(Block) * m_MaxBlocks);
        else
            m_MaxBlocks = 0;
    }
    // The first block is taken up front; later ones when the current block runs full.
    AutoLock lock(m_Mutex);
    SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    for (int i = 0; i < m_NumBlocks; ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, m_BlockSize);
    if (m_Blocks != nullptr)
        MemoryManager::LowLevelFree(m_Blocks, sizeof(Block) * m_MaxBlocks);
}

// Called under m_Mutex.
bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    const int current = m_CurrentBlock;
    for (int i = 0; i < m_NumBlocks; ++i)
    {
        if (i != current && AtomicLoad(&m_Blocks[i].allocationCount) == 0)
        {
            AtomicStore(&m_Blocks[i].usedSize, size_t(0));
            AtomicStore(&m_CurrentBlock, i);
            return true;
        }
    }
    if (m_NumBlocks < m_MaxBlocks)
    {
        char* memory = (char*)MemoryManager::LowLevelAllocate(m_BlockSize);
        if (memory != nullptr)
        {
            const int index = m_NumBlocks;
            m_Blocks[index].memory = memory;
            m_Blocks[index].usedSize = 0;
            m_Blocks[index].allocationCount = 0;
            AtomicStore(&m_NumBlocks, index + 1);
            AtomicStore(&m_CurrentBlock, index);
            return true;
        }
    }
    // The full current block itself, once all its allocations are gone: without this a single
    // block would never be used again.
    if (current >= 0 && AtomicLoad(&m_Blocks[current].allocationCount) == 0)
    {
        AtomicStore(&m_Blocks[current].usedSize, size_t(0));
        return true;
    }
    return false;
}

// Drops one reference to a block; with no current block, a block that has just emptied becomes it.
void ThreadsafeLinearAllocator::ReleaseBlock(int index)
{
    Block& block = m_Blocks[index];
    if (AtomicDecrement(&block.allocationCount) != 0 || AtomicLoad(&m_CurrentBlock) >= 0)
        return;
    AutoLock lock(m_Mutex);
    if (m_CurrentBlock < 0 && AtomicLoad(&block.allocationCount) == 0)
    {
        AtomicStore(&block.usedSize, size_t(0));
        AtomicStore(&m_CurrentBlock, index);
    }
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t need, size_t size, int align)
{
    char* reservation =
        (char*)malloc_internal(need, 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__);
    if (reservation == nullptr)
        return nullptr;
    AtomicIncrement(&m_OverflowAllocationCount);
    return WriteHeader(reservation, size, align, kOverflowBit);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    if (align <= 0 || (align & (align - 1)) != 0 || size_t(align) + kHeaderSize > kMaxDistance)
    {
        AssertString("ThreadsafeLinearAllocator: unsupported alignment");
        return nullptr;
    }
    if (size > (SIZE_MAX >> 2))
        return nullptr;

    const size_t need = size + align + kHeaderSize - 1;
    if (need >= m_BlockSize)
        return AllocateOverflow(need, size, align);

    for (;;)
    {
        const int index = AtomicLoad(&m_CurrentBlock);
        if (index < 0)
            return AllocateOverflow(need, size, align);
        Block& block = m_Blocks[index];
        AtomicIncrement(&block.allocationCount);
        const size_t used = AtomicAddSize(&block.usedSize, need);
        if (used <= m_BlockSize)
            return WriteHeader(block.memory + used - need, size, align, uint32_t(index) << 1);

        // Full: move on to another block, once, whoever gets the lock first. Being current is not
        // enough: the block may have been reset and made current again meanwhile, and switching
        // away from (or resetting) a fresh block that others are carving would hand out its bytes
        // twice. A block that is really full has a used count past its size until it is reset.
        ReleaseBlock(index);
        AutoLock lock(m_Mutex);
        if (m_CurrentBlock == index && AtomicLoad(&block.usedSize) > m_BlockSize && !SelectFreeBlock())
        {
            AtomicStore(&m_CurrentBlock, -1);
            return AllocateOverflow(need, size, align);
        }
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (ReadWord(p, kTagOffset) != kLiveTag)
    {
        AssertString("ThreadsafeLinearAllocator: freeing a block that is not live");
        return;
    }
    WriteWord(p, kTagOffset, kFreedTag);
    const uint32_t info = ReadWord(p, kInfoOffset);
    if (info & kOverflowBit)
    {
        AtomicDecrement(&m_OverflowAllocationCount);
        free_alloc_internal((char*)p - (info >> kDistanceShift), kMemTempOverflow);
        return;
    }
    const int index = int((info >> 1) & 0xFF);
    if (index >= AtomicLoad(&m_NumBlocks))
    {
        AssertString("ThreadsafeLinearAllocator: corrupt allocation header");
        return;
    }
    ReleaseBlock(index);
}

bool ThreadsafeLinearAllocator::InBlocks(const void* p) const
{
    const int count = AtomicLoad(&m_NumBlocks);
    for (int i = 0; i < count; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    return false;
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    // Only our own live blocks: a foreign pointer must not get our tag written over it.
    const bool ours = InBlocks(p) || (Contains(p) && ReadWord(p, kTagOffset) == kLiveTag &&
                                      (ReadWord(p, kInfoOffset) & kOverflowBit));
    if (!ours)
        return false;
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int align)
{
    return ReallocateByMoving(p, size, align);
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    if (InBlocks(p))
        return true;
    if (AtomicLoad(&m_OverflowAllocationCount) > 0)
    {
        BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
        return overflow != nullptr && overflow->Contains(p);
    }
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    uint64_t size;
    memcpy(&size, (const char*)p - kSizeOffset, sizeof(size));
    return size_t(size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int count = AtomicLoad(&m_NumBlocks);
    for (int i = 0; i < count; ++i)
    {
        if (AtomicLoad(&m_Blocks[i].allocationCount) > 0)
        {
            const size_t used = AtomicLoad(&m_Blocks[i].usedSize);
            total += used < m_BlockSize ? used : m_BlockSize;
        }
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return m_BlockSize * size_t(AtomicLoad(&m_NumBlocks));
}
