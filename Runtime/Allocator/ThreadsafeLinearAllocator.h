#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>

// Short-lived job data (label TempJobAlloc): bump allocation by one atomic add in one of up to
// maxBlocks system blocks; a block is recycled when its last allocation is freed. What does not
// fit goes to TempOverflow.
//
// Each allocation is preceded by a 16-byte header: requested size (64-bit), a word with the
// distance from the reservation start to the pointer in bits 9-31 and either bit 0 (overflow)
// or the block index in bits 1-8, and a tag.
class ThreadsafeLinearAllocator : public BaseAllocator
{
  public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // Frees p only when it is one of this allocator's live allocations.
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    // The requested size from the header.
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    enum
    {
        kHeaderSize = 16,
        kMaxBlockCount = 256, // block index has 8 bits in the header
    };
    static constexpr uint32_t kLiveTag = 0xCACEF00Du;
    static constexpr uint32_t kFreedTag = 0xCDCDCDCDu;

    int GetOverflowCount() const { return m_OverflowAllocationCount; }
    int GetBlockCount() const { return m_NumBlocks; }

  private:
    struct Block
    {
        char* memory;
        volatile size_t usedSize; // may run past the block size after a failed reservation
        volatile int allocationCount;
    };

    bool SelectFreeBlock();
    void ReleaseBlock(int index);
    bool InBlocks(const void* p) const;
    void* AllocateOverflow(size_t need, size_t size, int align);

    Block* m_Blocks;             // m_MaxBlocks entries from the system heap
    volatile int m_CurrentBlock; // -1 when none; changed under m_Mutex
    volatile int m_NumBlocks;    // changed under m_Mutex
    volatile int m_OverflowAllocationCount;
    size_t m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Mutex; // taken only to switch blocks
};
