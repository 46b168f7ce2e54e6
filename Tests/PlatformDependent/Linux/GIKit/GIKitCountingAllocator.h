#pragma once

// Counts the blocks that pass through it, over the kit's default allocator.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

class GIKitCountingAllocator : public Geo::MemoryAllocator
{
  public:
    int live = 0;
    void* AlignedMalloc(size_t size, size_t alignment) override
    {
        ++live;
        return m_Ansi.AlignedMalloc(size, alignment);
    }
    void AlignedFree(void* pointer) override
    {
        --live;
        m_Ansi.AlignedFree(pointer);
    }

  private:
    Geo::AnsiAllocator m_Ansi;
};
