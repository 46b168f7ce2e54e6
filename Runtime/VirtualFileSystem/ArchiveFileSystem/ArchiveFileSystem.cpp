/*
 * Mounts archives from a path, from a caller's storage or from memory, and serves their nodes as
 * read-only files. Each mount ends in AddStorage, which enters the nodes into one sorted map of
 * keys; opening, size queries and enumeration look paths up there. Open creates an ArchiveReadFile
 * that holds its own storage reference, and later reads go through that file without the map or
 * its lock. The mutex guards the maps and the mount list. Unmounting takes the keys out before the
 * storage reference is dropped, because the map points at nodes inside the storage's header.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
// The unmount rebuilds the memory file's name from the stored number, so both sides must use this
// one function. Number 3 gives "memarchive3".
std::string MemoryArchiveName(UInt32 number)
{
    return Format("memarchive%u", number);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveFileSystemStorage* storage,
                                 const ArchiveFileSystemStorage::Node* node)
    : m_Storage(storage)
    , m_Node(node)
    , m_Position(0)
{
    m_Storage->Retain();
}

ArchiveReadFile::~ArchiveReadFile()
{
    m_Storage->Release();
}

// Clamps the request to what is left of the entry: with 100 bytes, a read of 20 at position 90
// asks the storage for 10. A position equal to the size is accepted and asks for zero bytes, while
// one beyond it fails and leaves the file position as it was. A storage failure moves the file
// position to the requested one and reports zero bytes.
bool ArchiveReadFile::Read(UInt64 position, UInt64 size, void* destination, UInt64* bytesRead)
{
    UInt64 read = 0;
    if (position > m_Node->size)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    const UInt64 part = std::min(size, m_Node->size - position);
    const bool ok = m_Storage->Read(m_Node->offset + position, part, destination, &read);
    m_Position = ok ? position + read : position;
    if (bytesRead != nullptr)
        *bytesRead = ok ? read : 0;
    return ok;
}

bool ArchiveReadFile::Read(UInt64 size, void* destination, UInt64* bytesRead)
{
    return Read(m_Position, size, destination, bytesRead);
}

bool ArchiveReadFile::Seek(SInt64 offset, FileOrigin origin)
{
    UInt64 target;
    switch (origin)
    {
    case kBeginning:
        target = (UInt64)offset;
        break;
    // The offset counts backwards from the end, so 10 on a 100-byte entry gives position 90.
    case kEnd:
        target = m_Node->size - (UInt64)offset;
        break;
    case kCurrent:
        target = m_Position + (UInt64)offset;
        break;
    default:
        return false;
    }
    // Unsigned, so a target before the start also counts as beyond the end.
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

// ---------------------------------------------------------------------------------------------
// ArchiveFileSystem

ArchiveFileSystem::ArchiveFileSystem(const char* root)
    : m_Root(root)
    , m_Storages(kMemFile)
    , m_MemoryFileSystem(nullptr)
    , m_MemoryArchiveCounter(0)
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
}

// Drops the references taken by path and memory mounts. Storages mounted by pointer belong to
// their callers and are not released here. The memory file system goes last because the memory
// storages read from its files.
ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& archive : m_Archives)
        archive.second->Release();
    for (auto& archive : m_MemoryArchives)
        archive.second.storage->Release();
    ORVEX_DELETE(m_MemoryFileSystem, kMemFile);
}

bool ArchiveFileSystem::MountArchive(const std::string& path, const std::string& mountPrefix)
{
    ArchiveFileSystemStorage* storage = ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)();
    if (storage == nullptr)
        return false;
    // The archive is opened before the lock is taken, so slow file access does not hold up other
    // users of the map. Two threads may both open the same path; the emplace below then lets one
    // win, and the other releases its storage.
    if (!storage->Initialize(path.c_str()))
    {
        storage->Release();
        return false;
    }
    // The prefix has to be set before AddStorage, which builds the keys from it. RemoveStorage
    // builds them again, so the prefix must stay the same for as long as the storage is mounted.
    storage->SetMountPrefix(mountPrefix);
    AutoLock lock(m_Mutex);
    if (!m_Archives.emplace(path, storage).second)
    {
        storage->Release();
        return false;
    }
    AddStorage(storage);
    return true;
}

// Takes no reference. The caller must unmount the storage before letting go of it, since m_Items
// keeps pointing at the storage and its nodes.
bool ArchiveFileSystem::MountArchive(ArchiveFileSystemStorage* storage)
{
    AutoLock lock(m_Mutex);
    AddStorage(storage);
    return true;
}

bool ArchiveFileSystem::MountArchiveFromMemory(void* data, UInt64 size, bool copy)
{
    UInt32 number;
    {
        AutoLock lock(m_Mutex);
        if (m_MemoryFileSystem == nullptr)
            m_MemoryFileSystem = ORVEX_NEW(MemoryFileSystem, kMemFile)("");
        number = m_MemoryArchiveCounter++;
    }
    if (m_MemoryFileSystem == nullptr || size > 0xFFFFFFFFull)
        return false;

    const std::string name = MemoryArchiveName(number);
    void* bytes = data;
    if (copy)
    {
        // At least one byte is requested, so a null result means failure even for an empty
        // archive.
        bytes = ORVEX_MALLOC_NULL(kMemFile, size > 0 ? (size_t)size : 1);
        if (bytes == nullptr)
            return false;
        memcpy(bytes, data, (size_t)size);
    }
    if (!m_MemoryFileSystem->CreateFileFromData(name, bytes, size, copy))
    {
        if (copy)
            ORVEX_FREE(kMemFile, bytes);
        return false;
    }
    ArchiveFileSystemStorage* storage = ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)();
    FileSystemEntry entry(name.c_str(), m_MemoryFileSystem);
    bool mounted = storage != nullptr && storage->Initialize(entry);
    if (mounted)
    {
        AutoLock lock(m_Mutex);
        // The key is the caller's pointer even when the bytes were copied, because the unmount is
        // called with that pointer. Mounting the same pointer a second time fails here and is
        // undone below.
        mounted = m_MemoryArchives.emplace(data, MemoryArchive{number, storage}).second;
        if (mounted)
            AddStorage(storage);
    }
    if (!mounted)
    {
        // The memory file would otherwise keep referring to the caller's bytes.
        if (storage != nullptr)
            storage->Release();
        m_MemoryFileSystem->Delete(entry, false);
    }
    return mounted;
}

bool ArchiveFileSystem::UnmountArchive(const std::string& path)
{
    AutoLock lock(m_Mutex);
    auto found = m_Archives.find(path);
    if (found == m_Archives.end())
        return false;
    // RemoveStorage walks the storage's nodes, so it must run before the release that may destroy
    // them.
    RemoveStorage(found->second);
    found->second->Release();
    m_Archives.erase(found);
    return true;
}

// Also true for a storage that is not mounted, as RemoveStorage then returns without doing
// anything.
bool ArchiveFileSystem::UnmountArchive(ArchiveFileSystemStorage* storage)
{
    AutoLock lock(m_Mutex);
    RemoveStorage(storage);
    return true;
}

bool ArchiveFileSystem::UnmountArchiveFromMemory(void* data)
{
    AutoLock lock(m_Mutex);
    auto found = m_MemoryArchives.find(data);
    if (found == m_MemoryArchives.end())
        return false;
    RemoveStorage(found->second.storage);
    found->second.storage->Release();
    FileSystemEntry entry(MemoryArchiveName(found->second.number).c_str(), m_MemoryFileSystem);
    m_MemoryFileSystem->Delete(entry, false);
    m_MemoryArchives.erase(found);
    return true;
}

bool ArchiveFileSystem::HasMountedArchives()
{
    AutoLock lock(m_Mutex);
    return !m_Storages.empty();
}

// The map stores the address of each node, so the header's node list must not change while the
// storage is mounted. Prefix and path are joined with no separator: prefix "dlc/" and node "a.txt"
// give "dlc/a.txt", while "dlc" would give "dlca.txt".
void ArchiveFileSystem::AddStorage(ArchiveFileSystemStorage* storage)
{
    m_Storages.push_back(storage);
    const std::string& prefix = storage->GetMountPrefix();
    for (const ArchiveFileSystemStorage::Node& node : storage->GetHeader().m_Nodes)
        m_Items[prefix + node.path] = ArchiveItem{storage, &node};
}

// Erases the keys that still belong to this storage. A key it had taken over from an earlier mount
// is erased too and does not go back to that mount.
void ArchiveFileSystem::RemoveStorage(ArchiveFileSystemStorage* storage)
{
    auto listed = std::find(m_Storages.begin(), m_Storages.end(), storage);
    if (listed == m_Storages.end())
        return;
    const std::string& prefix = storage->GetMountPrefix();
    for (const ArchiveFileSystemStorage::Node& node : storage->GetHeader().m_Nodes)
    {
        // An item of the same key that a later mount took over stays with that mount.
        auto item = m_Items.find(prefix + node.path);
        if (item != m_Items.end() && item->second.storage == storage)
            m_Items.erase(item);
    }
    m_Storages.erase(listed);
}

// Turns a path into a map key by cutting everything up to and including the root, then one slash.
// With root "archive:", both "archive:/a/b" and "a/b" become "a/b". A path without the root is
// used as it is.
std::string ArchiveFileSystem::GetLocalPath(const char* path) const
{
    const char* at = strstr(path, m_Root.c_str());
    const char* local = at != nullptr ? at + m_Root.size() : path;
    if (local[0] == '/')
        ++local;
    return local;
}

const ArchiveFileSystem::ArchiveItem* ArchiveFileSystem::FindItemByPath(const char* path) const
{
    auto found = m_Items.find(GetLocalPath(path));
    return found != m_Items.end() ? &found->second : nullptr;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    if (permission != kReadPermission)
        return false;
    AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemByPath(entry.path);
    if (item == nullptr)
        return false;
    // The file takes its storage reference in its constructor, still under the lock, so an unmount
    // on another thread cannot destroy the storage between the lookup and the open.
    ArchiveReadFile* file = ORVEX_NEW(ArchiveReadFile, kMemFile)(item->storage, item->node);
    if (file == nullptr)
        return false;
    entry.handler = this;
    entry.accessor = this;
    entry.file = file;
    return true;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination,
                             UInt64* read)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr && file->Read(position, size, destination, read);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr && file->Read(size, destination, read);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
                              UInt64* written)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr && file->Write(position, size, source, written);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr && file->Write(size, source, written);
}

// Deleting the file drops its storage reference, which may be the last one if the archive has been
// unmounted since. The cleared pointer makes a second Close return false.
bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    if (file == nullptr)
        return false;
    ORVEX_DELETE(file, kMemFile);
    entry.file = nullptr;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr && file->Seek(offset, origin);
}

UInt64 ArchiveFileSystem::Position(const FileEntryData& entry)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    return file != nullptr ? file->Position() : 0;
}

// An open file answers from its own node, even after its archive is unmounted. A closed entry is
// looked up by path, and an unknown one gives 0, the same as an empty file.
UInt64 ArchiveFileSystem::Size(const FileEntryData& entry)
{
    if (ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file))
        return file->Size();
    AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemByPath(entry.path);
    return item != nullptr ? item->node->size : 0;
}

// Accepts the root anywhere in the path, in step with GetLocalPath, whereas IsAbsoluteFilePath
// wants it at the very start.
bool ArchiveFileSystem::CanHandle(const char* path) const
{
    return strstr(path, m_Root.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path) const
{
    return AppendPathName(m_Root, path);
}

bool ArchiveFileSystem::IsAbsoluteFilePath(const char* path) const
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void ArchiveFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

const char* ArchiveFileSystem::Name() const
{
    return kArchiveFileSystemHandlerName;
}

// The parent path is written in either case; the result tells whether an item with that key is
// mounted.
bool ArchiveFileSystem::Parent(const FileEntryData& entry, std::string& parent)
{
    parent = DeleteLastPathNameComponent(entry.path);
    AutoLock lock(m_Mutex);
    return FindItemByPath(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDir(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemByPath(entry.path);
    return item != nullptr && (item->node->flags & ArchiveFileSystemStorage::kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    return FindItemByPath(entry.path) != nullptr;
}

// Relies on the map's byte order: the scan starts just after the item for the path and ends at the
// first key that does not begin with it. The path must itself be a mounted item, or the call
// fails; an empty one, such as the root, scans from the first key.
bool ArchiveFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                                  void** cookie, UInt32 flags)
{
    if (entries == nullptr)
        return false;
    std::string prefix = GetLocalPath(path);
    if (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    const bool absolute = IsAbsoluteFilePath(path);

    AutoLock lock(m_Mutex);
    auto it = m_Items.begin();
    size_t skip = 0;
    if (!prefix.empty())
    {
        it = m_Items.find(prefix);
        if (it == m_Items.end())
            return false;
        ++it;
        skip = prefix.size() + 1;
    }
    for (; it != m_Items.end(); ++it)
    {
        const std::string& key = it->first;
        if (!prefix.empty() && key.compare(0, prefix.size(), prefix) != 0)
            break;
        // A further slash marks a deeper level. For prefix "a" the search starts at index 2, so
        // "a/b" is listed and "a/b/c" is passed over.
        if (!recursive && key.find('/', skip) != std::string::npos)
            continue;
        const bool directory = (it->second.node->flags & ArchiveFileSystemStorage::kNodeDirectory) != 0;
        FileEntryInfo info;
        // Names come back in the form the caller used: with the root in front if the given path
        // started with it, else as bare keys.
        if (FillArchiveEntryInfo(info, absolute ? m_Root + "/" + key : key, directory, flags))
            entries->push_back(info);
    }
    return true;
}
