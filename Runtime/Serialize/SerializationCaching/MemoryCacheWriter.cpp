/*
 * Grows the target array as blocks are locked and trims it at the end. Blocks must be unlocked
 * before destruction, and CompleteWriting comes last because it may replace the array's memory.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

MemoryCacheWriter::~MemoryCacheWriter()
{
    Assert(m_LockCount == 0);
}

bool MemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    if (finalSize > m_Data.size())
        return false;
    m_Data.resize_uninitialized(finalSize);
    if (m_Data.owns_data() && m_Data.capacity() > finalSize)
    {
        // The trim copies into an exact-size array and swaps. When that memory cannot be had, the
        // size is still right and only the spare capacity stays.
        dynamic_array<UInt8> trimmed(m_Data.get_memory_label());
        if (trimmed.reserve(finalSize))
        {
            trimmed.resize_uninitialized(finalSize);
            if (finalSize != 0)
                memcpy(trimmed.data(), m_Data.data(), finalSize);
            m_Data.swap(trimmed);
        }
    }
    return true;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, UInt8** start, UInt8** end)
{
    // Only one block is locked at a time, so growing the array moves no block in use.
    const size_t needed = (block + 1) * kCacheSize;
    if (m_Data.size() < needed)
    {
        if (needed > m_Data.capacity())
        {
            // At least doubling keeps reallocations rare when blocks are locked in sequence.
            const size_t doubled = m_Data.capacity() * 2;
            if (!m_Data.reserve(needed > doubled ? needed : doubled))
            {
                *start = *end = nullptr;
                return;
            }
        }
        m_Data.resize_uninitialized(needed);
    }
    ++m_LockCount;
    *start = m_Data.data() + block * kCacheSize;
    *end = *start + kCacheSize;
}

void MemoryCacheWriter::UnlockCacheBlock(size_t)
{
    Assert(m_LockCount > 0);
    --m_LockCount;
}
