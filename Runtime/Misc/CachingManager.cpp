/*
 * Keeps downloaded asset bundles on disk and loads them again. A cache is a folder below the
 * caches root, and each entry is a subfolder with the bundle's files and an "__info" file. Cache
 * holds an index of its entries, filled by a scan thread and guarded by a mutex, and evicts from
 * it to make room. CachingManager owns the current cache, GlobalCachingManager scans all of them
 * and removes expired ones, and AsyncCachedOrvexWebStream checks, mounts and reads one entry.
 */
#include "Runtime/Misc/CachingManager.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"
#include "PlatformDependent/Linux/PlatformUtilities/HashFunctions.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace
{
// Used at two levels with different contents: in a cache folder the first line is the expiry time,
// in an entry folder it is negative. ReadInfoFile tells them apart by that sign.
const char kInfoFileName[] = "__info";
const char kCacheLockFileName[] = "__lock";
// Lies beside the caches below the same root, so the scan over all caches has to skip it.
const char kTempFolderName[] = "Temp";
// The largest 32-bit time: a cache whose info hasn't been read yet doesn't look expired.
const SInt32 kDefaultExpires = 2147483647;
const int kCacheFileStreamFlags = 256;
const int kCrcBlockSize = 65536;

// Both managers are created on first request and freed together by ReleaseCachingManager.
CachingManager* s_CachingManager = nullptr;
GlobalCachingManager* s_GlobalCachingManager = nullptr;
std::vector<std::string> NonEmptyLines(const std::string& text)
{
    return FindSeparatedPathComponents(text.c_str(), text.size(), '\n');
}

// The stored form of a 32-bit time: widened with its sign and printed unsigned.
unsigned long long StoredTime(SInt32 time)
{
    // 100 is stored as "100" and -1 as "18446744073709551615".
    return (unsigned long long)(long long)time;
}

SInt32 ParseStoredTime(const std::string& line)
{
    // Keeping the low 32 bits turns "18446744073709551615" back into -1. Text without digits gives
    // 0.
    return (SInt32)strtoull(line.c_str(), nullptr, 10);
}


// The components of an absolute path with "." and empty ones dropped and ".." applied; false for
// a relative path or one that climbs above "/".
bool NormalizedComponents(const std::string& path, std::vector<std::string>& out)
{
    // Works on the text alone: "/a/./b//../c" gives a and c.
    out.clear();
    if (path.empty() || path[0] != '/')
        return false;
    for (std::string& component : FindSeparatedPathComponents(path.c_str(), path.size(), '/'))
    {
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
        {
            if (out.empty())
                return false;
            out.pop_back();
        }
        else
            out.push_back(std::move(component));
    }
    return true;
}
} // namespace

// The gate for deletions in this code: it refuses whatever isn't strictly below the caches root,
// and without a usable root it deletes nothing.
bool DeleteBelowRoot(const std::string& path)
{
    // Judged on the normalised path: "<root>/../x" is outside and "<root>/a/.." is the root itself.
    std::vector<std::string> rootComponents, pathComponents;
    // Compares whole components, so "/h/Library/Caches2/x" isn't taken as below
    // "/h/Library/Caches". The path must have more components than the root, which rules out the
    // root itself and keeps std::equal inside the shorter list.
    if (!NormalizedComponents(GetPlatformCachePath(), rootComponents) || rootComponents.empty() ||
        !NormalizedComponents(path, pathComponents) || pathComponents.size() <= rootComponents.size() ||
        !std::equal(rootComponents.begin(), rootComponents.end(), pathComponents.begin()))
        return false;
    // The path deleted is rebuilt from the components that were judged, not taken from the
    // caller's text.
    std::string normalized;
    for (const std::string& component : pathComponents)
        normalized += "/" + component;
    return DeleteFileOrDirectory(normalized);
}

namespace
{
// Uses the pointer directly because GetCachingManager would create a manager just to forget a
// folder.
void ForgetCachedBundle(const std::string& entryFolder)
{
    if (s_CachingManager != nullptr)
        s_CachingManager->DidUnloadAssetBundle(entryFolder);
}

// Continues a running checksum over one file, so several files can share one value. The buffer
// must hold kCrcBlockSize bytes. A file of 150,000 bytes is read as 65,536, 65,536 and 18,928.
bool AppendFileCrc(const std::string& path, UInt32& crc, UInt8* buffer)
{
    File file;
    if (!file.Open(path, File::kReadPermission))
        return false;
    const int length = file.GetFileLength();
    int position = 0;
    while (position < length)
    {
        const int got = file.Read(position, buffer, kCrcBlockSize);
        // Without this exit, a failing read would leave position unchanged and the loop would not
        // end.
        if (got <= 0)
            break;
        crc = CRCFeed(crc, buffer, (size_t)got);
        position += got;
    }
    file.Close();
    return true;
}

Object* FindLoadedBundleObject(int instanceID)
{
    // The lookup takes the object-creation lock because the loader calls it while other threads
    // may be creating objects.
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object != nullptr &&
        !Object::IsDerivedFromClassID(object->GetClassID(), AssetBundle::GetClassIDStatic()))
        object = nullptr;
    return object;
}

// The file streams' slots.
Cache* CurrentCacheForFileStreams()
{
    // Can create the manager on first use, including its reset and scan.
    return GetCachingManager().GetCurrentCache();
}

