#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

#include <map>
#include <string>

class MemoryFileData;

// A handler that keeps whole files in memory under a root name ("mem:" for "mem:/"). Files are
// nodes of a flat map sorted by key: the path without its root and one leading "/", with ASCII
// capitals made small, so paths that differ in letter case or in the root name one file, and
// listings give lower-case paths. A node needs no nodes for its parent folders. Open files hold a
// reference to the content, so a file deleted while open stays readable through it.
class MemoryFileSystem : public FileSystemHandler
{
  public:
    typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemFileId, 16>> Key;

    enum NodeState
    {
        kNodeClosed = 0,
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2
    };

    struct Node
    {
        MemoryFileData* data;  // one reference; null for a folder
        DateTime lastModified; // zero, never changed
        NodeState state;
    };

    // root: with or without one trailing "/".
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    // Readers may share a file nobody writes; a writer is admitted while readers hold it, after
    // which nobody new is admitted until every open file of the node is closed. Opening for
    // writing creates a missing file; a failed open sets the entry's status to all ones.
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination, UInt64* read) override;
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override;
    bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
               UInt64* written) override;
    bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) override;
    // False when the entry has no open file.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, UInt64 length) override;
    UInt64 Size(const FileEntryData& entry) override;

    // A path is ours when it begins with the root (never because the root occurs inside it).
    bool CanHandle(const char* path) const override;
    std::string ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() const override { return "Memory"; }
    bool Parent(const FileEntryData& entry, std::string& parent) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override { return false; }
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override { return false; }
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags) override { return false; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    // The root cannot be deleted; a folder with descendants only recursively.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override { return false; }
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override { return false; }
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override { return false; }
    OrvexGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override { return false; }
    // Entries get root + "/" + key when the listed path begins with the root, else the key.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, void** cookie,
                   UInt32 flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

    // True when only the root folder is left.
    bool IsEmpty();
    // Gives the node of path (created when missing) a new content over size bytes of data, used
    // in place; with owned set the content frees data (label kMemFile, or through release when
    // given) when it goes. Without data the content is size bytes of empty owned storage. The
    // node's state is kept.
    bool CreateFileFromData(const std::string& path, void* data, UInt64 size, bool owned = false,
                            MemoryFileDataRelease release = nullptr);
    // The whole content as one block, locked until UnlockFileData; false for a folder or a
    // missing node. The file must be neither replaced nor deleted while its data is locked.
    bool LockFileData(const std::string& path, void** data, UInt64* size);
    bool UnlockFileData(const std::string& path, void* data);

    // Callers hold the mutex.
    Node* FindNode(const char* path);
    Node* FindNodeOrCreate(const char* path, bool folder);
    void GetGoodPath(const char* path, Key& key) const;

    const char* GetRoot() const { return m_Root.c_str(); }

  private:
    typedef std::map<Key, Node*, std::less<Key>, stl_allocator<std::pair<const Key, Node*>, kMemFileId, 16>>
        NodeMap;

    Node* CreateNode(const Key& key, bool folder);
    // Marks the node closed when no open file references its content any more.
    void ReleaseNodeState(const char* path);
    // The node's content with a reference for the caller, or null. Content operations run
    // outside m_Mutex, so m_Mutex is never held while waiting for a content's mutex.
    MemoryFileData* AcquireData(const char* path);
    void DestroyNode(Node* node);
    bool BeginsWithRoot(const char* path) const;

    Mutex m_Mutex;   // guards m_Nodes and every node; taken last, never around a content's mutex
    NodeMap m_Nodes; // the root folder has the empty key and is never deleted
    Key m_Root;      // without a trailing "/"
};
