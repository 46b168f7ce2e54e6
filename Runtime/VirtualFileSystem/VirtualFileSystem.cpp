/*
 * Routes work on a path to the handler that serves it, and adds the operations that may span two
 * handlers, such as copying and moving. A FileSystemEntry converts its path, asks the process-wide
 * FileSystem for a handler and forwards queries to it; a FileAccessor keeps its own copy of an
 * entry and sends reads and writes to that entry's accessor. Mounted handlers are tried from the
 * newest back, with the local handler as the fallback. Until FileSystem::Start has run, an entry
 * made from a path alone gets no handler and its operations fail. The mutex in FileSystem guards
 * the list of mounted handlers, not the files.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "PlatformDependent/Linux/LocalFileSystem/LocalFileSystemOSX.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Null before Start and again from the beginning of Shutdown; FileSystemIsMounted tests exactly
// this.
FileSystem* s_FileSystem = nullptr;

// The file system starts and stops explicitly from RuntimeInitialize/RuntimeCleanup; the
// registry only gets an empty pair.
void InitializeFileSystemRegistration() {}
void CleanupFileSystemRegistration() {}
RegisterRuntimeInitializeAndCleanup s_FileSystemRegistration(InitializeFileSystemRegistration,
                                                             CleanupFileSystemRegistration);

// Upper bound of the copy buffer in bytes; a smaller file gets a buffer of its own size.
const UInt64 kCopyChunkSize = 65536;

// Leaves an entry that owns nothing: with a null handler and accessor the forwarding methods fail
// or return empty values instead of calling through a pointer. Nothing held before is released
// here.
void ClearEntry(FileEntryData& entry)
{
    entry.path[0] = '\0';
    entry.handler = nullptr;
    entry.accessor = nullptr;
    entry.file = nullptr;
    entry.status = 0;
}

// Copies a path that fits the buffer; false (buffer emptied) for a longer one.
bool CopyPathToBuffer(char* buffer, const char* path)
{
    const size_t length = strlen(path);
    // The terminator is copied too, so the buffer needs room for kMaxPathLength + 1 bytes.
    if (length > kMaxPathLength)
    {
        buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, path, length + 1);
    return true;
}

// The handler for a path, chosen on the path with its separators converted, so a root hidden
// behind backslashes cannot pick another handler than the one that will see the stored path.
FileSystemHandler* ResolveHandler(const char* path)
{
    // GetFileSystem dereferences its pointer, so this test has to come first.
    if (!FileSystemIsMounted())
        return nullptr;
    char converted[kPathBufferSize];
    if (!CopyPathToBuffer(converted, path))
        return nullptr;
    ConvertSeparatorsToOrvex(converted);
    return GetFileSystem().GetHandlerForPath(converted);
}

// The result points into path and lives as long as it does. A '/' wins over any '\\', so "a/b\\c"
// gives "b\\c", and "a/" gives an empty name.
const char* FilenameOfPath(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

// ".." and "." of a path that does not exist yet, and doubled separators.
std::string NormalizeLexically(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs once more when start equals the size, which handles the empty piece after a trailing
    // slash. "/a//b/./../c/" collects a and b, drops b at "..", adds c and gives "/a/c".
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..")
        {
            // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a" and "../a"
            // becomes "a".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string result = (!path.empty() && path[0] == '/') ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            result += '/';
        result += parts[i];
    }
    return result;
}

// Where a local path really is: its longest existing prefix with every link resolved, then the
// rest. With resolveLast false the last component is kept as written (a link there is what an
// operation on the path would replace, not what it points at).
std::string CanonicalLocalPath(const std::string& absolute, bool resolveLast)
{
    std::string head = NormalizeLexically(absolute);
    std::string tail;
    // Moving the last component into tail before the loop keeps realpath from following it:
    // "/a/link" is split into head "/a" and tail "/link". The root alone has no such component and
    // stays whole.
    if (!resolveLast)
    {
        const size_t slash = head.rfind('/');
        if (slash != std::string::npos && slash + 1 < head.size())
        {
            tail = head.substr(slash);
            head = slash == 0 ? "/" : head.substr(0, slash);
        }
    }
    // Each failed realpath moves one component from head to tail. If "/link" points to "/data" and
    // has no "new" below it, "/link/new/f" shrinks to head "/link" with tail "/new/f" and yields
    // "/data/new/f".
    while (!head.empty())
    {
        // With a null buffer realpath allocates the result with malloc, so it is released with
        // free and not with the engine's allocator macros.
        char* resolved = realpath(head.c_str(), nullptr);
        if (resolved != nullptr)
        {
            std::string result(resolved);
            free(resolved);
            if (result == "/" && !tail.empty())
                return NormalizeLexically(tail);
            return NormalizeLexically(result + tail);
        }
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        tail = head.substr(slash) + tail;
        head = head.substr(0, slash);
    }
    return NormalizeLexically(head + tail);
}

// Both paths must be normalized, without a trailing slash except for the root itself.
bool IsSameOrBelow(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    // The character after the prefix must be a slash, otherwise "/a/bc" would count as lying below
    // "/a/b".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Whether copying or moving source onto destination would delete or walk into the source.
bool DestinationOverlapsSource(const FileEntryData& source, const FileEntryData& destination)
{
    // The caller makes sure that neither handler is null; the shared one is dereferenced below.
    if (source.handler != destination.handler)
        return false;
    FileSystemHandler* handler = source.handler;
    if (handler == static_cast<FileSystemHandler*>(GetFileSystem().LocalFileSystem()))
    {
        struct stat sourceStat, destinationStat;
        // Catches one file under two names that a text comparison would miss, such as a hard link.
        // stat follows a link at the source because its content is what gets copied, while lstat
        // looks at the destination itself because a link there would be replaced, not followed.
        if (stat(source.path, &sourceStat) == 0 && lstat(destination.path, &destinationStat) == 0 &&
            sourceStat.st_dev == destinationStat.st_dev && sourceStat.st_ino == destinationStat.st_ino)
            return true;
        const std::string from = CanonicalLocalPath(handler->ToAbsolute(source.path), true);
        const std::string to = CanonicalLocalPath(handler->ToAbsolute(destination.path), false);
        // Both directions matter. With source "/a/b", destination "/a/b/c" would make the copy
        // walk into its own output, and destination "/a" would have the source deleted along with
        // it.
        return IsSameOrBelow(to, from) || IsSameOrBelow(from, to);
    }
    // Other handlers may fold case; compare folded so nothing that could be the source passes.
    std::string from = NormalizeLexically(handler->ToAbsolute(source.path));
    std::string to = NormalizeLexically(handler->ToAbsolute(destination.path));
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = ToLower(from[i]);
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = ToLower(to[i]);
    return IsSameOrBelow(to, from) || IsSameOrBelow(from, to);
}

// Shared by FileSystemEntry::Delete and MoveByCopying, so both unmount a memory file system that
// ends up empty. That check runs whether or not the deletion succeeded.
bool DeleteEntry(FileEntryData& entry, bool recursive)
{
    if (entry.handler == nullptr)
        return false;
    const bool result = entry.handler->Delete(entry, recursive);
    if (FileSystemIsMounted())
        GetFileSystem().UnmountMemoryFileSystemIfEmpty(entry.handler);
    return result;
}

// The reader is opened first, so a source that cannot be opened does not cause a destination to be
// created. Both accessors close themselves when this returns.
bool StreamCopy(FileSystemEntry& source, FileSystemEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kReadPermission, kNoAutoBehavior))
        return false;
    if (!writer.Open(destination, kWritePermission, kNoAutoBehavior))
        return false;
    return CopyOpenedFile(reader, writer);
}
} // namespace

bool CopyOpenedFile(FileAccessor& reader, FileAccessor& writer)
{
    // The size is taken once, before the loop. A source that changes length during the copy can
    // end with a different total, which makes the result false.
    const UInt64 size = reader.Size();
    if (size == 0)
        return true;
    const UInt64 chunk = size < kCopyChunkSize ? size : kCopyChunkSize;
    void* buffer = ORVEX_MALLOC(kMemTempAlloc, (size_t)chunk);
    if (buffer == nullptr)
        return false;
    UInt64 total = 0;
    bool writeFailed = false;
    // Each pass asks for a full chunk and relies on the count the reader reports. A file of 150000
    // bytes arrives as 65536, 65536 and 18928 bytes. A failed or empty read ends the loop early,
    // and the comparison of totals at the end turns that into false.
    while (total < size)
    {
        UInt64 read = 0;
        if (!reader.Read(chunk, buffer, &read) || read == 0)
            break;
        UInt64 written = 0;
        // A short write counts as a failure; the rest of the block is not retried. The writer is
        // then left open for its owner to close.
        if (!writer.Write(read, buffer, &written) || written != read)
        {
            writeFailed = true;
            break;
        }
        total += written;
    }
    ORVEX_FREE(kMemTempAlloc, buffer);
    if (writeFailed)
        return false;
    // Closed here rather than left to the destructor, which discards the result, so that an error
    // reported only on closing still fails the copy.
    const bool closed = writer.Close();
    return closed && total == size;
}

// ---------------------------------------------------------------------------------------------
// FileSystemEntry

FileSystemEntry::FileSystemEntry()
{
    ClearEntry(*this);
}

FileSystemEntry::FileSystemEntry(const char* p)
{
    ClearEntry(*this);
    Set(p);
}

FileSystemEntry::FileSystemEntry(const std::string& p)
{
    ClearEntry(*this);
    Set(p.c_str());
}

// The path is not resolved here, so a null handler leaves an entry that has a path but whose
// operations fail.
FileSystemEntry::FileSystemEntry(const char* p, FileSystemHandler* h)
{
    ClearEntry(*this);
    if (!CopyPathToBuffer(path, p))
        return;
    ConvertSeparatorsToOrvex(path);
    if (h != nullptr)
        h->InitializeFileEntry(*this);
}

FileSystemEntry::FileSystemEntry(const FileEntryData& data)
{
    ClearEntry(*this);
    CopyFrom(data);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
    : FileEntryData()
{
    ClearEntry(*this);
    CopyFrom(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileEntryData& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

// Calls into the handler, so an entry must be gone before its handler is destroyed.
FileSystemEntry::~FileSystemEntry()
{
    if (handler != nullptr)
        handler->DestroyFileEntry(*this);
}

// Copies the binding but not the open file: file and status are reset, so two entries never hold
// the same handle. The other entry's handler initialises the copy, without a new lookup by path.
void FileSystemEntry::CopyFrom(const FileEntryData& other)
{
    if (!CopyPathToBuffer(path, other.path))
    {
        // Only a corrupted entry can hold an unterminated or overlong path.
        ClearEntry(*this);
        return;
    }
    handler = other.handler;
    accessor = other.accessor;
    file = nullptr;
    status = 0;
    if (handler != nullptr)
        handler->InitializeFileEntry(*this);
}

// The argument must not point into this entry's own path, because clearing the entry empties that
// buffer before the copy is made.
void FileSystemEntry::Set(const char* p)
{
    ClearEntry(*this);
    if (!CopyPathToBuffer(path, p))
        return;
    ConvertSeparatorsToOrvex(path);
    FileSystemHandler* h = ResolveHandler(path);
    if (h != nullptr)
        h->InitializeFileEntry(*this);
}

const char* FileSystemEntry::Filename() const
{
    return FilenameOfPath(path);
}

// An entry without a handler, for example one whose path was too long, answers false here; the
// other forwarding methods treat it the same way.
bool FileSystemEntry::Exists() const
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileSystemEntry::IsDir() const
{
    return handler != nullptr && handler->IsDir(*this);
}

bool FileSystemEntry::isHidden() const
{
    return handler != nullptr && handler->IsHidden(*this);
}

bool FileSystemEntry::IsSymLink() const
{
    return handler != nullptr && handler->IsSymLink(*this);
}

bool FileSystemEntry::IsLocked() const
{
    return handler != nullptr && handler->IsLocked(*this);
}

DateTime FileSystemEntry::LastModified() const
{
    return handler != nullptr ? handler->LastModified(*this) : DateTime();
}

bool FileSystemEntry::Touch()
{
    return handler != nullptr && handler->Touch(*this);
}

bool FileSystemEntry::SetFlags(UInt32 mask, UInt32 flags)
{
    return handler != nullptr && handler->SetFlags(*this, mask, flags);
}

bool FileSystemEntry::CreateAsFile()
{
    return handler != nullptr && handler->CreateAsFile(*this);
}

bool FileSystemEntry::CreateAsDir()
{
    return handler != nullptr && handler->CreateAsDir(*this);
}

bool FileSystemEntry::MoveToTrash()
{
    return handler != nullptr && handler->MoveToTrash(*this);
}

bool FileSystemEntry::Target(FileSystemEntry& target) const
{
    return handler != nullptr && handler->Target(*this, target);
}

OrvexGUID FileSystemEntry::GetAssetGUID() const
{
    return handler != nullptr ? handler->GetAssetGUID(*this) : OrvexGUID();
}

// Asks the accessor and not the handler, and gives 0 without one, so 0 does not prove that the
// file is empty.
UInt64 FileSystemEntry::Size() const
{
    return accessor != nullptr ? accessor->Size(*this) : 0;
}

bool FileSystemEntry::MakeLocal(bool flag)
{
    return handler != nullptr && handler->MakeLocal(*this, flag);
}

bool FileSystemEntry::FolderExists() const
{
    return IsDir() && Exists();
}

bool FileSystemEntry::IsLocal() const
{
    return FileSystemIsMounted() && GetFileSystem().LocalFileSystem()->Exists(*this);
}

bool FileSystemEntry::HasFastHash(Hash128& hash) const
{
    hash.Reset();
    if (IsLocal())
        return false;
    return handler != nullptr && handler->HasFastHash(*this, hash);
}

// The parent is resolved afresh from its path and may be served by another handler than this
// entry. Its path is built in a local string first, which keeps it intact while Set clears the
// target.
bool FileSystemEntry::Parent(FileSystemEntry& parent) const
{
    if (handler == nullptr)
        return false;
    std::string parentPath;
    if (!handler->Parent(*this, parentPath))
        return false;
    parent.Set(parentPath.c_str());
    return true;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* lockAccessor)
{
    if (handler == nullptr || !handler->Lock(*this, mode))
        return false;
    if (lockAccessor != nullptr)
    {
        // The assignment resets file and status, so both are carried over by hand afterwards.
        // Clearing this entry's file then leaves the accessor's entry as the only holder of the
        // handle.
        lockAccessor->m_Entry = *this;
        lockAccessor->m_Entry.file = file;
        lockAccessor->m_Entry.status = status;
        file = nullptr;
    }
    return true;
}

bool FileSystemEntry::Delete(bool recursive)
{
    return DeleteEntry(*this, recursive);
}

bool FileSystemEntry::CopyTo(FileSystemEntry& destination)
{
    if (handler == nullptr || destination.handler == nullptr)
        return false;
    // Has to come before the deletion below, which would otherwise remove the source together with
    // an overlapping destination.
    if (DestinationOverlapsSource(*this, destination))
        return false;
    // Calls the handler directly instead of DeleteEntry, so a memory file system emptied by this
    // stays mounted. Unmounting it here would make the child destinations below resolve to a
    // different handler.
    destination.handler->Delete(destination, true);

    if (IsDir())
    {
        if (!destination.CreateAsDir())
            return false;
        dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
        // Lists one level only; deeper levels are reached through the recursive CopyTo on each
        // child.
        handler->Enumerate(path, &entries, false, nullptr, 0);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            FileSystemEntry child(entries[i].path);
            std::string target = std::string(destination.path) + "/" + child.Filename();
            FileSystemEntry childDestination(target.c_str());
            // The first child that fails ends the copy, and what was copied before it stays in the
            // destination.
            if (!child.CopyTo(childDestination))
                return false;
        }
        return true;
    }

    if (handler == destination.handler && accessor == destination.accessor)
        return handler->Copy(*this, destination);
    return StreamCopy(*this, destination);
}

bool FileSystemEntry::Move(FileSystemEntry& destination)
{
    // A rename needs the same handler and the same accessor on both sides. When the handler
    // declines it, the move falls through to copying.
    if (handler != nullptr && handler == destination.handler && accessor == destination.accessor &&
        handler->AtomicMove(*this, destination))
        return true;
    return MoveByCopying(destination);
}

bool FileSystemEntry::MoveByCopying(FileSystemEntry& destination)
{
    // CopyTo refuses overlapping paths, so the source is never deleted after a refused copy.
    if (!CopyTo(destination))
        return false;
    // Goes through DeleteEntry, so moving the last content out of the memory file system also
    // unmounts it.
    return DeleteEntry(*this, true);
}

// ---------------------------------------------------------------------------------------------
// FileAccessor

FileAccessor::FileAccessor()
    : m_Opened(false)
{
}

// Close does not clear m_Opened, and a failed Open leaves it set, so this can reach the accessor's
// Close for an entry that has no open file. Accessors have to cope with that.
FileAccessor::~FileAccessor()
{
    if (m_Opened)
        Close();
}

bool FileAccessor::Open(const FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    // Reopening must not leak the file already open.
    if (m_Opened && m_Entry.file != nullptr)
        Close();
    // The assignment drops any handle and status held by the caller's entry; this accessor opens
    // its own file and leaves the caller's entry untouched.
    m_Entry = entry;
    m_Opened = true;
    if (m_Entry.accessor == nullptr)
        return false;
    return m_Entry.accessor->Open(m_Entry, permission, behavior);
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileAutoBehavior behavior)
{
    FileSystemEntry entry(path);
    return Open(entry, permission, behavior);
}

bool FileAccessor::Write(UInt64 size, const void* source, UInt64* written)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Write(m_Entry, size, source, written);
}

bool FileAccessor::Write(UInt64 position, UInt64 size, const void* source, UInt64* written)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Write(m_Entry, position, size, source, written);
}

bool FileAccessor::Seek(SInt64 offset, FileOrigin origin)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Seek(m_Entry, offset, origin);
}

UInt64 FileAccessor::Position() const
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->Position(m_Entry) : 0;
}

UInt64 FileAccessor::Size() const
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->Size(m_Entry) : 0;
}

bool FileAccessor::SetLength(UInt64 length)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->SetLength(m_Entry, length);
}

bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Close(m_Entry);
}

// ---------------------------------------------------------------------------------------------
// FileSystem

FileSystem& GetFileSystem()
{
    return *s_FileSystem;
}

bool FileSystemIsMounted()
{
    return s_FileSystem != nullptr;
}

// A second call keeps the existing instance. The pointer is tested and set without a lock, so
// Start and Shutdown must not run at the same time as other use of the file system.
void FileSystem::Start()
{
    if (s_FileSystem != nullptr)
        return;
    s_FileSystem = ORVEX_NEW(FileSystem, kMemFile)();
}

void FileSystem::Shutdown()
{
    if (s_FileSystem == nullptr)
        return;
    FileSystem* fileSystem = s_FileSystem;
    // Cleared before the deletion, so anything that runs during the destructor already sees the
    // file system as unmounted. Entries bound to the local or memory handler must not outlive this
    // call.
    s_FileSystem = nullptr;
    ORVEX_DELETE(fileSystem, kMemFile);
}

// Neither of the two handlers made here enters m_Handlers: the local one is reached as the
// fallback, the memory one only after MountMemoryFileSystem.
FileSystem::FileSystem()
    : m_LocalFileSystem(nullptr)
    , m_MemoryFileSystem(nullptr)
    , m_Handlers(kMemFile)
    , m_Mutex(nullptr)
{
    m_Mutex = ORVEX_NEW(Mutex, kMemFile)();
    m_LocalFileSystem = ORVEX_NEW(LocalFileSystemOSX, kMemFile)();
    m_MemoryFileSystem = ORVEX_NEW(MemoryFileSystem, kMemFile)(kMemoryFileSystemMountPoint);
}

FileSystem::~FileSystem()
{
    ORVEX_DELETE(m_LocalFileSystem, kMemFile);
    ORVEX_DELETE(m_MemoryFileSystem, kMemFile);
    m_Handlers.clear_dealloc();
    ORVEX_DELETE(m_Mutex, kMemFile);
}

void FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    AutoLock lock(*m_Mutex);
    m_Handlers.push_back(handler);
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    AutoLock lock(*m_Mutex);
    size_t kept = 0;
    // Compacts the list in place and keeps its order, which decides the priority in
    // GetHandlerForPath. Removing A from A, B, A, C leaves B, C with kept at 2.
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] != handler)
            m_Handlers[kept++] = m_Handlers[i];
    }
    m_Handlers.resize_uninitialized(kept);
}

void FileSystem::MountMemoryFileSystem()
{
    FileSystemHandler* memory = m_MemoryFileSystem;
    // Held over both the search and the insertion, so two threads cannot each find the handler
    // missing and add it twice. MountHandler takes the same mutex again on this thread, so this
    // relies on Mutex being re-entrant.
    AutoLock lock(*m_Mutex);
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] == memory)
            return;
    }
    MountHandler(memory);
}

void FileSystem::UnmountMemoryFileSystemIfEmpty(FileSystemHandler* handler)
{
    FileSystemHandler* memory = m_MemoryFileSystem;
    if (handler != nullptr && handler == memory && m_MemoryFileSystem->IsEmpty())
        UnmountHandler(memory);
}

// The handler is returned after the lock is released, so unmounting one does not stop threads that
// already hold it; it must stay alive until their entries are gone. CanHandle runs under the lock
// and must not wait for a thread that needs it.
FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    AutoLock lock(*m_Mutex);
    // The test comes before the decrement, so the unsigned index visits size - 1 down to 0 and
    // does not wrap; an empty list goes straight to the fallback.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->CanHandle(path))
            return m_Handlers[i];
    }
    return m_LocalFileSystem;
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::MoveToTrash(const char* path)
{
    FileSystemEntry entry(path);
    return entry.MoveToTrash();
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                           UInt32 flags)
{
    FileSystemHandler* handler = ResolveHandler(path);
    if (handler == nullptr)
        return false;
    // The path is listed as passed in; only the choice of handler looks at converted separators.
    FileSystemEntry entry;
    // The result needs no check, because ResolveHandler has already returned null for a path too
    // long for the buffer.
    CopyPathToBuffer(entry.path, path);
    handler->InitializeFileEntry(entry);
    if (entry.handler == nullptr)
        return false;
    void* cookie = nullptr;
    return entry.handler->Enumerate(entry.path, entries, recursive, &cookie, flags);
}

bool FileSystem::CreatePath(const char* path)
{
    std::vector<std::string> components = FindSeparatedPathComponents(path, strlen(path), '/');
    if (IsAbsoluteFilePath(path))
    {
        // An absolute path is first tried as one folder in a single call; the walk through its
        // components is only needed when that fails.
        FileSystemEntry whole(path);
        if (whole.CreateAsDir())
            return true;
        components.insert(components.begin(), "/");
    }
    std::string soFar;
    for (size_t i = 0; i < components.size(); ++i)
    {
        // Adds a slash only between components. After the leading "/", components a and b produce
        // "/", "/a" and "/a/b", while a relative path starts without a slash.
        if (!soFar.empty() && soFar[soFar.size() - 1] != '/')
            soFar += '/';
        soFar += components[i];
        FileSystemEntry entry(soFar.c_str());
        // The result is dropped, so a component that cannot be created does not stop the later
        // ones.
        entry.CreateAsDir();
    }
    return true;
}

std::string FileSystem::ToAbsolute(const char* path)
{
    {
        // The inner block releases the mutex before the local handler is asked. The order of the
        // search does not matter here, since a yes from any mounted handler gives the same answer:
        // the path unchanged.
        AutoLock lock(*m_Mutex);
        for (size_t i = 0; i < m_Handlers.size(); ++i)
        {
            if (m_Handlers[i]->IsAbsoluteFilePath(path))
                return path;
        }
    }
    return m_LocalFileSystem->ToAbsolute(path);
}

// A path counts as absolute when any mounted handler or the local one says so, which lets a path
// under a mounted root qualify too. CreatePath relies on this to choose its first attempt.
bool FileSystem::IsAbsoluteFilePath(const char* path)
{
    {
        AutoLock lock(*m_Mutex);
        for (size_t i = 0; i < m_Handlers.size(); ++i)
        {
            if (m_Handlers[i]->IsAbsoluteFilePath(path))
                return true;
        }
    }
    return m_LocalFileSystem->IsAbsoluteFilePath(path);
}

// Calls a static member of LocalFileSystemHandler, as the two setters below do, so this state
// belongs to the class and not to m_LocalFileSystem.
std::string FileSystem::CurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}

std::string FileSystem::SetCurrentDirectory(const std::string& path)
{
    return LocalFileSystemHandler::SetCurrentDirectory(path);
}

void FileSystem::SetApplicationPath(const std::string& path)
{
    LocalFileSystemHandler::SetApplicationPath(path);
}

std::string FileSystem::GetApplicationPath()
{
    return m_LocalFileSystem->GetApplicationPath();
}

std::string FileSystem::GetApplicationFolder()
{
    return m_LocalFileSystem->GetApplicationFolder();
}

std::string FileSystem::GetApplicationManagedPath()
{
    return m_LocalFileSystem->GetApplicationManagedPath();
}

std::string FileSystem::GetApplicationContentsPath()
{
    return m_LocalFileSystem->GetApplicationContentsPath();
}

std::string FileSystem::GetUserAppDataFolder()
{
    return m_LocalFileSystem->GetUserAppDataFolder();
}

std::string FileSystem::GetUserAppCacheFolder()
{
    return m_LocalFileSystem->GetUserAppCacheFolder();
}

std::string FileSystem::GetUserConfigFolder()
{
    return m_LocalFileSystem->GetUserConfigFolder();
}

// Asks the local handler only, as LastError does; neither consults the memory file system or a
// mounted handler.
std::string FileSystem::LastErrorMessage()
{
    return m_LocalFileSystem->LastErrorMessage();
}

int FileSystem::LastError()
{
    return m_LocalFileSystem->LastError();
}