bool MakeRoomForFileStream(Cache& cache, UInt32 bytes)
{
    // With a limit of 100 and 70 used, a request for 20 passes at once; a request for 40 makes
    // FreeSpace evict entries.
    return cache.GetMaximumDiskSpaceAvailable() - cache.GetBytesUsed() >= (SInt64)bytes ||
           cache.FreeSpace(bytes);
}

std::string CacheFolder(Cache& cache, const std::string& name, bool create)
{
    return cache.GetFolder(name, create);
}

std::string CacheEntryName(Cache& cache, const std::string& url, const Hash128& version)
{
    return cache.URLToPath(url, version);
}

void AddFileStreamEntry(Cache& cache, const std::string& entryFolder, SInt64 size)
{
    cache.AddToCache(entryFolder, size);
}
} // namespace

// --- paths and names ---

std::string GetPlatformCachePath()
{
    // A relative HOME would put the cache below whatever folder the player runs in.
    const char* home = getenv("HOME");
    // The empty result carries through: paths built on it are empty, DeleteBelowRoot refuses and
    // Reset leaves caching off.
    if (home == nullptr || home[0] != '/')
        return std::string();
    return AppendPathName(home, "Library/Caches");
}

// An empty result means failure. An empty name without create gives the root whether or not it
// exists; with create, the folder exists on return.
std::string GetCachingManagerPath(const std::string& name, bool create)
{
    const std::string root = GetPlatformCachePath();
    if (root.empty())
        return std::string();
    if (name.empty() && !create)
        return root;
    // A name that could lead out of the root is refused before it is joined to it.
    if (!name.empty() && !FileStream::IsSafeRelativeName(name))
        return std::string();
    const std::string path = name.empty() ? root : AppendPathName(root, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

SInt64 GetFolderSizeRecursive(const std::string& path)
{
    // A missing folder counts as 0. The listed items are used as full paths, and info and lock
    // files count towards the size as well.
    if (!IsDirectoryCreated(path))
        return 0;
    std::set<std::string> items;
    GetFolderContentsAtPath(path, items);
    SInt64 size = 0;
    for (const std::string& item : items)
    {
        if (IsDirectoryCreated(item))
            size += GetFolderSizeRecursive(item);
        else
            size += (SInt64)FileSystemEntry(item.c_str()).Size(); // whole 64 bits, unlike GetFileLength
    }
    return size;
}

std::string GenerateHash(const UInt8* data, size_t length)
{
    unsigned char digest[20];
    if (!ComputeSHA1Hash(data, length, digest))
        return std::string();
    return SHA1ToString(digest);
}

// --- Cache ---

Cache::Cache()
    : m_AbsoluteURL(true)
    , m_Expires(kDefaultExpires)
    , m_BytesUsed(0)
    , m_MaximumBytes(0)
    , m_ExpirationDelay(kCacheMaximumExpirationDelay)
    , m_Ready(false)
{
}

Cache::~Cache()
{
    // The scan loop takes a set ready flag as its sign to stop. It must be set before the wait, or
    // destruction would last until the whole scan is done, and the wait must end before the
    // members go, because the thread uses them.
    __atomic_store_n(&m_Ready, true, __ATOMIC_RELEASE);
    StopIndexThread();
}

// Call this without holding m_Mutex: the scan thread needs the mutex to finish, so the wait would
// never return.
void Cache::StopIndexThread()
{
    if (m_IndexThread.IsRunning())
        m_IndexThread.WaitForExit(true);
}

// The entry's folder name is a SHA-1 of the file name, the optional absoluteURL and the version.
// "data/a/b.bundle?x=1" contributes "b.bundle", so the folder and query don't tell entries apart.
std::string Cache::URLToPath(const std::string& url, const Hash128& version) const
{
    std::string text = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    if (m_AbsoluteURL)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        if (settings != nullptr)
            text += settings->absoluteURL;
    }
    // A default version adds nothing to the text, so it shares its entry with a load that names no
    // version.
    if (version != Hash128())
        text += Hash128ToString(version);
    return GenerateHash((const UInt8*)text.data(), text.size());
}

std::string Cache::GetFolder(const std::string& name, bool create) const
{
    // Without this test an unnamed cache would resolve to the caches root itself.
    if (m_Name.empty())
        return std::string();
    return GetCachingManagerPath(name.empty() ? m_Name : AppendPathName(m_Name, name), create);
}

std::string Cache::GetCacheFolder() const
{
    return m_Name.empty() ? std::string() : GetCachingManagerPath(m_Name, false);
}

// Sets the name and expiry on the calling thread in both modes. Without threading, that is all:
// the index isn't filled, although the cache reports ready.
bool Cache::ReadCacheIndex(const std::string& name, bool threaded)
{
    m_Name = name;
    const std::string folder = GetCacheFolder();
    // A provisional expiry that the info file replaces when it can be read, so a cache without one
    // isn't treated as expired.
    m_Expires = CachingManager::GenerateTimeStamp() + m_ExpirationDelay;
    ReadCacheInfoFile(folder, &m_Expires, nullptr);
    if (!threaded)
    {
        __atomic_store_n(&m_Ready, true, __ATOMIC_RELEASE);
        return true;
    }
    // The old scan must have ended before the index is emptied, or it could add entries to the new
    // one. The ready flag must be false before Run, because the new thread stops as soon as it
    // sees it set.
    StopIndexThread();
    __atomic_store_n(&m_Ready, false, __ATOMIC_RELEASE);
    {
        AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Index.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_IndexThread.Run(ReadCacheIndexThreaded, this);
    return true;
}

void* Cache::ReadCacheIndexThreaded(void* userData)
{
    Cache* cache = static_cast<Cache*>(userData);
    std::set<std::string> items;
    const std::string folder = cache->GetCacheFolder();
    if (!folder.empty())
        GetFolderContentsAtPath(folder, items);
    for (const std::string& item : items)
    {
        // Tested between entries, so a stop request still waits for the size of the current
        // folder.
        if (cache->IsReady() || cache->m_IndexThread.IsQuitSignaled())
            break;
        // Entries are folders; this passes over the cache's own info file.
        if (IsDirectoryCreated(item))
            cache->AddToCache(item, GetFolderSizeRecursive(item));
    }
    // WriteCacheInfoFile locks the same mutex again, so m_Mutex has to allow repeated locking by
    // one thread.
    AutoLock lock(cache->m_Mutex);
    // Passing false keeps the expiry as read: merely scanning a cache must not prolong its life.
    cache->WriteCacheInfoFile(false);
    // Published last, so whoever sees the flag after a full scan finds the index filled.
    __atomic_store_n(&cache->m_Ready, true, __ATOMIC_RELEASE);
    return nullptr;
}

void Cache::AddToCache(const std::string& entryFolder, SInt64 size)
{
    // Stays 0 when the entry has no readable info, and such an entry is indexed rather than
    // expired.
    SInt32 timeStamp = 0;
    CachingManager::ReadInfoFile(entryFolder, &timeStamp, nullptr);
    const SInt64 now = CachingManager::GenerateTimeStamp();
    // With now = 1000 and a delay of 100, a stamp of 899 is deleted and 900 is kept. The 64-bit
    // subtraction can't overflow.
    if (timeStamp > 0 && (SInt64)timeStamp < now - m_ExpirationDelay)
    {
        DeleteBelowRoot(entryFolder);
        return;
    }
    // Taken only now, so reading the info file and deleting an expired folder don't block other
    // users of the index.
    AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    CachedFile file = {entryFolder, size, timeStamp};
    m_Index.insert(file);
}

void Cache::UpdateTimestamp(const std::string& entryFolder, SInt32 timeStamp)
{
    AutoLock lock(m_Mutex);
    // The index isn't keyed by path, hence the linear search. A folder the scan hasn't reached
    // isn't found; the scan later takes its time from the info file, which callers rewrite first.
    for (Index::iterator it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path != entryFolder)
            continue;
        // The time is part of the stored element, so the entry is copied, removed and inserted
        // again to land in its new place. The copy must precede the erase, and the loop must end
        // because its iterator is gone.
        CachedFile file = *it;
        file.timeStamp = timeStamp;
        m_Index.erase(it);
        m_Index.insert(file);
        return;
    }
}

// Evicts from the front of the index, where the oldest time is expected, until the request fits.
// With a limit of 100, 90 used and 30 wanted, removing entries of 15 and 10 raises the free space
// from 10 to 35 and stops.
bool Cache::FreeSpace(UInt64 bytes)
{
    AutoLock lock(m_Mutex);
    // A larger value would turn negative in the cast and seem to fit at once.
    const SInt64 wanted = bytes > (UInt64)LLONG_MAX ? LLONG_MAX : (SInt64)bytes;
    SInt64 free = m_MaximumBytes - m_BytesUsed;
    if (free >= wanted)
        return true;
    for (Index::iterator it = m_Index.begin(); it != m_Index.end() && free < wanted;)
    {
        // Advances before the erase, which invalidates only the current element. The path
        // reference below points into that element and must not be used after it.
        Index::iterator current = it++;
        const std::string& path = current->path;
        if (!IsDirectoryCreated(path))
        {
            // Counting a folder that is gone would keep the cache full for ever.
            m_BytesUsed -= current->size;
            m_Index.erase(current);
        }
        else if (!IsFileOrDirectoryInUse(path) && m_LoadedFolders.count(path) == 0 && DeleteBelowRoot(path))
        {
            m_BytesUsed -= current->size;
            m_Index.erase(current);
        }
        free = m_MaximumBytes - m_BytesUsed;
    }
    // False can follow after some entries were already deleted.
    return free >= wanted;
}

void Cache::WriteCacheInfoFile(bool refreshExpiry)
{
    const std::string folder = GetCacheFolder();
    // The info file never creates the cache folder; a cache without one is simply not recorded.
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    if (refreshExpiry)
        m_Expires = CachingManager::GenerateTimeStamp() + m_ExpirationDelay;
    // An empty index is recorded as oldest time 0.
    SInt32 oldest = 0;
    {
        AutoLock lock(m_Mutex);
        if (!m_Index.empty())
            oldest = m_Index.begin()->timeStamp;
    }
    // For example "1700000000", "1", "1690000000" on three lines. ReadCacheInfoFile needs the
    // middle number to be positive.
    const std::string text = Format("%llu\n%d\n%llu\n", StoredTime(m_Expires), 1, StoredTime(oldest));
    const std::string path = AppendPathName(folder, kInfoFileName);
    File file;
    if (!file.Open(path, File::kWritePermission))
        return;
    SetFileFlags(path, 2, 2);
    file.Write(text.data(), (int)text.size());
    file.Close();
}

// Fills the outputs as far as it gets and leaves them alone on an early failure, so callers preset
// their defaults. The expiry can be set even when the result is false.
bool Cache::ReadCacheInfoFile(const std::string& folder, SInt32* expiry, SInt32* oldest)
{
    std::string text;
    if (folder.empty() || !ReadStringFromFile(&text, AppendPathName(folder, kInfoFileName)))
        return false;
    const std::vector<std::string> lines = NonEmptyLines(text);
    if (lines.empty())
        return false;
    if (expiry != nullptr)
        *expiry = ParseStoredTime(lines[0]);
    // One line is enough; with more, the second must be positive and a third must exist. Exactly
    // two lines are invalid.
    const bool valid = lines.size() < 2 || (StringToInt(lines[1].c_str()) > 0 && lines.size() >= 3);
    if (valid && oldest != nullptr && lines.size() >= 3)
        *oldest = ParseStoredTime(lines[2]);
    return valid;
}

// A value above the maximum is reported and capped, not refused. The new delay takes effect at
// once in the cache's stored expiry; entries are measured against it when they are next added to
// the index.
void Cache::SetExpirationDelay(int seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kCacheMaximumExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", (int)kCacheMaximumExpirationDelay));
        m_ExpirationDelay = kCacheMaximumExpirationDelay;
    }
    WriteCacheInfoFile(true);
}

