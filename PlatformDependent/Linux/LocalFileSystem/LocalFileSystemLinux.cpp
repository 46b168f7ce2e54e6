/*
 * Adapts the POSIX file handler to Linux with realpath, flock, utimensat and /proc/self/exe. Lock
 * keeps its lock on the stream in entry.file, so the lock lasts only while that stream is open.
 * The executable path is the one piece of shared state, guarded by a mutex.
 */
#include "PlatformDependent/Linux/LocalFileSystem/LocalFileSystemLinux.h"

#include "PlatformDependent/Linux/LocalFileSystem/FileLock.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LocalFileSystemLinux::IsHidden(const FileEntryData& entry)
{
    return Filename(entry)[0] == '.';
}

bool LocalFileSystemLinux::MoveToTrash(FileEntryData& entry)
{
    return Delete(entry, false);
}

bool LocalFileSystemLinux::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    // With a null buffer realpath allocates the result, which is why it is freed below.
    char* resolved = realpath(entry.path, nullptr);
    if (resolved == nullptr)
    {
        target.Set(entry.path);
        return true;
    }
    target.Set(resolved);
    free(resolved);
    return true;
}

bool LocalFileSystemLinux::Lock(FileEntryData& entry, FileLockMode mode)
{
    FILE* stream = static_cast<FILE*>(entry.file);
    if (mode == kFileLockUnlock)
    {
        if (stream != nullptr)
        {
            UnlockFileDescriptor(fileno(stream));
            Close(entry);
        }
        return true;
    }
    if (stream == nullptr)
    {
        if (!Open(entry, kReadWritePermission, kNoAutoBehavior))
            return false;
        stream = static_cast<FILE*>(entry.file);
    }
    if (TryLockFileDescriptor(fileno(stream), mode))
        return true;
    // A refusal closes the stream even when the entry was already open before the call.
    Close(entry);
    return false;
}

bool LocalFileSystemLinux::Touch(FileEntryData& entry)
{
    // Null times mean now for both access and modification; a missing file is not created.
    return utimensat(AT_FDCWD, entry.path, nullptr, 0) == 0;
}

std::string LocalFileSystemLinux::GetApplicationPath()
{
    const std::string stored = StoredApplicationPath();
    // Checked on each call, so a path stored later still wins over the cached executable.
    if (!stored.empty())
        return stored;
    // Read once and kept, as the executable cannot move under a running process.
    static Mutex mutex;
    static std::string executable;
    static bool read = false;
    AutoLock lock(mutex);
    if (!read)
    {
        // Set before the attempt, so a failed readlink is not retried and later calls return an
        // empty string.
        read = true;
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length > 0)
            executable.assign(buffer, (size_t)length);
    }
    return executable;
}

std::string LocalFileSystemLinux::LastErrorMessage()
{
    // Saved first, before another call can overwrite errno.
    const int error = errno;
    char buffer[2048];
    buffer[0] = '\0';
    // GNU strerror_r: returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof(buffer));
    return text != nullptr ? std::string(text).substr(0, 2047) : std::string();
}
