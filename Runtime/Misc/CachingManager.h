#pragma once

// The download cache on disk: below $HOME/Library/Caches one folder per application cache, each
// holding one entry folder per URL and version ("__info" lists the entry's files and its time
// stamp; "__lock" is held while a bundle loaded from it lives), a cache-level "__info" with the
// expiry time, and a shared "Temp" folder for downloads being written. Cache is one such folder
// and its in-memory index; CachingManager owns the current cache and loads entries as bundles.

#include "Runtime/File/File.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <set>
#include <string>
#include <vector>

class AssetBundle;

enum
{
    kCacheMaximumExpirationDelay = 12960000 // 150 days
};

// $HOME + "/Library/Caches"; empty when HOME is unset, empty or not absolute (caching is then off).
std::string GetPlatformCachePath();
// root / name (created with create set; empty when that fails), or the root for an empty name
// without create. Empty whenever the root is empty or the name is no safe relative path.
std::string GetCachingManagerPath(const std::string& name, bool create);
// Deletes the file or folder when its normalised path lies strictly below the caches root; false,
// deleting nothing, for the root itself, anything outside it, relative paths and an empty root.
bool DeleteBelowRoot(const std::string& path);
// The bytes of all files below path; 0 when it is no folder.
SInt64 GetFolderSizeRecursive(const std::string& path);
// SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string GenerateHash(const UInt8* data, size_t length);

class Cache
{
  public:
    struct CachedFile
    {
        std::string path;
        SInt64 size;
        SInt32 timeStamp;
    };
    struct OlderFirst
    {
        bool operator()(const CachedFile& a, const CachedFile& b) const { return a.timeStamp < b.timeStamp; }
    };
    // Equal time stamps keep their order of insertion.
    typedef std::multiset<CachedFile, OlderFirst> Index;

    Cache();
    // Stops and joins the index thread.
    ~Cache();

    // The entry name of a URL and version: the hash of the URL's last component (cut at "?"),
    // the player's absolute URL when the flag is set, and the version's text unless all zero.
    std::string URLToPath(const std::string& url, const Hash128& version) const;
    std::string GetFolder(const std::string& name, bool create) const;
    // Reads the expiry; threaded, also starts the "ReadCacheIndex" thread that builds the index.
    bool ReadCacheIndex(const std::string& name, bool threaded);
    static void* ReadCacheIndexThreaded(void* cache);
    // Expired entries are deleted instead of indexed.
    void AddToCache(const std::string& entryFolder, SInt64 size);
    void UpdateTimestamp(const std::string& entryFolder, SInt32 timeStamp);
    // Deletes the oldest entries that are neither in use nor loaded until bytes fit; entries whose
    // folder is gone leave the index. True when bytes fit.
    bool FreeSpace(UInt64 bytes);
    void WriteCacheInfoFile(bool refreshExpiry);
    static bool ReadCacheInfoFile(const std::string& folder, SInt32* expiry, SInt32* oldest);
    // Above 150 days: logged and clamped.
    void SetExpirationDelay(int seconds);
    void SetMaximumDiskSpaceAvailable(SInt64 bytes) { m_MaximumBytes = bytes; }
    bool CleanCache();
    void DidLoadAssetBundle(const std::string& entryFolder);
    void DidUnloadAssetBundle(const std::string& entryFolder);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    SInt32 GetExpires() const { return m_Expires; }
    SInt64 GetBytesUsed() const;
    SInt64 GetMaximumDiskSpaceAvailable() const { return m_MaximumBytes; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    bool GetAbsoluteURLFlag() const { return m_AbsoluteURL; }
    void SetAbsoluteURLFlag(bool flag) { m_AbsoluteURL = flag; }
    bool IsReady() const { return __atomic_load_n(&m_Ready, __ATOMIC_ACQUIRE); }
    // Waits for the index thread (tests and callers that need the whole index).
    void WaitForIndex() { m_IndexThread.WaitForExit(false); }
    // A copy of the index, oldest first.
    std::vector<CachedFile> GetIndex() const;
    bool IsLoaded(const std::string& entryFolder) const;

  private:
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    void StopIndexThread();
    // The cache's own folder; empty while the cache has no name (never the caches root itself).
    std::string GetCacheFolder() const;

    bool m_AbsoluteURL;
    std::string m_Name;
    SInt32 m_Expires;
    SInt64 m_BytesUsed; // guarded by m_Mutex
    SInt64 m_MaximumBytes;
    SInt32 m_ExpirationDelay;
    Thread m_IndexThread;
    mutable Mutex m_Mutex; // over the bytes used, the index and the loaded folders
    bool m_Ready;          // written by the index thread under m_Mutex, read without it
    Index m_Index;
    std::set<std::string> m_LoadedFolders;
};

class CachingManager
{
  public:
    CachingManager();
    ~CachingManager();

    void Reset();
    void Dispose();
    bool SetCurrentCache(const std::string& name, SInt64 maximumBytes, bool absoluteURLFlag);
    Cache* GetCurrentCache() const { return m_CurrentCache; }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    SInt64 GetCachingDiskSpaceUsed() const;
    SInt64 GetCachingDiskSpaceFree() const;
    SInt64 GetMaximumDiskSpaceAvailable() const;
    void SetMaximumDiskSpaceAvailable(SInt64 bytes);
    int GetExpirationDelay() const;
    bool GetIsReady() const;
    void DidLoadAssetBundle(const std::string& entryFolder);
    void DidUnloadAssetBundle(const std::string& entryFolder);

