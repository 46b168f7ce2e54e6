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
        const uintptr_t next = (uintptr_t)m_Cursor + sizeof(T);
        if (next <= (uintptr_t)m_CacheEnd)
        {
            T value;
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor = (UInt8*)next;
            data = value;
            return;
        }
        UpdateReadCache(&data, sizeof(T));
    }
    // The next size bytes in the block, the cursor moved past them; null when they cross its end
    // (then nothing moved).
    const UInt8* TakeInBlock(size_t size)
    {
        if (size > (size_t)(m_CacheEnd - m_Cursor))
            return nullptr;
        const UInt8* at = m_Cursor;
        m_Cursor += size;
        return at;
    }
    // Reads size bytes at an absolute position: inline when the locked block holds them.

    void ReadAt(void* data, size_t position, size_t size)
    {
        // Where position would lie in the window (modular: positions before it wrap past its end).
        const uintptr_t at = (uintptr_t)position - m_PositionBias;
        const uintptr_t start = (uintptr_t)m_CacheStart;
        const uintptr_t end = (uintptr_t)m_CacheEnd;
        if (at - start <= end - start && size <= end - at)
        {
            m_Cursor = (UInt8*)at;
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
        // The cursor of the next position that is a multiple of 4.
        const uintptr_t next = (((uintptr_t)m_Cursor + m_PositionBias + 3) & ~(uintptr_t)3) - m_PositionBias;
        if (next <= (uintptr_t)m_CacheEnd)
            m_Cursor = (UInt8*)next;
        else
            SetPosition((size_t)(next + m_PositionBias));
    }

    size_t GetPosition() const { return (size_t)((uintptr_t)m_Cursor + m_PositionBias); }
    size_t GetMinimumPosition() const { return m_MinimumPosition; }
    size_t GetMaximumPosition() const { return m_MaximumPosition; }
    // Bytes between the position and the end of the range (0 once out of bounds).
    size_t GetBytesLeft() const
    {
        const size_t position = GetPosition();
        return m_OutOfBounds || position >= m_MaximumPosition ? 0 : m_MaximumPosition - position;
    }
    // Bytes the locked block still serves this reader: never more than GetBytesLeft(), and 0 once
    // out of bounds, so a size below it needs no further check.
    size_t GetBytesLeftInBlock() const { return (size_t)(m_CacheEnd - m_Cursor); }
    // The served block for a caller that moves through it in a register: the cursor, the end of
    // what the block serves, and the bias of positions (position = cursor + bias). The cursor goes
    // back through SetCursorInBlock, within [cursor, end], before any other call on the reader.
    UInt8* GetCursorInBlock() const { return m_Cursor; }
    const UInt8* GetBlockEnd() const { return m_CacheEnd; }
    uintptr_t GetPositionBias() const { return m_PositionBias; }
    void SetCursorInBlock(UInt8* cursor) { m_Cursor = cursor; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Marks the data corrupt (a count or size the range cannot hold): logs once, then zeros. The
    // window closes at the cursor, and stays closed until the next InitRead.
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
        if (m_CacheSize != 0 && (m_CacheSize & (m_CacheSize - 1)) == 0)
            return position >> __builtin_ctzll(m_CacheSize);
        return position / m_CacheSize;
    }
    // The rest of InitRead for a source other than the in-memory one.
    void InitReadFromSource(size_t position);
    // The position check of InitRead failed: nothing is locked, nothing is served.
    void FailInitRead(size_t position);
    // The window is empty at position.
    void ServeNothingAt(size_t position)
    {
        m_CacheStart = m_CacheEnd = m_Cursor = EmptyWindow();
        m_PositionBias = (uintptr_t)position - (uintptr_t)EmptyWindow();
    }
    // Logs and sets the flag when [position, position + size) leaves the range or the source;
    // answers whether the flag is set.
    bool OutOfBoundsError(size_t position, size_t size);
    // Puts the cursor at position: inside the served block without a lock, else through
    // LockBlockAt.
    void MoveTo(size_t position);
    // The source's block calls; direct ones for the in-memory source.
    void LockSourceBlock(size_t block, UInt8** start, UInt8** end);
    void UnlockSourceBlock(size_t block);
    // Unlocks the locked block, if any, locks the one holding position, serves it with its end
    // clipped to the maximum position and puts the cursor there (the empty window when the block
    // does not reach the position).
    void LockBlockAt(size_t position);
    // Copies size bytes at position, at most one cache size, through the blocks.
    void CopyThroughCache(UInt8* data, size_t position, size_t size);

    CacheReaderBase* m_Source = nullptr;
    UInt8* m_CacheStart = EmptyWindow();
    UInt8* m_CacheEnd = EmptyWindow(); // clipped to the maximum position
    UInt8* m_Cursor = EmptyWindow();
    uintptr_t m_PositionBias = 0 - (uintptr_t)EmptyWindow(); // position = m_Cursor + this
    // The locked block, -1 when none; a locked block has a source. Unless the window is the empty
    // one, it is the locked block, end clipped (and pulled in to the cursor once the reader has
    // failed), and m_CacheStart is that block's first byte.
    size_t m_Block = (size_t)-1;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;

    // m_Source when it is exactly a MemoryCacheReader. Initialised although every InitRead sets
    // it: the compiler cannot follow that through every inlined path (CloneObject's), and one
    // store per reader is nothing next to a read.
    MemoryCacheReader* m_MemorySource = nullptr;
    // Set by every InitRead and read only once a source is attached (bounds checks test m_Source
    // first) or a block is locked: a transfer object, and so a reader, is made for every object
    // read, and stores the set-up overwrites anyway are a good part of that cost.
    size_t m_CacheSize;
    size_t m_FileLength; // the source's, taken at InitRead
    size_t m_MinimumPosition;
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
    if (m_Block != (size_t)-1)
        UnlockSourceBlock(m_Block);
    // Stored before anything is read, so that a fresh reader's own values for these need not be.
    const size_t maximum = position + size;
    m_Source = &source;
    m_MinimumPosition = position;
    m_MaximumPosition = maximum;
    m_OutOfBounds = false;
    MemoryCacheReader* const memory = source.GetMemoryCacheReader();
    m_MemorySource = memory;
    if (memory == nullptr)
    {
        InitReadFromSource(position);
        return;
    }
    // The source is read before the reader's fields are set, so that its array is read once.
    const int shift = __builtin_ctz((unsigned)MemoryCacheReader::kCacheSize);
    const size_t fileLength = memory->MemoryCacheReader::GetFileLength();
    // The bounds check of (position, 0), written out.
    if (position > fileLength || maximum < position)
    {
        m_CacheSize = MemoryCacheReader::kCacheSize;
        m_FileLength = fileLength;
        FailInitRead(position);
        return;
    }
    // The in-memory source's block [base, base + 256) is cut at the array's end, which the position
    // does not pass: the position lies in it, and only the range's end can clip it further.
    const size_t block = position >> shift;
    const size_t base = block << shift;
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    memory->MemoryCacheReader::LockCacheBlock(block, &start, &end);
    m_CacheSize = MemoryCacheReader::kCacheSize;
    m_FileLength = fileLength;
    m_Block = block;
    if (start == nullptr)
    {
        // The position is the array's end, at a block boundary.
        ServeNothingAt(position);
        return;
    }
    if ((size_t)(end - start) > maximum - base)
        end = start + (maximum - base);
    m_CacheStart = start;
    m_CacheEnd = end;
    m_Cursor = start + (position - base);
    m_PositionBias = (uintptr_t)base - (uintptr_t)start;
}

inline size_t CachedReader::End()
{
    const size_t position = GetPosition();
    if (m_Block != (size_t)-1)
        UnlockSourceBlock(m_Block);
    m_Block = (size_t)-1;
    ServeNothingAt(position);
    return position;
}

inline void CachedReader::MoveTo(size_t position)
{
    // Most moves stay in the served block: no lock and no division for those. A position at the
    // end of a whole block belongs to the next one.
    if (m_Block != (size_t)-1 && m_CacheStart != EmptyWindow())
    {
        const size_t offset = position - ((uintptr_t)m_CacheStart + m_PositionBias);
        if (offset < m_CacheSize && offset <= (size_t)(m_CacheEnd - m_CacheStart))
        {
            m_Cursor = m_CacheStart + offset;
            return;
        }
    }
    LockBlockAt(position);
}