bool Cache::CleanCache()
{
    // Stopping comes before locking because the scan thread takes the mutex on its way out.
    if (!IsReady())
        StopIndexThread();
    AutoLock lock(m_Mutex);
    const bool cleaned = CachingManager::CleanCache(m_Name);
    // When the folder is in use or can't be deleted, the index keeps describing what is on disk.
    if (cleaned)
    {
        m_BytesUsed = 0;
        m_Index.clear();
    }
    return cleaned;
}

void Cache::DidLoadAssetBundle(const std::string& entryFolder)
{
    // The mark keeps FreeSpace from deleting files that a loaded bundle still reads.
    AutoLock lock(m_Mutex);
    m_LoadedFolders.insert(entryFolder);
}

void Cache::DidUnloadAssetBundle(const std::string& entryFolder)
{
    // One unload removes the mark, however often the folder was marked.
    AutoLock lock(m_Mutex);
    m_LoadedFolders.erase(entryFolder);
}

SInt64 Cache::GetBytesUsed() const
{
    // While the scan runs, this is the sum of the entries found so far.
    AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<Cache::CachedFile> Cache::GetIndex() const
{
    // Returns a copy, so callers can walk it while the scan or an eviction changes the index.
    AutoLock lock(m_Mutex);
    return std::vector<CachedFile>(m_Index.begin(), m_Index.end());
}

bool Cache::IsLoaded(const std::string& entryFolder) const
{
    AutoLock lock(m_Mutex);
    return m_LoadedFolders.count(entryFolder) != 0;
}

// --- entry files of CachingManager ---

bool CachingManager::ReadInfoFile(const std::string& entryFolder, SInt32* timeStamp,
                                  std::vector<std::string>* files)
{
    // An entry's info holds a negative number, the time of last use, the file count and then one
    // name per line. The time is delivered even when a later line makes the result false.
    std::string text;
    if (entryFolder.empty() || !ReadStringFromFile(&text, AppendPathName(entryFolder, kInfoFileName)))
        return false;
    const std::vector<std::string> lines = NonEmptyLines(text);
    if (lines.empty() || StringToInt(lines[0].c_str()) >= 0)
        return false;
    if (lines.size() >= 2 && timeStamp != nullptr)
        *timeStamp = StringToInt(lines[1].c_str());
    if (lines.size() < 3)
        return false;
    // Without a list to fill, the names aren't checked, so true then says less than it does with
    // one.
    if (files == nullptr)
        return true;
    const int count = StringToInt(lines[2].c_str());
    const size_t names = lines.size() - 3;
    // A count of 2 with one name fails; a count of 1 with two names takes the first. At least one
    // name line is required.
    if (names == 0 || count < 0 || (size_t)count > names)
        return false;
    // The names become paths below the entry and mounted paths: only safe relative ones.
    for (int i = 0; i < count; ++i)
        if (!FileStream::IsSafeRelativeName(lines[3 + i]))
            return false;
    files->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

int CachingManager::WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& files,
                                  SInt32 timeStamp)
{
    // Two files give "-1", the time, "2" and the two names, each on its own line, in the order
    // ReadInfoFile expects.
    std::string text =
        IntToString(-1) + "\n" + IntToString(timeStamp) + "\n" + IntToString((int)files.size()) + "\n";
    for (const std::string& name : files)
        text += name + "\n";
    const std::string path = AppendPathName(entryFolder, kInfoFileName);
    File file;
    if (entryFolder.empty() || !file.Open(path, File::kWritePermission))
        return 0;
    SetFileFlags(path, 2, 2);
    const bool written = file.Write(text.data(), (int)text.size());
    file.Close();
    // The result is the number of bytes written, or 0 on failure.
    return written ? (int)text.size() : 0;
}

int CachingManager::WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& files)
{
    return WriteInfoFile(entryFolder, files, GenerateTimeStamp());
}

