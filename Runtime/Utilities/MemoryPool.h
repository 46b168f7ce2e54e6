#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

// Hands out blocks of one fixed size from large pieces ("bubbles") taken from the memory manager.
// Free blocks are kept on a list threaded through the blocks themselves, so a block costs exactly
// the block size. Blocks return to the list, never to the memory manager; bubbles are freed only by
// DeallocateAll or destruction. Not thread-safe: the owner serialises access.
class MemoryPool
{
  public:
    // The thread-check flag and the name are accepted for the callers' sake and not used. Block
    // sizes below a pointer's size are raised to it (a free block holds the next pointer); the
    // bubble size is rounded up to a multiple of 4096. Allocates nothing.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabelId label,
               int alignment = 16);
    ~MemoryPool();

    // A block of the pool's block size; null when no memory could be had.
    void* Allocate();
    // A block for size bytes; sizes above the block size log an error and return null.
    void* Allocate(size_t size);
    // The block must come from this pool; null is ignored. Freeing a block twice corrupts the list.
    void Deallocate(void* block);

    // Adds (bytes / bubble capacity) + 1 bubbles, even when the pool may not grow.
    void PreallocateMemory(int bytes);
    // Forgets the free blocks without freeing anything; existing bubbles are not used again until
    // DeallocateAll.
    void Reset();
    // Frees every bubble; every block handed out becomes invalid.
    void DeallocateAll();

    // When false, an empty free list is not refilled and Allocate returns null.
    void SetAllocateMemoryAutomatically(bool mayGrow) { m_AllocateMemoryAutomatically = mayGrow; }
    bool GetAllocateMemoryAutomatically() const { return m_AllocateMemoryAutomatically; }

    int GetAllocationSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    int GetBubbleCount() const { return (int)m_Bubbles.size(); }

    // The list of pools that live for the whole run, freed with them at runtime clean-up.
    static void StaticInitialize();
    static void StaticDestroy();
    // The pool object must have been allocated under kMemPoolAlloc; StaticDestroy frees it.
    static void RegisterStaticMemoryPool(MemoryPool* pool);

  private:
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void AllocNewBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles; // every bubble allocated so far, under m_Label
    void* m_HeadOfFreeList;         // each free block's first word points to the next
    bool m_AllocateMemoryAutomatically;
    int m_Alignment;
    MemLabelId m_Label;
};

// Fills byteCount bytes with the repeated 4-byte pattern value (in memory order), at any
// alignment; a tail of 1 to 3 bytes gets the pattern's leading bytes.
void memset32(void* destination, UInt32 value, UInt64 byteCount);
