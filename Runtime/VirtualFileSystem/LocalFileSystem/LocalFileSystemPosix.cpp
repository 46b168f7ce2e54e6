/*
 * Carries out file and folder operations with C streams and POSIX calls. Open stores a FILE* in
 * the entry; the data calls work on that stream and leave its error state in the entry, and Close
 * clears the pointer, so later reads and writes fail instead of touching a dead stream. Path
 * queries need no open stream and call the system afresh each time. The application and user
 * folders are built on one another from the stored application path and from HOME.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

#include "Runtime/File/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "PlatformDependent/Linux/LocalFileSystem/FileLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Indexed by the FilePermission value, so the order must follow that enum. "wb" empties an
// existing file, while "r+b" keeps the contents but fails when the file is missing.
const char* const kOpenModes[4] = {"rb", "wb", "r+b", "ab"};

FILE* StreamOf(const FileEntryData& entry)
{
    return static_cast<FILE*>(entry.file);
}

// Stream offsets are signed: a value of 2^63 or more would turn negative in the cast to off_t.
bool FitsOffset(UInt64 value)
{
    return value <= (UInt64)INT64_MAX;
}

// Empties a folder through descriptors only: every child is examined and opened relative to its
// parent's descriptor without following links, so a link planted anywhere in the tree is
// removed itself and never walked through. Takes ownership of folder.
bool RemoveFolderContents(int folder)
{
    // On success the DIR owns the descriptor and closedir closes it; until then the number stays
    // valid for the calls relative to it below.
    DIR* dir = fdopendir(folder);
    if (dir == nullptr)
    {
        // A failed fdopendir does not take the descriptor, so it has to be closed here.
        close(folder);
        return false;
    }
    // One failure does not stop the loop: as much as possible is removed, and the result tells
    // whether anything stayed behind.
    bool removedAll = true;
    while (struct dirent* child = readdir(dir))
    {
        const char* name = child->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        struct stat status;
        // Examines a link itself, so a link to a folder is not taken for a folder and goes to the
        // plain unlinkat below.
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            removedAll = false;
            continue;
        }
        if (S_ISDIR(status.st_mode))
        {
            // O_NOFOLLOW makes this fail if the child became a link after it was examined.
            const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The order matters: the call empties the subfolder and closes sub, and only an empty
            // folder can be removed with AT_REMOVEDIR. Each level of nesting keeps one descriptor
            // open while the levels below it are worked on.
            if (sub < 0 || !RemoveFolderContents(sub) || unlinkat(folder, name, AT_REMOVEDIR) != 0)
                removedAll = false;
        }
        else if (unlinkat(folder, name, 0) != 0)
            removedAll = false;
    }
    closedir(dir);
    return removedAll;
}
} // namespace

// The entry is bound to this handler even when opening fails, with a null stream that makes later
// reads and writes return false. An entry that is already open must be closed first, because its
// stream pointer is overwritten.
bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    FILE* stream = nullptr;
    // The range check guards the index into kOpenModes; any other value ends as a failed open.
    if (permission >= kReadPermission && permission <= kAppendPermission)
    {
        stream = fopen(entry.path, kOpenModes[permission]);
        // Read-write first tries to keep the existing contents and falls back to "w+b", which
        // creates a missing file.
        if (stream == nullptr && permission == kReadWritePermission)
            stream = fopen(entry.path, "w+b");
        // The position of a fresh append stream need not be the end until something is written.
        // After this seek, Position reports 100 for a 100-byte file straight away.
        if (stream != nullptr && permission == kAppendPermission)
            fseeko(stream, 0, SEEK_END);
    }
    entry.file = stream;
    entry.handler = this;
    entry.accessor = this;
    return stream != nullptr;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination,
                                UInt64* read)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // A failed seek would read from wherever the stream happens to be.
    if (!FitsOffset(position) || fseeko(stream, (off_t)position, SEEK_SET) != 0)
        return false;
    // Reaching the end is not an error here: asking for 100 bytes at position 90 of a 95-byte file
    // gives a count of 5 and true, and at the very end a count of 0 and true.
    const size_t count = fread(destination, 1, (size_t)size, stream);
    *read = count;
    entry.status = ferror(stream);
    return entry.status == 0;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // An entry belongs to one thread at a time, so the stream's own lock is not needed.
    const size_t count = fread_unlocked(destination, 1, (size_t)size, stream);
    *read = count;
    entry.status = ferror_unlocked(stream);
    // Unlike the positioned read, a count of 0 is a failure, so a loop can run until false. A
    // 250-byte file read in blocks of 100 gives 100, 100 and 50, then false.
    return count > 0 && entry.status == 0;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
                                 UInt64* written)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // On a stream opened for appending the seek does not steer the write: the data still goes to
    // the end of the file.
    if (!FitsOffset(position) || fseeko(stream, (off_t)position, SEEK_SET) != 0)
        return false;
    return Write(entry, size, source, written);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    const size_t count = fwrite(source, 1, (size_t)size, stream);
    *written = count;
    // Success means that the stream took the bytes, possibly only into its buffer; a full disk may
    // first show up in Close.
    entry.status = ferror(stream);
    return entry.status == 0;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    FILE* stream = StreamOf(entry);
    // Closing an entry that has no stream succeeds, so a second Close is harmless.
    if (stream == nullptr)
        return true;
    entry.status = 0;
    // Cleared before fclose because the stream is gone afterwards even when fclose fails.
    entry.file = nullptr;
    if (fclose(stream) != 0)
    {
        // EIO stands in when errno is 0, so a failed close always leaves a nonzero status.
        entry.status = errno != 0 ? (UInt32)errno : (UInt32)EIO;
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // Any origin other than kEnd and kCurrent counts from the start. With kEnd, an offset of -10
    // lands ten bytes before the end.
    const int whence = origin == kEnd ? SEEK_END : (origin == kCurrent ? SEEK_CUR : SEEK_SET);
    return fseeko(stream, (off_t)offset, whence) == 0;
}

UInt64 LocalFileSystemPosix::Position(const FileEntryData& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    // A failed ftello gives -1, which comes out as the largest UInt64.
    return (UInt64)(SInt64)ftello(stream);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, UInt64 length)
{
    if (!FitsOffset(length))
        return false;
    // Bytes still buffered in the stream would land after the cut.
    if (FILE* stream = StreamOf(entry))
        fflush(stream);
    // Works by path, so the entry need not be open, but the file must exist. Growing a file fills
    // the new part with zeros, and the stream's own position does not move.
    return truncate(entry.path, (off_t)length) == 0;
}

UInt64 LocalFileSystemPosix::Size(const FileEntryData& entry)
{
    struct stat status;
    if (FILE* stream = StreamOf(entry))
    {
        // An open stream may still hold written bytes the file does not show yet.
        fflush(stream);
        if (fstat(fileno(stream), &status) == 0)
            return (UInt64)status.st_size;
    }
    // Reached for an entry that is not open, or when fstat failed. A result of 0 can mean an empty
    // file as well as one that cannot be examined.
    if (stat(entry.path, &status) != 0)
        return 0;
    return (UInt64)status.st_size;
}

// Works on the text alone, without asking the file system. "/usr/lib/" gives "/usr", and "C:\a\b"
// gives "C:/a". A bare name, or "/" once its slash is stripped, returns false and leaves parent
// untouched.
bool LocalFileSystemPosix::Parent(const FileEntryData& entry, std::string& parent)
{
    std::string path(entry.path);
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '\\')
            path[i] = '/';
    }
    while (!path.empty() && path[path.size() - 1] == '/')
        path.erase(path.size() - 1);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = path.substr(0, slash);
    return true;
}

// The result points into entry.path and is valid only as long as that text is. Backslashes count
// only when there is no slash at all: "a\b" gives "b", but "a/b\c" gives "b\c". A trailing slash
// gives an empty name.
const char* LocalFileSystemPosix::Filename(const FileEntryData& entry)
{
    const char* slash = strrchr(entry.path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(entry.path, '\\');
    return backslash != nullptr ? backslash + 1 : entry.path;
}

bool LocalFileSystemPosix::IsDir(const FileEntryData& entry)
{
    struct stat status;
    // stat follows links, so for a link to a folder both this and IsSymLink are true.
    return stat(entry.path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(const FileEntryData& entry)
{
    struct stat status;
    return lstat(entry.path, &status) == 0 && S_ISLNK(status.st_mode);
}

bool LocalFileSystemPosix::Exists(const FileEntryData& entry)
{
    // Follows links too: a link whose target is gone does not exist here, although IsSymLink still
    // reports it.
    return access(entry.path, F_OK) == 0;
}

DateTime LocalFileSystemPosix::LastModified(const FileEntryData& entry)
{
    struct stat status;
    if (stat(entry.path, &status) != 0)
        return DateTime();
    return DateTimeFromFileTime((SInt64)status.st_mtime);
}

bool LocalFileSystemPosix::IsLocked(const FileEntryData& entry)
{
    struct stat status;
    // Something that cannot be examined, such as a missing file, counts as not locked.
    if (stat(entry.path, &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(entry.path, contents);
        for (std::set<std::string>::const_iterator i = contents.begin(); i != contents.end(); ++i)
        {
            // A folder is locked as soon as one item of its listed contents is in use.
            if (IsFileOrDirectoryInUse(*i))
                return true;
        }
        return false;
    }
    // A separate entry is opened, so the caller's own stream stays untouched.
    FileSystemEntry probe(entry);
    // A file that exists but cannot be opened for reading is reported as locked.
    if (!Open(probe, kReadPermission, kNoAutoBehavior))
        return true;
    const int fd = fileno(StreamOf(probe));
    // The test is to take an exclusive lock: failing to get it means that the file is locked, and
    // a lock that was obtained is given back at once.
    const bool locked = !TryLockFileDescriptor(fd, kFileLockExclusive);
    if (!locked)
        UnlockFileDescriptor(fd);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    // Mode "w" also empties a file that already exists.
    FILE* stream = fopen(entry.path, "w");
    if (stream == nullptr)
        return false;
    fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    // Fails when the path already exists or its parent is missing; the process's umask can narrow
    // the mode.
    return mkdir(entry.path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat status;
    // lstat also finds a link whose target is gone, so such a link can still be deleted.
    if (lstat(entry.path, &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlink(entry.path) == 0; // a file, or a link (to a folder or not)
    if (recursive)
    {
        // O_NOFOLLOW: if the folder was swapped for a link since lstat, nothing is walked.
        const int folder = open(entry.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            return false;
        // The result can be ignored: if anything was left behind, the rmdir below fails on the
        // folder that is not empty. Without recursive, only an empty folder can be deleted.
        RemoveFolderContents(folder);
    }
    return rmdir(entry.path) == 0;
}

bool LocalFileSystemPosix::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    if (IsSymLink(entry))
    {
        char buffer[1024];
        const ssize_t length = readlink(entry.path, buffer, sizeof(buffer));
        // readlink cuts long text silently and adds no terminator. A length of 1024 may therefore
        // be a cut link and is refused; 1023 still leaves room for the terminator.
        if (length < 0 || length >= (ssize_t)sizeof(buffer))
            return false;
        buffer[length] = '\0';
        target.Set(buffer);
        return true;
    }
    target.Set(entry.path);
    return true;
}

bool LocalFileSystemPosix::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    // rename replaces an existing target file in one step, but fails when the two paths lie on
    // different file systems.
    return rename(ToAbsolute(from.path).c_str(), ToAbsolute(to.path).c_str()) == 0;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    FileAccessor reader;
    FileAccessor writer;
    // The source is opened first, so a missing source fails before the destination is opened for
    // writing.
    if (!reader.Open(from.path, kReadPermission, kNoAutoBehavior) ||
        !writer.Open(to.path, kWritePermission, kNoAutoBehavior))
        return false;
    return CopyOpenedFile(reader, writer);
}

bool LocalFileSystemPosix::Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                                     void** cookie, UInt32 flags)
{
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    std::string prefix(path);
    // A single separator is ensured, so "/a" and "/a/" both list a child as "/a/name".
    if (prefix.empty() || prefix[prefix.size() - 1] != '/')
        prefix += '/';

    bool complete = true;
    while (struct dirent* child = readdir(dir))
    {
        const char* name = child->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        const std::string full = prefix + name;
        if (full.size() > kMaxPathLength)
        {
            // A cut path would name another entry; leave this one out and say so.
            complete = false;
            continue;
        }
        FileEntryInfo info;
        memcpy(info.path, full.c_str(), full.size() + 1);
        struct stat status;
        // stat describes what a link points at, and lstat below describes the link, so a link to a
        // folder is marked as both. An entry that stat cannot examine is still listed, as a
        // non-folder with a default date.
        const bool examined = stat(info.path, &status) == 0;
        info.isDirectory = examined && S_ISDIR(status.st_mode);
        info.lastModified = examined ? DateTimeFromFileTime((SInt64)status.st_mtime) : DateTime();
        struct stat linkStatus;
        info.isSymLink = lstat(info.path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
        info.isHidden = name[0] == '.';
        // Comes before the descent, so an excluded folder hides everything below it as well.
        if (FileEntryExcludedByFlags(name, info.isDirectory, info.isHidden, flags))
            continue;
        // A folder is added before its contents, so parents precede their children in the array.
        entries->push_back(info);
        if (info.isDirectory && recursive && !Enumerate(info.path, entries, recursive, cookie, flags))
        {
            closedir(dir);
            return false;
        }
    }
    closedir(dir);
    return complete;
}

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return StoredApplicationPath();
}

std::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string LocalFileSystemPosix::GetApplicationManagedPath()
{
    // The folders build on each other: a stored path of "/opt/game/run" gives the folder
    // "/opt/game", the contents path "/opt/game/Data" and this path "/opt/game/Data/Managed".
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

std::string LocalFileSystemPosix::GetUserAppDataFolder()
{
    return GetUserConfigFolder();
}

std::string LocalFileSystemPosix::GetUserAppCacheFolder()
{
    const std::string data = GetUserAppDataFolder();
    // Passes on the missing folder; joining "Caches" to an empty path would not name a place in
    // the user's folders.
    if (data.empty())
        return std::string();
    const std::string caches = AppendPathName(data, "Caches");
    if (!IsDirectoryCreated(caches))
        CreateDirectory(caches);
    return caches;
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = getenv("HOME");
    // An empty HOME is treated like a missing one, since no user folder can be built from it.
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string folder = AppendPathName(home, ".config/orvex3d");
    // The usual case, answered without taking the lock.
    if (access(folder.c_str(), F_OK) == 0)
        return folder;
    // Asked for from several threads and many times a run: it is created, or its failure said,
    // once.
    static std::mutex s_Mutex;
    // The folder whose creation failed last, guarded by s_Mutex. It silences repeated messages
    // only; creation is tried again on each call.
    static std::string s_FailedFolder;
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Checked again because another thread may have created the folder while this one waited for
    // the lock.
    if (access(folder.c_str(), F_OK) == 0)
        return folder;
    const bool reported = s_FailedFolder == folder;
    if (!reported)
        printf_console("Creating user config folder: %s\n", folder.c_str());
    // The missing parents too (a home without ".config"), then the folder.
    std::vector<std::string> parts;
    // The search starts past HOME and its separator, so HOME itself is never created. With HOME
    // "/home/u" it starts at index 8 and finds the slash at 15, which gives the part
    // "/home/u/.config".
    for (size_t at = folder.find('/', strlen(home) + 1); at != std::string::npos; at = folder.find('/', at + 1))
        parts.push_back(folder.substr(0, at));
    parts.push_back(folder);
    for (const std::string& part : parts)
    {
        // EEXIST is expected for parents that are already there. Parts run from the outermost
        // inwards, because mkdir makes only one level.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            if (!reported)
                printf_console("Could not create user config folder %s: %s\n", part.c_str(), strerror(errno));
            s_FailedFolder = folder;
            return std::string();
        }
    }
    return folder;
}
