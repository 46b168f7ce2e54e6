#pragma once

// The block sources and sinks under CachedReader and CachedWriter: they hand out fixed-size
// blocks of a file or a buffer, one at a time. The order of the virtual operations is the
// interfaces' own; keep it.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <cstring>
#include <string>

// The first and the last sizeof(Word) bytes of size (at least one word, at most two). Inlined into
// a reader whose target is an array behind a relative link, GCC 12 takes the link's own 8 bytes for
// the destination and reports an overflow that cannot happen.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
template <class Word> inline void CopyHeadAndTail(UInt8* out, const UInt8* in, size_t size)
{
    Word head, tail;
    memcpy(&head, in, sizeof(Word));
    memcpy(&tail, in + size - sizeof(Word), sizeof(Word));
    memcpy(out, &head, sizeof(Word));
    memcpy(out + size - sizeof(Word), &tail, sizeof(Word));
}
#pragma GCC diagnostic pop

// A copy between a cached reader or writer and its caller: short ones (names, small typeless
// blocks) inline, as the library call costs more than they do.
inline void CopyCacheBytes(void* to, const void* from, size_t size)
{
    UInt8* out = (UInt8*)to;
    const UInt8* in = (const UInt8*)from;
    if (size > 16)
        memcpy(out, in, size);
    else if (size >= 8)
        CopyHeadAndTail<UInt64>(out, in, size);
    else if (size >= 4)
        CopyHeadAndTail<UInt32>(out, in, size);
    else if (size > 0)
    {
        out[0] = in[0];
        out[size >> 1] = in[size >> 1];
        out[size - 1] = in[size - 1];
    }
}

// Where a CachedWriter puts its bytes, one block at a time.
class CacheWriterBase
{
  public:
    virtual ~CacheWriterBase() {}

    // Called once all bytes are written; finalSize is the number of bytes written.
    virtual bool CompleteWriting(size_t finalSize) = 0;
    virtual bool WriteHeaderAndCloseFile(void* /*header*/, size_t /*headerPosition*/, size_t /*headerSize*/)
    {
        return false;
    }
    // The block's first byte and the byte past its end; the block stays valid until unlocked.
    // A block that cannot be had comes back with null start and end.
    virtual void LockCacheBlock(size_t block, UInt8** start, UInt8** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Only sinks that are one piece of memory answer; others log and answer null.
    virtual void* GetAddressOfMemory();
};

// Where a CachedReader takes its bytes from, one block at a time. A block past the end, or one
// whose read failed, comes back empty (start equals end, or both null).
class MemoryCacheReader;

class CacheReaderBase
{
  public:
    virtual ~CacheReaderBase() {}

    // Copies size bytes from the absolute position, bypassing the blocks.
    virtual void DirectRead(void* data, size_t position, size_t size) = 0;
    virtual void LockCacheBlock(size_t block, UInt8** start, UInt8** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();

    // The source itself when it is a MemoryCacheReader, whose block calls a reader makes directly
    // (an indirect call costs about as much as the rest of setting up a reader); null otherwise.
    MemoryCacheReader* GetMemoryCacheReader() const { return m_MemoryCacheReader; }

  protected:
    MemoryCacheReader* m_MemoryCacheReader = nullptr;
};

// A direct read through block locking, for any source: copies [position, position + size) block
// by block. Bytes a block cannot give are zero.
void ReadFileCache(CacheReaderBase& source, void* data, size_t position, size_t size);

// A block source over blocks already in memory, owned elsewhere: blocks holds ceil(length /
// blockSize) pointers (may be null when length is 0) and is neither copied nor freed.
class MemoryCacherReadBlocks : public CacheReaderBase
{
  public:
    MemoryCacherReadBlocks(UInt8** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks)
        , m_Length(length)
        , m_BlockSize(blockSize)
    {
    }

    void DirectRead(void* data, size_t position, size_t size) override
    {
        ReadFileCache(*this, data, position, size);
    }
    // The last block ends with the data, so no reader sees bytes past length.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

  private:
    UInt8** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
