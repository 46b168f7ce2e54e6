#pragma once

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

// The local handler over the C library's streams and the POSIX file calls; complete by itself.
// The entry's open file is its FILE*, its status the stream's error indicator or a close's errno.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
  public:
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    // Fails when the seek to the position fails.
    bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination, UInt64* read) override;
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override;
    bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
               UInt64* written) override;
    bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, UInt64 length) override;
    UInt64 Size(const FileEntryData& entry) override;

    bool Parent(const FileEntryData& entry, std::string& parent) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags) override { return true; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    // Never follows a symbolic link: a link is removed, not what it points at, and a recursive
    // walk works on descriptors so nothing it examined can be swapped for a link under it.
    bool Delete(FileEntryData& entry, bool recursive) override;
    // The link's text as stored, or the entry's own path when it is not a link.
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override { return true; }
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    // Entries whose full path would not fit kPathBufferSize are left out and make the result
    // false; the others are still listed.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, void** cookie,
                   UInt32 flags) override;
    bool Exists(const FileEntryData& entry) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationFolder() override;
    std::string GetApplicationContentsPath() override;
    std::string GetApplicationManagedPath() override;
    std::string GetUserAppDataFolder() override;
    std::string GetUserAppCacheFolder() override;
    // HOME joined with ".config/orvex3d", created (0700) when missing; "" without HOME or when
    // it cannot be created.
    std::string GetUserConfigFolder() override;
};
