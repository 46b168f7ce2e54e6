/*
 * Flattens an animator's memory and what it links by serialising it into a temporary blob, then
 * copies the bytes into a single block from the caller's allocator.
 */
#include "Runtime/Animation/AvatarMemoryBlob.h"

#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/kinetra/animation/AvatarMemoryTransfer.h"

#include <cstring>

kinetra::animation::AvatarMemory* CopyBlob(kinetra::animation::AvatarMemory& memory,
                                           kinetra::memory::Allocator& allocator, size_t& size)
{
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    writer.Transfer(memory, "Base");
    size = blob.size();
    // The blob is temporary and goes away on return, hence the second copy.
    void* copy = allocator.Allocate(blob.size(), 16);
    if (copy != nullptr)
        std::memcpy(copy, blob.data(), blob.size());
    return static_cast<kinetra::animation::AvatarMemory*>(copy);
}
