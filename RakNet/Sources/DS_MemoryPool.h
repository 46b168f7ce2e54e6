#pragma once

// Blocks of one element's size, each allocated and freed alone through the transport's hooks; the
// pool caches nothing (page size and clearing have no effect). Blocks are not constructed.
#include "RakNet/Sources/RakMemoryOverride.h"

namespace DataStructures
{
template <class MemoryBlockType> class MemoryPool
{
  public:
    void SetPageSize(int) {}
    MemoryBlockType* Allocate(const char* file, unsigned int line)
    {
        return (MemoryBlockType*)rakMalloc_Ex(sizeof(MemoryBlockType), file, line);
    }
    void Release(MemoryBlockType* m, const char* file, unsigned int line) { rakFree_Ex(m, file, line); }
    void Clear(const char*, unsigned int) {}
};
} // namespace DataStructures
