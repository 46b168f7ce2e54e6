/*
 * Maps each block on its own with mmap and fences it with protected pages, so that a stray access
 * faults on the spot. Allocate writes a Header right before the payload; freeing and size queries
 * start from the bare pointer and read that header back. The lock covers only the statistics
 * calls, as the placement counter is atomic.
 */
#include "Runtime/Allocator/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize((size_t)sysconf(_SC_PAGESIZE))
    , m_AllocationCounter(1)
{
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    const size_t page = m_PageSize;
    // Rounding down drops at most page - 1 bytes, so both guard pages, the header and the
    // alignment loss still fit. With 4096-byte pages, size 100 and align 16, slack is 12335 and
    // total is 12288.
    const size_t slack = (size_t)align + 3 * page + sizeof(Header) - 1;
    if (size > SIZE_MAX - slack)
        return nullptr;
    const size_t total = (size + slack) & ~(page - 1);
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    madvise(mapping, total, MADV_WILLNEED);

    char* start = (char*)mapping;
    const uint32_t placement = (uint32_t)__atomic_add_fetch(&m_AllocationCounter, 1, __ATOMIC_SEQ_CST) & 1;
    char* p;
    // In that example an end placement gives start + 8080 (8092 rounded down to 16), and the block
    // ends 12 bytes before the trailing page.
    if (placement)
        p = (char*)((uintptr_t)(start + total - page - size) & ~(uintptr_t)(align - 1));
    else
        p = start + page;

    Header header;
    header.size = size;
    header.offset = (uint64_t)(p - start);
    header.overhead = total - size;
    header.reserved = 0;
    header.tag = kTag | placement;
    // Must come before the mprotect calls: a block placed at the start has its header in the
    // leading page.
    memcpy(p - sizeof(Header), &header, sizeof(Header));

    {
        AutoLock lock(m_Lock);
        RegisterAllocationData(size, total - size);
    }
    mprotect(start, page, PROT_READ);
    mprotect(start + total - page, page, PROT_NONE);
    return p;
}

void DebugAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Header header;
    memcpy(&header, (char*)p - sizeof(Header), sizeof(Header));
    {
        AutoLock lock(m_Lock);
        RegisterDeallocationData(header.size, header.overhead);
    }
    char* start = (char*)p - header.offset;
    const size_t total = header.size + header.overhead;
    madvise(start, total, MADV_DONTNEED);
    mprotect(start, total, PROT_NONE);
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    void* block = Allocate(size, align);
    if (p == nullptr || block == nullptr)
        return block;
    // A failed allocation has returned above, with p still valid and unchanged.
    const size_t oldSize = GetPtrSize(p);
    memcpy(block, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return block;
}

bool DebugAllocator::Contains(const void* p) const
{
    uint32_t tag;
    memcpy(&tag, (const char*)p - 4, 4);
    return tag - kTag < 16;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    Header header;
    memcpy(&header, (const char*)p - sizeof(Header), sizeof(Header));
    return header.size;
}
