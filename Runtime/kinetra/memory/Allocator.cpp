/*
 * Serves one allocation interface in three ways: through a memory label, from a fixed buffer, and
 * from chained temporary regions while totalling the size one block would need. The last two must
 * round offsets alike, because MakeInOneBlock fills in place a block that a sizing run measured.
 */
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
    // Comparing size with the room left, rather than start + size with m_Size, keeps a huge size
    // from wrapping past the check.
    if (start < used || start > m_Size || size > m_Size - start)
        return nullptr;
    m_Current = m_Start + start + size;
    return m_Start + start;
}

namespace
{
const size_t kFirstRegionSize = 16 * 1024;
const size_t kRegionAlign = 16;
const size_t kRegionHeader = kRegionAlign; // the link to the region before

UInt8* AlignUp(UInt8* p, size_t align)
{
    return (UInt8*)(((uintptr_t)p + align - 1) & ~(uintptr_t)(align - 1));
}
} // namespace

SizingAllocator::~SizingAllocator()
{
    while (m_Region != nullptr)
    {
        // The link lives inside the region, so it is read before the region is freed.
        void* next = *(void**)m_Region;
        ORVEX_FREE(kMemTempAlloc, m_Region);
        m_Region = (UInt8*)next;
    }
}

void* SizingAllocator::Allocate(size_t size, size_t align)
{
    // The set-up writes into what it is given, so the pieces are real memory: bumped through a few
    // regions, each twice the one before, rather than one heap block apiece.
    if (size > ~(size_t)0 / 2 - kRegionHeader - align)
        return nullptr;
    UInt8* piece = m_Region != nullptr ? AlignUp(m_Cursor, align) : nullptr;
    if (piece == nullptr || piece > m_End || size > (size_t)(m_End - piece))
    {
        // A full align is added as worst-case padding, since the region itself is only 16-aligned.
        const size_t needed = kRegionHeader + align + size;
        size_t regionSize = m_Region != nullptr ? 2 * (size_t)(m_End - m_Region) : kFirstRegionSize;
        if (regionSize < needed)
            regionSize = needed;
        UInt8* region = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemTempAlloc, regionSize, kRegionAlign);
        if (region == nullptr)
            return nullptr;
        *(void**)region = m_Region;
        m_Region = region;
        m_End = region + regionSize;
        piece = AlignUp(region + kRegionHeader, align);
    }
    m_Cursor = piece + size;
    // Rounds the running total, not the piece's address, so region changes leave no trace: 20
    // bytes, then 8 at align 16, give 32 + 8 = 40.
    m_Size = ((m_Size + align - 1) & ~(align - 1)) + size;
    if (align > m_Align)
        m_Align = align;
    return piece;
}
} // namespace memory
} // namespace kinetra
