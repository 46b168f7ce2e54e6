#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bits 0-23: an index usable into the caller's arrays; bits 24-31: a version that changes each
// time the index is handed out again, so stale IDs can be told from live ones.
typedef UInt32 UniqueSmallID;

// Hands out small recycled indices with versions. Not thread-safe: one owner, one thread.
// Destroying an ID twice, or one that was never created, corrupts the free stack.
class UniqueIDGenerator
{
  public:
    enum
    {
        kIndexMask = 0x00FFFFFF,
        kVersionShift = 24,
    };

    explicit UniqueIDGenerator(MemLabelId label);

    UniqueSmallID CreateID();
    void DestroyID(UniqueSmallID id);
    // True when id is in use with the same version.
    bool Exists(UniqueSmallID id) const;

    // Bare indices for callers that need no version check.
    unsigned CreatePureIndex() { return CreateID() & kIndexMask; }
    void DestroyPureIndex(unsigned index) { DestroyID(index); }

    // Frees every entry in use without resetting versions; IDs handed out before stay stale.
    void DestroyAllIndices();

    // Frees the table. The generator must be constructed again before further use.
    void Cleanup();

  private:
    // An entry in use holds exactly the ID handed out; a free entry holds the next free index
    // in its low bits and keeps its version. Entry 0 is reserved so no valid ID has index 0.
    dynamic_array<UInt32> m_Entries;
    UInt32 m_FreeHead; // equal to the entry count when no entry is free
};
