/*
 * Stacks requests one above another in a single block and sends what does not fit to the shared
 * allocator behind kMemTempOverflow. Freeing the top moves the free start back; a block freed
 * below the top is only marked, and its space returns once the walk down from the top passes it.
 * The count of bytes held in overflow decides whether a pointer outside the block is tried against
 * that allocator, and its peak tells ManageSize how far to grow.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

static inline BaseAllocator* GetOverflowAllocator()
{
    return GetMemoryManager().GetAllocator(kMemTempOverflow);
}

// m_Block must stay declared before m_BlockSize and m_FreeStart, which are initialised from it. If
// the system refuses the block, the size is 0 and every request goes to overflow.
StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block((char*)MemoryManager::LowLevelAllocate(blockSize))
    , m_BlockSize(m_Block ? blockSize : 0)
    , m_LastAlloc(nullptr)
    , m_FreeStart(m_Block)
    , m_OverflowBytes(0)
    , m_PeakOverflowBytes(0)
{
    m_TotalReservedMemory = m_BlockSize;
    PoisonMemoryRange(m_Block, m_BlockSize);
}

StackAllocator::~StackAllocator()
{
    UnpoisonMemoryRange(m_Block, m_BlockSize);
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

void StackAllocator::UpdateShortFall(int64_t delta)
{
    if (delta < 0 && (uint64_t)-delta > m_OverflowBytes)
        m_OverflowBytes = 0; // a foreign block taken for overflow must not wrap the counter
    else
        m_OverflowBytes += delta;
    if (m_OverflowBytes > m_PeakOverflowBytes)
        m_PeakOverflowBytes = m_OverflowBytes;
}

bool StackAllocator::IsOverflowAllocation(const void* p) const
{
    return GetOverflowAllocator()->Contains(p);
}

void* StackAllocator::Allocate(size_t size, int align)
{
    return AllocateInline(size, align);
}

bool StackAllocator::TryDeallocate(void* p)
{
    return TryDeallocateInline(p);
}

void* StackAllocator::AllocateOverflow(size_t size, int align)
{
    BaseAllocator* overflow = GetOverflowAllocator();
    void* p = overflow->Allocate(size, align < 16 ? 16 : align);
    if (p == nullptr)
        return nullptr;
    UpdateShortFall((int64_t)overflow->GetPtrSize(p));
    return p;
}

// Takes what TryDeallocateInline cannot pop. With A, B and C stacked, freeing B only marks it;
// freeing C then walks past B and puts the free start at A's end.
bool StackAllocator::TryDeallocateNotTop(void* p)
{
    if (p == nullptr)
        return true;
    if (InBlock(p))
    {
        Header* header = GetHeader(p);
        if (header->sizeAndFlag & 1)
            CheckLiveByte(p);
        Assert((header->sizeAndFlag & 1) == 0);
        if (header->sizeAndFlag & 1)
            return true; // freed twice; counted once
        m_TotalRequestedBytes -= GetSize(p);
        m_NumAllocations--;
        // A 40-byte block's word goes from 80 to 81; GetSize shifts the bit out, so the size still
        // reads 40.
        header->sizeAndFlag |= 1;
        PoisonMemoryRange(p, GetSize(p));
        return true;
    }
    // Overflow blocks share their allocator with other labels: only take one while overflow is
    // outstanding, and leave anything else to the caller.
    if (m_OverflowBytes == 0 || !IsOverflowAllocation(p))
        return false;
    BaseAllocator* overflow = GetOverflowAllocator();
    UpdateShortFall(-(int64_t)overflow->GetPtrSize(p));
    overflow->Deallocate(p);
    return true;
}

void StackAllocator::Deallocate(void* p)
{
    bool owned = TryDeallocate(p);
    // In the block but above the top: freed already.
    if (!owned && kMemoryPoisoning && p >= m_Block && p < m_Block + m_BlockSize)
        CheckLiveByte(p);
    Assert(owned);
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (InBlock(p))
    {
        const size_t oldSize = GetSize(p);
        // Signed, because rounding up can pass the block's end: with the end at 1000, a free start
        // of 990 and align 64, room is 1000 - 1024 = -24.
        const int64_t room =
            (int64_t)((uintptr_t)m_Block + m_BlockSize) - (int64_t)AlignUp((uintptr_t)FreeStart(), align);
        // Only the top may grow in place, as other payloads lie above the rest; a lower block may
        // shrink, but the gap stays until everything above it is popped.
        if (((uintptr_t)p & (uintptr_t)(align - 1)) == 0 && (p == m_LastAlloc || size <= oldSize) &&
            (int64_t)oldSize + room > (int64_t)size)
        {
            Header* header = GetHeader(p);
            if (size > oldSize)
                UnpoisonMemoryRange((char*)p + oldSize, size - oldSize);
            else
                PoisonMemoryRange((char*)p + size, oldSize - size);
            header->sizeAndFlag = ((uint64_t)size << 1) | (header->sizeAndFlag & 1);
            if (p == m_LastAlloc)
                m_FreeStart = (char*)p + size;
            // For a shrink the unsigned difference wraps and the sum wraps back: 500 + (40 - 100)
            // gives 440.
            m_TotalRequestedBytes += size - oldSize;
            if (m_TotalRequestedBytes > m_PeakRequestedBytes)
                m_PeakRequestedBytes = m_TotalRequestedBytes;
            return p;
        }
        void* block = Allocate(size, align);
        if (block == nullptr)
            return nullptr;
        memcpy(block, p, oldSize < size ? oldSize : size);
        // If the copy landed on this stack, p is no longer the top and is only marked freed; if it
        // went to overflow, p may still be the top and is popped.
        TryDeallocate(p);
        return block;
    }
    if (m_OverflowBytes == 0 || !IsOverflowAllocation(p))
        return nullptr; // not ours: the caller tries elsewhere
    BaseAllocator* overflow = GetOverflowAllocator();
    const size_t oldSize = overflow->GetPtrSize(p);
    void* block = overflow->Reallocate(p, size, align < 16 ? 16 : align);
    if (block == nullptr)
        return nullptr;
    // Added before the old size comes off, so the peak sees both: a lone block going from 1000 to
    // 1500 bytes moves the count to 2500, then 1500.
    UpdateShortFall((int64_t)overflow->GetPtrSize(block));
    UpdateShortFall(-(int64_t)oldSize);
    return block;
}

bool StackAllocator::Contains(const void* p) const
{
    if (p == m_LastAlloc && p != nullptr)
        return true;
    if (InBlock(p))
        return true;
    return m_OverflowBytes != 0 && IsOverflowAllocation(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return GetSize(p);
    return GetOverflowAllocator()->GetPtrSize(p);
}

void StackAllocator::FrameMaintenance(bool /*cleanup*/)
{
    ManageSize();
}

