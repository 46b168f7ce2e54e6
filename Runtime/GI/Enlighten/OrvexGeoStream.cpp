/*
 * Reads and writes a file through one window of cached bytes, tracking its own position and
 * passing absolute offsets to the file. Requests that fit the window are served by memcpy, and
 * larger ones go straight to the file. A failed transfer clears the ok flag, which is not set
 * again here, and leaves the position where it was.
 */
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"

#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstring>

namespace
{
// size × count in bytes; false when it overflows.
bool ByteCount(size_t size, size_t count, UInt64& bytes)
{
    // Dividing avoids the overflow that multiplying first would cause; size 0 skips the division
    // and gives 0 bytes.
    if (size != 0 && count > (UInt64)-1 / size)
        return false;
    bytes = (UInt64)size * count;
    return true;
}
} // namespace

OrvexGeoStream::OrvexGeoStream(FileAccessor& file)
    : m_File(file)
{
}

size_t OrvexGeoStream::Read(void* destination, size_t size, size_t count)
{
    UInt64 n = 0;
    if (!ByteCount(size, count, n))
    {
        m_IsOk = false;
        return 0;
    }
    if (n == 0)
        return 0;
    const UInt64 end = m_Position + n;
    const bool inWindow = m_Position >= m_CacheStart && end >= m_Position && end <= m_CacheStart + m_CacheSize;
    if (!inWindow)
    {
        // Rounds down to a 4096 boundary, which needs a power-of-two window. At position 5000, 100
        // bytes load block 4096 to 8191; at 8000, 200 bytes cross 8192 and are read directly
        // below.
        const UInt64 blockStart = m_Position & ~(UInt64)(kCacheBytes - 1);
        if (end >= m_Position && end <= blockStart + kCacheBytes)
        {
            UInt64 read = 0;
            if (!m_File.Read(blockStart, kCacheBytes, m_Cache, &read))
            {
                m_CacheSize = 0;
                m_IsOk = false;
                return 0;
            }
            m_CacheStart = blockStart;
            m_CacheSize = read;
        }
    }
    if (m_Position >= m_CacheStart && end >= m_Position && end <= m_CacheStart + m_CacheSize)
    {
        memcpy(destination, m_Cache + (m_Position - m_CacheStart), (size_t)n);
        m_Position = end;
        return count;
    }
    UInt64 read = 0;
    if (!m_File.Read(m_Position, n, destination, &read) || read != n)
    {
        m_IsOk = false;
        // Only whole elements count: 10 bytes read with size 4 return 2. Size is nonzero here
        // because n is.
        return (size_t)(read / size);
    }
    m_Position = end;
    return count;
}

size_t OrvexGeoStream::Write(const void* source, size_t size, size_t count)
{
    UInt64 n = 0;
    if (!ByteCount(size, count, n) || m_Position + n < m_Position)
    {
        m_IsOk = false;
        return 0;
    }
    const UInt64 end = m_Position + n;
    // The buffered bytes must stay contiguous, so a write starting past their end would leave a
    // gap and begins a new window instead, as does one that starts before the window or overruns
    // it.
    if (m_Position < m_CacheStart || end > m_CacheStart + kCacheBytes || m_Position > m_CacheStart + m_CacheSize)
    {
        if (m_CacheSize != 0)
        {
            UInt64 written = 0;
            if (!m_File.Write(m_CacheStart, m_CacheSize, m_Cache, &written) || written != m_CacheSize)
            {
                m_IsOk = false;
                return 0;
            }
            m_CacheSize = 0;
        }
        m_CacheStart = m_Position;
    }
    if (end <= m_CacheStart + kCacheBytes)
    {
        if (n > 0)
            memcpy(m_Cache + (m_Position - m_CacheStart), source, (size_t)n);
        if (end - m_CacheStart > m_CacheSize)
            m_CacheSize = end - m_CacheStart;
        m_Position = end;
        return count;
    }
    // Reached only by writes above 4096 bytes; the window was emptied above, so older buffered
    // bytes reach the file first.
    UInt64 written = 0;
    if (!m_File.Write(m_Position, n, source, &written) || written != n)
    {
        m_IsOk = false;
        return 0;
    }
    m_Position = end;
    return count;
}

bool OrvexGeoStream::FlushWriteCache()
{
    if (m_CacheSize == 0)
        return true;
    UInt64 written = 0;
    if (!m_File.Write(m_CacheStart, m_CacheSize, m_Cache, &written) || written != m_CacheSize)
        return false;
    m_CacheSize = 0;
    return true;
}

UInt64 OrvexGeoStream::GetSize() const
{
    return m_File.Size();
}
