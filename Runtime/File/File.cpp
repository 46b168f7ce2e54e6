/*
 * Reads, writes and manages files through the virtual file system, with sizes and positions kept
 * to signed 32 bits. A File owns an entry and an accessor: opening creates both, reads and writes
 * go through the accessor while a position is tracked here, and closing frees both. A flag records
 * whether the stream is known to stand at that position, which lets consecutive positional reads
 * skip the seek. The free functions below work on a path in one call, through a short-lived entry,
 * accessor or File, or through the mounted file system directly.
 */
#include "Runtime/File/File.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cerrno>
#include <cstdint>
#include <sys/resource.h>

namespace
{
// Five attempts have four waits between them, so an open that keeps failing holds the calling
// thread for at least 0.8 s.
const int kOpenAttempts = 5;
const double kOpenRetryDelay = 0.2;
// The largest file this layer's signed 32-bit sizes can describe.
const UInt64 kMaxFileLength = (UInt64)INT32_MAX;

// A size of 2147483647 comes back as itself, 2147483648 as -1; a plain cast would turn larger
// sizes into negative or wrapped lengths.
int FileLengthOf(UInt64 size)
{
    return size > kMaxFileLength ? -1 : (int)size;
}

// opened tells a file that could not be opened (target untouched) from a failed read.
template <class Container> bool ReadWholeFile(Container& target, const std::string& path, bool& opened)
{
    FileSystemEntry entry(path.c_str());
    const UInt64 size = entry.Size();
    FileAccessor accessor;
    opened = accessor.Open(entry, kReadPermission, kNoAutoBehavior);
    if (!opened)
        return false;
    // An oversized file fails here with opened already true, so the callers empty their target
    // just as after a failed read.
    bool ok = size <= kMaxFileLength;
    UInt64 read = 0;
    if (ok)
    {
        target.resize((size_t)size);
        // Checking the size after resize keeps the read below from running past a container that
        // did not grow as asked.
        ok = target.size() == (size_t)size;
    }
    // An empty file succeeds without a read, as &target[0] has no element to point at. Otherwise
    // the count must match the size taken before the open: a file that has shrunk since then
    // fails, while bytes appended since then are left out.
    if (ok && size != 0)
        ok = accessor.Read((UInt64)0, size, &target[0], &read) && read == size;
    accessor.Close();
    return ok;
}

// A text that could not be read whole is left empty; one whose file did not open, untouched.
template <class Text> bool ReadWholeText(Text& text, const std::string& path)
{
    // Tells the two failures apart: a missing file keeps the caller's old text, a broken read must
    // not leave half a text behind.
    bool opened = false;
    if (ReadWholeFile(text, path, opened))
        return true;
    if (opened)
        text.clear();
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// File

File::File()
    : m_Entry(nullptr)
    , m_Accessor(nullptr)
    , m_Position(0)
    , m_StreamAtPosition(false)
{
}

File::~File()
{
    Close();
}

// Frees both objects without closing the stream, so callers close first. Close followed by the
// destructor comes through here twice, and the null checks elsewhere take a null pointer to mean
// that nothing is open.
void File::Release()
{
    m_StreamAtPosition = false;
    ORVEX_DELETE(m_Entry, kMemResource);
    ORVEX_DELETE(m_Accessor, kMemResource);
}

bool File::Open(const std::string& path, Permission permission, AutoBehavior behavior)
{
    FileSystemEntry entry(path.c_str());
    return OpenFileSystemEntry(entry, permission, behavior);
}

// Reuses the object: a file still open is closed first and its result dropped. On failure the
// object ends up with no file, so IsValid is false and reads return 0.
bool File::OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, AutoBehavior behavior)
{
    if (m_Accessor != nullptr)
        m_Accessor->Close();
    Release();
    m_Position = 0;
    // The entry is copied, so the caller's may go away while the file stays open.
    m_Entry = ORVEX_NEW(FileSystemEntry, kMemResource)(entry);
    m_Accessor = ORVEX_NEW(FileAccessor, kMemResource)();
    if (m_Entry == nullptr || m_Accessor == nullptr)
    {
        Release();
        return false;
    }
    // kRetryOnFailure is 3, and 3 & 2 is nonzero, so it selects the retries; kNormalBehavior gives
    // one attempt. The accessor itself is told not to retry, which keeps the waiting in this loop.
    const int attempts = (behavior & kRetryBit) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt != 0)
            Thread::Sleep(kOpenRetryDelay);
        // The permission is cast by number, so File::Permission and FilePermission have to keep
        // matching values.
        if (m_Accessor->Open(*m_Entry, (FilePermission)permission, kNoAutoBehavior))
            return true;
    }
    // Nothing is open: closing would only report a failure that did not happen.
    Release();
    return false;
}

