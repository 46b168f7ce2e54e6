#include "Runtime/GI/Enlighten/OrvexGeoStream.h"

#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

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
