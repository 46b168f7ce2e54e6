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

inline bool CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return true;
    if (m_Source == nullptr || m_CacheSize == 0 || position + size < position ||
        position + size > m_FileLength || position + size > m_MaximumPosition || position < m_MinimumPosition)
        SetCorrupted();
    return m_OutOfBounds;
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
