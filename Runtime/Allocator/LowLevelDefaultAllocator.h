#pragma once

#include "Runtime/Allocator/MemoryManager.h"

// The system-heap policy the heap allocators take all their own memory from. The system heap
// returns 16-byte-aligned memory on this platform.
class LowLevelAllocator
{
public:
    static void* Malloc(size_t size) { return MemoryManager::LowLevelAllocate(size); }
    static void* Realloc(void* p, size_t size, size_t oldSize) { return MemoryManager::LowLevelReallocate(p, size, oldSize); }
    static void Free(void* p, size_t size) { MemoryManager::LowLevelFree(p, size); }
};
