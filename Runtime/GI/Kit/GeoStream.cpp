/*
 * Implements the kit's stream interface twice, over a byte vector and over an open file, along
 * with its aligned allocation. Both streams share one failure rule: a short read, a short write or
 * a bad seek clears m_Ok, after which reads, writes and seeks do nothing and report failure.
 */
#include "Runtime/GI/Kit/GeoStream.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstring>

namespace Geo
{
// Memory from here belongs to the kMemGI label and has to go back through AlignedFree, which frees
// under the same label.
void* AlignedMalloc(size_t size, size_t alignment)
{
    return ORVEX_MALLOC_ALIGNED(kMemGI, size, alignment);
}

void AlignedFree(void* pointer)
{
    if (pointer != nullptr)
        ORVEX_FREE(kMemGI, pointer);
}

MemoryGeoStream::MemoryGeoStream(const void* data, size_t size)
    : m_Bytes(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size)
{
}

size_t MemoryGeoStream::Read(void* destination, size_t size, size_t count)
{
    if (!m_Ok || size == 0)
        return 0;
    // Cannot wrap below zero, because Seek refuses positions past the end and the other methods
    // keep to the vector's size.
    const size_t available = (m_Bytes.size() - m_Position) / size;
    const size_t items = count < available ? count : available;
    if (items > 0)
        memcpy(destination, m_Bytes.data() + m_Position, items * size);
    m_Position += items * size;
    // With 10 bytes left, a request for three 4-byte items copies two, moves 8 bytes on, returns 2
    // and fails the stream.
    if (items < count)
        m_Ok = false;
    return items;
}

size_t MemoryGeoStream::Write(const void* source, size_t size, size_t count)
{
    if (!m_Ok)
        return 0;
    const size_t bytes = size * count;
    if (m_Position + bytes > m_Bytes.size())
        m_Bytes.resize(m_Position + bytes);
    if (bytes > 0)
        memcpy(m_Bytes.data() + m_Position, source, bytes);
    m_Position += bytes;
    return count;
}

bool MemoryGeoStream::Seek(UInt64 position)
{
    // Seeking exactly to the end is allowed, so a following write appends.
    if (!m_Ok || position > m_Bytes.size())
        return m_Ok = false;
    m_Position = (size_t)position;
    return true;
}
} // namespace Geo

OrvexGeoStream::OrvexGeoStream(FileAccessor& file)
    : m_File(file)
    , m_Ok(file.IsOpened())
{
}

size_t OrvexGeoStream::Read(void* destination, size_t size, size_t count)
{
    if (!m_Ok || size == 0)
        return 0;
    const UInt64 left = BytesLeft();
    // Comparing by division avoids overflow from a huge count read out of a damaged file; once
    // capped, items * size fits within the bytes left.
    const size_t items = (UInt64)count <= left / size ? count : (size_t)(left / size);
    UInt64 read = 0;
    if (items > 0 && (!m_File.Read((UInt64)items * size, destination, &read) || read != (UInt64)items * size))
    {
        m_Ok = false;
        return (size_t)(read / size);
    }
    if (items < count)
        m_Ok = false;
    return items;
}

size_t OrvexGeoStream::Write(const void* source, size_t size, size_t count)
{
    if (!m_Ok)
        return 0;
    UInt64 written = 0;
    if (!m_File.Write((UInt64)size * count, source, &written) || written != (UInt64)size * count)
    {
        m_Ok = false;
        return size == 0 ? 0 : (size_t)(written / size);
    }
    return count;
}

bool OrvexGeoStream::Seek(UInt64 position)
{
    if (!m_Ok || position > m_File.Size() || !m_File.Seek((SInt64)position, kBeginning))
        return m_Ok = false;
    return true;
}

UInt64 OrvexGeoStream::Tell() const
{
    return m_File.Position();
}

UInt64 OrvexGeoStream::GetSize() const
{
    return m_File.Size();
}
