#include "Runtime/VirtualFileSystem/FileSystemEnumerator.h"

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

void FileSystemEnumerator::Mount(const char* path, FileSystemHandler* handler)
{
    MountPoint point;
    point.path = path;
    point.handler = handler;
    if (point.handler == nullptr && FileSystemIsMounted())
        point.handler = GetFileSystem().LocalFileSystem();
    m_MountPoints.push_back(point);
}

bool FileSystemEnumerator::Enumerate(Callback callback, void* userData, UInt32 flags)
{
    for (size_t i = 0; i < m_MountPoints.size(); ++i)
        EnumerateDirectory(m_MountPoints[i].path.c_str(), callback, userData, flags);
    return true;
}

bool FileSystemEnumerator::EnumerateDirectory(const char* path, Callback callback, void* userData,
                                              UInt32 flags)
{
    if (!FileSystemIsMounted())
        return false;
    dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
    if (!GetFileSystem().Enumerate(path, &entries, false, flags))
        return false;
    if (!callback(entries, userData))
        return true;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].isDirectory && !EnumerateDirectory(entries[i].path, callback, userData, flags))
            return false;
    }
    return true;
}
