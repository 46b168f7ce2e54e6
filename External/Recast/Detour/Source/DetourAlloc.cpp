/*
 * Sends allocations through replaceable function pointers, with separate pairs for lasting and
 * temporary blocks, which start out as the C library's functions. The pointers are plain globals
 * without a lock, and a block is released by whichever function is set at that moment, so hooks
 * belong in place before the first allocation.
 */
#include "External/Recast/Detour/Source/DetourAlloc.h"

#include <cstdlib>

namespace
{
void* DefaultAlloc(int size)
{
    return std::malloc((size_t)size);
}
void DefaultFree(void* ptr)
{
    std::free(ptr);
}
void* DefaultRealloc(void* ptr, int size)
{
    return std::realloc(ptr, (size_t)size);
}

dtAllocFunc* s_AllocFunc = DefaultAlloc;
dtFreeFunc* s_FreeFunc = DefaultFree;
dtAllocFunc* s_AllocTempFunc = DefaultAlloc;
dtFreeFunc* s_FreeTempFunc = DefaultFree;
dtReallocFunc* s_ReallocFunc = DefaultRealloc;
} // namespace

void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc,
                      dtFreeFunc* freeTempFunc, dtReallocFunc* reallocFunc)
{
    // A hook left null keeps the C library's function rather than calling null later.
    s_AllocFunc = allocFunc ? allocFunc : DefaultAlloc;
    s_FreeFunc = freeFunc ? freeFunc : DefaultFree;
    s_AllocTempFunc = allocTempFunc ? allocTempFunc : DefaultAlloc;
    s_FreeTempFunc = freeTempFunc ? freeTempFunc : DefaultFree;
    s_ReallocFunc = reallocFunc ? reallocFunc : DefaultRealloc;
}

void* dtAlloc(int size)
{
    // A negative size is refused here because the default's cast to size_t would turn -1 into an
    // enormous request.
    return size < 0 ? nullptr : s_AllocFunc(size);
}

void* dtRealloc(void* ptr, int size)
{
    // On a negative size the old block is neither freed nor moved, so the caller still owns it.
    return size < 0 ? nullptr : s_ReallocFunc(ptr, size);
}

void dtFree(void* ptr)
{
    // A custom free function is never handed null from here.
    if (ptr)
        s_FreeFunc(ptr);
}

void* dtAllocTemp(int size)
{
    return size < 0 ? nullptr : s_AllocTempFunc(size);
}

void dtFreeTemp(void* ptr)
{
    if (ptr)
        s_FreeTempFunc(ptr);
}
