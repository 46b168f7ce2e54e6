#include "RakNet/Sources/RakMemoryOverride.h"

#include <cstdlib>

namespace
{
void* DefaultMalloc(size_t size)
{
    return malloc(size);
}
void* DefaultRealloc(void* p, size_t size)
{
    return realloc(p, size);
}
void DefaultFree(void* p)
{
    free(p);
}
void* DefaultMalloc_Ex(size_t size, const char*, unsigned int)
{
    return malloc(size);
}
void* DefaultRealloc_Ex(void* p, size_t size, const char*, unsigned int)
{
    return realloc(p, size);
}
void DefaultFree_Ex(void* p, const char*, unsigned int)
{
    free(p);
}
void DefaultOutOfMemoryHandler(const char*, const long) {}
void* DefaultMMap(size_t)
{
    return nullptr;
}
int DefaultMUnmap(void*, size_t)
{
    return 0;
}
} // namespace

void* (*rakMalloc)(size_t size) = DefaultMalloc;
void* (*rakRealloc)(void* p, size_t size) = DefaultRealloc;
void (*rakFree)(void* p) = DefaultFree;
void* (*rakMalloc_Ex)(size_t size, const char* file, unsigned int line) = DefaultMalloc_Ex;
void* (*rakRealloc_Ex)(void* p, size_t size, const char* file, unsigned int line) = DefaultRealloc_Ex;
void (*rakFree_Ex)(void* p, const char* file, unsigned int line) = DefaultFree_Ex;
void (*notifyOutOfMemory)(const char* file, const long line) = DefaultOutOfMemoryHandler;
void* (*dlMallocMMap)(size_t size) = DefaultMMap;
void* (*dlMallocDirectMMap)(size_t size) = DefaultMMap;
int (*dlMallocMUnmap)(void* p, size_t size) = DefaultMUnmap;

void SetMalloc(void* (*userFunction)(size_t size))
{
    rakMalloc = userFunction;
}
void SetRealloc(void* (*userFunction)(void* p, size_t size))
{
    rakRealloc = userFunction;
}
void SetFree(void (*userFunction)(void* p))
{
    rakFree = userFunction;
}
void SetMalloc_Ex(void* (*userFunction)(size_t size, const char* file, unsigned int line))
{
    rakMalloc_Ex = userFunction;
}
void SetRealloc_Ex(void* (*userFunction)(void* p, size_t size, const char* file, unsigned int line))
{
    rakRealloc_Ex = userFunction;
}
void SetFree_Ex(void (*userFunction)(void* p, const char* file, unsigned int line))
{
    rakFree_Ex = userFunction;
}
void SetNotifyOutOfMemory(void (*userFunction)(const char* file, const long line))
{
    notifyOutOfMemory = userFunction;
}
void SetDLMallocMMap(void* (*userFunction)(size_t size))
{
    dlMallocMMap = userFunction;
}
void SetDLMallocDirectMMap(void* (*userFunction)(size_t size))
{
    dlMallocDirectMMap = userFunction;
}
void SetDLMallocMUnmap(int (*userFunction)(void* p, size_t size))
{
    dlMallocMUnmap = userFunction;
}

RakMallocFunction GetMalloc()
{
    return rakMalloc;
}
RakReallocFunction GetRealloc()
{
    return rakRealloc;
}
RakFreeFunction GetFree()
{
    return rakFree;
}
RakMallocExFunction GetMalloc_Ex()
{
    return rakMalloc_Ex;
}
RakReallocExFunction GetRealloc_Ex()
{
    return rakRealloc_Ex;
}
RakFreeExFunction GetFree_Ex()
{
    return rakFree_Ex;
}
RakMMapFunction GetDLMallocMMap()
{
    return dlMallocMMap;
}
RakMMapFunction GetDLMallocDirectMMap()
{
    return dlMallocDirectMMap;
}
RakMUnmapFunction GetDLMallocMUnmap()
{
    return dlMallocMUnmap;
}

void UseRaknetFixedHeap(size_t, void* (*)(size_t), void* (*)(size_t), int (*)(void*, size_t)) {}
void FreeRakNetFixedHeap() {}
void* _DLMalloc(size_t)
{
    return nullptr;
}
void* _DLRealloc(void*, size_t)
{
    return nullptr;
}
void _DLFree(void*) {}
void* _DLMalloc_Ex(size_t, const char*, unsigned int)
{
    return nullptr;
}
void* _DLRealloc_Ex(void*, size_t, const char*, unsigned int)
{
    return nullptr;
}
void _DLFree_Ex(void*, const char*, unsigned int) {}
