#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <set>
#include <string>

class FileSystemEntry;
class FileAccessor;

// One open file of the virtual file system with 32-bit sizes and positions (widened to the
// handlers' 64 bits), optional retries on open, and an error logged when a close fails.
class File
{
  public:
    enum Permission
    {
        kReadPermission = 0,
        kWritePermission = 1,
        kReadWritePermission = 2,
        kAppendPermission = 3
    };
    // Bit 2 asks Open to retry; callers pass kRetryOnFailure (3) for it.
    enum AutoBehavior
    {
        kNormalBehavior = 0,
        kRetryBit = 2,
        kRetryOnFailure = 3
    };
    enum LockMode
    {
        kNone = 0,
        kShared = 1,
        kExclusive = 2
    };

    File();
    ~File();

    bool Open(const std::string& path, Permission permission, AutoBehavior behavior = kNormalBehavior);
    // With the retry bit, five attempts 0.2 s apart.
    bool OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission,
                             AutoBehavior behavior = kNormalBehavior);
    // Returns the count read; the position advances by it.
    int Read(void* buffer, int size);
    int Read(int position, void* buffer, int size);
    // True only when every byte was written; the position advances by the count written.
    bool Write(const void* buffer, int size);
    bool Write(int position, const void* buffer, int size);
    // -1 when the size does not fit the 32-bit interface.
    int GetFileLength() const;
    bool SetFileLength(int length);
    bool Lock(LockMode mode, bool block);
    bool IsValid() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    int GetPosition() const { return m_Position; }
    bool Close();

    static void SetCurrentDirectory(const std::string& path);
    static std::string GetCurrentDirectory();
    // Clears the current folder; run by the runtime's clean-up.
    static void CleanupClass();

  private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    void Release();

    FileSystemEntry* m_Entry; // owned (kMemResource)
    FileAccessor* m_Accessor; // owned (kMemResource)
    int m_Position;
    bool m_StreamAtPosition; // the open stream is known to be at m_Position
};

bool IsDirectoryCreated(const std::string& path);
bool IsFileCreated(const std::string& path);
bool IsPathCreated(const std::string& path);
bool isHiddenFile(const std::string& path);
bool IsFileOrDirectoryInUse(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);
// 0 when missing; -1 when the size does not fit a signed 32-bit integer.
int GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, UInt32 mask, UInt32 flags);

// Whole-file reads: on any failure the target is left empty (or untouched when the file cannot
// be opened). Files above 2^31 - 1 bytes, the size this layer can hold, fail.
bool ReadBufferFromFile(dynamic_array<UInt8>& buffer, const std::string& path);
bool ReadStringFromFile(TempString* text, const std::string& path);
bool ReadStringFromFile(std::string* text, const std::string& path);
bool ReadFromFile(const std::string& path, void* destination, int position, int size);
bool WriteBytesToFile(const void* data, int size, const std::string& path);

// The parent folder must exist; the two integers are ignored.
bool CreateFile(const std::string& path, int type = 0, int creator = 0);
bool CreateDirectory(const std::string& path);
bool DeleteFile(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
// Replaces the destination; refuses a folder as the source.
bool MoveReplaceFile(const std::string& from, const std::string& to);
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);

// Raises the process's open-descriptor limit; called first thing by the player's main.
void SetupFileLimits();
