#include "Runtime/Allocator/MemoryManager.h"

#include <cstdlib>
#include <cstring>

// Temporary system-heap routing until the allocator set lands.

MemoryManager& GetMemoryManager()
{
    static MemoryManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        InitializeMemoryLabels();
        static MemoryManager s_Storage;
        s_Manager = &s_Storage;
    }
    return *s_Manager;
}

MemoryManager::MemoryManager() { memset(this, 0, sizeof(*this)); }
MemoryManager::~MemoryManager() {}

void* MemoryManager::Allocate(size_t size, int align, MemLabelId, int, const char*, int)
{
    if (size == 0)
        size = 1;
    align = ((align - 1) | 15) + 1;
    void* p = nullptr;
    if (posix_memalign(&p, align, size) != 0)
        return nullptr;
    return p;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    return realloc(ptr, size);
}

void MemoryManager::Deallocate(void* ptr, MemLabelId) { free(ptr); }
void MemoryManager::Deallocate(void* ptr) { free(ptr); }
void MemoryManager::StaticInitialize() {}
void MemoryManager::StaticDestroy() {}
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
void MemoryManager::ThreadTempAllocFrameMaintenance() {}

void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    void* p = GetMemoryManager().Allocate(count * size, align, label, options, file, line);
    if (p)
        memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void free_alloc_internal(void* ptr, MemLabelId label) { GetMemoryManager().Deallocate(ptr, label); }
void free_internal(void* ptr) { GetMemoryManager().Deallocate(ptr); }

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, 0, file, line);
}

void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    GetMemoryManager().Deallocate(ptr, label);
}

void PrintShortMemoryStats(std::string& out) { out += "Memory overview\n\n"; }

void* MemoryManager::LowLevelAllocate(size_t size) { return malloc(size); }
void* MemoryManager::LowLevelCAllocate(size_t count, size_t size)
{
    void* p = malloc(count * size);
    if (p)
        memset(p, 0, count * size);
    return p;
}
void* MemoryManager::LowLevelReallocate(void* ptr, size_t size, size_t) { return realloc(ptr, size); }
void MemoryManager::LowLevelFree(void* ptr, size_t)
{
    if (ptr)
        free(ptr);
}
