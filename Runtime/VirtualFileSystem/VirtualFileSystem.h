#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <string>

class LocalFileSystemHandler;
class MemoryFileSystem;
class Mutex;

// Root of the file system's own in-memory handler.
#define kMemoryFileSystemMountPoint "mem:/"

// The fixed names handlers report through Name().
#define kLocalFileSystemHandlerName "Local"
#define kMemoryFileSystemHandlerName "Memory"
#define kArchiveFileSystemHandlerName "Archive"
#define kArchiveRedirectHandlerName "ArchiveRedirect"
#define kHandlerChainName "Chain"

// A path bound to its handler for one operation; made on the stack. A path longer than
// kMaxPathLength is refused: the entry stays empty (no handler) and every operation fails.
class FileSystemEntry : public FileEntryData
{
  public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    explicit FileSystemEntry(const std::string& path);
    // The given handler initialises the entry instead of the resolved one.
    FileSystemEntry(const char* path, FileSystemHandler* handler);
    FileSystemEntry(const FileEntryData& data);
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileEntryData& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    // Empties the entry (the previous handler's data is not destroyed), stores the path with its
    // separators converted and binds it to the handler that serves it.
    void Set(const char* path);
    void Set(const std::string& path) { Set(path.c_str()); }

    const char* Path() const { return path; }
    // After the last '/', else after the last '\\', else the whole path.
    const char* Filename() const;

    bool Exists() const;
    bool IsDir() const;
    bool isHidden() const;
    bool IsSymLink() const;
    bool IsLocked() const;
    DateTime LastModified() const;
    bool Touch();
    bool SetFlags(UInt32 mask, UInt32 flags);
    bool CreateAsFile();
    bool CreateAsDir();
    bool MoveToTrash();
    bool Target(FileSystemEntry& target) const;
    OrvexGUID GetAssetGUID() const;
    UInt64 Size() const;
    bool MakeLocal(bool flag);
    // IsDir and Exists.
    bool FolderExists() const;
    // Whether the local handler sees this path, whatever handler serves it.
    bool IsLocal() const;
    // Clears the hash; false for local files, else the handler's answer.
    bool HasFastHash(Hash128& hash) const;
    bool Parent(FileSystemEntry& parent) const;
    // On success with an accessor, the accessor's entry takes over the handle the lock opened.
    bool Lock(FileLockMode mode, class FileAccessor* accessor = nullptr);

    // Deletes through the handler; unmounts the memory file system when this leaves it empty.
    bool Delete(bool recursive);
    // Replaces the destination with a copy of this file or folder. Refuses (false, nothing
    // touched) a destination that is this entry, lies inside it or contains it.
    bool CopyTo(FileSystemEntry& destination);
    // Renames when one handler serves both, else copies and deletes the source.
    bool Move(FileSystemEntry& destination);
    bool MoveByCopying(FileSystemEntry& destination);

  private:
    void CopyFrom(const FileEntryData& other);
};

// An open file on an entry. Closes itself on destruction.
class FileAccessor
{
  public:
    FileAccessor();
    virtual ~FileAccessor();

    bool Open(const FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior);
    bool Open(const char* path, FilePermission permission, FileAutoBehavior behavior);
    // Inline: the reads sit under every file read, one call nearer the system call, where each
    // return after it is a fresh prediction.
    bool Read(UInt64 size, void* destination, UInt64* read)
    {
        return m_Entry.accessor != nullptr && m_Entry.accessor->Read(m_Entry, size, destination, read);
    }
    bool Read(UInt64 position, UInt64 size, void* destination, UInt64* read)
    {
        return m_Entry.accessor != nullptr && m_Entry.accessor->Read(m_Entry, position, size, destination, read);
    }
    bool Write(UInt64 size, const void* source, UInt64* written);
    bool Write(UInt64 position, UInt64 size, const void* source, UInt64* written);
    bool Seek(SInt64 offset, FileOrigin origin);
    UInt64 Position() const;
    UInt64 Size() const;
    bool SetLength(UInt64 length);
    // True when never opened; else the handler's close (a second close reaches it again).
    bool Close();

    FileSystemEntry& Entry() { return m_Entry; }
    const FileSystemEntry& Entry() const { return m_Entry; }
    bool IsOpened() const { return m_Opened; }

  private:
    friend class FileSystemEntry;
    FileSystemEntry m_Entry;
    bool m_Opened;
};

// Copies a freshly opened reader's whole file into writer in chunks and closes writer; true when
// every byte arrived and the close succeeded. An empty file copies as nothing written.
bool CopyOpenedFile(FileAccessor& reader, FileAccessor& writer);

// The process-wide virtual file system: the local handler, the memory file system under
// "mem:/" (created unmounted) and the mounted handlers, which it does not own.
class FileSystem
{
  public:
    static void Start();
    static void Shutdown();

    // Null handlers are ignored; mounting twice lists a handler twice.
    void MountHandler(FileSystemHandler* handler);
    // Removes every occurrence.
    void UnmountHandler(FileSystemHandler* handler);
    void MountMemoryFileSystem();

    // The last mounted handler that takes the path, else the local handler.
    FileSystemHandler* GetHandlerForPath(const char* path);
    LocalFileSystemHandler* LocalFileSystem() { return m_LocalFileSystem; }
    MemoryFileSystem* GetMemoryFileSystem() { return m_MemoryFileSystem; }

    bool Delete(const char* path, bool recursive);
    bool MoveToTrash(const char* path);
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, UInt32 flags);
    // Creates every missing folder of the path; always true (callers check the folder).
    bool CreatePath(const char* path);

    std::string ToAbsolute(const char* path);
    bool IsAbsoluteFilePath(const char* path);

    std::string CurrentDirectory();
    // Returns the previous value.
    std::string SetCurrentDirectory(const std::string& path);
    void SetApplicationPath(const std::string& path);

    std::string GetApplicationPath();
    std::string GetApplicationFolder();
    std::string GetApplicationManagedPath();
    std::string GetApplicationContentsPath();
    std::string GetUserAppDataFolder();
    std::string GetUserAppCacheFolder();
    std::string GetUserConfigFolder();
    std::string LastErrorMessage();
    int LastError();
    std::string GetErrorMessage(int code) { return std::string(); }

    // Delete's memory file system check: unmounts it when the entry's handler is it and it
    // is empty now.
    void UnmountMemoryFileSystemIfEmpty(FileSystemHandler* handler);

    // Made and destroyed only by Start and Shutdown.
    FileSystem();
    ~FileSystem();

  private:
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    LocalFileSystemHandler* m_LocalFileSystem;    // owned
    MemoryFileSystem* m_MemoryFileSystem;         // owned, mounted on demand
    dynamic_array<FileSystemHandler*> m_Handlers; // mounting order, not owned; m_Mutex
    Mutex* m_Mutex; // guards m_Handlers against the loading and read threads resolving paths
};

FileSystem& GetFileSystem();
bool FileSystemIsMounted();