// Reads from wherever the stream stands, without a seek. Negative sizes are turned away because
// widening -1 to UInt64 would ask for 2^64 - 1 bytes.
int File::Read(void* buffer, int size)
{
    if (m_Accessor == nullptr || size <= 0)
        return 0;
    UInt64 read = 0;
    const bool ok = m_Accessor->Read((UInt64)(SInt64)size, buffer, &read);
    m_Position += (int)read;
    // A successful read keeps the flag as it was but cannot set it: the stream is known to match
    // m_Position only once a positional read has put it there.
    m_StreamAtPosition = m_StreamAtPosition && ok;
    return (int)read;
}

// After Read(0, buffer, 100) returns 100, Read(100, ...) continues without a seek, while Read(50,
// ...) positions the stream first. A failed read clears the flag, so the next positional read
// seeks again.
int File::Read(int position, void* buffer, int size)
{
    if (m_Accessor == nullptr || size <= 0)
        return 0;
    UInt64 read = 0;
    // Reading on from where the stream already is needs no seek (which would also drop the
    // stream's buffer).
    if (m_StreamAtPosition && position == m_Position)
        m_StreamAtPosition = m_Accessor->Read((UInt64)(SInt64)size, buffer, &read);
    else
        m_StreamAtPosition =
            m_Accessor->Read((UInt64)(SInt64)position, (UInt64)(SInt64)size, buffer, &read);
    m_Position = position + (int)read;
    return (int)read;
}

// A partial write returns false but still moves the position by the bytes that went out. A size of
// 0 is passed on to the accessor rather than refused.
bool File::Write(const void* buffer, int size)
{
    if (m_Accessor == nullptr || size < 0)
        return false;
    UInt64 written = 0;
    const bool ok = m_Accessor->Write((UInt64)(SInt64)size, buffer, &written);
    m_Position += (int)written;
    m_StreamAtPosition = false; // a read after a write needs a positioning call in between
    return ok && written == (UInt64)size;
}

bool File::Write(int position, const void* buffer, int size)
{
    if (m_Accessor == nullptr || size < 0)
        return false;
    UInt64 written = 0;
    const bool ok = m_Accessor->Write((UInt64)(SInt64)position, (UInt64)(SInt64)size, buffer, &written);
    m_Position = position + (int)written;
    // A read after a write needs a positioning call in between (appending writes also land at
    // the end whatever the position asked).
    m_StreamAtPosition = false;
    return ok && written == (UInt64)size;
}

int File::GetFileLength() const
{
    if (m_Accessor == nullptr)
        return 0;
    // The accessor's entry holds the open stream, whose buffered writes count.
    return FileLengthOf(m_Accessor->Entry().Size());
}

// The sign is tested before widening, since a negative length would become an enormous one. The
// tracked position stays as it is.
bool File::SetFileLength(int length)
{
    return m_Accessor != nullptr && length >= 0 && m_Accessor->SetLength((UInt64)length);
}

// The second argument is ignored. As with permissions, the mode is cast by number, so LockMode and
// FileLockMode must agree.
bool File::Lock(LockMode mode, bool)
{
    m_StreamAtPosition = false; // a lock may reopen the entry's file
    return m_Entry != nullptr && m_Entry->Lock((FileLockMode)mode);
}

// Succeeds when nothing is open. The result is that of the accessor's close alone; the entry is
// freed last because the error message needs its path and the lock's handle hangs on it.
bool File::Close()
{
    bool result = true;
    if (m_Accessor != nullptr)
    {
        result = m_Accessor->Close();
        if (!result)
            ErrorString(std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->Path() : ""));
    }
    // An entry that still holds a lock's handle gives it back.
    if (m_Entry != nullptr && m_Entry->file != nullptr && m_Entry->accessor != nullptr)
        m_Entry->accessor->Close(*m_Entry);
    Release();
    return result;
}

void File::SetCurrentDirectory(const std::string& path)
{
    LocalFileSystemHandler::SetCurrentDirectory(path);
}

std::string File::GetCurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}

void File::CleanupClass()
{
    // Runs after the file system is shut down, so it goes to the buffer directly.
    LocalFileSystemHandler::SetCurrentDirectory(std::string());
}

// ---------------------------------------------------------------------------------------------
// Whole-path operations

bool IsDirectoryCreated(const std::string& path)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    return entry.FolderExists();
}

// A folder gives false, and so does a missing path; IsPathCreated accepts both files and folders.
bool IsFileCreated(const std::string& path)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    return !entry.IsDir() && entry.Exists();
}

bool IsPathCreated(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Exists();
}

