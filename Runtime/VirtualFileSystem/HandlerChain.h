/*
 * Declares a handler that stands for an ordered list of handlers and, sharing their base class,
 * can itself be a link in another chain. Links are added at the back and asked from the back, so
 * the order of adding sets the priority. The calls answered inline with constants need an open
 * file or have no link to act on, and the chain itself never holds a file. Only raw pointers are
 * kept, so a handler must outlive its stay in the list.
 */
#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <vector>

// A handler made of other handlers, asked from the last added to the first. The links are not
// owned.
class HandlerChain : public FileSystemHandler
{
  public:
    // Neither duplicates nor null are refused: a handler added twice can be asked twice, and a
    // null one is skipped during the walk.
    void PushHandler(FileSystemHandler* handler) { m_Links.push_back(handler); }
    // Returns the chain so that calls can be strung together: Then(a).Then(b) stores a, b and asks
    // b first.
    HandlerChain& Then(FileSystemHandler* handler)
    {
        PushHandler(handler);
        return *this;
    }
    // Drops the existing links, so it has to come before the calls that add the others.
    void First(FileSystemHandler* handler);
    void PopHandler(FileSystemHandler* handler);
    // Forgets the pointers without destroying the handlers; an emptied chain can open nothing.
    void ClearHandlers() { m_Links.clear(); }
    // The live list, oldest first, which is the reverse of the order of asking. Adding or removing
    // links can invalidate iterators taken from it.
    const std::vector<FileSystemHandler*>& Links() const { return m_Links; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, UInt64 position, UInt64 size, void* destination, UInt64* read) override;
    bool Read(FileEntryData& entry, UInt64 size, void* destination, UInt64* read) override;
    bool Write(FileEntryData& entry, UInt64 position, UInt64 size, const void* source,
               UInt64* written) override;
    bool Write(FileEntryData& entry, UInt64 size, const void* source, UInt64* written) override;
    // Succeeds because an entry still bound to the chain has no file to close.
    bool Close(FileEntryData& entry) override { return true; }
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override { return false; }
    bool SetLength(FileEntryData& entry, UInt64 length) override { return false; }
    UInt64 Size(const FileEntryData& entry) override { return 0; }

    bool CanHandle(const char* path) const override;
    std::string ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    void InitializeFileEntry(FileEntryData& entry) override;
    // InitializeFileEntry only stores two pointers, so there is nothing to release.
    void DestroyFileEntry(FileEntryData& entry) override {}
    const char* Name() const override;
    bool Parent(const FileEntryData& entry, std::string& parent) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override;
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override;
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    OrvexGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    // Every link lists into the same array; the chain itself reports false.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive, void** cookie,
                   UInt32 flags) override;
    bool Touch(FileEntryData& entry) override { return false; }
    bool Exists(const FileEntryData& entry) override;

  private:
    std::vector<FileSystemHandler*> m_Links;
};
