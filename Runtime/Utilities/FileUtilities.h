#pragma once

#include "Runtime/Utilities/DateTime.h"

#include <cstddef>
#include <string>

// Path-level file operations shared by several parts, and the file system's folder queries.
// Paths use '/'. Failures are reported by the result only.

// The parent of to must exist, and to must not be an existing folder unless it is the source
// itself renamed in letter case only.
bool MoveFileOrDirectory(const std::string& from, const std::string& to);
// True when the path has no parent folder part, else whether that folder exists.
bool IsParentDirectoryCreated(const std::string& path);
// base followed by a new GUID's text. On the local disk the file is created empty (exclusively,
// mode 0600) so nobody else can take or plant the name; "" when it cannot be created.
std::string GetUniqueTempPath(const std::string& base);
// "Temp/OrvexTempFile-" + GUID, relative to the current folder.
std::string GetUniqueTempPathInProject();
// The part of path below the current folder (ASCII case ignored), else "".
std::string GetProjectRelativePath(const std::string& path);
DateTime GetContentModificationDate(const std::string& path);
bool SetContentModificationDateToCurrentTime(const std::string& path);
// The link's target when path is a symbolic link, else path.
std::string ResolveSymlinks(const std::string& path);
bool IsSymlink(const std::string& path);
// Names the engine never looks at: empty, dot names, "cvs", backups ending in "~", ".tmp" files.
bool ShouldIgnoreFile(const char* name, size_t length);

std::string GetApplicationPath();
void SetApplicationPath(const std::string& path);
std::string GetApplicationFolder();
std::string GetApplicationContentsPath();
std::string GetApplicationManagedPath();
std::string GetUserAppDataFolder();
std::string GetUserAppCacheFolder();
std::string GetUserConfigFolder();
