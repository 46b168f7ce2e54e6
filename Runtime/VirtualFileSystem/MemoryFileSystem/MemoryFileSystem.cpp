#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

#include <cstring>

namespace
{
MemoryFile* OpenFileOf(const FileEntryData& entry)
{
    return static_cast<MemoryFile*>(entry.file);
}

// Whether key lies inside the folder whose key is folderKey ("" is the root: everything does).
bool IsInside(const MemoryFileSystem::Key& key, const MemoryFileSystem::Key& folderKey)
{
    if (folderKey.empty())
        return true;
    return key.size() > folderKey.size() + 1 && key.compare(0, folderKey.size(), folderKey) == 0 &&
           key[folderKey.size()] == '/';
}

// The first node that can lie inside folderKey: descendants follow "folderKey/" in byte order,
// and siblings such as "folder.txt" or "folder-x" sort between the folder and them.
MemoryFileSystem::Key FirstChildKey(const MemoryFileSystem::Key& folderKey)
{
    if (folderKey.empty())
        return folderKey;
    MemoryFileSystem::Key start = folderKey;
    start += '/';
    return start;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* root)
    : m_Root(root != nullptr ? root : "")
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    m_Nodes[Key()] = CreateNode(Key(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
        DestroyNode(it->second);
    m_Nodes.clear();
}

MemoryFileSystem::Node* MemoryFileSystem::CreateNode(const Key& key, bool folder)
{
    Node* node = ORVEX_NEW(Node, kMemFile);
    node->data = folder ? nullptr : ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    node->lastModified = DateTime();
    node->state = kNodeClosed;
    return node;
}

void MemoryFileSystem::DestroyNode(Node* node)
{
    if (node->data != nullptr)
        node->data->Release();
    ORVEX_DELETE(node, kMemFile);
}

bool MemoryFileSystem::BeginsWithRoot(const char* path) const
{
    return path != nullptr && !m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::GetGoodPath(const char* path, Key& key) const
{
    if (path == nullptr)
        path = "";
    if (BeginsWithRoot(path))
        path += m_Root.size();
    if (*path == '/')
        ++path;
    key.assign(path);
    for (size_t i = 0; i < key.size(); ++i)
    {
        if (key[i] >= 'A' && key[i] <= 'Z')
            key[i] = (char)(key[i] - 'A' + 'a');
    }
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    Key key;
    GetGoodPath(path, key);
    NodeMap::iterator it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNodeOrCreate(const char* path, bool folder)
{
    Key key;
    GetGoodPath(path, key);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = CreateNode(key, folder);
    m_Nodes[key] = node;
    return node;
}

// ---------------------------------------------------------------------------------------------
// Opening and the open-file operations

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    MemoryFile* file = nullptr;
    {
        AutoLock lock(m_Mutex);
        Node* node = nullptr;
        if (permission == kReadPermission)
        {
            node = FindNode(entry.path);
            // A folder qualifies and opens as an empty file of its own.
            if (node != nullptr && node->state == kNodeOpenForWriting)
                node = nullptr;
        }
        else if (permission == kWritePermission || permission == kReadWritePermission ||
                 permission == kAppendPermission)
        {
            node = FindNodeOrCreate(entry.path, false);
            if (node->data == nullptr || node->state == kNodeOpenForWriting)
                node = nullptr;
        }
        if (node != nullptr)
        {
            file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
            if (file != nullptr && file->IsOpen())
                node->state = permission == kReadPermission ? kNodeOpenForReading : kNodeOpenForWriting;
        }
    }

    // Outside the file system's mutex, which never waits for a content's mutex: a caller holding
    // locked file data may call back into the file system.
    bool prepared = file != nullptr && file->IsOpen();
    if (prepared && permission == kAppendPermission)
        prepared = file->Seek(0, kEnd);
    else if (prepared && permission == kWritePermission)
        prepared = file->SetLength(0);

    if (prepared)
    {
        entry.file = file;
        entry.handler = this;
        entry.accessor = this;
        return true;
    }
    if (file != nullptr)
    {
        const bool opened = file->IsOpen();
        ORVEX_DELETE(file, kMemFile);
        if (opened)
            ReleaseNodeState(entry.path);
    }
    entry.status = 0xFFFFFFFFu;
    return false;
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    ORVEX_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.status = 0;
    ReleaseNodeState(entry.path);
    return true;
}

void MemoryFileSystem::ReleaseNodeState(const char* path)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNode(path);
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->state = kNodeClosed;
}

MemoryFileData* MemoryFileSystem::AcquireData(const char* path)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNode(path);
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    node->data->AddRef();
    return node->data;
}

bool MemoryFileSystem::Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination,
                            UInt64* read)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(position, size, destination, read);
}

bool MemoryFileSystem::Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, destination, read);
}

bool MemoryFileSystem::Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
                             UInt64* written)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(position, size, source, written);
}

bool MemoryFileSystem::Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, source, written);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

UInt64 MemoryFileSystem::Position(const FileEntryData& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, UInt64 length)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->SetLength(length);
}

UInt64 MemoryFileSystem::Size(const FileEntryData& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (file != nullptr)
        return file->Size();
    MemoryFileData* data = AcquireData(entry.path);
    if (data == nullptr)
        return 0;
    const UInt64 size = data->Size();
    data->Release();
    return size;
}

// ---------------------------------------------------------------------------------------------
// Paths and queries

