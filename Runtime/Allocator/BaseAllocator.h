#pragma once

#include <cstddef>
#include <cstdint>

// The interface every allocator implements; the memory manager routes requests through it by
// label. Keeps the statistics every allocator reports. Each allocator updates the counters under
// its own lock, or atomically where it has none.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees p when this allocator owns it; answers whether it did.
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    // The requested size of a live block.
    virtual size_t GetPtrSize(const void* p) const = 0;

    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedMemory; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual size_t GetNumberOfAllocations() const { return m_NumAllocations; }

    virtual void GetFreeBlockCount(int* /*freeCount*/, int /*size*/) {}
    virtual void GetUsedBlockCount(int* /*usedCount*/, int /*size*/) {}

    virtual void ThreadInitialize(BaseAllocator* /*allocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool /*cleanup*/) {}
    virtual bool IsDelayedRelease() const { return false; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Reallocate for allocators that cannot resize in place: keeps p while it is large enough and
    // aligned, else moves the contents to a new block and frees p.
    void* ReallocateByMoving(void* p, size_t size, int align);

    // Statistics helpers for allocators that keep the base counters.
    void RegisterAllocationData(size_t requestedSize, size_t overhead);
    void RegisterDeallocationData(size_t requestedSize, size_t overhead);

    const char* m_Name;             // not owned
    int m_AllocatorIdentifier;      // unique per allocator object
    size_t m_NumAllocations;        // live blocks
    size_t m_TotalRequestedBytes;   // sum of requested sizes of live blocks
    size_t m_TotalReservedMemory;   // obtained from below: blocks plus overhead, or pools
    size_t m_PeakRequestedBytes;    // highest value m_TotalRequestedBytes has reached
    size_t m_BookKeepingMemoryUsage;// headers and internal structures
};
