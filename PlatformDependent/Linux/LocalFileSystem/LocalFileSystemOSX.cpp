/*
 * Gives the POSIX file handler macOS-like behaviour on Linux: bundle paths, a hidden flag kept in
 * an extended attribute, and recursive folder copies. The application folder, contents and managed
 * paths are all derived from GetApplicationPath, so a stored path moves them together. Copy
 * resolves and checks both paths before CopyTree walks the source. Locks belong to the stream in
 * entry.file and end when it is closed.
 */
#include "PlatformDependent/Linux/LocalFileSystem/LocalFileSystemOSX.h"

#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/LocalFileSystem/FileLock.h"
#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"
#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// The editor application's identifier, naming the user's cache folder.
const char* const kEditorBundleIdentifier = "org.orvex3d.OrvexEditor";

// Falls back to the path as given when realpath fails, for example because the file does not
// exist, so callers always get something usable as a path.
std::string ResolvedPath(const char* path)
{
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return path;
    const std::string result(resolved);
    free(resolved);
    return result;
}

// UTF-16 units of a UTF-8 name: one per character, two for those above U+FFFF.
size_t UTF16Length(const char* name)
{
    size_t units = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p != 0; ++p)
    {
        // Continuation bytes (10xxxxxx) add nothing, and a lead byte of 0xF0 or more adds a second
        // unit. The bytes C3 A9 count 1, and F0 9F 98 80 count 2.
        if ((*p & 0xC0) != 0x80)
            ++units;
        if (*p >= 0xF0)
            ++units;
    }
    return units;
}
} // namespace

// For "/opt/Orvex.app/Contents/MacOS/Orvex" the two parent names match and the result is
// "/opt/Orvex.app"; "/usr/bin/orvex" gives "/usr/bin". The check is on names alone, and an empty
// bundle path also falls back to the folder.
std::string BundlePathOfExecutable(const std::string& executable)
{
    const std::string folder = DeleteLastPathNameComponent(executable);
    const std::string contents = DeleteLastPathNameComponent(folder);
    if (GetLastPathNameComponent(folder) == "MacOS" && GetLastPathNameComponent(contents) == "Contents")
    {
        const std::string bundle = DeleteLastPathNameComponent(contents);
        if (!bundle.empty())
            return bundle;
    }
    return folder;
}

bool LocalFileSystemOSX::IsHidden(const FileEntryData& entry)
{
    struct stat status;
    // Tested before the name, so a missing file is not hidden even when its name starts with a
    // dot.
    if (stat(entry.path, &status) != 0)
        return false;
    if (Filename(entry)[0] == '.')
        return true;
    char value = 0;
    // Only a value of exactly one byte, "1", counts. A longer value does not fit the buffer, so
    // getxattr fails and the file is reported as visible.
    return getxattr(entry.path, kOrvexHiddenAttribute, &value, 1) == 1 && value == '1';
}

bool LocalFileSystemOSX::SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags)
{
    struct stat status;
    if (stat(entry.path, &status) != 0)
        return false;
    // Without the hidden bit in the mask nothing is changed, and the call still succeeds for an
    // existing file.
    if ((mask & kFileFlagHidden) == 0)
        return true;
    if (flags & kFileFlagHidden)
        return setxattr(entry.path, kOrvexHiddenAttribute, "1", 1, 0) == 0;
    // ENODATA means the attribute was not there, so clearing a flag that is already clear
    // succeeds.
    return removexattr(entry.path, kOrvexHiddenAttribute) == 0 || errno == ENODATA;
}