SInt32 CachingManager::GenerateTimeStamp()
{
    return (SInt32)time(nullptr);
}

std::string CachingManager::GetTempFolder()
{
    OrvexGUID guid;
    guid.Init();
    // A GUID still at its default means none was generated; using it would make separate downloads
    // share a folder.
    if (guid == OrvexGUID())
        return std::string();
    // A new folder for each call, created below the same root as the caches that its contents are
    // later moved to.
    return GetCachingManagerPath(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

bool CachingManager::MoveTempFolder(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || !MoveFileOrDirectory(from, to))
        return false;
    SetFileFlags(to, 1, 0);
    return true;
}

void CachingManager::ClearTempFolder()
{
    const std::string temp = GetCachingManagerPath(kTempFolderName, false);
    if (temp.empty() || !IsDirectoryCreated(temp))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(temp, items);
    for (const std::string& item : items)
    {
        // An item is kept only when it has a lock file and is in use; other leftovers go.
        if (IsFileCreated(AppendPathName(item, kCacheLockFileName)) && IsFileOrDirectoryInUse(item))
            continue;
        DeleteBelowRoot(item);
    }
}

bool CachingManager::CleanCache(const std::string& name)
{
    const std::string folder = GetCachingManagerPath(name, false);
    // The empty name must be refused because it resolves to the root, which would put all caches
    // at stake.
    if (folder.empty() || name.empty() || IsFileOrDirectoryInUse(folder))
        return false;
    // The scanned caches may have threads reading this folder, so they are stopped and freed
    // before the deletion. Pointers obtained from GetCacheIndices are invalid afterwards.
    GetGlobalCachingManager().Dispose();
    return DeleteBelowRoot(folder);
}

// --- CachingManager ---

CachingManager::CachingManager()
    : m_CurrentCache(nullptr)
    , m_Enabled(false)
{
    GetAssetBundleStorageHooks().didUnloadCachedBundle = ForgetCachedBundle;
}

CachingManager::~CachingManager()
{
    Dispose();
    // Withdraws the hook only if it is still this one, so another handler installed meanwhile
    // stays.
    if (GetAssetBundleStorageHooks().didUnloadCachedBundle == ForgetCachedBundle)
        GetAssetBundleStorageHooks().didUnloadCachedBundle = nullptr;
}

// Starts over with the application's default cache. Caching stays disabled until the old state is
// gone, the new cache is chosen and the leftovers are cleared.
void CachingManager::Reset()
{
    Dispose();
    m_Enabled = false;
    std::string name = GetDefaultApplicationIdentifierForCache(true);
    // Tested relative to the current folder, not below the caches root.
    if (!IsDirectoryCreated(name))
        name = GetDefaultApplicationIdentifierForCache(false);
    SetCurrentCache(name, LLONG_MAX, false);
    // The list itself isn't wanted: reading it deletes expired caches. This must follow
    // SetCurrentCache, which has just renewed the expiry of an existing current cache and so keeps
    // it from being removed.
    std::vector<Cache*> scanned;
    GlobalCachingManager::ReadCacheIndices(scanned, false);
    for (Cache* cache : scanned)
        ORVEX_DELETE(cache, kMemFile);
    ClearTempFolder();
    // Without a caches root nothing may be written: the cache stays off.
    m_Enabled = !GetPlatformCachePath().empty();
}

void CachingManager::Dispose()
{
    GetGlobalCachingManager().Dispose();
    if (m_CurrentCache != nullptr)
        ORVEX_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = nullptr;
}

bool CachingManager::SetCurrentCache(const std::string& name, SInt64 maximumBytes, bool absoluteURLFlag)
{
    // Deleting the old cache waits for its scan thread. Its limit and expiration delay aren't
    // carried over; the new cache starts with the default delay.
    if (m_CurrentCache != nullptr)
        ORVEX_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = ORVEX_NEW(Cache, kMemFile)();
    const std::string folder = name.empty() ? std::string() : GetCachingManagerPath(name, false);
    if (!folder.empty() && IsDirectoryCreated(folder))
    {
        // A cache in use does not expire.
        m_CurrentCache->SetName(name);
        m_CurrentCache->WriteCacheInfoFile(true);
    }
    m_CurrentCache->SetMaximumDiskSpaceAvailable(maximumBytes);
    m_CurrentCache->SetAbsoluteURLFlag(absoluteURLFlag);
    // Comes last because it starts the scan thread, which should find the cache already set up.
    m_CurrentCache->ReadCacheIndex(name, true);
    return true;
}

SInt64 CachingManager::GetCachingDiskSpaceUsed() const
{
    return m_CurrentCache != nullptr ? m_CurrentCache->GetBytesUsed() : 0;
}

SInt64 CachingManager::GetCachingDiskSpaceFree() const
{
    // Becomes negative when the limit is lowered below what is stored: 100 - 130 = -30.
    return GetMaximumDiskSpaceAvailable() - GetCachingDiskSpaceUsed();
}

SInt64 CachingManager::GetMaximumDiskSpaceAvailable() const
{
    return m_CurrentCache != nullptr ? m_CurrentCache->GetMaximumDiskSpaceAvailable() : 0;
}

void CachingManager::SetMaximumDiskSpaceAvailable(SInt64 bytes)
{
    // Only sets the limit; entries are evicted when a later request for space needs it.
    if (m_CurrentCache != nullptr)
        m_CurrentCache->SetMaximumDiskSpaceAvailable(bytes);
}

int CachingManager::GetExpirationDelay() const
{
    return m_CurrentCache != nullptr ? m_CurrentCache->GetExpirationDelay() : 0;
}

bool CachingManager::GetIsReady() const
{
    return m_CurrentCache != nullptr && m_CurrentCache->IsReady();
}

void CachingManager::DidLoadAssetBundle(const std::string& entryFolder)
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->DidLoadAssetBundle(entryFolder);
}