bool MemoryFileSystem::CanHandle(const char* path) const
{
    return BeginsWithRoot(path);
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path) const
{
    return BeginsWithRoot(path);
}

std::string MemoryFileSystem::ToAbsolute(const char* path) const
{
    // A path that already has the root keeps it: prefixing it again would name another file.
    if (BeginsWithRoot(path))
        return path;
    return AppendPathName(std::string(m_Root.c_str()), path != nullptr ? path : "");
}

void MemoryFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

bool MemoryFileSystem::Parent(const FileEntryData& entry, std::string& parent)
{
    parent = DeleteLastPathNameComponent(entry.path);
    AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::Filename(const FileEntryData& entry)
{
    const char* slash = strrchr(entry.path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(entry.path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return entry.path;
}

bool MemoryFileSystem::Exists(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

bool MemoryFileSystem::IsDir(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsLocked(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenForWriting;
}

DateTime MemoryFileSystem::LastModified(const FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr ? node->lastModified : DateTime();
}

OrvexGUID MemoryFileSystem::GetAssetGUID(const FileEntryData&)
{
    return OrvexGUID();
}

bool MemoryFileSystem::Lock(FileEntryData&, FileLockMode)
{
    AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    AutoLock lock(m_Mutex);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Creating, deleting, listing

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    AutoLock lock(m_Mutex);
    if (FindNode(entry.path) != nullptr)
        return false;
    FindNodeOrCreate(entry.path, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    std::string path = StandardizePathName(entry.path);
    AutoLock lock(m_Mutex);
    if (FindNode(path.c_str()) != nullptr)
        return false;
    FindNodeOrCreate(path.c_str(), true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    Key key;
    GetGoodPath(entry.path, key);
    if (key.empty())
        return false;

    AutoLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;

    if (it->second->data == nullptr)
    {
        NodeMap::iterator first = m_Nodes.lower_bound(FirstChildKey(key));
        NodeMap::iterator last = first;
        while (last != m_Nodes.end() && IsInside(last->first, key))
            ++last;
        if (first != last)
        {
            if (!recursive)
                return false;
            for (NodeMap::iterator child = first; child != last; ++child)
                DestroyNode(child->second);
            m_Nodes.erase(first, last);
        }
    }
    DestroyNode(it->second);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                                 void**, UInt32 flags)
{
    bool absolute = BeginsWithRoot(path);
    Key key;
    GetGoodPath(path, key);
    if (!key.empty() && key.back() == '/')
        key.pop_back();

    AutoLock lock(m_Mutex);
    NodeMap::iterator it;
    if (!key.empty())
    {
        if (m_Nodes.find(key) == m_Nodes.end())
            return false;
        it = m_Nodes.lower_bound(FirstChildKey(key));
    }
    else
    {
        it = m_Nodes.upper_bound(key); // everything but the root folder itself
    }

    size_t start = key.empty() ? 0 : key.size() + 1;
    for (; it != m_Nodes.end() && IsInside(it->first, key); ++it)
    {
        const Key& nodeKey = it->first;
        if (!recursive && nodeKey.find('/', start) != Key::npos)
            continue;

        bool isDirectory = it->second->data == nullptr;
        const char* name = strrchr(nodeKey.c_str(), '/');
        name = name != nullptr ? name + 1 : nodeKey.c_str();
        if (flags != 0 && FileEntryExcludedByFlags(name, isDirectory, false, flags))
            continue;

        size_t prefix = absolute ? m_Root.size() + 1 : 0;
        // Only a path handed to CreateFileFromData can be this long; it would not fit an entry.
        if (prefix + nodeKey.size() > kMaxPathLength)
            continue;

        FileEntryInfo info;
        if (absolute)
        {
            memcpy(info.path, m_Root.c_str(), m_Root.size());
            info.path[m_Root.size()] = '/';
        }
        memcpy(info.path + prefix, nodeKey.c_str(), nodeKey.size());
        info.path[prefix + nodeKey.size()] = '\0';
        info.lastModified = it->second->lastModified;
        info.isDirectory = isDirectory;
        info.isSymLink = false;
        info.isHidden = false;
        entries->push_back(info);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Further members

bool MemoryFileSystem::IsEmpty()
{
    AutoLock lock(m_Mutex);
    return m_Nodes.size() == 1;
}

bool MemoryFileSystem::CreateFileFromData(const std::string& path, void* data, UInt64 size, bool owned,
                                          MemoryFileDataRelease release)
{
    AutoLock lock(m_Mutex);
    Key key;
    GetGoodPath(path.c_str(), key);
    NodeMap::iterator it = m_Nodes.find(key);
    Node* node;
    if (it != m_Nodes.end())
    {
        node = it->second;
    }
    else
    {
        node = CreateNode(key, true);
        m_Nodes[key] = node;
    }
    if (node->data != nullptr)
        node->data->Release();
    node->data = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, data, size, owned, release);
    return true;
}

bool MemoryFileSystem::LockFileData(const std::string& path, void** data, UInt64* size)
{
    MemoryFileData* content = AcquireData(path.c_str());
    if (content == nullptr)
        return false;
    *size = content->Size();
    const bool locked = content->Lock(data);
    content->Release(); // the node keeps the content alive while it is locked
    return locked;
}

bool MemoryFileSystem::UnlockFileData(const std::string& path, void* data)
{
    MemoryFileData* content = AcquireData(path.c_str());
    if (content == nullptr)
        return false;
    content->Unlock(data);
    content->Release();
    return true;
}
