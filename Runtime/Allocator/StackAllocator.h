#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryPoisoning.h"

#include <cstddef>
#include <cstdint>

// A last-in first-out allocator over one contiguous block, used by one thread only. What does not
// fit goes to the TempOverflow label; frame maintenance grows the block to cover the largest
// overflow seen, so it converges on the thread's real need.
//
// Each allocation's payload is preceded by a 16-byte header (previous top, size << 1 | freed bit)
// inside a header area of 16 bytes raised to the alignment.
//
// Under AddressSanitizer the block is poisoned above the top's payload, and so is the payload of
// an allocation freed out of order (its header stays readable for the walk down).
class StackAllocator final : public BaseAllocator
{
  public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // Accepts only live blocks of the stack and outstanding overflow blocks.
    bool TryDeallocate(void* p) override;

    // The common paths (the block has room; the top is freed), inline for the memory manager's
    // TempAlloc road; everything else is out of line.
    void* AllocateInline(size_t size, int align)
    {
        if (void* p = TryAllocateInBlock(size, align))
            return p;
        return AllocateOverflow(size, align);
    }
    // Null when the block has no room (the caller then takes the overflow road).
    void* TryAllocateInBlock(size_t size, int align)
    {
        // The header's words are read aligned: below 16 the request takes 16.
        if (align < 16)
            align = 16;
        const uintptr_t blockStart = (uintptr_t)m_Block;
        const uintptr_t candidate = AlignUp((uintptr_t)FreeStart(), align);
        const size_t headerArea = AlignUp(kHeaderSize, align);
        if (m_Block != nullptr && size < m_BlockSize && candidate - blockStart < m_BlockSize &&
            blockStart + m_BlockSize - candidate >= AlignUp(headerArea + size, align))
            return PushTop((char*)candidate + headerArea, size);
        return nullptr;
    }
    // TryAllocateInBlock for alignments of 16 and less: the header area is 16 bytes and the
    // payload follows the aligned free start directly.
    void* TryAllocateInBlock16(size_t size)
    {
        // m_BlockSize is 0 while there is no block, which the first test refuses.
        const uintptr_t candidate = AlignUp((uintptr_t)m_FreeStart, 16);
        if (size >= m_BlockSize ||
            candidate + AlignUp(kHeaderSize + size, 16) > (uintptr_t)m_Block + m_BlockSize)
            return nullptr;
        return PushTop((char*)candidate + kHeaderSize, size);
    }
    bool TryDeallocateInline(void* p)
    {
        if (p == nullptr || p != m_LastAlloc)
            return TryDeallocateNotTop(p);
        PopTop(p);
        return true;
    }
    // True when p was the top and is freed.
    bool TryDeallocateTop(void* p)
    {
        if (p == nullptr || p != m_LastAlloc)
            return false;
        PopTop(p);
        return true;
    }
    void PopTop(void* p)
    {
        const size_t size = GetSize(p);
        m_TotalRequestedBytes -= size;
        m_NumAllocations--;
        char* top = GetHeader(p)->previous;
        while (top != nullptr && IsFreed(top))
            top = GetHeader(top)->previous;
        m_LastAlloc = top;
        m_FreeStart = top != nullptr ? top + GetSize(top) : m_Block;
        PoisonMemoryRange(m_FreeStart, size_t((char*)p + size - m_FreeStart));
    }
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // One header per live allocation, so the count is kept once.
    size_t GetBookKeepingMemorySize() const override { return m_NumAllocations * kHeaderSize; }
    void FrameMaintenance(bool cleanup) override;

    void ManageSize();
    // Only while the stack is empty; false when the system has no memory (the old block stays).
    bool SetBlockSize(size_t size);
    bool IsOverflowAllocation(const void* p) const;
    void UpdateShortFall(int64_t delta);

    size_t GetBlockSize() const { return m_BlockSize; }
    const char* GetBlock() const { return m_Block; }
    bool IsEmpty() const { return m_LastAlloc == nullptr; }
    uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }

    // True when p lies in the block's used part while the stack holds anything.
    bool InBlock(const void* p) const
    {
        return m_LastAlloc != nullptr && (const char*)p >= m_Block + kHeaderSize &&
               (const char*)p <= m_LastAlloc;
    }

    enum
    {
        kHeaderSize = 16
    };

  private:
    static uintptr_t AlignUp(uintptr_t value, size_t align)
    {
        return (value + align - 1) & ~(uintptr_t)(align - 1);
    }
    void* AllocateOverflow(size_t size, int align);
    // Makes payload (with room for its header below it) the new top.
    char* PushTop(char* payload, size_t size)
    {
        Header* header = GetHeader(payload);
        UnpoisonMemoryRange(header, sizeof(Header) + size);
        header->previous = m_LastAlloc;
        header->sizeAndFlag = (uint64_t)size << 1;
        m_LastAlloc = payload;
        m_FreeStart = payload + size;
        m_TotalRequestedBytes += size;
        m_NumAllocations++;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
        return payload;
    }
    bool TryDeallocateNotTop(void* p);

    struct Header
    {
        char* previous;
        uint64_t sizeAndFlag; // size << 1; bit 0 once freed out of order
    };
    static Header* GetHeader(const void* p) { return (Header*)((char*)p - sizeof(Header)); }
    static size_t GetSize(const void* p) { return (size_t)(GetHeader(p)->sizeAndFlag >> 1); }
    static bool IsFreed(const void* p) { return (GetHeader(p)->sizeAndFlag & 1) != 0; }
    char* FreeStart() const { return m_FreeStart; }

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc; // payload of the most recent live allocation, null when empty
    // The end of the top's payload (the block's start when empty): kept so that an allocation
    // does not wait on a read of the header the previous one has just written.
    char* m_FreeStart;
    uint64_t m_OverflowBytes;     // held in overflow allocations now
    uint64_t m_PeakOverflowBytes; // since the block last grew
};
