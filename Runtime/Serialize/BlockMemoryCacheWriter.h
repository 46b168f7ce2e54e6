#pragma once

// A block sink that keeps what is written in memory, in blocks of kBlockSize bytes under one
// memory label. Cloning writes each object here and reads it back from the same blocks; the
// blocks are kept from one writing to the next.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/dynamic_array.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
  public:
    enum
    {
        kBlockSize = 256,
        kBlockAlignment = 16,
        kInitialBlockCapacity = 256,
    };

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps exactly length / kBlockSize + 1 blocks.
    bool CompleteWriting(size_t length) override;
    // Makes blocks 0 to block exist; null start and end when a block cannot be allocated.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Length; }

    // The block pointers, for reading the bytes back (MemoryCacherReadBlocks); null when there
    // are none.
    UInt8** GetCacheBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

  private:
    bool ResizeBlocks(size_t count);

    size_t m_Length;
    int m_LockCount;
    MemLabelId m_Label;
    dynamic_array<UInt8*> m_Blocks;
};
