#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

// Gives back memory handed over to a content that was not taken from the memory manager.
typedef void (*MemoryFileDataRelease)(void* data, UInt64 size);

// The bytes of one memory file, shared by the file's node and every file open on it. Each
// operation takes the content's own mutex. Bytes that were never written read as zeros.
class MemoryFileData : public ThreadSharedObject
{
  public:
    explicit MemoryFileData(MemLabelId label)
        : ThreadSharedObject(label)
    {
    }

    // Hands out the whole content as one contiguous block (null when empty) and keeps the
    // content's mutex until Unlock, which the same thread must call with the same pointer. False,
    // with the mutex released and nothing to unlock, when the block cannot be had.
    virtual bool Lock(void** data) = 0;
    virtual void Unlock(void* data) = 0;
    // Copies out up to size bytes from position; returns the count.
    virtual UInt64 Read(UInt64 position, UInt64 size, void* destination) = 0;
    // Copies in, growing the content; returns the count.
    virtual UInt64 Write(UInt64 position, UInt64 size, const void* source) = 0;
    // False when the content cannot take that length (it is unchanged then).
    virtual bool SetLength(UInt64 length) = 0;
    virtual UInt64 Size() = 0;
};

// One contiguous block: data handed over from elsewhere (used in place) or reserved storage.
class SingleBlockMemoryFileData : public MemoryFileData
{
  public:
    // With data and a size: refers to that memory, and frees it (label kMemFile, or through
    // release when given) on destruction when owned is set. Without data but with a size: that
    // much owned, empty storage.
    SingleBlockMemoryFileData(MemLabelId label, void* data, UInt64 size, bool owned,
                              MemoryFileDataRelease release = nullptr);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** data) override;
    void Unlock(void* data) override;
    UInt64 Read(UInt64 position, UInt64 size, void* destination) override;
    // Memory handed over cannot grow: a write is cut at its end.
    UInt64 Write(UInt64 position, UInt64 size, const void* source) override;
    bool SetLength(UInt64 length) override;
    UInt64 Size() override;

  private:
    // Moves the bytes into owned storage of the given capacity; false when it cannot be had.
    bool ReplaceStorage(size_t capacity);
    void ReleaseHandedOver();

    Mutex m_Mutex;               // guards everything below
    dynamic_array<UInt8> m_Data; // may refer to memory handed over
    void* m_HandedOver;          // the memory handed over with owned set, freed when replaced or destroyed
    UInt64 m_HandedOverSize;
    MemoryFileDataRelease m_Release; // null: m_HandedOver came from the memory manager
};

// Fixed-size blocks that never move once written; a block never written takes no memory.
class MultiBlocksMemoryFileData : public MemoryFileData
{
  public:
    enum
    {
        kDefaultBlockSize = 4096
    };

    // label: of the object, the block table and the blocks.
    explicit MultiBlocksMemoryFileData(MemLabelId label, UInt32 blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    // More than one block is copied into a new buffer; one block is handed out directly.
    bool Lock(void** data) override;
    void Unlock(void* data) override;
    UInt64 Read(UInt64 position, UInt64 size, void* destination) override;
    UInt64 Write(UInt64 position, UInt64 size, const void* source) override;
    bool SetLength(UInt64 length) override;
    UInt64 Size() override;

    // Tests: how many blocks hold memory.
    size_t GetAllocatedBlockCount();

  private:
    // Frees the blocks at and beyond count, then sizes the table (new entries null).
    bool AdjustBlocksCount(size_t count);

    MemLabelId m_BlockLabel;
    UInt32 m_BlockSize;
    Mutex m_Mutex;                  // guards everything below
    dynamic_array<UInt8*> m_Blocks; // null: never written, reads as zeros
    UInt64 m_Size;                  // allocated block bytes at and beyond m_Size are zero
};
