#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <string>
#include <unordered_map>

class ArchiveFileSystem;
class ArchiveFileSystemStorage;

// The one handler of "archive:/" paths: a registered path goes to its target (which may be
// redirected again, at most kMaxRedirectHops times), any other to the archive file system of the
// loaded asset bundles. Mounted into the global file system while it has a redirect or an
// archive. The tables are changed from one thread at a time and not while another thread opens
// an "archive:/" path.
class AssetBundleFileSystem : public FileSystemHandler
{
  public:
    enum
    {
        kMaxRedirectHops = 16
    };

    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;

    void AddPath(const std::string& fullPath, const std::string& targetPath);
    void RemovePath(const std::string& fullPath);
    void MountToGlobalFileSystem();
    void TryUnmountFromGlobalFileSystem();
    // The caller keeps the storage.
    bool AddArchive(ArchiveFileSystemStorage* storage);
    // The archive file system opens and owns the storage.
    bool AddArchive(const std::string& archivePath);
    void RemoveArchive(ArchiveFileSystemStorage* storage);
    void RemoveArchive(const std::string& archivePath);

    bool IsMounted() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveFileSystem() { return m_ArchiveFileSystem; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override
    {
        return false;
    }
    bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination, UInt64* read) override
    {
        return false;
    }
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override { return false; }
    bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
               UInt64* written) override
    {
        return false;
    }
    bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) override
    {
        return false;
    }
    bool Close(FileEntryData& entry) override { return false; }
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override { return false; }
    UInt64 Size(const FileEntryData& entry) override { return 0; }

    bool CanHandle(const char* path) const override;
    std::string ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override { return CanHandle(path); }
    // Hands the entry to the handler that serves its (redirected) path.
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() const override;
    bool IsDir(const FileEntryData& entry) override { return false; }
    bool CreateAsDir(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool MakeLocal(FileEntryData& entry, bool flag) override { return false; }
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, void** cookie,
                   UInt32 flags) override
    {
        return false;
    }
    bool Exists(const FileEntryData& entry) override { return false; }

  private:
    struct Djb2Hash
    {
        size_t operator()(const std::string& text) const;
    };

    void DestroyArchiveFileSystem();
    // Mounts this handler and makes the archive file system when missing.
    ArchiveFileSystem* PrepareArchiveFileSystem();

    std::unordered_map<std::string, std::string, Djb2Hash> m_Redirects;
    ArchiveFileSystem* m_ArchiveFileSystem; // owned; made at the first AddArchive
    std::string m_Root;
    bool m_Mounted;
};

// Made on the first call with the root "archive:/"; the first call must not race another.
AssetBundleFileSystem* GetAssetBundleFileSystem();
void ArchiveRedirectFileSystemStaticDestroy();
