#pragma once

// Stand-in for the serialization layer's buffered writer over a block sink.

#include "Runtime/Serialize/CacheWrap.h"

#include <cstring>

// Copies bytes into the sink's blocks, locking one block at a time. A block is locked only when
// a byte goes into it, so writing may go on after CompleteWriting (from the same position).
class CachedWriter
{
  public:
    CachedWriter() {}
    ~CachedWriter() { ReleaseBlock(); }
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Attaches the writer to sink at position 0.
    void InitWrite(CacheWriterBase& sink);

    void Write(const void* data, size_t size)
    {
        if (size <= (size_t)(m_CacheEnd - m_Cursor))
        {
            if (size != 0)
                memcpy(m_Cursor, data, size);
            m_Cursor += size;
            return;
        }
        UpdateWriteCache(data, size);
    }
    // The slow path of Write: fills the rest of the block and goes on in the following ones.
    void UpdateWriteCache(const void* data, size_t size);

    // Hands the last block back and tells the sink the length; false when the sink refuses or a
    // block could not be had (the bytes meant for it were dropped).
    bool CompleteWriting();

    size_t GetPosition() const { return m_BlockBase + (size_t)(m_Cursor - m_CacheStart); }
    CacheWriterBase* GetCacheWriter() const { return m_Sink; }
    bool HasFailed() const { return m_Failed; }

  private:
    bool LockBlockAt(size_t position);
    void ReleaseBlock();

    CacheWriterBase* m_Sink = nullptr;
    size_t m_Block = 0;
    size_t m_BlockBase = 0; // stream position of m_CacheStart (of the cursor when no block is held)
    UInt8* m_CacheStart = nullptr;
    UInt8* m_Cursor = nullptr;
    UInt8* m_CacheEnd = nullptr;
    bool m_Locked = false;
    bool m_Failed = false;
};

// Kept inline: the transfer headers are used without the library that holds this folder.
inline void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    ReleaseBlock();
    m_Sink = &sink;
    m_BlockBase = 0;
    m_Failed = false;
}

inline void CachedWriter::UpdateWriteCache(const void* data, size_t size)
{
    // Once a block could not be had, later bytes would land at the wrong positions.
    if (m_Failed)
        return;
    const UInt8* bytes = (const UInt8*)data;
    while (size > 0)
    {
        if (m_Cursor == m_CacheEnd && !LockBlockAt(GetPosition()))
        {
            m_Failed = true;
            return;
        }
        size_t count = (size_t)(m_CacheEnd - m_Cursor);
        if (count > size)
            count = size;
        memcpy(m_Cursor, bytes, count);
        m_Cursor += count;
        bytes += count;
        size -= count;
    }
}

inline bool CachedWriter::CompleteWriting()
{
    if (m_Sink == nullptr)
        return false;
    const size_t length = GetPosition();
    ReleaseBlock();
    const bool written = m_Sink->CompleteWriting(length);
    return written && !m_Failed;
}

inline bool CachedWriter::LockBlockAt(size_t position)
{
    ReleaseBlock();
    if (m_Sink == nullptr || m_Sink->GetCacheSize() == 0)
        return false;
    const size_t blockSize = m_Sink->GetCacheSize();
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    m_Sink->LockCacheBlock(position / blockSize, &start, &end);
    if (start == nullptr || (size_t)(end - start) <= position % blockSize)
    {
        if (start != nullptr)
            m_Sink->UnlockCacheBlock(position / blockSize);
        return false;
    }
    m_Block = position / blockSize;
    m_BlockBase = m_Block * blockSize;
    m_CacheStart = start;
    m_Cursor = start + (position - m_BlockBase);
    m_CacheEnd = end;
    m_Locked = true;
    return true;
}

inline void CachedWriter::ReleaseBlock()
{
    const size_t position = GetPosition();
    if (m_Locked)
        m_Sink->UnlockCacheBlock(m_Block);
    m_Locked = false;
    m_BlockBase = position;
    m_CacheStart = m_Cursor = m_CacheEnd = nullptr;
}