void CachingManager::DidUnloadAssetBundle(const std::string& entryFolder)
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->DidUnloadAssetBundle(entryFolder);
}

std::string CachingManager::GetEntryFolder(const std::string& url, const Hash128& version) const
{
    if (m_CurrentCache == nullptr)
        return std::string();
    // Computes the path without creating or checking it, so the result doesn't prove that the
    // entry exists.
    return m_CurrentCache->GetFolder(m_CurrentCache->URLToPath(url, version), false);
}

bool CachingManager::IsCached(const std::string& url, const Hash128& version) const
{
    const std::string folder = GetEntryFolder(url, version);
    // The list is passed although its content isn't used: only then does ReadInfoFile check the
    // count and the names.
    std::vector<std::string> files;
    return !folder.empty() && ReadInfoFile(folder, nullptr, &files);
}

bool CachingManager::MarkAsUsed(const std::string& url, const Hash128& version)
{
    const std::string folder = GetEntryFolder(url, version);
    std::vector<std::string> files;
    if (folder.empty() || !ReadInfoFile(folder, nullptr, &files))
        return false;
    const SInt32 now = GenerateTimeStamp();
    // The file is written before the index, so a scan still under way picks up the new time too.
    // The current cache can't be null here, as the folder would have been empty.
    WriteInfoFile(folder, files, now);
    m_CurrentCache->UpdateTimestamp(folder, now);
    return true;
}

