/*
 * Routes the kit's aligned allocations and frees to the engine heap under one label, through a
 * single shared instance built on first use.
 */
#include "Runtime/GI/Enlighten/EnlightenMemory.h"

#include "Runtime/Allocator/MemoryMacros.h"

void* EnlightenMemoryAllocator::AlignedMalloc(size_t size, size_t alignment)
{
    return ORVEX_MALLOC_ALIGNED(kMemGI, size, alignment);
}

void EnlightenMemoryAllocator::AlignedFree(void* pointer)
{
    if (pointer != nullptr)
        ORVEX_FREE(kMemGI, pointer);
}

EnlightenMemoryAllocator& GetEnlightenMemoryAllocator()
{
    static EnlightenMemoryAllocator allocator;
    return allocator;
}
