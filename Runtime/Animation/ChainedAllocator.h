#pragma once

// The allocator an animation asset keeps its constant blob in: it bumps a cursor through a chain
// of large blocks and never frees single allocations; the owner drops the whole blob at once with
// ReleaseAll. A reader that knows a blob's stored size reserves one block of that size first, so
// that the blob's records fill it before any other.

#include "Runtime/kinetra/memory/Allocator.h"

#include <cstddef>

namespace kinetra
{
namespace memory
{
class ChainedAllocator : public Allocator
{
  public:
    // One piece of engine memory (kMemAnimation, 16-aligned): this header, then the usable bytes
    // from the first 16-aligned address after it.
    struct Block
    {
        Block* next;
        UInt8* data;
        size_t capacity;
    };
    // A block of capacity c takes c plus this many bytes: the header and 15 bytes of slack.
    static constexpr size_t kBlockOverhead = sizeof(Block) + 15;

    explicit ChainedAllocator(UInt32 blockSize)
        : m_Head(nullptr)
        , m_Current(nullptr)
        , m_Free(nullptr)
        , m_BlockSize(blockSize)
    {
    }
    ~ChainedAllocator() { ReleaseAll(); }

    // size bytes at a multiple of align (a power of 2, at most 16), or null when no block can be
    // had or align is not such a power; the chain is then as it was.
    void* Allocate(size_t size, size_t align) override;
    // Allocations are given back together, by ReleaseAll.
    void Deallocate(void*) override {}
    // Starts a block of at least size bytes that the next allocations come from: exactly size on
    // an empty chain, else the larger of the block size and size. Nothing for 0 or on failure.
    void Reserve(size_t size);
    // Frees every block; the block size stays.
    void ReleaseAll();
    // Exchanges the chains (and block sizes) of two allocators.
    void Swap(ChainedAllocator& other);

    const Block* GetHead() const { return m_Head; }
    UInt32 GetBlockSize() const { return m_BlockSize; }

  private:
    // A new block linked behind the current one (or as the chain's first); false when there is no
    // memory for it.
    bool AppendBlock(size_t capacity);

    Block* m_Head;
    Block* m_Current;
    UInt8* m_Free;
    UInt32 m_BlockSize;

    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;
};
} // namespace memory
} // namespace kinetra
