#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <string>
#include <vector>

// Walks folders one listing at a time. The callback gets each folder's listing and returns
// whether to descend into its subfolders.
class FileSystemEnumerator
{
  public:
    typedef bool (*Callback)(const dynamic_array<FileEntryInfo>& entries, void* userData);

    struct MountPoint
    {
        std::string path;
        FileSystemHandler* handler; // the local handler when none was given; not used for walks
    };

    void Mount(const char* path, FileSystemHandler* handler = nullptr);
    void Mount(const std::string& path, FileSystemHandler* handler = nullptr)
    {
        Mount(path.c_str(), handler);
    }
    void Clear() { m_MountPoints.clear(); }
    // Every mount point in mounting order; always true.
    bool Enumerate(Callback callback, void* userData, UInt32 flags);
    bool EnumerateDirectory(const char* path, Callback callback, void* userData, UInt32 flags);

    const std::vector<MountPoint>& MountPoints() const { return m_MountPoints; }

  private:
    std::vector<MountPoint> m_MountPoints;
};
