#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

MemoryCacheReader::~MemoryCacheReader()
{
    Assert(m_LockCount == 0);
}

void MemoryCacheReader::DirectRead(void* data, size_t position, size_t size)
{
    const size_t length = m_Data.size();
    const size_t available = position < length ? (length - position < size ? length - position : size) : 0;
    if (available > 0)
        memcpy(data, m_Data.data() + position, available);
    if (available < size)
        memset((UInt8*)data + available, 0, size - available);
}

void MemoryCacheReader::LockCacheBlock(size_t block, UInt8** start, UInt8** end)
{
    const size_t offset = block * kCacheSize;
    const size_t length = m_Data.size();
    ++m_LockCount;
    if (offset >= length)
    {
        *start = *end = nullptr;
        return;
    }
    *start = (UInt8*)m_Data.data() + offset;
    *end = *start + (length - offset < (size_t)kCacheSize ? length - offset : (size_t)kCacheSize);
}

void MemoryCacheReader::UnlockCacheBlock(size_t)
{
    Assert(m_LockCount > 0);
    --m_LockCount;
}
