#pragma once

// Buffered reading of a byte range [minimum, maximum) of a block source, one locked block at a
// time. Reads inside the locked block copy inline; everything else is the slow path. Reading
// outside the range, or a block the source cannot give, logs the corruption message once and sets
// the sticky out-of-bounds flag: from then on every read yields zeros and no position moves.

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"

#include <cstring>
#include <string>

class CachedReader
{
  public:
    CachedReader() {}
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads [position, position + size) of source; the first block is locked at once.
    void InitRead(CacheReaderBase& source, size_t position, size_t size);
    // Unlocks the block; answers the final absolute position.
    size_t End();

    void Read(void* data, size_t size)
    {
        if (size <= (size_t)(m_CacheEnd - m_Cursor))
        {
            CopyCacheBytes(data, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        UpdateReadCache(data, size);
    }
    // One plain value: a typed store, so that the cursor stays in a register across a run of
    // values (a byte copy into data could alias the reader's own members).
    template <class T> void Read(T& data)
    {
        if (sizeof(T) <= (size_t)(m_CacheEnd - m_Cursor))
        {
            T value;
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            data = value;
            return;
        }
        UpdateReadCache(&data, sizeof(T));
    }
    // Reads size bytes at an absolute position: inline when the locked block holds them.
    void ReadAt(void* data, size_t position, size_t size)
    {
        const size_t offset = position - m_BlockBase;
        const size_t window = (size_t)(m_CacheEnd - m_CacheStart);
        if (position >= m_BlockBase && offset <= window && size <= window - offset)
        {
            m_Cursor = m_CacheStart + offset;
            memcpy(data, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        SetPosition(position);
        Read(data, size);
    }
    void Skip(size_t count)
    {
        if (count <= (size_t)(m_CacheEnd - m_Cursor))
            m_Cursor += count;
        else
            SetPosition(GetPosition() + count);
    }
    void SetPosition(size_t position);
    void Align4Read()
    {
        const size_t pad = (4 - (GetPosition() & 3)) & 3;
        Skip(pad);
    }

    size_t GetPosition() const { return m_BlockBase + (size_t)(m_Cursor - m_CacheStart); }
    size_t GetMinimumPosition() const { return m_MinimumPosition; }
    size_t GetMaximumPosition() const { return m_MaximumPosition; }
    // Bytes between the position and the end of the range (0 once out of bounds).
    size_t GetBytesLeft() const
    {
        const size_t position = GetPosition();
        return m_OutOfBounds || position >= m_MaximumPosition ? 0 : m_MaximumPosition - position;
    }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Marks the data corrupt (a count or size the range cannot hold): logs once, then zeros.
    void SetCorrupted();
    CacheReaderBase* GetCacheReader() const { return m_Source; }
    std::string GetSerializedFilePathName() const;

    // Resource images: the serialized file's group, and the image the next container reads from
    // (cleared by that container).
    void InitResourceImages(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveResourceImage = image; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The active image's data at offset, checked against its size; null (with an error when no
    // image is loaded) otherwise.
    UInt8* FetchResourceImageData(UInt32 offset, UInt32 size);
    void GetStreamingInfo(UInt32 offset, UInt32 size, StreamingInfo& info) const;

    // The slow path of Read: bounds check, block switches and whole-block direct reads.
    void UpdateReadCache(void* data, size_t size);
    // Locks the block of the position again and clips its end to the maximum position.
    void LockCacheBlockBounded();

  private:
    // Where the cursor stands while no block is served, so the inline path never sees null.
    static inline UInt8 s_EmptyWindow[1] = {};
    static UInt8* EmptyWindow() { return s_EmptyWindow; }
    // The block that holds position: a shift for the usual power-of-two cache sizes (a 64-bit
    // division costs more than the rest of a small object's read).
    size_t BlockOf(size_t position) const
    {
        return m_CacheShift >= 0 ? position >> m_CacheShift : position / m_CacheSize;
    }
    // Logs and sets the flag when [position, position + size) leaves the range or the source;
    // answers whether the flag is set.
    bool OutOfBoundsError(size_t position, size_t size);
    // Makes the block that holds position the locked one and puts the cursor there.
    void MoveTo(size_t position);
    // The source's block calls; direct ones for the in-memory source.
    void LockSourceBlock(size_t block, UInt8** start, UInt8** end);
    void UnlockSourceBlock(size_t block);
    // Unlocks the locked block, if any, and locks the one holding position, end clipped.
    void LockBlockOf(size_t position);
    // The cursor at position in the locked block, or the empty window when the block lacks it.
    void PlaceCursor(size_t position);
    // Copies size bytes at position, at most one cache size, through the blocks.
    void CopyThroughCache(UInt8* data, size_t position, size_t size);

    CacheReaderBase* m_Source = nullptr;
    MemoryCacheReader* m_MemorySource = nullptr; // m_Source when it is exactly a MemoryCacheReader
    UInt8* m_CacheStart = EmptyWindow();
    UInt8* m_CacheEnd = EmptyWindow(); // clipped to the maximum position
    UInt8* m_Cursor = EmptyWindow();
    UInt8* m_LockedStart = nullptr; // the locked block as the source gave it, end clipped
    UInt8* m_LockedEnd = nullptr;
    size_t m_BlockBase = 0;      // absolute position of m_CacheStart
    size_t m_Block = (size_t)-1; // locked block, -1 when none
    size_t m_LockedBase = 0;     // absolute position of the locked block's first byte
    size_t m_CacheSize = 0;
    int m_CacheShift = -1; // log2 of the cache size when it is a power of two, else -1
    size_t m_FileLength = 0; // the source's, taken at InitRead
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;
};

// A reader is set up and ended for every object read: these stay inline, and the in-memory
// source's block calls are direct.
inline void CachedReader::LockSourceBlock(size_t block, UInt8** start, UInt8** end)
{
    if (m_MemorySource != nullptr)
        m_MemorySource->MemoryCacheReader::LockCacheBlock(block, start, end);
    else
        m_Source->LockCacheBlock(block, start, end);
}

inline void CachedReader::UnlockSourceBlock(size_t block)
{
    if (m_MemorySource != nullptr)
        m_MemorySource->MemoryCacheReader::UnlockCacheBlock(block);
    else
        m_Source->UnlockCacheBlock(block);
}

inline void CachedReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    if (m_Block != (size_t)-1 && m_Source != nullptr)
        UnlockSourceBlock(m_Block);
    // Kept in locals: a reader is set up for every object read, and the values feed the lock.
    MemoryCacheReader* const memory = source.GetMemoryCacheReader();
    const size_t cacheSize = memory != nullptr ? (size_t)MemoryCacheReader::kCacheSize : source.GetCacheSize();
    const size_t fileLength = memory != nullptr ? memory->MemoryCacheReader::GetFileLength() : source.GetFileLength();
    const size_t maximum = position + size;
    m_Source = &source;
    m_MemorySource = memory;
    m_CacheSize = cacheSize;
    m_CacheShift = cacheSize != 0 && (cacheSize & (cacheSize - 1)) == 0 ? __builtin_ctzll(cacheSize) : -1;
    m_FileLength = fileLength;
    m_MinimumPosition = position;
    m_MaximumPosition = maximum;
    m_OutOfBounds = false;
    m_Block = (size_t)-1;
    // The bounds check of (position, 0), written out.
    if (cacheSize == 0 || position > fileLength || maximum < position)
    {
        m_CacheStart = m_CacheEnd = m_Cursor = EmptyWindow();
        m_LockedStart = m_LockedEnd = nullptr;
        m_BlockBase = position;
        SetCorrupted();
        return;
    }
    LockBlockOf(position);
    PlaceCursor(position);
}

inline size_t CachedReader::End()
{
    const size_t position = GetPosition();
    if (m_Block != (size_t)-1 && m_Source != nullptr)
        UnlockSourceBlock(m_Block);
    m_Block = (size_t)-1;
    m_CacheStart = m_CacheEnd = m_Cursor = EmptyWindow();
    m_LockedStart = m_LockedEnd = nullptr;
    m_BlockBase = position;
    return position;
}

inline void CachedReader::LockBlockOf(size_t position)
{
    const size_t block = BlockOf(position);
    if (m_Block != (size_t)-1)
        UnlockSourceBlock(m_Block);
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    LockSourceBlock(block, &start, &end);
    m_Block = block;
    m_LockedBase = block * m_CacheSize;
    if (start == nullptr || end < start)
        end = start;
    const size_t limit = m_MaximumPosition > m_LockedBase ? m_MaximumPosition - m_LockedBase : 0;
    m_LockedStart = start;
    m_LockedEnd = (size_t)(end - start) > limit ? start + limit : end;
}

inline void CachedReader::PlaceCursor(size_t position)
{
    const size_t offset = position - m_LockedBase;
    if (m_LockedStart == nullptr || offset > (size_t)(m_LockedEnd - m_LockedStart))
    {
        // The block is empty or ends before the position: keep the position, serve nothing.
        m_BlockBase = position;
        m_CacheStart = m_CacheEnd = m_Cursor = EmptyWindow();
        return;
    }
    m_BlockBase = m_LockedBase;
    m_CacheStart = m_LockedStart;
    m_CacheEnd = m_LockedEnd;
    m_Cursor = m_LockedStart + offset;
}

inline void CachedReader::MoveTo(size_t position)
{
    // Most moves stay in the locked block or go to a neighbour: no division for those.
    if (m_Block == (size_t)-1 || position - m_LockedBase >= m_CacheSize)
        LockBlockOf(position);
    PlaceCursor(position);
}
