/*
 * Serves unblocked reads from the array and checks at destruction that locks and unlocks balance.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

MemoryCacheReader::~MemoryCacheReader()
{
    Assert(m_Locks == m_Unlocks);
}

void MemoryCacheReader::DirectRead(void* data, size_t position, size_t size)
{
    const size_t length = m_Data.size();
    // With 100 bytes held, reading 20 at position 90 copies 10 and zeroes 10.
    const size_t available = position < length ? (length - position < size ? length - position : size) : 0;
    if (available > 0)
        memcpy(data, m_Data.data() + position, available);
    if (available < size)
        memset((UInt8*)data + available, 0, size - available);
}
