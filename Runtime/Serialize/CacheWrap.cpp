/*
 * Copies byte ranges out of any block source and serves blocks from a borrowed pointer array.
 * ReadFileCache holds one block locked at a time and relies on the returned bounds, which
 * MemoryCacherReadBlocks cuts at the data's length. The base versions of GetAddressOfMemory log an
 * error and return null.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void ReadFileCache(CacheReaderBase& source, void* data, size_t position, size_t size)
{
    const size_t cacheSize = source.GetCacheSize();
    // Guards the division, and end - 1, which would wrap for an empty read at 0.
    if (size == 0 || cacheSize == 0)
        return;
    UInt8* out = (UInt8*)data;
    const size_t end = position + size;
    // With 256-byte blocks, 20 bytes at 250 take 6 from block 0 and 14 from block 1.
    for (size_t block = position / cacheSize; block <= (end - 1) / cacheSize; ++block)
    {
        const size_t blockBegin = block * cacheSize;
        const size_t from = position > blockBegin ? position : blockBegin;
        const size_t to = end < blockBegin + cacheSize ? end : blockBegin + cacheSize;
        UInt8* start = nullptr;
        UInt8* stop = nullptr;
        source.LockCacheBlock(block, &start, &stop);
        const size_t available = start != nullptr && stop > start ? (size_t)(stop - start) : 0;
        const size_t offset = from - blockBegin;
        size_t copied = 0;
        if (available > offset)
        {
            copied = to - from < available - offset ? to - from : available - offset;
            memcpy(out + (from - position), start + offset, copied);
        }
        // A short or null block leaves a gap; zeroing it keeps later bytes at their place in data.
        if (copied < to - from)
            memset(out + (from - position) + copied, 0, to - from - copied);
        source.UnlockCacheBlock(block);
    }
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, UInt8** start, UInt8** end)
{
    // Rounds up: 600 bytes in 256-byte blocks make 3, the last holding 88.
    if (m_Blocks == nullptr || m_BlockSize == 0 || block >= (m_Length + m_BlockSize - 1) / m_BlockSize)
    {
        *start = *end = nullptr;
        return;
    }
    const size_t left = m_Length - block * m_BlockSize;
    *start = m_Blocks[block];
    *end = *start + (left < m_BlockSize ? left : m_BlockSize);
}
