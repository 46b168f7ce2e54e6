#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>

// A diagnostic allocator: every block is its own anonymous mapping between a read-only leading
// page and an inaccessible trailing page. Consecutive blocks alternate between starting right
// after the leading page (catches underruns) and ending against the trailing page (catches
// overruns). Freed mappings stay reserved and inaccessible, so any later access faults.
class DebugAllocator : public BaseAllocator
{
  public:
    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // True when the word before p carries the block tag (any placement bit).
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    enum : uint32_t
    {
        kTag = 0xD09F00D0
    };

    // Directly before the payload; the tag is the last word so Contains reads only p - 4.
    struct Header
    {
        uint64_t size;     // requested size
        uint64_t offset;   // mapping start to payload
        uint64_t overhead; // mapping bytes minus size
        uint32_t reserved;
        uint32_t tag; // kTag | placement bit
    };

  private:
    size_t m_PageSize;
    Mutex m_Lock;            // statistics
    int m_AllocationCounter; // atomic; its low bit picks the placement
};
