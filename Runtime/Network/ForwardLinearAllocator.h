#pragma once

// A bump allocator over a list of heap blocks: memory lives until the allocator is rewound or
// destroyed, which releases it all at once. For storage whose total size is not known up front:
// the arguments of one arriving remote call, a tree renderer's per-tree renderers.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

class ForwardLinearAllocator
{
  public:
    ForwardLinearAllocator(size_t blockSize, MemLabelId label)
        : m_BlockSize(blockSize)
        , m_Label(label)
    {
    }
    ~ForwardLinearAllocator()
    {
        FreeBlocksAfter(nullptr);
        m_Blocks = nullptr;
    }
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    // alignment: a power of two, at most 16 (blocks start 16-byte aligned).
    void* allocate(size_t size, size_t alignment)
    {
        Block* block = m_Blocks;
        uintptr_t at = block != nullptr ? Align((uintptr_t)block->current, alignment) : 0;
        if (block == nullptr || at + size > (uintptr_t)block->begin + block->capacity)
        {
            const size_t capacity = size > m_BlockSize ? size : m_BlockSize;
            block = static_cast<Block*>(ORVEX_MALLOC(kMemPoolAlloc, sizeof(Block)));
            block->begin = static_cast<char*>(ORVEX_MALLOC_ALIGNED(m_Label, capacity, 16));
            block->current = block->begin;
            block->capacity = capacity;
            block->next = m_Blocks;
            m_Blocks = block;
            at = (uintptr_t)block->begin;
        }
        block->current = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // Frees every block but the first one made and starts that one again from its beginning.
    void rewind()
    {
        if (m_Blocks == nullptr)
            return;
        Block* first = m_Blocks;
        while (first->next != nullptr)
            first = first->next;
        FreeBlocksAfter(first);
        m_Blocks = first;
        first->current = first->begin;
    }

    size_t GetBlockCount() const
    {
        size_t count = 0;
        for (const Block* block = m_Blocks; block != nullptr; block = block->next)
            ++count;
        return count;
    }

  private:
    struct Block
    {
        char* begin;
        char* current;
        size_t capacity;
        Block* next; // the block made before this one
    };
    static uintptr_t Align(uintptr_t value, size_t alignment)
    {
        return (value + alignment - 1) & ~(uintptr_t)(alignment - 1);
    }
    // Frees the blocks from the newest down to (not including) keep.
    void FreeBlocksAfter(Block* keep)
    {
        while (m_Blocks != nullptr && m_Blocks != keep)
        {
            Block* next = m_Blocks->next;
            ORVEX_FREE(m_Label, m_Blocks->begin);
            ORVEX_FREE(kMemPoolAlloc, m_Blocks);
            m_Blocks = next;
        }
    }

    Block* m_Blocks = nullptr; // newest first
    size_t m_BlockSize;
    MemLabelId m_Label;
};
