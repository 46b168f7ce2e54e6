/*
 * Moves a byte stream into a sink's fixed-size blocks while holding one block at a time. Inline
 * writes use the room between cursor and block end; what does not fit goes through WriteSlow and
 * UpdateWriteCache, which change blocks through LockBlock. InitWrite has to come first and
 * CompleteWriting last. After a failed lock or after completion the room is zero, so later bytes
 * reach the slow path and are dropped there.
 */
#include "Runtime/Serialize/CachedWriter.h"

namespace
{
// Where the cursor stands while no block is held, so the inline path never sees null.
UInt8 s_EmptyWindow[1];
} // namespace

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    InitActiveWriter(m_Active, sink);
}

void CachedWriter::InitActiveWriter(ActiveWriter& activeWriter, CacheWriterBase& sink)
{
    // A block still held from an earlier sink goes back before m_Active, which knows that sink and
    // block, is overwritten.
    if (m_Locked && m_Active.cacheWriter != nullptr)
        m_Active.cacheWriter->UnlockCacheBlock(m_Active.block);
    m_Locked = false;
    m_Failed = false;
    m_Completed = false;
    activeWriter = ActiveWriter();
    activeWriter.cacheWriter = &sink;
    // The caller may pass m_Active itself, as InitWrite does; a separate struct receives a copy of
    // the state once block 0 is locked.
    if (&activeWriter != &m_Active)
        m_Active = activeWriter;
    m_CacheSize = sink.GetCacheSize();
    LockBlock(0);
    if (&activeWriter != &m_Active)
        activeWriter = m_Active;
}

bool CachedWriter::LockBlock(size_t block)
{
    CacheWriterBase* sink = m_Active.cacheWriter;
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    if (m_CacheSize != 0)
        sink->LockCacheBlock(block, &start, &end);
    m_Active.block = block;
    if (start == nullptr || end <= start)
    {
        // Later bytes would land at wrong positions: the writer drops everything from here.
        m_Failed = true;
        m_Locked = false;
        m_Active.cacheStart = m_Active.cacheEnd = m_Active.cursor = s_EmptyWindow;
        return false;
    }
    m_Locked = true;
    m_Active.cacheStart = m_Active.cursor = start;
    m_Active.cacheEnd = end;
    return true;
}

void CachedWriter::WriteSlow(const void* data, size_t size)
{
    const UInt8* bytes = (const UInt8*)data;
    while (size > 0 && !m_Failed && !m_Completed)
    {
        const size_t piece = size < m_CacheSize ? size : m_CacheSize;
        UpdateWriteCache(bytes, piece);
        bytes += piece;
        size -= piece;
    }
}

void CachedWriter::UpdateWriteCache(const void* data, size_t size)
{
    if (size > m_CacheSize || m_Failed)
        return;
    const UInt8* bytes = (const UInt8*)data;
    // With 16-byte blocks and the cursor at 12, a write of 10 puts 4 bytes here and 6 into the
    // next block. A write of exactly 4 leaves the full block locked until more bytes come.
    size_t first = (size_t)(m_Active.cacheEnd - m_Active.cursor);
    if (first > size)
        first = size;
    CopyCacheBytes(m_Active.cursor, bytes, first);
    m_Active.cursor += first;
    if (first == size)
        return;
    // The block is full: the rest goes to the start of the next one.
    m_Active.cacheWriter->UnlockCacheBlock(m_Active.block);
    m_Locked = false;
    if (!LockBlock(m_Active.block + 1))
        return;
    CopyCacheBytes(m_Active.cursor, bytes + first, size - first);
    m_Active.cursor += size - first;
}

void CachedWriter::SetPosition(size_t position)
{
    if (m_Failed || m_Completed || m_CacheSize == 0)
        return;
    // With 16-byte blocks and block 2 held, position 37 is offset 5 in it, and 50 moves on to
    // block 3 at offset 2.
    const size_t block = position / m_CacheSize;
    if (block == m_Active.block)
    {
        m_Active.cursor = m_Active.cacheStart + (position - block * m_CacheSize);
        return;
    }
    if (block != m_Active.block + 1)
        return;
    m_Active.cacheWriter->UnlockCacheBlock(m_Active.block);
    m_Locked = false;
    if (LockBlock(block))
        m_Active.cursor = m_Active.cacheStart + (position - block * m_CacheSize);
}

bool CachedWriter::CompleteWriting()
{
    CacheWriterBase* sink = m_Active.cacheWriter;
    if (sink == nullptr)
        return false;
    // The final size is where the cursor stands, not the furthest byte written.
    const size_t finalSize = GetPosition();
    if (m_Locked)
        sink->UnlockCacheBlock(m_Active.block);
    m_Locked = false;
    // The block may move or go away now: later writes are dropped, the position stays.
    m_Active.cacheEnd = m_Active.cursor;
    m_Completed = true;
    const bool written = sink->CompleteWriting(finalSize);
    return written && !m_Failed;
}
