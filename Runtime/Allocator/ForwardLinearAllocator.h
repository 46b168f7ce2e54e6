#pragma once

// A bump allocator over a list of heap blocks: memory lives until the allocator is destroyed,
// which frees every block at once. For short-lived scratch whose total size is not known up front.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

class ForwardLinearAllocator
{
  public:
    ForwardLinearAllocator(size_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ForwardLinearAllocator()
    {
        while (m_Blocks != nullptr)
        {
            Block* next = m_Blocks->next;
            ORVEX_FREE(m_Label, m_Blocks->begin);
            ORVEX_FREE(kMemPoolAlloc, m_Blocks);
            m_Blocks = next;
        }
    }
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    // alignment: a power of two, at most 16.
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

  private:
    struct Block
    {
        char* begin;
        char* current;
        size_t capacity;
        Block* next;
    };
    static uintptr_t Align(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t)(alignment - 1); }

    Block* m_Blocks = nullptr;
    size_t m_BlockSize;
    MemLabelId m_Label;
};