void StackAllocator::ManageSize()
{
    // Live pointers into the block would dangle after the swap, so the stack must be empty.
    if (m_LastAlloc != nullptr || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    const uint64_t needed = (uint64_t)m_BlockSize + m_PeakOverflowBytes;
    // Doubles up to 2 MiB, then adds 1 MiB a step: a need of 2.5 MiB passes 1 and 2 and stops at 3
    // MiB.
    uint64_t newSize = 1;
    while (newSize < needed)
        newSize = newSize <= 0x100000 ? newSize * 2 : newSize + 0x100000;
    // The new block is taken before the old one goes, so a refusal leaves a working stack.
    char* block = (char*)MemoryManager::LowLevelAllocate((size_t)newSize);
    if (block == nullptr)
        return;
    UnpoisonMemoryRange(m_Block, m_BlockSize);
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
    PoisonMemoryRange(block, (size_t)newSize);
    m_Block = block;
    m_FreeStart = block;
    m_BlockSize = (size_t)newSize;
    m_TotalReservedMemory = m_BlockSize;
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}

bool StackAllocator::SetBlockSize(size_t size)
{
    Assert(m_LastAlloc == nullptr);
    if (m_LastAlloc != nullptr)
        return false;
    // Unpoisoned first because reallocation may copy from the old block; if it is refused, the old
    // block is poisoned again and stays in use.
    UnpoisonMemoryRange(m_Block, m_BlockSize);
    char* block = (char*)MemoryManager::LowLevelReallocate(m_Block, size, m_BlockSize);
    PoisonMemoryRange(block != nullptr ? block : m_Block, block != nullptr ? size : m_BlockSize);
    if (block == nullptr && size != 0)
        return false;
    m_Block = block;
    m_FreeStart = block;
    m_BlockSize = block ? size : 0;
    m_TotalReservedMemory = m_BlockSize;
    return true;
}