bool LocalFileSystemOSX::CreateAsFile(FileEntryData& entry)
{
    const std::string path = PathToAbsolutePath(entry.path);
    const std::string parent = DeleteLastPathNameComponent(path);
    struct stat status;
    if (stat(parent.empty() ? "/" : parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // A name of 254 units passes and one of 255 is refused before anything is created.
    if (UTF16Length(GetLastPathNameComponent(path).c_str()) >= 255)
    {
        ErrorString("str.length >= 255");
        return false;
    }
    // O_EXCL makes the existence check and the creation one step, so an existing file is never
    // opened or truncated. The process umask narrows the 0666 permissions.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    return close(fd) == 0;
}

bool LocalFileSystemOSX::MoveToTrash(FileEntryData& entry)
{
    return Delete(entry, false);
}

bool LocalFileSystemOSX::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    target.Set(ResolvedPath(entry.path).c_str());
    return true;
}

bool LocalFileSystemOSX::Lock(FileEntryData& entry, FileLockMode mode)
{
    FILE* stream = static_cast<FILE*>(entry.file);
    if (mode == kFileLockUnlock)
    {
        // Unlocking an entry with no open stream is reported as a failure, since there is no lock
        // to release.
        if (stream == nullptr)
            return false;
        UnlockFileDescriptor(fileno(stream));
        return Close(entry);
    }
    if (stream == nullptr)
    {
        if (!Open(entry, kReadWritePermission, kNoAutoBehavior))
            return false;
        stream = static_cast<FILE*>(entry.file);
    }
    if (TryLockFileDescriptor(fileno(stream), mode))
        return true;
    // The entry ends up closed after a refusal, even if its stream was open before the call.
    Close(entry);
    return false;
}

namespace
{
// Copies depth first. stat follows links, so a link inside the folder is copied as the file or
// folder it points to.
bool CopyTree(LocalFileSystemOSX& handler, const std::string& from, const std::string& to)
{
    struct stat status;
    if (stat(from.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
    {
        FileSystemEntry source(from.c_str(), &handler), destination(to.c_str(), &handler);
        // The qualified name selects the base class's single-file copy. A plain Copy call would
        // reach the override below, which calls CopyTree again without end.
        return handler.LocalFileSystemPosix::Copy(source, destination);
    }
    // An existing destination folder is accepted, so the copy merges into it. The mask keeps the
    // permission bits and drops the file type.
    if (mkdir(to.c_str(), status.st_mode & 07777) != 0 && errno != EEXIST)
        return false;
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr)
        return false;
    bool copied = true;
    while (struct dirent* child = readdir(folder))
    {
        if (strcmp(child->d_name, ".") == 0 || strcmp(child->d_name, "..") == 0)
            continue;
        if (!CopyTree(handler, AppendPathName(from, child->d_name), AppendPathName(to, child->d_name)))
            copied = false;
    }
    closedir(folder);
    return copied;
}
} // namespace

bool LocalFileSystemOSX::Copy(FileEntryData& from, FileEntryData& to)
{
    const std::string source = ResolvedPath(ToAbsolute(from.path).c_str());
    const std::string absolute = ToAbsolute(to.path);
    // Only the parent is resolved, because the destination itself may not exist yet. Both paths
    // are then free of links in their folders and can be compared as text.
    const std::string destination = AppendPathName(
        ResolvedPath(DeleteLastPathNameComponent(absolute).c_str()), GetLastPathNameComponent(absolute));
    // A folder copied into itself would never end.
    if (destination == source || destination.compare(0, source.size() + 1, source + "/") == 0)
        return false;
    return CopyTree(*this, source, destination);
}

bool LocalFileSystemOSX::Touch(FileEntryData& entry)
{
    return utimensat(AT_FDCWD, entry.path, nullptr, 0) == 0;
}

std::string LocalFileSystemOSX::GetApplicationPath()
{
    const std::string stored = StoredApplicationPath();
    if (!stored.empty())
        return stored;
    // Found once and kept, as the executable cannot move under a running process.
    static Mutex mutex;
    static std::string bundle;
    static bool found = false;
    AutoLock lock(mutex);
    if (!found)
    {
        // Set before the lookup, so a failed one is not repeated and the bundle path stays empty.
        found = true;
        const std::string executable = GetApplicationExecutablePath();
        if (!executable.empty())
            bundle = BundlePathOfExecutable(executable);
    }
    return bundle;
}

std::string LocalFileSystemOSX::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemOSX::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents");
}

std::string LocalFileSystemOSX::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Frameworks/Managed");
}

std::string LocalFileSystemOSX::GetUserAppCacheFolder()
{
    const std::string caches = PathUnderHomeFolder("Library/Caches");
    // An empty base is returned as it is, so the identifier alone never becomes a path.
    return caches.empty() ? caches : AppendPathName(caches, kEditorBundleIdentifier);
}

std::string LocalFileSystemOSX::GetUserAppDataFolder()
{
    return PathUnderHomeFolder("Library/Orvex");
}

std::string LocalFileSystemOSX::LastErrorMessage()
{
    // Read before any other call can change errno.
    const int error = errno;
    char buffer[2048];
    buffer[0] = '\0';
    // GNU strerror_r: returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof(buffer));
    return text != nullptr ? std::string(text).substr(0, 2047) : std::string();
}
