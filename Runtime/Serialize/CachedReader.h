#pragma once

// Stand-in for the serialization layer's buffered reader over a block source.

#include "Runtime/Serialize/CacheWrap.h"

#include <cstring>

// Reads size bytes from start of a block source, locking one block at a time. A read that would
// pass the end, or needs a block the source cannot give, copies nothing past what it had and
// answers false.
class CachedReader
{
  public:
    CachedReader() {}
    ~CachedReader() { End(); }
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    void InitRead(CacheReaderBase& source, size_t start, size_t size);
    // Hands the held block back; the reader reads nothing more until InitRead.
    void End();

    bool Read(void* data, size_t size)
    {
        if (size <= (size_t)(m_CacheEnd - m_Cursor))
        {
            if (size != 0)
                memcpy(data, m_Cursor, size);
            m_Cursor += size;
            return true;
        }
        return UpdateReadCache(data, size);
    }
    // The slow path of Read: takes the rest of the block and goes on in the following ones.
    bool UpdateReadCache(void* data, size_t size);

    size_t GetPosition() const { return m_BlockBase + (size_t)(m_Cursor - m_CacheStart); }
    size_t GetEnd() const { return m_End; }

  private:
    bool LockBlockAt(size_t position);
    void ReleaseBlock();

    CacheReaderBase* m_Source = nullptr;
    size_t m_Block = 0;
    size_t m_BlockBase = 0; // stream position of m_CacheStart (of the cursor when no block is held)
    size_t m_End = 0;
    UInt8* m_CacheStart = nullptr;
    UInt8* m_Cursor = nullptr;
    UInt8* m_CacheEnd = nullptr; // never past m_End
    bool m_Locked = false;
};

// Kept inline: the transfer headers are used without the library that holds this folder.
inline void CachedReader::InitRead(CacheReaderBase& source, size_t start, size_t size)
{
    End();
    m_Source = &source;
    m_BlockBase = start;
    m_End = start + size;
}

inline void CachedReader::End()
{
    ReleaseBlock();
    m_Source = nullptr;
    m_End = m_BlockBase;
}

inline bool CachedReader::UpdateReadCache(void* data, size_t size)
{
    if (m_Source == nullptr || size > m_End - GetPosition())
        return false;
    UInt8* bytes = (UInt8*)data;
    while (size > 0)
    {
        if (m_Cursor == m_CacheEnd && !LockBlockAt(GetPosition()))
            return false;
        size_t count = (size_t)(m_CacheEnd - m_Cursor);
        if (count > size)
            count = size;
        memcpy(bytes, m_Cursor, count);
        m_Cursor += count;
        bytes += count;
        size -= count;
    }
    return true;
}

inline bool CachedReader::LockBlockAt(size_t position)
{
    ReleaseBlock();
    const size_t blockSize = m_Source->GetCacheSize();
    if (blockSize == 0)
        return false;
    const size_t block = position / blockSize;
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    m_Source->LockCacheBlock(block, &start, &end);
    if (start == nullptr || (size_t)(end - start) <= position - block * blockSize)
    {
        if (start != nullptr)
            m_Source->UnlockCacheBlock(block);
        return false;
    }
    m_Block = block;
    m_BlockBase = block * blockSize;
    m_CacheStart = start;
    m_Cursor = start + (position - m_BlockBase);
    m_CacheEnd = (size_t)(end - start) > m_End - m_BlockBase ? start + (m_End - m_BlockBase) : end;
    m_Locked = true;
    return true;
}

inline void CachedReader::ReleaseBlock()
{
    const size_t position = GetPosition();
    if (m_Locked)
        m_Source->UnlockCacheBlock(m_Block);
    m_Locked = false;
    m_BlockBase = position;
    m_CacheStart = m_Cursor = m_CacheEnd = nullptr;
}
