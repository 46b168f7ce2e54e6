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

SizingAllocator::~SizingAllocator()
{
    while (m_Pieces != nullptr)
    {
        void* next = *(void**)m_Pieces;
        ORVEX_FREE(kMemTempAlloc, m_Pieces);
        m_Pieces = next;
    }
}

void* SizingAllocator::Allocate(size_t size, size_t align)
{
    // The link sits in front of the served bytes, in a header of one alignment unit.
    const size_t header = align > sizeof(void*) ? align : sizeof(void*);
    if (size > ~(size_t)0 - header - align)
        return nullptr;
    UInt8* piece = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemTempAlloc, header + size, header);
    if (piece == nullptr)
        return nullptr;
    *(void**)piece = m_Pieces;
    m_Pieces = piece;
    m_Size = ((m_Size + align - 1) & ~(align - 1)) + size;
    if (align > m_Align)
        m_Align = align;
    return piece + header;
}
} // namespace memory
} // namespace kinetra