bool isHiddenFile(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.isHidden();
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsLocked();
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().IsAbsoluteFilePath(path.c_str());
}

// Before the file system is mounted the path comes back unchanged, so the callers still get a
// usable string.
std::string PathToAbsolutePath(const std::string& path)
{
    if (!FileSystemIsMounted())
        return path;
    return GetFileSystem().ToAbsolute(path.c_str());
}

int GetFileLength(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return FileLengthOf(entry.Size());
}

bool SetFileFlags(const std::string& path, UInt32 mask, UInt32 flags)
{
    FileSystemEntry entry(path.c_str());
    return entry.SetFlags(mask, flags);
}

bool ReadBufferFromFile(dynamic_array<UInt8>& buffer, const std::string& path)
{
    bool opened = false;
    if (ReadWholeFile(buffer, path, opened))
        return true;
    // Gives the memory back as well, which matters when the buffer had been sized for a large
    // file.
    if (opened)
        buffer.clear_dealloc();
    return false;
}

bool ReadStringFromFile(TempString* text, const std::string& path)
{
    return ReadWholeText(*text, path);
}

bool ReadStringFromFile(std::string* text, const std::string& path)
{
    return ReadWholeText(*text, path);
}

// The destination must have room for size bytes. Unlike the whole-file reads, a failure does not
// clear what may already have been written there.
bool ReadFromFile(const std::string& path, void* destination, int position, int size)
{
    if (position < 0 || size < 0)
        return false;
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kReadPermission, kNoAutoBehavior))
        return false;
    UInt64 read = 0;
    const bool ok = accessor.Read((UInt64)position, (UInt64)size, destination, &read);
    accessor.Close();
    return ok;
}

bool WriteBytesToFile(const void* data, int size, const std::string& path)
{
    File file;
    if (!file.Open(path, File::kWritePermission))
        return false;
    // The close runs even after a failed write, and its result counts too: buffered bytes may
    // reach the disk only then, so an error can first show up at that point.
    const bool written = file.Write(data, size);
    const bool closed = file.Close();
    return written && closed;
}

bool CreateFile(const std::string& path, int, int)
{
    FileSystemEntry parent(DeleteLastPathNameComponent(path).c_str());
    if (!parent.FolderExists())
        return false;
    FileSystemEntry entry(path.c_str());
    return entry.CreateAsFile();
}

bool CreateDirectory(const std::string& path)
{
    const std::string absolute = PathToAbsolutePath(path);
    FileSystemEntry entry(absolute.c_str());
    // A folder that is already there counts as success; a file of that name gives false without a
    // message.
    if (entry.Exists())
        return entry.IsDir();
    if (entry.CreateAsDir())
        return true;
    // The string returned by LastErrorMessage is a temporary that lives until this call ends, so
    // its c_str() must not be kept in a variable beforehand.
    printf_console("CreateDirectory '%s' failed: %s\n", absolute.c_str(),
                   FileSystemIsMounted() ? GetFileSystem().LastErrorMessage().c_str() : "");
    return false;
}

bool DeleteFile(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().Delete(path.c_str(), false);
}

// Differs from DeleteFile in the last argument, which lets folders be deleted too.
bool DeleteFileOrDirectory(const std::string& path)
{
    return FileSystemIsMounted() && GetFileSystem().Delete(path.c_str(), true);
}

bool MoveReplaceFile(const std::string& from, const std::string& to)
{
    FileSystemEntry source(from.c_str());
    if (source.IsDir())
    {
        ErrorString(Format("Path %s is a directory", from.c_str()));
        return false;
    }
    FileSystemEntry destination(to.c_str());
    return source.Move(destination);
}

// Adds to the set without clearing it, so results from several folders can be merged and a
// repeated path appears once. An unmounted file system gives true and adds nothing.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    if (!FileSystemIsMounted())
        return true;
    FileSystemEntry folder(path.c_str());
    dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
    GetFileSystem().Enumerate(folder.Path(), &entries, false, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        paths.insert(entries[i].path);
    return true;
}

bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    if (!FileSystemIsMounted())
        return true;
    dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
    // The true flag makes the enumeration go down into subfolders; GetFolderContentsAtPath passes
    // false.
    GetFileSystem().Enumerate(path.c_str(), &entries, true, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        paths.insert(entries[i].path);
    return true;
}

// Sets the soft and the hard limit alike. Without privileges the hard limit cannot be raised, so
// where it is below 10240 the call fails, the old limits stay and the failure is just logged.
void SetupFileLimits()
{
    struct rlimit limit;
    limit.rlim_cur = 10240;
    limit.rlim_max = 10240;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        printf_console("setrlimit() failed with errno=%d\n", errno);
}
