/*
 * Hands out animation memory by moving a cursor through linked blocks, which are only freed
 * together. Allocate and Reserve both grow the chain through AppendBlock, which makes the new
 * block current; whatever was left in the previous block is not used again.
 */
#include "Runtime/Animation/ChainedAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>
#include <utility>

namespace kinetra
{
namespace memory
{
bool ChainedAllocator::AppendBlock(size_t capacity)
{
    // Keeps the sum below from wrapping round to a small request that would succeed.
    if (capacity > SIZE_MAX - kBlockOverhead)
        return false;
    void* memory = malloc_internal(capacity + kBlockOverhead, 16, kMemAnimation,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    // Rounds up to a multiple of 16, at most 15 bytes on, which the slack in kBlockOverhead
    // covers: a header ending at 0x1018 gives data at 0x1020.
    block->data = (UInt8*)(((uintptr_t)(block + 1) + 15) & ~(uintptr_t)15);
    block->capacity = capacity;
    if (m_Current != nullptr)
        m_Current->next = block;
    else
        m_Head = block;
    m_Current = block;
    m_Free = block->data;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t align)
{
    if (align == 0 || align > 16 || (align & (align - 1)) != 0 || size > SIZE_MAX - align)
        return nullptr;
    if (m_Head == nullptr && !AppendBlock(m_BlockSize))
        return nullptr;
    // Worst-case padding: the test does not depend on where m_Free happens to sit.
    const size_t room = (size_t)(m_Current->data + m_Current->capacity - m_Free);
    if (size + align - 1 > room)
    {
        const size_t needed = size + align - 1;
        if (!AppendBlock(needed > m_BlockSize ? needed : (size_t)m_BlockSize))
            return nullptr;
    }
    // Adds the distance to the next multiple of align: a cursor ending in 0x5 with align 8 moves 3
    // bytes, and an aligned one moves none.
    UInt8* result = m_Free + ((0 - (uintptr_t)m_Free) & (align - 1));
    m_Free = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    if (m_Head == nullptr)
        AppendBlock(size);
    else
        AppendBlock(size > m_BlockSize ? size : (size_t)m_BlockSize);
}

void ChainedAllocator::ReleaseAll()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        // Read before the free, because the link lives inside the block.
        Block* next = block->next;
        ORVEX_FREE(kMemAnimation, block);
        block = next;
    }
    m_Head = nullptr;
    m_Current = nullptr;
    m_Free = nullptr;
}
} // namespace memory
} // namespace kinetra

void kinetra::memory::ChainedAllocator::Swap(ChainedAllocator& other)
{
    std::swap(m_Head, other.m_Head);
    std::swap(m_Current, other.m_Current);
    std::swap(m_Free, other.m_Free);
    std::swap(m_BlockSize, other.m_BlockSize);
}
