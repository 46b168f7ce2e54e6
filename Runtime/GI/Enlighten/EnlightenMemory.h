#pragma once

#include "PlatformDependent/Linux/GIKit/GeoCore.h"

// The kit's memory through the engine's memory manager, under the GI label; installed by the
// realtime GI runtime while it lives.
class EnlightenMemoryAllocator : public Geo::MemoryAllocator
{
  public:
    void* AlignedMalloc(size_t size, size_t alignment) override;
    void AlignedFree(void* pointer) override;
};
EnlightenMemoryAllocator& GetEnlightenMemoryAllocator();
