/*
 * Keeps the application's path and the current directory for the whole process and resolves
 * relative paths against the latter. Setters and getters share one mutex and hand out copies, so
 * no caller is left with a pointer into a buffer that another thread may overwrite.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstring>

namespace
{
// The two process-wide buffers. The main thread changes them while the loading and read threads
// resolve paths, so every access copies under this lock.
char s_ApplicationPath[kPathBufferSize];
char s_CurrentDirectory[kPathBufferSize];

Mutex& BufferMutex()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static Mutex mutex;
    return mutex;
}

// The caller must hold BufferMutex.
bool StoreInBuffer(char* buffer, const std::string& value, const char* what)
{
    if (value.size() > kMaxPathLength)
    {
        ErrorString(Format("%s is too long (%d characters, at most %d): %s", what, (int)value.size(),
                           (int)kMaxPathLength, value.c_str()));
        return false;
    }
    // The extra byte is the terminator, so each buffer needs room for kMaxPathLength + 1 bytes.
    memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}
} // namespace

void LocalFileSystemHandler::SetApplicationPath(const std::string& path)
{
    AutoLock lock(BufferMutex());
    StoreInBuffer(s_ApplicationPath, path, "Application path");
}

std::string LocalFileSystemHandler::StoredApplicationPath()
{
    AutoLock lock(BufferMutex());
    return std::string(s_ApplicationPath);
}

std::string LocalFileSystemHandler::CurrentDirectory()
{
    AutoLock lock(BufferMutex());
    return std::string(s_CurrentDirectory);
}

std::string LocalFileSystemHandler::SetCurrentDirectory(const std::string& path)
{
    AutoLock lock(BufferMutex());
    // Taken under the same lock as the store, so no other thread's change can fall between the
    // two. When the new path is refused, the returned value is also still the current one.
    std::string previous(s_CurrentDirectory);
    StoreInBuffer(s_CurrentDirectory, path, "Current directory");
    return previous;
}

std::string LocalFileSystemHandler::ToAbsolute(const char* path) const
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(CurrentDirectory(), path);
}

void LocalFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

const char* LocalFileSystemHandler::Name() const
{
    return kLocalFileSystemHandlerName;
}

bool LocalFileSystemHandler::MakeLocal(FileEntryData& entry, bool flag)
{
    // With the flag set this handler always declines; otherwise the answer is just whether the
    // entry exists.
    if (flag)
        return false;
    return Exists(entry);
}
