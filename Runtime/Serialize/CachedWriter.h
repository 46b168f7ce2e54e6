#pragma once

// Buffered writing into the blocks of a block sink, one locked block at a time. Writes inside
// the locked block copy inline; crossing a block end unlocks it and locks the next.

#include "Runtime/Serialize/CacheWrap.h"

#include <cstring>

class CachedWriter
{
  public:
    // The state of one writer over one sink.
    struct ActiveWriter
    {
        UInt8* cacheStart = nullptr;
        UInt8* cacheEnd = nullptr;
        UInt8* cursor = nullptr;
        size_t block = 0;
        CacheWriterBase* cacheWriter = nullptr;
    };

    CachedWriter() {}
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Attaches the writer to sink at position 0 (block 0 locked).
    void InitWrite(CacheWriterBase& sink);
    void InitActiveWriter(ActiveWriter& activeWriter, CacheWriterBase& sink);

    void Write(const void* data, size_t size)
    {
        if (size <= (size_t)(m_Active.cacheEnd - m_Active.cursor))
        {
            CopyCacheBytes(m_Active.cursor, data, size);
            m_Active.cursor += size;
            return;
        }
        WriteSlow(data, size);
    }
    // One plain value, stored as its type (alignment 1) rather than as bytes, so that the cursor
    // stays in a register across a run of values.
    template <class T> void Write(const T& data)
    {
        if (sizeof(T) <= (size_t)(m_Active.cacheEnd - m_Active.cursor))
        {
            struct __attribute__((packed)) Unaligned
            {
                T value;
            };
            reinterpret_cast<Unaligned*>(m_Active.cursor)->value = data;
            m_Active.cursor += sizeof(T);
            return;
        }
        WriteSlow(&data, sizeof(T));
    }
    // Zero bytes up to the next multiple of 4 from the start of the sink.
    void Align4Write()
    {
        static const UInt8 kZeros[4] = {0, 0, 0, 0};
        Write(kZeros, (4 - (GetPosition() & 3)) & 3);
    }

    size_t GetPosition() const
    {
        return (size_t)(m_Active.cursor - m_Active.cacheStart) + m_Active.block * m_CacheSize;
    }
    // Within the current block or into the next one; any other position is ignored.
    void SetPosition(size_t position);
    // Unlocks the block and hands the final size to the sink; answers the sink's result, false
    // also when a block could not be had (the bytes meant for it were dropped).
    bool CompleteWriting();

    CacheWriterBase* GetCacheWriter() const { return m_Active.cacheWriter; }
    // The locked block for a caller that moves through it in a register, as CachedReader's.
    UInt8* GetCursorInBlock() const { return m_Active.cursor; }
    const UInt8* GetBlockEnd() const { return m_Active.cacheEnd; }
    uintptr_t GetPositionBias() const { return m_Active.block * m_CacheSize - (uintptr_t)m_Active.cacheStart; }
    void SetCursorInBlock(UInt8* cursor) { m_Active.cursor = cursor; }
    bool HasFailed() const { return m_Failed; }

  private:
    void WriteSlow(const void* data, size_t size);
    // At most one cache size: fills the block and goes on at the start of the next one.
    void UpdateWriteCache(const void* data, size_t size);
    bool LockBlock(size_t block);

    ActiveWriter m_Active;
    size_t m_CacheSize = 0;
    bool m_Locked = false;
    bool m_Failed = false;
    bool m_Completed = false;
};
