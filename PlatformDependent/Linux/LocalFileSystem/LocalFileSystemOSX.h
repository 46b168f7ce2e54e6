#pragma once

// The platform's own local handler over the POSIX one. On Linux: the application bundle is the
// folder whose "Contents/MacOS" holds the running executable (else the executable's
// folder); a file is hidden when its name begins with "." or it carries the extended attribute
// "user.orvex.hidden"; locks are flock() advisory locks; Touch sets the times to now; Target
// resolves every link; the trash is a plain delete.

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

// The attribute that stands for the Finder's hidden flag.
#define kOrvexHiddenAttribute "user.orvex.hidden"

class LocalFileSystemOSX : public LocalFileSystemPosix
{
  public:
    // The file-entry flag handled by SetFlags.
    enum
    {
        kFileFlagHidden = 4
    };

    // False when the file cannot be examined.
    bool IsHidden(const FileEntryData& entry) override;
    // Only kFileFlagHidden is handled: when the mask holds it the hidden attribute is set to the
    // flag's value. Fails when the file cannot be examined or changed.
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags) override;
    // A new empty file in an existing folder; fails when the file exists, and logs
    // "str.length >= 255" for a name of 255 or more UTF-16 units.
    bool CreateAsFile(FileEntryData& entry) override;
    // Non-recursive delete.
    bool MoveToTrash(FileEntryData& entry) override;
    // The path with every symbolic link resolved; the path itself when that fails. Always true.
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    // kFileLockUnlock releases the lock and closes the entry's file (false when none is open);
    // other modes open the file for reading and writing when needed (creating it) and take a
    // non-blocking lock of that mode, closing it again when the lock is refused.
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    // Copies a file, or a folder with everything in it, after resolving the source's links. A
    // destination inside the source is refused.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Touch(FileEntryData& entry) override;

    // The stored application path when one was set, else the bundle of the running executable
    // (found once).
    std::string GetApplicationPath() override;
    // The folder that holds the bundle.
    std::string GetApplicationFolder() override;
    // The bundle's "Contents".
    std::string GetApplicationContentsPath() override;
    // "Contents/Frameworks/Managed" of the bundle.
    std::string GetApplicationManagedPath() override;
    // "$HOME/Library/Caches/" and the player's editor identifier; empty without HOME.
    std::string GetUserAppCacheFolder() override;
    // "$HOME/Library/Orvex"; empty without HOME.
    std::string GetUserAppDataFolder() override;
    std::string LastErrorMessage() override;

    bool IsHFSPath(const char* path) const { return false; }
};

// The bundle of an executable path: B for "B/Contents/MacOS/<file>", else the folder
// that holds the file.
std::string BundlePathOfExecutable(const std::string& executable);