// Queues the load and returns before it is done. A crc of 0 skips the checksum test.
AsyncCachedOrvexWebStream* CachingManager::LoadCached(const std::string& url, const Hash128& version,
                                                      UInt32 crc)
{
    AsyncCachedOrvexWebStream* load = ORVEX_NEW(AsyncCachedOrvexWebStream, kMemFile)(url, version, crc);
    GetPreloadManager().AddToQueue(load);
    return load;
}

CachingManager& GetCachingManager()
{
    if (s_CachingManager == nullptr)
    {
        // Tools and tests that skip the player's start-up.
        InstallFileStreamCacheHooks();
        // The pointer is set before Reset, so a call back into GetCachingManager during the reset
        // finds this instance instead of making another.
        s_CachingManager = ORVEX_NEW(CachingManager, kMemManager)();
        s_CachingManager->Reset();
    }
    return *s_CachingManager;
}

void ReleaseCachingManager()
{
    // The order matters: the CachingManager's destructor calls GetGlobalCachingManager, which
    // would create a new global manager if the old one had been freed first.
    if (s_CachingManager != nullptr)
        ORVEX_DELETE(s_CachingManager, kMemManager);
    s_CachingManager = nullptr;
    if (s_GlobalCachingManager != nullptr)
        ORVEX_DELETE(s_GlobalCachingManager, kMemManager);
    s_GlobalCachingManager = nullptr;
}

// Connects the file streams to the current cache through function pointers: a stream gets a
// temporary folder, makes room, writes the info file, moves the folder into place and adds it to
// the index.
void InstallFileStreamCacheHooks()
{
    FileStreamCacheHooks& hooks = GetFileStreamCacheHooks();
    hooks.getTempFolder = CachingManager::GetTempFolder;
    hooks.getCurrentCache = CurrentCacheForFileStreams;
    hooks.makeRoom = MakeRoomForFileStream;
    hooks.getFolder = CacheFolder;
    hooks.urlToPath = CacheEntryName;
    hooks.writeInfoFile = CachingManager::WriteInfoFile;
    hooks.moveTempFolder = CachingManager::MoveTempFolder;
    hooks.addToCache = AddFileStreamEntry;
}

CachedBundleHooks& GetCachedBundleHooks()
{
    // Created on first use, so hooks can be installed during static initialisation as well.
    static CachedBundleHooks s_Hooks;
    return s_Hooks;
}

std::string GetDefaultApplicationIdentifierForCache(bool useCompanyAndProduct)
{
    // Company "Acme" and product "Game" give "Orvex/Acme_Game"; the other form is the bundle
    // identifier.
    if (!useCompanyAndProduct)
        return GetMainBundleIdentifier();
    std::string company = GetPlayerSettingsCompanyName();
    std::string product = GetPlayerSettingsProductName();
    ConvertToLegalPathNameBroken(company);
    ConvertToLegalPathNameBroken(product);
    return AppendPathName("Orvex", company + "_" + product);
}

