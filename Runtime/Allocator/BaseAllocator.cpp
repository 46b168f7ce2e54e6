/*
 * Numbers the allocators, keeps their memory counters, and builds a checked free and a moving
 * resize on the derived class's own Allocate, Deallocate, Contains and GetPtrSize.
 */
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>
#include <cstring>

// Identifiers come from one counter shared by all allocators; the first allocator gets 17.
static std::atomic<int> g_IncrementIdentifier(16);

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(++g_IncrementIdentifier)
    , m_NumAllocations(0)
    , m_TotalRequestedBytes(0)
    , m_TotalReservedMemory(0)
    , m_PeakRequestedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

void* BaseAllocator::ReallocateByMoving(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    const size_t oldSize = GetPtrSize(p);
    // The mask test needs align to be a power of two. Shrinking stays in place: 100 bytes cut to
    // 40 return p if it is aligned.
    if (oldSize >= size && ((uintptr_t)p & uintptr_t(align - 1)) == 0)
        return p;
    void* q = Allocate(size, align);
    // The old block is neither freed nor changed, so the caller still owns p.
    if (q == nullptr)
        return nullptr;
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

void BaseAllocator::RegisterAllocationData(size_t requestedSize, size_t overhead)
{
    m_TotalRequestedBytes += requestedSize;
    m_BookKeepingMemoryUsage += overhead;
    m_TotalReservedMemory += requestedSize + overhead;
    m_NumAllocations++;
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

void BaseAllocator::RegisterDeallocationData(size_t requestedSize, size_t overhead)
{
    // Both sizes must equal those registered at allocation, or the unsigned totals drift and can
    // wrap.
    m_TotalRequestedBytes -= requestedSize;
    m_BookKeepingMemoryUsage -= overhead;
    m_TotalReservedMemory -= requestedSize + overhead;
    m_NumAllocations--;
}
