/*
 * Makes several file system handlers act as one by putting path queries and file operations to the
 * links in turn, newest first. A walk usually ends at the first link that answers; a false, null
 * or default result after the loop means that none did. Reads and writes that reach the chain
 * itself fail, because file data belongs to the link that opened the entry. The walk skips null
 * links. No lock is taken here, so links must not be added or removed while a walk is running.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>

// Every dispatch walks the links from the last added to the first.
#define FOR_EACH_LINK(link)                                                                                  \
    for (std::vector<FileSystemHandler*>::const_reverse_iterator it_ = m_Links.rbegin();                     \
         it_ != m_Links.rend(); ++it_)                                                                       \
        if (FileSystemHandler* link = *it_)

void HandlerChain::First(FileSystemHandler* handler)
{
    // Clearing first leaves this handler as the oldest link, so it is asked last once others are
    // added after it.
    m_Links.clear();
    m_Links.push_back(handler);
}

void HandlerChain::PopHandler(FileSystemHandler* handler)
{
    // Removes every occurrence, since the same handler may have been added twice: with links A, B,
    // A, popping A leaves only B. A handler that is not in the list changes nothing, and the
    // handler itself is not destroyed.
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), handler), m_Links.end());
}

bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    // A link that opens rebinds the entry to itself, so the rest of the file's life skips the chain.
    FOR_EACH_LINK(link)
    {
        if (link->Open(entry, permission, behavior))
            return true;
    }
    return false;
}

bool HandlerChain::Read(FileEntryData&, UInt64, UInt64, void*, UInt64*)
{
    // The output count is left untouched, so a caller must test the result before using it. The
    // other three data calls below behave the same way.
    return false;
}

bool HandlerChain::Read(FileEntryData&, UInt64, void*, UInt64*)
{
    return false;
}

bool HandlerChain::Write(FileEntryData&, UInt64, UInt64, const void*, UInt64*)
{
    return false;
}

bool HandlerChain::Write(FileEntryData&, UInt64, const void*, UInt64*)
{
    return false;
}

bool HandlerChain::CanHandle(const char* path) const
{
    FOR_EACH_LINK(link)
    {
        // LocalFileSystemHandler accepts every path, so a chain that contains one answers true for
        // any path unless a derived class overrides that.
        if (link->CanHandle(path))
            return true;
    }
    return false;
}

std::string HandlerChain::ToAbsolute(const char* path) const
{
    FOR_EACH_LINK(link)
    {
        std::string absolute = link->ToAbsolute(path);
        // A path handed back unchanged counts as no answer. For "a.txt", if the newest link
        // returns "a.txt" and the next returns "/w/a.txt", the second result is used.
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsoluteFilePath(const char* path) const
{
    FOR_EACH_LINK(link)
    {
        if (link->IsAbsoluteFilePath(path))
            return true;
    }
    return false;
}

void HandlerChain::InitializeFileEntry(FileEntryData& entry)
{
    // Until Open succeeds, calls made through the entry come back to the chain and are shared out
    // among the links.
    entry.handler = this;
    entry.accessor = this;
}

const char* HandlerChain::Name() const
{
    return kHandlerChainName;
}

bool HandlerChain::Parent(const FileEntryData& entry, std::string& parent)
{
    FOR_EACH_LINK(link)
    {
        if (link->Parent(entry, parent))
            return true;
    }
    return false;
}

const char* HandlerChain::Filename(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        // The pointer is passed on as the link gave it, so its lifetime is the link's affair;
        // LocalFileSystemPosix, for one, points into entry.path.
        if (const char* name = link->Filename(entry))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDir(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        // The newest link that has the entry decides, even when its answer is false. If it holds
        // the path as a file and an older link holds it as a folder, the result is false; asking
        // IsDir alone would let the older link answer true.
        if (link->Exists(entry))
            return link->IsDir(entry);
    }
    return false;
}

bool HandlerChain::IsHidden(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->Exists(entry))
            return link->IsHidden(entry);
    }
    return false;
}

bool HandlerChain::IsSymLink(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->Exists(entry))
            return link->IsSymLink(entry);
    }
    return false;
}

DateTime HandlerChain::LastModified(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        // A date carries no success flag, so Exists chooses the link to ask.
        if (link->Exists(entry))
            return link->LastModified(entry);
    }
    return DateTime();
}

bool HandlerChain::IsLocked(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        // Exists is not consulted here: a lock reported by an older link counts even when a newer
        // link also has the entry.
        if (link->IsLocked(entry))
            return true;
    }
    return false;
}

bool HandlerChain::HasFastHash(const FileEntryData& entry, Hash128& hash)
{
    FOR_EACH_LINK(link)
    {
        if (link->HasFastHash(entry, hash))
            return true;
    }
    return false;
}

bool HandlerChain::SetFlags(FileEntryData& entry, UInt32 mask, UInt32 flags)
{
    FOR_EACH_LINK(link)
    {
        if (link->SetFlags(entry, mask, flags))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->CreateAsFile(entry))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsDir(FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->CreateAsDir(entry))
            return true;
    }
    return false;
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    FOR_EACH_LINK(link)
    {
        // The walk stops at the first success, so the same path held by an older link stays in
        // place.
        if (link->Delete(entry, recursive))
            return true;
    }
    return false;
}

bool HandlerChain::MoveToTrash(FileEntryData& entry)
{
    // Folders go with their contents, and the links' own MoveToTrash is not called.
    return Delete(entry, true);
}

bool HandlerChain::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    FOR_EACH_LINK(link)
    {
        if (link->Target(entry, target))
            return true;
    }
    return false;
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    FOR_EACH_LINK(link)
    {
        if (link->Lock(entry, mode))
            return true;
    }
    return false;
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    FOR_EACH_LINK(link)
    {
        if (link->Copy(from, to))
            return true;
    }
    return false;
}

OrvexGUID HandlerChain::GetAssetGUID(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        const OrvexGUID guid = link->GetAssetGUID(entry);
        // A default-constructed OrvexGUID stands for "no answer" and lets the walk go on.
        if (guid != OrvexGUID())
            return guid;
    }
    return OrvexGUID();
}

bool HandlerChain::MakeLocal(FileEntryData& entry, bool flag)
{
    FOR_EACH_LINK(link)
    {
        if (link->MakeLocal(entry, flag))
            return true;
    }
    return false;
}

bool HandlerChain::Enumerate(const char* path, dynamic_array<FileEntryInfo>* entries, bool recursive,
                             void** cookie, UInt32 flags)
{
    FOR_EACH_LINK(link)
    {
        // The links' results are dropped and the walk never stops early, so a caller must judge by
        // the entries, not by the return value. Nothing here removes duplicates: a path listed by
        // two links can appear twice.
        link->Enumerate(path, entries, recursive, cookie, flags);
    }
    return false;
}

bool HandlerChain::Exists(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->Exists(entry))
            return true;
    }
    return false;
}
