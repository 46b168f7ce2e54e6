/*
 * Path helpers over the virtual file system: moving, temporary names, project-relative paths,
 * symbolic links, ignore rules and application folders. Most wrap a path in a FileSystemEntry and
 * let the handler behind it do the work; unique temporary names and the same-object test go
 * straight to POSIX calls, but only for paths the local handler serves. Several functions check
 * that the file system is mounted first and answer false or an empty string when it is not.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/File/File.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Compares handler addresses; the cast brings the local handler to the base type that
// entry.handler has.
bool IsServedLocally(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.handler != nullptr &&
           entry.handler == static_cast<FileSystemHandler*>(GetFileSystem().LocalFileSystem());
}

// Whether two local paths name one file or folder (a case-only rename on a volume that ignores
// case). Paths served by other handlers never qualify.
bool IsSameLocalObject(const std::string& a, const std::string& b)
{
    if (!IsServedLocally(a) || !IsServedLocally(b))
        return false;
    // lstat does not follow links, so a link and its target count as different objects. Device and
    // inode are compared together because inode numbers are unique only within one device.
    struct stat first, second;
    return lstat(PathToAbsolutePath(a).c_str(), &first) == 0 &&
           lstat(PathToAbsolutePath(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
} // namespace

bool MoveFileOrDirectory(const std::string& from, const std::string& to)
{
    if (!FileSystemIsMounted() || !IsParentDirectoryCreated(to))
        return false;
    // An existing folder at the destination blocks the move, except when it is the source under
    // another case: "Assets/foo" to "Assets/Foo" passes only if both names reach the same inode.
    if (IsDirectoryCreated(to))
    {
        // A folder that differs only in case is the source itself only on a volume that ignores
        // case; on others it is another folder, which a copying move would delete.
        const bool caseOnly = from != to && StrICmp(from.c_str(), to.c_str()) == 0;
        if (!caseOnly || !IsSameLocalObject(from, to))
            return false;
    }
    FileSystemEntry source(from.c_str());
    FileSystemEntry destination(to.c_str());
    return source.Move(destination);
}

bool IsParentDirectoryCreated(const std::string& path)
{
    // For "a/b/c" the folder "a/b" is looked up. A bare name or an entry directly under the root,
    // such as "/a", counts as having a parent without any lookup.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    FileSystemEntry parent(path.substr(0, slash).c_str());
    return parent.FolderExists();
}

std::string GetUniqueTempPath(const std::string& base)
{
    if (!FileSystemIsMounted())
        return std::string();
    const bool local = IsServedLocally(base);
    for (;;)
    {
        OrvexGUID guid;
        guid.Init();
        if (guid == OrvexGUID())
            return std::string(); // no random source: the same name would come back forever
        const std::string path = base + GUIDToString(guid);
        if (!local)
        {
            // On other handlers the name is only checked for being free; no file is created to
            // reserve it.
            if (!IsFileCreated(path))
                return path;
            continue;
        }
        // O_EXCL makes the check and the creation one step, so two callers cannot receive the same
        // name. The caller gets the path of an existing empty file, readable and writable by its
        // owner only.
        const int fd = open(PathToAbsolutePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            close(fd);
            return path;
        }
        // Only a name collision is worth another GUID; other errors, such as a missing folder,
        // would repeat on every try.
        if (errno != EEXIST)
            return std::string();
    }
}

std::string GetUniqueTempPathInProject()
{
    return GetUniqueTempPath("Temp/OrvexTempFile-");
}

std::string GetProjectRelativePath(const std::string& path)
{
    // The trailing slash keeps sibling folders out: with "/proj" as current directory,
    // "/project/a" does not match, while "/Proj/Assets/a" matches regardless of case and yields
    // "Assets/a". An empty result means the path is not below the current directory.
    const std::string prefix = File::GetCurrentDirectory() + "/";
    if (path.size() <= prefix.size() || StrNICmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return std::string();
    return StandardizePathName(path.substr(prefix.size()));
}

DateTime GetContentModificationDate(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.LastModified();
}

bool SetContentModificationDateToCurrentTime(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Touch();
}

std::string ResolveSymlinks(const std::string& path)
{
    if (path.empty())
        return path;
    FileSystemEntry entry(path.c_str());
    FileSystemEntry target;
    // Target is asked once and its answer is not examined for a further link. A path that is no
    // link, or whose target cannot be read, comes back unchanged.
    if (entry.IsSymLink() && entry.Target(target))
        return target.Path();
    return path;
}

bool IsSymlink(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsSymLink();
}

bool ShouldIgnoreFile(const char* name, size_t length)
{
    // The zero-length test has to come first, because name[0] and name[length - 1] below need at
    // least one character.
    if (length == 0 || name[0] == '.')
        return true;
    if (length == 3 && StrNICmp(name, "cvs", 3) == 0)
        return true;
    if (name[length - 1] == '~')
        return true;
    // Case does not matter, so "a.TMP" is ignored; the length test keeps names shorter than the
    // suffix away from the comparison.
    return length > 3 && EndsWithCaseInsensitive(name, length, ".tmp", 4);
}

std::string GetApplicationPath()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationPath() : std::string();
}

void SetApplicationPath(const std::string& path)
{
    // Unlike the getters around it, this needs no mounted file system, as it calls a static
    // function of the local handler.
    LocalFileSystemHandler::SetApplicationPath(path);
}

std::string GetApplicationFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationFolder() : std::string();
}

std::string GetApplicationContentsPath()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationContentsPath() : std::string();
}

std::string GetApplicationManagedPath()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationManagedPath() : std::string();
}

std::string GetUserAppDataFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserAppDataFolder() : std::string();
}

std::string GetUserAppCacheFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserAppCacheFolder() : std::string();
}

std::string GetUserConfigFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserConfigFolder() : std::string();
}
