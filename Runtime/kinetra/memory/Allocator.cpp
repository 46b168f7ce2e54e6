#include "Runtime/kinetra/memory/Allocator.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace kinetra
{
namespace memory
{
void* KinetraAllocator::Allocate(size_t size, size_t align)
{
    return ORVEX_MALLOC_ALIGNED(m_Label, size, align);
}

void KinetraAllocator::Deallocate(void* ptr)
{
    ORVEX_FREE(m_Label, ptr);
}

void* InPlaceAllocator::Allocate(size_t size, size_t align)
{
    const size_t used = GetUsed();
    const size_t start = (((uintptr_t)m_Current + align - 1) & ~(uintptr_t)(align - 1)) - (uintptr_t)m_Start;
    if (start < used || start > m_Size || size > m_Size - start)
        return nullptr;
    m_Current = m_Start + start + size;
    return m_Start + start;
}
} // namespace memory
} // namespace kinetra
