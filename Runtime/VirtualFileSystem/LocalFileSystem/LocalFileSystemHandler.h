#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <string>

// The abstract local handler: takes every path no mounted handler claims, keeps the process's
// current folder and the application's path, and answers the queries for the application's and
// the user's folders.
class LocalFileSystemHandler : public FileSystemHandler
{
  public:
    // Both buffers are process-wide. A path longer than kMaxPathLength is refused (logged, the
    // old value kept) rather than cut into another folder.
    static void SetApplicationPath(const std::string& path);
    static std::string CurrentDirectory();
    // Returns the previous value.
    static std::string SetCurrentDirectory(const std::string& path);

    bool CanHandle(const char* path) const override { return true; }
    std::string ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override { return path[0] == '/'; }
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() const override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;

    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationFolder() = 0;
    virtual std::string GetApplicationManagedPath() { return std::string(); }
    virtual std::string GetApplicationContentsPath() { return std::string(); }
    virtual std::string GetUserAppCacheFolder() { return std::string(); }
    virtual std::string GetUserAppDataFolder() { return std::string(); }
    virtual std::string GetUserConfigFolder() { return std::string(); }
    virtual std::string LastErrorMessage() { return std::string(); }
    virtual int LastError() { return 0; }

  protected:
    static std::string StoredApplicationPath();
};
