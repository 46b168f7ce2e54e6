#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"

#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission)
    : m_Data(data)
    , m_Permission(permission)
    , m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = ORVEX_NEW(MultiBlocksMemoryFileData, label)(label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::Read(UInt64 position, UInt64 size, void* destination, UInt64* read)
{
    if (m_Data == nullptr || (m_Permission != kReadPermission && m_Permission != kReadWritePermission))
        return false;
    UInt64 count = m_Data->Read(position, size, destination);
    m_Position = position + count;
    if (read != nullptr)
        *read = count;
    return true;
}

bool MemoryFile::Read(UInt64 size, void* destination, UInt64* read)
{
    return Read(m_Position, size, destination, read);
}

bool MemoryFile::Write(UInt64 position, UInt64 size, const void* source, UInt64* written)
{
    if (m_Data == nullptr || m_Permission == kReadPermission)
        return false;
    UInt64 count = m_Data->Write(position, size, source);
    m_Position = position + count;
    if (written != nullptr)
        *written = count;
    return true;
}

bool MemoryFile::Write(UInt64 size, const void* source, UInt64* written)
{
    return Write(m_Position, size, source, written);
}

bool MemoryFile::Seek(SInt64 offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    UInt64 size = m_Data->Size();
    UInt64 target;
    switch (origin)
    {
    case kBeginning:
        target = (UInt64)offset;
        break;
    case kCurrent:
        target = m_Position + (UInt64)offset; // wraps, so a negative offset moves back
        break;
    case kEnd:
        target = size - (UInt64)offset;
        break;
    default:
        return false;
    }
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(UInt64 length)
{
    if (m_Data == nullptr || m_Permission == kReadPermission)
        return false;
    return m_Data->SetLength(length);
}

UInt64 MemoryFile::Size() const
{
    return m_Data != nullptr ? m_Data->Size() : 0;
}
