#include "Runtime/kinetra/memory/Allocator.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cstring>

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

namespace
{
template <class Block> bool StartsBefore(const Block& a, const Block& b)
{
    return a.start < b.start;
}
} // namespace

void* LineRecordingAllocator::Allocate(size_t size, size_t align)
{
    void* ptr = ORVEX_MALLOC_ALIGNED(m_Label, size, align);
    if (ptr == nullptr || m_BlockCount == kMaxBlocks)
        return ptr;
    const Block block{(uintptr_t)ptr, size};
    Block* at = std::upper_bound(m_Blocks, m_Blocks + m_BlockCount, block, StartsBefore<Block>);
    memmove(at + 1, at, (size_t)(m_Blocks + m_BlockCount - at) * sizeof(Block));
    *at = block;
    ++m_BlockCount;
    MakeRanges();
    return ptr;
}

void LineRecordingAllocator::Deallocate(void* ptr)
{
    const Block key{(uintptr_t)ptr, 0};
    Block* at = std::lower_bound(m_Blocks, m_Blocks + m_BlockCount, key, StartsBefore<Block>);
    if (at != m_Blocks + m_BlockCount && at->start == key.start)
    {
        memmove(at, at + 1, (size_t)(m_Blocks + m_BlockCount - at - 1) * sizeof(Block));
        --m_BlockCount;
        MakeRanges();
    }
    ORVEX_FREE(m_Label, ptr);
}

void LineRecordingAllocator::MakeRanges()
{
    // Neighbouring blocks and blocks sharing a line make one range.
    m_RangeCount = 0;
    uintptr_t first = 0, last = 0;
    bool open = false;
    const auto flush = [&]() {
        for (uintptr_t line = first; line <= last && m_RangeCount < kMaxRanges; line += kLinesMask + 1)
        {
            const uintptr_t more = std::min<uintptr_t>(kLinesMask, last - line);
            m_Ranges[m_RangeCount++] = (UInt64)((line << 6) | more);
        }
    };
    for (UInt32 i = 0; i < m_BlockCount; ++i)
    {
        if (m_Blocks[i].size == 0)
            continue;
        const uintptr_t begin = m_Blocks[i].start >> 6;
        const uintptr_t end = (m_Blocks[i].start + m_Blocks[i].size - 1) >> 6;
        if (open && begin <= last + 1)
        {
            last = std::max(last, end);
            continue;
        }
        if (open)
            flush();
        first = begin;
        last = end;
        open = true;
    }
    if (open)
        flush();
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
    m_Size = ((m_Size + align - 1) & ~(align - 1)) + size;
    if (align > m_Align)
        m_Align = align;
    return piece;
}
} // namespace memory
} // namespace kinetra
