#pragma once

// An animator's per-instance memory copied into one position-independent block (the recorder keeps
// frames so, and restores them in place through an InPlaceAllocator).

#include <cstddef>

namespace kinetra
{
namespace memory
{
class Allocator;
}
namespace animation
{
struct AvatarMemory;
}
} // namespace kinetra

// The copy of memory and everything it links (its controller memory among them) in one block from
// allocator, or null when the allocator has no room; size is the block's length either way.
kinetra::animation::AvatarMemory* CopyBlob(kinetra::animation::AvatarMemory& memory,
                                           kinetra::memory::Allocator& allocator, size_t& size);