    // The entry folder of a URL and version in the current cache; empty when there is none.
    std::string GetEntryFolder(const std::string& url, const Hash128& version) const;
    bool IsCached(const std::string& url, const Hash128& version) const;
    bool MarkAsUsed(const std::string& url, const Hash128& version);
    class AsyncCachedOrvexWebStream* LoadCached(const std::string& url, const Hash128& version, UInt32 crc);

    // Entry info files: "-1", the time stamp, the count and one name a line. A file whose names
    // are no safe relative paths counts as invalid.
    static bool ReadInfoFile(const std::string& entryFolder, SInt32* timeStamp,
                             std::vector<std::string>* files);
    // The bytes written; 0 on failure.
    static int WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& files,
                             SInt32 timeStamp);
    static int WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& files);
    static SInt32 GenerateTimeStamp();
    static std::string GetTempFolder();
    static bool MoveTempFolder(const std::string& from, const std::string& to);
    // Deletes every temporary folder that no other holder keeps locked.
    static void ClearTempFolder();
    static bool CleanCache(const std::string& name);

  private:
    Cache* m_CurrentCache; // owned
    bool m_Enabled;
};

// Made and Reset on first use (main thread); the first use also installs the file streams' slots.
CachingManager& GetCachingManager();
// Destroys the manager and the registry (player shutdown and tests); the next use makes them anew.
void ReleaseCachingManager();
// Puts the cache into the file streams' slots, for good: they reach the manager through
// GetCachingManager. The player's start-up calls it.
void InstallFileStreamCacheHooks();
// "Orvex" / (company + "_" + product) made legal, or the main bundle's identifier.
std::string GetDefaultApplicationIdentifierForCache(bool useCompanyAndProduct);

// Every cache folder found under the caches root.
class GlobalCachingManager
{
  public:
    GlobalCachingManager();
    ~GlobalCachingManager();
    // Made on first call (each listed cache reads its index on its own thread).
    std::vector<Cache*>* GetCacheIndices();
    // Lists the caches below the root, deleting those whose expiry has passed ("Temp" is none).
    static void ReadCacheIndices(std::vector<Cache*>& list, bool threaded);
    void RebuildAllCaches() { Dispose(); }
    void Dispose();
    void ClearAllExpiredCaches();

  private:
    std::vector<Cache*>* m_Caches; // owned with its caches
};
GlobalCachingManager& GetGlobalCachingManager();

// What the asset bundle code above the cache supplies to entry loads. That code fills every slot
// at once when it starts; until then an entry is checked but never loaded as a bundle.
struct CachedBundleHooks
{
    // The "archive:/" folder a bundle's files are registered under, named by its first file.
    std::string (*getBundlePrefix)(const std::string& name) = nullptr;
    // Raw resource data, never registered as a serialized file.
    bool (*isBinaryBlobPath)(const std::string& path) = nullptr;
    // False, with the message in error, for a registered file built for another player.
    bool (*testCompatibility)(const std::string& filePath, const std::string& name,
                              std::string& error) = nullptr;
    void (*unloadFileStreams)(const std::vector<std::string>& paths) = nullptr;
    // The bundle of an instance ID, read through the persistent manager when it is not loaded.
    AssetBundle* (*resolveBundle)(int instanceID) = nullptr;
    // Main thread: registers the bundle by name and mounts its files.
    void (*registerBundle)(AssetBundle& bundle) = nullptr;
};
CachedBundleHooks& GetCachedBundleHooks();

// The load of one cache entry as an asset bundle: checked, mounted and found on the loading
// thread; registered with the bundle registry on the main thread.
class AsyncCachedOrvexWebStream : public PreloadManagerOperation
{
  public:
    AsyncCachedOrvexWebStream(const std::string& url, const Hash128& version, UInt32 crc);

    void Perform() override;
    void IntegrateMainThread() override;
    void LoadCachedOrvexWebStream();

    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    // The bundle found, looked up or read back through the persistent manager; null when gone.
    AssetBundle* GetLoadedAssetBundle() const;
    const std::string& GetError() const { return m_Error; }
    bool GetNameClash() const { return m_NameClash; }

  private:
    void Fail(const std::string& error, const std::vector<std::string>& mounted);

    int m_AssetBundleInstanceID;
    std::string m_URL;
    std::string m_Error;
    Hash128 m_Version;
    UInt32 m_ExpectedCRC;
    bool m_NameClash;
};

// The record a bundle from the cache owns: the entry stays locked ("__lock") while it lives.
class CachedOrvexWebStream
{
  public:
    CachedOrvexWebStream(const Hash128& version, const std::vector<std::string>& files,
                         const std::string& entryFolder);
    ~CachedOrvexWebStream();

    Hash128 m_Version;
    std::vector<std::string> m_FileNames;
    std::string m_CachePath;
    File m_LockFile;
};
