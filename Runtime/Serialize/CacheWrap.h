#pragma once

// Stand-in for the block sinks and sources of the cached writer and reader; the serialization
// layer's file-backed caches join them here.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <string>

// Where a CachedWriter puts its bytes, one block at a time. The order of the virtual operations
// is the interface's own; keep it.
class CacheWriterBase
{
  public:
    virtual ~CacheWriterBase() {}

    // Called once all bytes are written; length is the number of bytes written.
    virtual bool CompleteWriting(size_t length) = 0;
    virtual bool WriteHeaderAndCloseFile(void* /*header*/, size_t /*offset*/, size_t /*size*/)
    {
        return false;
    }
    // The block's first byte and the byte past its end; the block stays valid until unlocked.
    virtual void LockCacheBlock(size_t block, UInt8** start, UInt8** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory() { return nullptr; }
};

// Where a CachedReader takes its bytes from, one block at a time. A block it cannot give comes
// back with null start and end.
class CacheReaderBase
{
  public:
    virtual ~CacheReaderBase() {}

    virtual void LockCacheBlock(size_t block, UInt8** start, UInt8** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
};

// A block source over blocks already in memory, owned elsewhere: blocks holds ceil(length /
// blockSize) pointers (null when length is 0) and is neither copied nor freed.
class MemoryCacherReadBlocks : public CacheReaderBase
{
  public:
    MemoryCacherReadBlocks(UInt8** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks)
        , m_Length(length)
        , m_BlockSize(blockSize)
    {
    }

    // The last block ends with the data, so no reader sees bytes past length.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override
    {
        if (m_Blocks == nullptr || m_BlockSize == 0 || block >= (m_Length + m_BlockSize - 1) / m_BlockSize)
        {
            *start = *end = nullptr;
            return;
        }
        const size_t left = m_Length - block * m_BlockSize;
        *start = m_Blocks[block];
        *end = *start + (left < m_BlockSize ? left : m_BlockSize);
    }
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Length; }

  private:
    UInt8** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
