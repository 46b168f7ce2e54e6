#pragma once

// Block sink over a growable byte array, in 256-byte blocks. The array grows as blocks are
// locked and is cut to the written size when writing completes.

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheWriter : public CacheWriterBase
{
  public:
    enum
    {
        kCacheSize = 256
    };
    explicit MemoryCacheWriter(dynamic_array<UInt8>& data)
        : m_Data(data)
        , m_LockCount(0)
    {
    }
    ~MemoryCacheWriter() override;

    // Sets the array's size to finalSize and, when it owns its memory, its capacity too.
    bool CompleteWriting(size_t finalSize) override;
    // Grows the array to hold the block; null start and end when memory cannot be had.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }

    int GetLockCount() const { return m_LockCount; }

  private:
    dynamic_array<UInt8>& m_Data;
    int m_LockCount;
};
