#include "Runtime/Serialize/CachedReader.h"

#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Utilities/LogAssert.h"

std::string CachedReader::GetSerializedFilePathName() const
{
    return m_Source != nullptr ? m_Source->GetPathName() : std::string();
}

void CachedReader::SetCorrupted()
{
    if (!m_OutOfBounds)
    {
        const std::string message =
            "The file '" + GetSerializedFilePathName() +
            "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
        ErrorString(message.c_str());
    }
    m_OutOfBounds = true;
    // No later read is served from the block either.
    m_CacheEnd = m_Cursor;
}

void CachedReader::InitReadFromSource(size_t position)
{
    m_Block = (size_t)-1;
    const size_t cacheSize = m_Source->GetCacheSize();
    m_CacheSize = cacheSize;
    m_FileLength = m_Source->GetFileLength();
    // The bounds check of (position, 0), written out.
    if (cacheSize == 0 || position > m_FileLength || m_MaximumPosition < position)
    {
        FailInitRead(position);
        return;
    }
    LockBlockAt(position);
}

void CachedReader::FailInitRead(size_t position)
{
    m_Block = (size_t)-1;
    ServeNothingAt(position);
    SetCorrupted();
}

inline bool CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return true;
    if (m_Source == nullptr || m_CacheSize == 0 || position + size < position ||
        position + size > m_FileLength || position + size > m_MaximumPosition || position < m_MinimumPosition)
        SetCorrupted();
    return m_OutOfBounds;
}

void CachedReader::LockBlockAt(size_t position)
{
    const size_t block = BlockOf(position);
    if (m_Block != (size_t)-1)
        UnlockSourceBlock(m_Block);
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    LockSourceBlock(block, &start, &end);
    m_Block = block;
    const size_t base = block * m_CacheSize;
    size_t length = start != nullptr && end > start ? (size_t)(end - start) : 0;
    const size_t limit = m_MaximumPosition > base ? m_MaximumPosition - base : 0;
    if (length > limit)
        length = limit;
    const size_t offset = position - base;
    if (start == nullptr || offset > length)
    {
        // The block is empty or ends before the position: keep the position, serve nothing.
        ServeNothingAt(position);
        return;
    }
    m_CacheStart = start;
    m_CacheEnd = start + length;
    m_Cursor = start + offset;
    m_PositionBias = (uintptr_t)base - (uintptr_t)start;
}

void CachedReader::LockCacheBlockBounded()
{
    if (m_Source == nullptr || m_OutOfBounds)
        return;
    const size_t position = GetPosition();
    if (m_Block != (size_t)-1)
        UnlockSourceBlock(m_Block);
    m_Block = (size_t)-1;
    MoveTo(position);
}

void CachedReader::CopyThroughCache(UInt8* data, size_t position, size_t size)
{
    while (size > 0 && !m_OutOfBounds)
    {
        MoveTo(position);
        const size_t available = (size_t)(m_CacheEnd - m_Cursor);
        if (available == 0)
        {
            // In range, yet the source gave nothing (a failed read): that is not data.
            SetCorrupted();
            break;
        }
        const size_t count = available < size ? available : size;
        CopyCacheBytes(data, m_Cursor, count);
        m_Cursor += count;
        data += count;
        position += count;
        size -= count;
    }
    if (size > 0)
        memset(data, 0, size);
}

void CachedReader::UpdateReadCache(void* data, size_t size)
{
    size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
    {
        memset(data, 0, size);
        return;
    }
    UInt8* out = (UInt8*)data;
    size_t remaining = size;

    // Most slow reads are a short value that runs from a whole locked block into the next one:
    // the part in this block, then the rest from the start of the next.
    if (m_Block != (size_t)-1 && (size_t)(m_CacheEnd - m_CacheStart) == m_CacheSize && size < m_CacheSize &&
        (size_t)(m_CacheEnd - m_Cursor) < size)
    {
        const size_t head = (size_t)(m_CacheEnd - m_Cursor);
        CopyCacheBytes(out, m_Cursor, head);
        out += head;
        position += head;
        remaining -= head;
        LockBlockAt(position);
        // The rest, when the new block serves it (the range may end with it).
        if (remaining <= (size_t)(m_CacheEnd - m_Cursor))
        {
            CopyCacheBytes(out, m_Cursor, remaining);
            m_Cursor += remaining;
            return;
        }
    }

    // Up to the next block boundary through the locked block.
    const size_t intoBlock = position - BlockOf(position) * m_CacheSize;
    if (intoBlock != 0)
    {
        size_t head = m_CacheSize - intoBlock;
        if (head > remaining)
            head = remaining;
        CopyThroughCache(out, position, head);
        out += head;
        position += head;
        remaining -= head;
    }

    // Whole blocks go straight into the caller's memory.
    const size_t wholeEnd = position + remaining < m_FileLength ? position + remaining : m_FileLength;
    const size_t wholeBlocks =
        wholeEnd > position && wholeEnd - position >= m_CacheSize ? BlockOf(wholeEnd - position) : 0;
    if (wholeBlocks > 0 && !m_OutOfBounds)
    {
        const size_t bytes = wholeBlocks * m_CacheSize;
        m_Source->DirectRead(out, position, bytes);
        out += bytes;
        position += bytes;
        remaining -= bytes;
    }

    while (remaining > 0 && !m_OutOfBounds)
    {
        const size_t piece = remaining < m_CacheSize ? remaining : m_CacheSize;
        CopyThroughCache(out, position, piece);
        out += piece;
        position += piece;
        remaining -= piece;
    }
    if (m_OutOfBounds)
    {
        memset(out, 0, remaining);
        return;
    }
    MoveTo(position);
}

void CachedReader::SetPosition(size_t position)
{
    if (OutOfBoundsError(position, 0))
        return;
    MoveTo(position);
}

UInt8* CachedReader::FetchResourceImageData(UInt32 offset, UInt32 size)
{
    if (m_ActiveResourceImage == nullptr || m_ActiveResourceImage->GetData() == nullptr)
    {
        const std::string message =
            "Resource image for '" + GetSerializedFilePathName() + "' couldn't be loaded!";
        ErrorString(message.c_str());
        return nullptr;
    }
    UInt8* data = m_ActiveResourceImage->Fetch(offset, size);
    // An offset or size outside the image is corrupt data, not a pointer.
    if (data == nullptr)
        SetCorrupted();
    return data;
}

void CachedReader::GetStreamingInfo(UInt32 offset, UInt32 size, StreamingInfo& info) const
{
    info.offset = offset;
    info.size = size;
    info.path = m_ActiveResourceImage != nullptr ? m_ActiveResourceImage->GetPath() : std::string();
}