// --- GlobalCachingManager ---

GlobalCachingManager::GlobalCachingManager()
    : m_Caches(nullptr)
{
}

GlobalCachingManager::~GlobalCachingManager()
{
    Dispose();
}

// Scans on the first call and keeps the result until Dispose. The list and its caches stay owned
// here, and each cache may still be filling its index.
std::vector<Cache*>* GlobalCachingManager::GetCacheIndices()
{
    if (m_Caches == nullptr)
    {
        m_Caches = ORVEX_NEW(std::vector<Cache*>, kMemFile)();
        ReadCacheIndices(*m_Caches, true);
    }
    return m_Caches;
}

void GlobalCachingManager::ReadCacheIndices(std::vector<Cache*>& list, bool threaded)
{
    // Drops old pointers without freeing their caches. The caches added below belong to the
    // caller, who must delete them or keep them for Dispose.
    list.clear();
    const std::string root = GetCachingManagerPath("", false);
    if (root.empty() || !IsDirectoryCreated(root))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(root, items);
    const SInt32 now = CachingManager::GenerateTimeStamp();
    for (const std::string& item : items)
    {
        const std::string component = GetLastPathNameComponent(item);
        if (!IsDirectoryCreated(item) || component == kTempFolderName)
            continue;
        Cache* cache = ORVEX_NEW(Cache, kMemFile)();
        cache->ReadCacheIndex(component, threaded);
        // The expiry was read on this thread, so it is valid even while the scan runs. A cache
        // expiring exactly now is kept.
        if (cache->GetExpires() < now)
        {
            // Deleting the object first ends its scan thread before the folder disappears.
            ORVEX_DELETE(cache, kMemFile);
            DeleteBelowRoot(item);
        }
        else
            list.push_back(cache);
    }
}

void GlobalCachingManager::Dispose()
{
    if (m_Caches == nullptr)
        return;
    // Each deletion waits for that cache's scan to stop, so this can take a moment.
    for (Cache* cache : *m_Caches)
        ORVEX_DELETE(cache, kMemFile);
    ORVEX_DELETE(m_Caches, kMemFile);
    m_Caches = nullptr;
}

void GlobalCachingManager::ClearAllExpiredCaches()
{
    std::vector<Cache*> scanned;
    // The removal of expired caches happens inside this call; the survivors are only freed again.
    ReadCacheIndices(scanned, false);
    for (Cache* cache : scanned)
        ORVEX_DELETE(cache, kMemFile);
}

GlobalCachingManager& GetGlobalCachingManager()
{
    if (s_GlobalCachingManager == nullptr)
        s_GlobalCachingManager = ORVEX_NEW(GlobalCachingManager, kMemManager)();
    return *s_GlobalCachingManager;
}

// --- loading an entry ---

AsyncCachedOrvexWebStream::AsyncCachedOrvexWebStream(const std::string& url, const Hash128& version,
                                                     UInt32 crc)
    : m_AssetBundleInstanceID(0)
    , m_URL(url)
    , m_Version(version)
    , m_ExpectedCRC(crc)
    , m_NameClash(false)
{
}

void AsyncCachedOrvexWebStream::Perform()
{
    LoadCachedOrvexWebStream();
    // Reported on failure as well; m_Error tells whether the load worked.
    SetProgress(1.0f);
}

// Unmounts what this load has mounted so far. Callers release the persistent manager's lock first.
void AsyncCachedOrvexWebStream::Fail(const std::string& error, const std::vector<std::string>& mounted)
{
    m_Error = error;
    GetCachedBundleHooks().unloadFileStreams(mounted);
}

