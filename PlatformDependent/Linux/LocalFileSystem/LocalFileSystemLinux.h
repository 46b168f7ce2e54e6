#pragma once

// Stands for the platform's own local handler (a subclass of the POSIX one that uses the
// platform's file services). On Linux: the application is the running executable, hidden files
// are those whose name begins with ".", locks are flock() advisory locks, Touch sets the
// modification time to now, Target resolves every link, and the trash is a plain delete.

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

class LocalFileSystemLinux : public LocalFileSystemPosix
{
  public:
    bool IsHidden(const FileEntryData& entry) override;
    // Non-recursive delete.
    bool MoveToTrash(FileEntryData& entry) override;
    // The path with every symbolic link resolved; the path itself when that fails. Always true.
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    // kFileLockUnlock releases the lock and closes the entry's file; other modes open the file
    // for reading and writing when needed and take a non-blocking lock of that mode, closing it
    // again when the lock is refused.
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Touch(FileEntryData& entry) override;

    // The stored application path when one was set, else the running executable (read once).
    std::string GetApplicationPath() override;
    std::string LastErrorMessage() override;
};
