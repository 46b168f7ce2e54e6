#pragma once

#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

struct Hash128;
struct OrvexGUID;
class FileSystemEntry;
class FileSystemHandler;
class FileAccessorHandler;

// Size of every path buffer of the file system; a path holds at most kMaxPathLength characters.
// Longer paths are refused, never cut (a cut path names another file).
enum
{
    kPathBufferSize = 1040,
    kMaxPathLength = kPathBufferSize - 1
};

enum FilePermission
{
    kReadPermission = 0,
    kWritePermission = 1,     // create or truncate
    kReadWritePermission = 2, // create when missing
    kAppendPermission = 3     // create when missing, positioned at the end
};

// Extra open flags a caller may pass; the handlers here ignore them.
enum FileAutoBehavior
{
    kNoAutoBehavior = 0
};

enum FileOrigin
{
    kBeginning = 1,
    kCurrent = 2,
    kEnd = 3
};

// The C library's lock operation values.
enum FileLockMode
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockNonBlocking = 4,
    kFileLockUnlock = 8
};

// Bits that leave entries out of a listing; 0 lists everything.
enum FileEnumerationFlag
{
    kEnumerateAll = 0,
    kSkipHiddenFiles = 0x2,
    kSkipHiddenDirectories = 0x4,
    kSkipVisibleFiles = 0x8,
    kSkipVisibleDirectories = 0x10,
    kSkipDotNames = 0x20
};

// One path bound to the handler that serves it, for one operation. Plain data.
struct FileEntryData
{
    char path[kPathBufferSize];    // always terminated
    FileSystemHandler* handler;    // answers queries and changes; may be null
    FileAccessorHandler* accessor; // answers open-file operations; usually == handler
    void* file;                    // the accessor's open-file object while open, else null
    UInt32 status;                 // the handler's own (last error of the local handler)
};

// One result of a listing.
struct FileEntryInfo
{
    char path[kPathBufferSize]; // full path of the entry
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

// True when the flags leave out an entry with this name and kind.
bool FileEntryExcludedByFlags(const char* name, bool isDirectory, bool isHidden, UInt32 flags);

// The open-file half of a handler. Sizes and positions are unsigned 64-bit; bools report
// success.
class FileAccessorHandler
{
  public:
    virtual ~FileAccessorHandler() {}

    virtual bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) = 0;
    virtual bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination,
                      UInt64* read) = 0;
    // From the current position.
    virtual bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) = 0;
    virtual bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
                       UInt64* written) = 0;
    // At the current position.
    virtual bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) = 0;
    virtual UInt64 Position(const FileEntryData& entry) { return 0; }
    virtual bool SetLength(FileEntryData& entry, UInt64 length) { return false; }
    virtual UInt64 Size(const FileEntryData& entry) = 0;
};

// A handler of the virtual file system: which paths it serves and what it does with them.
class FileSystemHandler : public FileAccessorHandler
{
  public:
    virtual bool CanHandle(const char* path) const = 0;
    virtual std::string ToAbsolute(const char* path) const = 0;
    virtual bool IsAbsoluteFilePath(const char* path) const = 0;
    // Binds the entry to the handler that serves it (usually this one); Destroy releases that.
    virtual void InitializeFileEntry(FileEntryData& entry) = 0;
    virtual void DestroyFileEntry(FileEntryData& entry) = 0;
    virtual const char* Name() const = 0;
    virtual bool Parent(const FileEntryData& entry, std::string& parent) { return false; }
    virtual const char* Filename(const FileEntryData& entry) { return nullptr; }
    virtual bool IsDir(const FileEntryData& entry) = 0;
    virtual bool IsHidden(const FileEntryData& entry) { return false; }
    virtual bool IsSymLink(const FileEntryData& entry) { return false; }
    virtual DateTime LastModified(const FileEntryData& entry) { return DateTime(); }
    virtual bool IsLocked(const FileEntryData& entry) { return false; }
    virtual bool HasFastHash(const FileEntryData& entry, Hash128& hash) { return false; }
    virtual bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags) { return false; }
    virtual bool CreateAsFile(FileEntryData& entry) { return false; }
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Without a trash of its own a handler deletes, and reports what the delete gave.
    virtual bool MoveToTrash(FileEntryData& entry) { return Delete(entry, true); }
    virtual bool Target(const FileEntryData& entry, FileSystemEntry& target) { return false; }
    virtual bool Lock(FileEntryData& entry, FileLockMode mode) { return false; }
    virtual bool Copy(FileEntryData& from, FileEntryData& to) { return false; }
    virtual bool AtomicMove(FileEntryData& from, FileEntryData& to) { return false; }
    virtual OrvexGUID GetAssetGUID(const FileEntryData& entry);
    virtual bool MakeLocal(FileEntryData& entry, bool flag) { return false; }
    // Appends one record per entry of the folder (full paths), leaving out what the flags say.
    // False when the folder cannot be listed. The cookie is passed on unchanged.
    virtual bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                           void** cookie, UInt32 flags) = 0;
    virtual bool Touch(FileEntryData& entry) { return false; }
    virtual bool Exists(const FileEntryData& entry) = 0;
};