// Works in stages: find the entry, mark it as used, compare the checksum, mount its files, find or
// read the bundle object. Failures before mounting only set m_Error, as there is nothing to undo
// and the hooks may not be installed.
void AsyncCachedOrvexWebStream::LoadCachedOrvexWebStream()
{
    CachingManager& manager = GetCachingManager();
    Cache* cache = manager.GetCurrentCache();
    const std::string folder = manager.GetEntryFolder(m_URL, m_Version);
    if (folder.empty() || cache == nullptr)
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    std::vector<std::string> files;
    // A count of 0 with a name line reads as valid, but names no bundle file to load.
    if (!CachingManager::ReadInfoFile(folder, nullptr, &files) || files.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    const SInt32 now = CachingManager::GenerateTimeStamp();
    CachingManager::WriteInfoFile(folder, files, now);
    // Makes the entry the most recently used before the slow part, so an eviction during the load
    // reaches older entries first.
    cache->UpdateTimestamp(folder, now);

    if (m_ExpectedCRC != 0)
    {
        UInt8* buffer = (UInt8*)ORVEX_MALLOC_NULL(kMemTempAlloc, kCrcBlockSize);
        if (buffer == nullptr)
        {
            m_Error = "Cannot load cached AssetBundle.";
            return;
        }
        // One checksum runs over the files in their listed order, so the same files in another
        // order would not match.
        UInt32 crc = CRCBegin();
        for (const std::string& name : files)
            AppendFileCrc(AppendPathName(folder, name), crc, buffer);
        ORVEX_FREE(kMemTempAlloc, buffer);
        const UInt32 computed = CRCDone(crc);
        if (computed != m_ExpectedCRC)
        {
            // Removed so that the next request doesn't find the bad entry again. Its index record
            // remains until FreeSpace notices that the folder is gone.
            DeleteBelowRoot(folder);
            m_Error =
                Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached "
                       "AssetBundle",
                       m_ExpectedCRC, computed);
            return;
        }
    }

    const CachedBundleHooks& hooks = GetCachedBundleHooks();
    // Only this pointer is tested; the other hooks used below must be installed together with it.
    if (hooks.getBundlePrefix == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle.";
        return;
    }
    const std::string prefix = hooks.getBundlePrefix(files[0]);
    PersistentManager& persistent = GetPersistentManager();
    // Held over the whole loop, so no other thread can register a name between the test and the
    // mount. Each early exit has to unlock.
    persistent.Lock();
    std::vector<std::string> mounted;
    for (const std::string& name : files)
    {
        const std::string registered = prefix + name;
        // Binary blobs are left out of the mounting, and so also out of the list to undo.
        if (hooks.isBinaryBlobPath(registered))
            continue;
        if (persistent.IsStreamLoaded(registered))
        {
            persistent.Unlock();
            // Lets the owner of the load tell a clash from other failures without comparing the
            // message.
            m_NameClash = true;
            Fail("Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                 "AssetBundle.",
                 mounted);
            return;
        }
        if (!persistent.LoadFileStream(registered, AppendPathName(folder, name), kCacheFileStreamFlags, 0, -1))
        {
            persistent.Unlock();
            Fail("Cannot load cached AssetBundle.", mounted);
            return;
        }
        // Recorded before the compatibility test, so a failing test unmounts this file too.
        mounted.push_back(registered);
        std::string error;
        if (!hooks.testCompatibility(registered, m_URL, error))
        {
            persistent.Unlock();
            Fail(error, mounted);
            return;
        }
    }
    persistent.Unlock();

    const std::string mainPath = prefix + files[0];
    // The bundle object normally has local ID 1; when an object of class 150 sits there, ID 2 is
    // tried. The class is checked next, before anything is read.
    const SInt64 fileID = persistent.GetClassIDFromPathAndFileID(mainPath, 1) == 150 ? 2 : 1;
    if (persistent.GetClassIDFromPathAndFileID(mainPath, fileID) != AssetBundle::GetClassIDStatic())
    {
        Fail("Cannot load cached AssetBundle. Cached file does not contain AssetBundle data.", mounted);
        return;
    }
    const int instanceID = persistent.GetInstanceIDFromPathAndFileID(mainPath, fileID);
    // A bundle already in memory is reused; only otherwise is it read from the file.
    Object* object = FindLoadedBundleObject(instanceID);
    if (object == nullptr)
    {
        object = persistent.ReadObjectThreaded(instanceID);
        if (object != nullptr &&
            !Object::IsDerivedFromClassID(object->GetClassID(), AssetBundle::GetClassIDStatic()))
            object = nullptr;
    }
    if (object == nullptr)
    {
        Fail("Cannot load cached AssetBundle. Unable to read AssetBundle object.", mounted);
        return;
    }
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    m_AssetBundleInstanceID = bundle->GetInstanceID();
    // A reused bundle keeps the stream it has, so the entry's lock file isn't taken a second time.
    if (bundle->m_CachedWebStream == nullptr)
        bundle->m_CachedWebStream = ORVEX_NEW(CachedOrvexWebStream, kMemFile)(m_Version, files, folder);
    // Marked only after success; the unload hook takes the mark off again.
    cache->DidLoadAssetBundle(folder);
}

AssetBundle* AsyncCachedOrvexWebStream::GetLoadedAssetBundle() const
{
    const CachedBundleHooks& hooks = GetCachedBundleHooks();
    // Resolved from the ID on each call, as the bundle may have been destroyed since it was read.
    return hooks.resolveBundle != nullptr ? hooks.resolveBundle(m_AssetBundleInstanceID) : nullptr;
}

void AsyncCachedOrvexWebStream::IntegrateMainThread()
{
    // ID 0 means Perform failed; its message in m_Error is kept.
    if (m_AssetBundleInstanceID == 0)
        return;
    AssetBundle* bundle = GetLoadedAssetBundle();
    if (bundle == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle. Unable to integrate AssetBundle object.";
        return;
    }
    // The registry belongs to the main thread.
    GetCachedBundleHooks().registerBundle(*bundle);
}

// --- the entry lock ---

CachedOrvexWebStream::CachedOrvexWebStream(const Hash128& version, const std::vector<std::string>& files,
                                           const std::string& entryFolder)
    : m_Version(version)
    , m_FileNames(files)
    , m_CachePath(entryFolder)
{
    // The open, locked file marks the entry as in use for as long as this object lives.
    const std::string path = AppendPathName(entryFolder, kCacheLockFileName);
    if (!IsFileCreated(path))
        CreateFile(path);
    if (m_LockFile.Open(path, File::kReadPermission))
        m_LockFile.Lock(File::kExclusive, false);
}

CachedOrvexWebStream::~CachedOrvexWebStream()
{
    // Closed first, which releases the lock before the file is deleted.
    m_LockFile.Close();
    DeleteFile(AppendPathName(m_CachePath, kCacheLockFileName));
}

