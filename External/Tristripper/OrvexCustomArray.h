#pragma once

// A growable byte buffer made of a chain of blocks, each twice the size of the one before, so
// stored values never move until Collapse copies them into one contiguous buffer.

#include "Runtime/Utilities/Types.h"

class CustomArray
{
  public:
    struct CustomCell
    {
        CustomCell* next;
        UInt8* data;
        UInt32 size;     // bytes used
        UInt32 capacity; // bytes
    };

    explicit CustomArray(UInt32 startSize = 4096);
    ~CustomArray();
    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;

    CustomArray& StoreU32(UInt32 value);
    // Appends a block of twice the current one's capacity when that many bytes do not fit.
    CustomArray& CheckArray(UInt32 bytes);
    // Appends a block of twice the given block's capacity, or of size bytes without a block.
    CustomArray& NewBlock(CustomCell* previous, UInt32 size);
    UInt32 GetOffset() const;
    // Copies every used byte into the given buffer, or into an owned one it returns; null when
    // nothing is stored.
    void* Collapse(void* buffer = nullptr);
    const CustomCell* GetFirstBlock() const { return m_First; }

  private:
    CustomCell* m_First = nullptr;
    CustomCell* m_Current = nullptr;
    UInt8* m_Collapsed = nullptr; // owned
};
