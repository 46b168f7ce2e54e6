#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <map>
#include <string>
#include <unordered_map>

class MemoryFileSystem;

// One open entry of a mounted archive: a read-only file over one node. Holds a reference to its
// storage, so the entry stays readable after the archive is unmounted.
class ArchiveReadFile
{
  public:
    ArchiveReadFile(ArchiveFileSystemStorage* storage, const ArchiveFileSystemStorage::Node* node);
    virtual ~ArchiveReadFile();

    virtual bool IsOpen() { return true; }
    virtual bool Close() { return true; }
    virtual bool Read(UInt64 position, UInt64 size, void* destination, UInt64* bytesRead);
    virtual bool Read(UInt64 size, void* destination, UInt64* bytesRead);
    virtual bool Write(UInt64 position, UInt64 size, const void* source, UInt64* written) { return false; }
    virtual bool Write(UInt64 size, const void* source, UInt64* written) { return false; }
    virtual bool Seek(SInt64 offset, FileOrigin origin);
    virtual UInt64 Position() { return m_Position; }
    virtual bool SetLength(UInt64 length) { return false; }
    virtual UInt64 Size() { return m_Node->size; }
    virtual bool Flush() { return true; }

  private:
    ArchiveFileSystemStorage* m_Storage; // one reference
    const ArchiveFileSystemStorage::Node* m_Node;
    UInt64 m_Position;
};

// Serves the entries of mounted archives as read-only files under one root. An entry's key is its
// storage's mount prefix followed by its node path; the key of a later mount replaces an earlier
// one's. Paths are compared as bytes and never normalised.
class ArchiveFileSystem : public FileSystemHandler
{
  public:
    struct ArchiveItem
    {
        ArchiveFileSystemStorage* storage;
        const ArchiveFileSystemStorage::Node* node;
    };

    // root: one trailing "/" is dropped ("archive:/" is kept as "archive:").
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    // Opens and owns a storage for path; false when it cannot be opened or path is mounted.
    bool MountArchive(const std::string& path, const std::string& mountPrefix = std::string());
    // A storage the caller opened and keeps; always true.
    bool MountArchive(ArchiveFileSystemStorage* storage);
    // Size must fit the format's 32-bit fields. With copy the bytes are copied, else they are used
    // in place and must outlive the mount and every file opened on it.
    bool MountArchiveFromMemory(void* data, UInt64 size, bool copy);
    bool UnmountArchive(const std::string& path);
    bool UnmountArchive(ArchiveFileSystemStorage* storage);
    bool UnmountArchiveFromMemory(void* data);
    bool HasMountedArchives();

    // Callers hold m_Mutex.
    const ArchiveItem* FindItemByPath(const char* path) const;
    std::string GetLocalPath(const char* path) const;

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination, UInt64* read) override;
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override;
    bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
               UInt64* written) override;
    bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, UInt64 length) override { return false; }
    UInt64 Size(const FileEntryData& entry) override;

    bool CanHandle(const char* path) const override;
    std::string ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() const override;
    bool Parent(const FileEntryData& entry, std::string& parent) override;
    const char* Filename(const FileEntryData& entry) override { return entry.path; }
    bool IsDir(const FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool MoveToTrash(FileEntryData& entry) override { return false; }
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, void** cookie,
                   UInt32 flags) override;
    bool Exists(const FileEntryData& entry) override;

  private:
    void AddStorage(ArchiveFileSystemStorage* storage);
    void RemoveStorage(ArchiveFileSystemStorage* storage);

    struct MemoryArchive
    {
        UInt32 number;
        ArchiveFileSystemStorage* storage;
    };

    std::string m_Root;
    dynamic_array<ArchiveFileSystemStorage*> m_Storages;                   // mount order; m_Mutex
    std::unordered_map<std::string, ArchiveFileSystemStorage*> m_Archives; // owned; m_Mutex
    std::map<void*, MemoryArchive> m_MemoryArchives;                       // owned; m_Mutex
    mutable Mutex m_Mutex;
    std::map<std::string, ArchiveItem> m_Items; // m_Mutex
    MemoryFileSystem* m_MemoryFileSystem;       // owned, made at the first memory mount
    UInt32 m_MemoryArchiveCounter;
};
