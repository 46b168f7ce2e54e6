/*
 * Exercises the disk cache from the naming of entries up to loading asset bundles out of it. The
 * first tests cover one Cache and its files: entry names, info files, expiry, the index and
 * freeing space. Later ones cover the manager, which picks the current cache, cleans up old ones
 * and keeps paths below the root. The last group writes entries holding bundle files and loads
 * them. State passes between the steps through the folders on disk, where __info describes an
 * entry or a cache and __lock marks an entry in use, so folders are prepared before the cache or
 * manager that reads them.
 */
#include "Runtime/Misc/CachingManager.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/Misc/CachingTestFixture.h"

#include <climits>

#include <gtest/gtest.h>

#include <ctime>

namespace
{
class CachingManagerTest : public CachingTestFixture
{
  protected:
    // A cache named name below the root, its index read on its thread to the end.
    Cache& ReadCache(const std::string& name, int delay = kCacheMaximumExpirationDelay)
    {
        // A second call destroys the earlier cache, so references returned before it become
        // invalid.
        m_Cache.reset(new Cache());
        // The delay has to be set before the index is read, since reading the index deletes the
        // entries that have expired under it.
        m_Cache->SetExpirationDelay(delay);
        m_Cache->ReadCacheIndex(name, true);
        // The index is read on another thread, so it must be finished before a test looks at it.
        m_Cache->WaitForIndex();
        return *m_Cache;
    }
    // Names keep the order of the index, so comparing the result with a list checks the sorting by
    // age as well as the contents.
    static std::vector<std::string> IndexedNames(const Cache& cache)
    {
        std::vector<std::string> names;
        for (const Cache::CachedFile& file : cache.GetIndex())
            names.push_back(GetLastPathNameComponent(file.path));
        return names;
    }
    std::unique_ptr<Cache> m_Cache;
};

TEST_F(CachingManagerTest, EntryNamesHashTheLastComponentAndTheVersion)
{
    // A fixed digest pins the hash function itself. The cases below compute the expected name with
    // that same function, so they alone would not notice a change that gave existing entries new
    // names.
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", GenerateHash((const UInt8*)"abc", 3));
    Hash128 version;
    // Setting the first and the last byte shows the order of the digits: the version text starts
    // with ab and ends with 01.
    version.hashData.bytes[0] = 0xab;
    version.hashData.bytes[15] = 0x01;
    struct Case
    {
        const char* url;
        bool versioned;
        const char* hashed; // the text the entry name is the hash of
    };
    // The text after the last "/" is taken first and then cut at "?". For get?path=a/b.orvex3d?z
    // that gives b.orvex3d?z and then b.orvex3d. A URL ending in "/" leaves an empty text, which
    // still gets a name.
    const Case cases[] = {
        {"http://host/folder/bundle.orvex3d?x=1", false, "bundle.orvex3d"},
        {"http://other/else/bundle.orvex3d", false, "bundle.orvex3d"}, // servers and folders do not count
        {"http://host/folder/", false, ""},
        {"http://host/get?path=a/b.orvex3d?z", false, "b.orvex3d"}, // the last "/" stands in the query
        {"http://host/folder/bundle.orvex3d", true, "bundle.orvex3dab000000000000000000000000000001"},
    };
    Cache cache;
    cache.SetAbsoluteURLFlag(false);
    for (const Case& c : cases)
    {
        const std::string text = c.hashed;
        EXPECT_EQ(GenerateHash((const UInt8*)text.data(), text.size()),
                  cache.URLToPath(c.url, c.versioned ? version : Hash128()))
            << c.url;
    }
}

TEST_F(CachingManagerTest, InfoFilesAreWrittenExactlyAndMalformedOnesCountAsAbsent)
{
    const std::string entry = AppendPathName(Root(), "c/e");
    ASSERT_TRUE(CreateDirectoryRecursive(entry));
    // The result is the length written: 3 for the format line, 11 for the stamp, 2 for the count,
    // then 6 and 11 for the names, 33 bytes in all.
    EXPECT_EQ(33, CachingManager::WriteInfoFile(entry, {"CAB-a", "b.resource"}, 1700000000));
    EXPECT_EQ("-1\n1700000000\n2\nCAB-a\nb.resource\n", ReadText(AppendPathName(entry, "__info")));

    struct Case
    {
        const char* text;
        bool validWithList; // ReadInfoFile asked for the file list
        bool validStampOnly;
        int stamp; // the time stamp read (0 when none)
    };
    const Case cases[] = {
        {"-1\n5\n2\nCAB-a\nb\n", true, true, 5},
        {"-1\n5\n0\n", false, true, 5},        // a count of 0 has no name line
        {"-1\n5\n0\nCAB-a\n", true, true, 5},  // valid, with an empty list
        {"-1\n5\n2\nCAB-a\n", false, true, 5}, // truncated: one name of two
        {"-1\n5\n1\n../x\n", false, true, 5},  // a name leaving the entry
        {"-1\n5\n1\n/etc/x\n", false, true, 5},
        {"1\n5\n1\nCAB-a\n", false, false, 0}, // the format line is not negative
        {"-1\n5\n", false, false, 5},
        {"", false, false, 0},
    };
    for (const Case& c : cases)
    {
        WriteText(AppendPathName(entry, "__info"), c.text);
        std::vector<std::string> files;
        // The stamp restarts at 0 for each case, so a 0 afterwards cannot be left over from the
        // case before.
        SInt32 stamp = 0;
        EXPECT_EQ(c.validWithList, CachingManager::ReadInfoFile(entry, &stamp, &files)) << c.text;
        // A stamp can be filled in although the call returns false: with "-1\n5\n" the 5 is read
        // before the missing count is noticed. Callers have to test the result first.
        EXPECT_EQ(c.stamp, stamp) << c.text;
        // Without a list the name lines are not judged, so a truncated or escaping name passes
        // here and fails only when the names are asked for.
        EXPECT_EQ(c.validStampOnly, CachingManager::ReadInfoFile(entry, nullptr, nullptr)) << c.text;
    }
    // The count decides how many names are read: with a count of 1 the line after CAB-a is
    // ignored.
    WriteText(AppendPathName(entry, "__info"), "-1\n5\n1\nCAB-a\nextra\n");
    std::vector<std::string> files;
    ASSERT_TRUE(CachingManager::ReadInfoFile(entry, nullptr, &files));
    EXPECT_EQ((std::vector<std::string>{"CAB-a"}), files);
}

TEST_F(CachingManagerTest, CacheInfoFileKeepsSignedTimesAndTheDelayIsClamped)
{
    const std::string folder = AppendPathName(Root(), "c");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    Cache cache;
    cache.ReadCacheIndex("c", false);
    // An expiry before 1970 is stored sign-widened as an unsigned 64-bit number.
    cache.SetExpirationDelay(-(int)CachingManager::GenerateTimeStamp() - 5);
    // The expiry is the current time plus the delay, which leaves -5. Widened to 64 bits and
    // printed unsigned, that is 2 to the power of 64 minus 5.
    EXPECT_EQ("18446744073709551611\n1\n0\n", ReadText(AppendPathName(folder, "__info")));
    // The second value starts at 7 so that the 0 expected below must come from the file.
    SInt32 expiry = 0, oldest = 7;
    EXPECT_TRUE(Cache::ReadCacheInfoFile(folder, &expiry, &oldest));
    EXPECT_EQ(-5, expiry);
    EXPECT_EQ(0, oldest);

    s_Errors.clear();
    // The maximum itself is accepted without an error. One second more is reported and cut back to
    // the maximum, not refused.
    cache.SetExpirationDelay(kCacheMaximumExpirationDelay);
    EXPECT_TRUE(s_Errors.empty());
    cache.SetExpirationDelay(kCacheMaximumExpirationDelay + 1);
    EXPECT_TRUE(LoggedErrorContaining("Cache expiration may not be higher then 12960000"));
    EXPECT_EQ(kCacheMaximumExpirationDelay, cache.GetExpirationDelay());
    const long long now = CachingManager::GenerateTimeStamp();
    Cache::ReadCacheInfoFile(folder, &expiry, nullptr);
    // The clock may advance between setting the delay and taking the time, hence the tolerance of
    // two seconds.
    EXPECT_NEAR(now + kCacheMaximumExpirationDelay, expiry, 2);
}

TEST_F(CachingManagerTest, IndexSkipsFilesAndDeletesExpiredEntries)
{
    const std::string folder = AppendPathName(Root(), "c");
    const SInt32 now = CachingManager::GenerateTimeStamp();
    // The delay used below is 100 seconds, so ages of 95 and 105 leave five seconds on either side
    // of the limit.
    WriteEntry(AppendPathName(folder, "fresh"), now - 95, {{"CAB-a", "12345"}});
    WriteEntry(AppendPathName(folder, "stale"), now - 105, {{"CAB-a", "1"}});
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(folder, "noinfo")));
    WriteText(AppendPathName(folder, "noinfo/data"), "xy");
    WriteText(AppendPathName(folder, "plainfile"), "z");

    Cache& cache = ReadCache("c", 100);
    EXPECT_TRUE(cache.IsReady());
    // Without an info file the entry is the oldest (0); the plain file is no entry.
    EXPECT_EQ((std::vector<std::string>{"noinfo", "fresh"}), IndexedNames(cache));
    EXPECT_FALSE(IsDirectoryCreated(AppendPathName(folder, "stale")));
    // The sum is 2 bytes for noinfo/data, 5 for the contents of fresh and the length of fresh's
    // info file. The deleted entry and the plain file add nothing.
    EXPECT_EQ(2 + 5 + GetFileLength(AppendPathName(folder, "fresh/__info")), cache.GetBytesUsed());
    SInt32 oldest = -1;
    EXPECT_TRUE(Cache::ReadCacheInfoFile(folder, nullptr, &oldest));
    // The cache's own info file takes over the stamp of its oldest entry, here the 0 of noinfo.
    EXPECT_EQ(0, oldest);

    // A new time stamp also moves the entry within the index: noinfo goes from first to last
    // because now is later than the stamp of fresh.
    cache.UpdateTimestamp(AppendPathName(folder, "noinfo"), now);
    EXPECT_EQ((std::vector<std::string>{"fresh", "noinfo"}), IndexedNames(cache));
}

TEST_F(CachingManagerTest, FreeSpaceDeletesOldestUnusedEntriesOnly)
{
    const std::string folder = AppendPathName(Root(), "c");
    const SInt32 now = CachingManager::GenerateTimeStamp();
    const char* names[] = {"e1", "e2loaded", "e3locked", "e4gone", "e5"};
    // Stamps run from now - 50 to now - 10 in steps of ten, so the array order is also the order
    // of age.
    for (int i = 0; i < 5; ++i)
        WriteEntry(AppendPathName(folder, names[i]), now - 50 + 10 * i, {{"CAB-a", std::string(100, 'x')}});
    Cache& cache = ReadCache("c");
    // The entries have equal contents and stamps of equal length, so they take equal space. The
    // next line confirms that the division left no remainder.
    const SInt64 entrySize = cache.GetBytesUsed() / 5;
    ASSERT_EQ(5 * entrySize, cache.GetBytesUsed());
    // Two kinds of use are covered: e2loaded is registered as loaded in this process, while
    // e3locked has its lock file held by another one.
    cache.DidLoadAssetBundle(AppendPathName(folder, "e2loaded"));
    HoldLockInOtherProcess(AppendPathName(folder, "e3locked/__lock"));

    cache.SetMaximumDiskSpaceAvailable(10 * entrySize);
    // Five sizes in use plus five requested exactly reach the limit of ten, and an exact fit
    // counts as enough.
    EXPECT_TRUE(cache.FreeSpace(5 * entrySize));
    EXPECT_EQ(5u, cache.GetIndex().size()); // enough space: nothing deleted

    // Short by one byte: only the oldest goes.
    cache.SetMaximumDiskSpaceAvailable(5 * entrySize - 1);
    // Five sizes are in use against a limit one byte lower. Deleting e1 leaves four, so the loop
    // over entries stops there.
    EXPECT_TRUE(cache.FreeSpace(0));
    EXPECT_FALSE(IsDirectoryCreated(AppendPathName(folder, "e1")));
    EXPECT_EQ((std::vector<std::string>{"e2loaded", "e3locked", "e4gone", "e5"}), IndexedNames(cache));

    // A folder deleted behind the cache's back stops counting; loaded and locked entries stay.
    ASSERT_TRUE(DeleteFileOrDirectory(AppendPathName(folder, "e4gone")));
    cache.SetMaximumDiskSpaceAvailable(0);
    // The call deletes what it can, including e5, and still returns false, because the two entries
    // in use keep the total above 0. A false result does not mean that nothing changed.
    EXPECT_FALSE(cache.FreeSpace(0));
    EXPECT_EQ((std::vector<std::string>{"e2loaded", "e3locked"}), IndexedNames(cache));
    EXPECT_EQ(2 * entrySize, cache.GetBytesUsed());
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(folder, "e2loaded")));
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(folder, "e3locked")));

    // With the bundle unloaded and the lock released, the same request succeeds and empties the
    // index.
    cache.DidUnloadAssetBundle(AppendPathName(folder, "e2loaded"));
    ReleaseHolders();
    EXPECT_TRUE(cache.FreeSpace(0));
    EXPECT_TRUE(cache.GetIndex().empty());
}

TEST_F(CachingManagerTest, ResetDeletesExpiredCachesAndStaleTemporaryFolders)
{
    const std::string current = GetDefaultApplicationIdentifierForCache(false);
    ASSERT_FALSE(current.empty());
    // The current cache's expiry has passed too, but choosing it refreshes the expiry first.
    for (const char* name : {"old", "Temp", current.c_str()})
    {
        ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(Root(), name)));
        // The first line is the expiry, so 1 means one second after the start of 1970, long past.
        WriteText(AppendPathName(Root(), std::string(name) + "/__info"), "1\n1\n0\n");
    }
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(Root(), "kept")));
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(Root(), "Temp/unused")));
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(Root(), "Temp/busy")));
    HoldLockInOtherProcess(AppendPathName(Root(), "Temp/busy/__lock"));

    // The folders must be in place before this call, because the clean-up checked below happens
    // when the manager is made.
    CachingManager& manager = GetCachingManager();
    EXPECT_TRUE(manager.GetEnabled());
    EXPECT_EQ(current, manager.GetCurrentCache()->GetName());
    EXPECT_FALSE(IsDirectoryCreated(AppendPathName(Root(), "old")));
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(Root(), "kept"))); // no info file: expires later
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(Root(), current)));
    // Temp has an expired info file like old, but it is not removed as a whole: its subfolders are
    // judged one by one, and the locked one stays.
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(Root(), "Temp/busy")));
    EXPECT_FALSE(IsDirectoryCreated(AppendPathName(Root(), "Temp/unused")));

    std::vector<Cache*>* caches = GetGlobalCachingManager().GetCacheIndices();
    std::vector<std::string> names;
    for (Cache* cache : *caches)
        names.push_back(cache->GetName());
    // The current cache comes first, and Temp is not listed as a cache.
    EXPECT_EQ((std::vector<std::string>{current, "kept"}), names);

    // Removing a whole cache: refused while another holder locks a file in it.
    const std::string currentFolder = AppendPathName(Root(), current);
    WriteEntry(AppendPathName(currentFolder, "entry"), CachingManager::GenerateTimeStamp(), {{"CAB-a", "x"}});
    HoldLockInOtherProcess(AppendPathName(currentFolder, "entry/__lock"));
    // One locked entry is enough to refuse the removal of the whole cache, and the cache folder
    // remains.
    EXPECT_FALSE(manager.GetCurrentCache()->CleanCache());
    EXPECT_TRUE(IsDirectoryCreated(currentFolder));
    ReleaseHolders();
    EXPECT_TRUE(manager.GetCurrentCache()->CleanCache());
    EXPECT_FALSE(IsDirectoryCreated(currentFolder));
    EXPECT_EQ(0, manager.GetCachingDiskSpaceUsed());
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(Root(), "kept")));

    manager.SetMaximumDiskSpaceAvailable(-10);
    // With nothing used and a limit of -10 the free space is negative; it is not raised to zero.
    EXPECT_LT(manager.GetCachingDiskSpaceFree(), 0);
    const std::string temp = CachingManager::GetTempFolder();
    // The temporary folder is a new 32-character name directly below Temp, and the call has
    // already created it.
    EXPECT_EQ(AppendPathName(Root(), "Temp"), DeleteLastPathNameComponent(temp));
    EXPECT_EQ(32u, GetLastPathNameComponent(temp).size());
    EXPECT_TRUE(IsDirectoryCreated(temp));
}

TEST_F(CachingManagerTest, WithoutAUsableHomeNothingIsCachedOrDeleted)
{
    const char* const homes[] = {"", "relative/home", nullptr};
    for (const char* home : homes)
    {
        // The manager is released on each pass so that the next one is made under the changed
        // HOME.
        ReleaseCachingManager();
        if (home == nullptr)
            unsetenv("HOME");
        else
            setenv("HOME", home, 1);
        EXPECT_EQ("", GetPlatformCachePath());
        EXPECT_EQ("", GetCachingManagerPath("x", true));
        EXPECT_EQ("", GetCachingManagerPath("", false));
        EXPECT_EQ("", CachingManager::GetTempFolder());
        EXPECT_FALSE(GetCachingManager().GetEnabled());
        EXPECT_EQ("", GetCachingManager().GetEntryFolder("http://h/b", Hash128()));
        EXPECT_FALSE(CachingManager::CleanCache("x"));
    }
    // HOME is valid again from here on, so the refusals below come from the names alone.
    setenv("HOME", m_Home.c_str(), 1);
    EXPECT_EQ("", GetCachingManagerPath("../escape", false));
    // The first ".." cancels a and the second steps out of the root, so counting only leading dots
    // would miss it.
    EXPECT_EQ("", GetCachingManagerPath("a/../../b", true));
    EXPECT_FALSE(CachingManager::CleanCache(""));
}

TEST_F(CachingManagerTest, DeletionsStayStrictlyBelowTheRootAfterNormalising)
{
    const std::string root = Root();
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/a/inner"));
    // This folder lies beside the cache root, where a path with ".." can reach it.
    ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/Library/x"));
    struct Case
    {
        std::string path;
        bool deleted;
        std::string gone; // what a deletion removes; checked to survive a refusal otherwise
    };
    // The order matters: the refusals run first, while all the folders exist, then a/inner is
    // deleted and a last. A path that normalises to the root itself is refused, as with
    // /./a/inner/../.. below it, and so is a relative path, even one that spells out the way to an
    // existing folder.
    const Case cases[] = {
        {root, false, root},
        {root + "/", false, root},
        {root + "/a/..", false, root},
        {root + "/a/../", false, root},
        {root + "/./a/inner/../..", false, root},
        {root + "/../x", false, m_Home + "/Library/x"},
        {root + "/a/../../x", false, m_Home + "/Library/x"},
        {"Library/Caches/a", false, root + "/a"},
        {"", false, root},
        {root + "//a/./inner", true, root + "/a/inner"},
        {root + "/a", true, root + "/a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.deleted, DeleteBelowRoot(c.path)) << c.path;
        // One expression covers both outcomes: the folder must be gone after a deletion and still
        // be there after a refusal.
        EXPECT_EQ(!c.deleted, IsDirectoryCreated(c.gone)) << c.path;
    }
    EXPECT_TRUE(IsDirectoryCreated(root));
}

TEST_F(CachingManagerTest, AfterTheStartUpSlotsAStreamWithAURLWritesIntoTheCacheItMakes)
{
    // Only what the player's start-up puts in place: no manager yet, no slots of a former one.
    GetFileStreamCacheHooks() = FileStreamCacheHooks();
    InstallFileStreamCacheHooks();
    const std::vector<WebContainerFile> files = {{"CAB-test", WebContainerBytes(5000, 3)}};
    const std::vector<UInt8> container = WriteWebContainer(files);
    const std::string url = "http://host/started.orvex3d";
    OrvexWebStream* stream =
        ORVEX_NEW(OrvexWebStream, kMemFile)(url.c_str(), Hash128(), WebContainerCRC(files));
    // This reference belongs to the test and is given back by the Release below, after the last
    // use of the stream.
    stream->Retain();
    stream->FeedDownloadData(container.data(), (int)container.size(), true);
    // Decompression runs on another thread, so the error state and the file stream are read only
    // after it has finished.
    stream->WaitForThreadDecompression();
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    // Kind 1 is the cache variant; a cache it cannot reach would leave kind 0, in memory.
    const FileStream* written = stream->GetFileStream();
    // The -1 separates having no file stream at all from having one of the wrong kind.
    EXPECT_EQ(1, written != nullptr ? written->GetType() : -1);
    stream->Release();
    const std::string entry = GetCachingManager().GetEntryFolder(url, Hash128());
    EXPECT_TRUE(GetCachingManager().IsCached(url, Hash128()));
    // Comparing inside EXPECT_TRUE keeps 5000 bytes of binary data out of a failure message.
    EXPECT_TRUE(ReadText(AppendPathName(entry, "CAB-test")) == files[0].bytes);
}

// Adds loading on top of the cache tests. Each load made through Load is kept in m_Loads and
// released in TearDown, so a test may read its error or bundle ID until the end.
class CachedLoadTest : public CachingManagerTest
{
  protected:
    // An entry for url holding the bundle file "CAB-test" (or the names given) in the current cache.
    std::string WriteBundleEntry(const std::string& url, const std::string& bundleName = "bundle")
    {
        const std::string folder = GetCachingManager().GetEntryFolder(url, Hash128());
        // A second call with the same URL writes to the same folder again, because the URL decides
        // the entry.
        WriteEntry(folder, CachingManager::GenerateTimeStamp(), {{"CAB-test", BundleFileBytes(bundleName)}});
        return folder;
    }
    // A crc of 0 loads the bundle without comparing checksums. The load is complete on return, so
    // callers can check its result at once.
    AsyncCachedOrvexWebStream* Load(const std::string& url, UInt32 crc = 0)
    {
        AsyncCachedOrvexWebStream* load = GetCachingManager().LoadCached(url, Hash128(), crc);
        CompleteLoads();
        m_Loads.push_back(load);
        return load;
    }
    void TearDown() override
    {
        for (AsyncCachedOrvexWebStream* load : m_Loads)
            load->Release();
        // The loads are released before the base class takes the caches down.
        CachingManagerTest::TearDown();
    }
    static AssetBundle* BundleOf(AsyncCachedOrvexWebStream* load)
    {
        // A load holds only the instance ID of its bundle, so the object is looked up anew on each
        // call and is null once it has been unloaded.
        return static_cast<AssetBundle*>(Object::IDToPointer(load->GetAssetBundleInstanceID()));
    }
    std::vector<AsyncCachedOrvexWebStream*> m_Loads;
};

TEST_F(CachedLoadTest, AnEntryLoadsAsARegisteredLockedBundleAndUnloadsAgain)
{
    const std::string url = "http://host/a/first.orvex3d";
    const std::string folder = WriteBundleEntry(url);
    CachingManager& manager = GetCachingManager();
    EXPECT_TRUE(manager.IsCached(url, Hash128()));
    EXPECT_FALSE(manager.IsCached("http://host/a/other.orvex3d", Hash128()));

    UInt32 crc = CRCBegin();
    const std::string bytes = ReadText(AppendPathName(folder, "CAB-test"));
    // The checksum runs over the bytes of the bundle file alone, without the info file.
    crc = CRCDone(CRCFeed(crc, (const UInt8*)bytes.data(), bytes.size()));
    AsyncCachedOrvexWebStream* load = Load(url, crc);
    EXPECT_EQ("", load->GetError());
    AssetBundle* bundle = BundleOf(load);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("bundle"));
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
    // The lock shows in three places: as a file, as a folder in use and in the cache's own list of
    // loaded entries. Unloading has to clear them all.
    EXPECT_TRUE(IsFileCreated(AppendPathName(folder, "__lock")));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder));
    EXPECT_TRUE(manager.GetCurrentCache()->IsLoaded(folder));

    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("bundle"));
    EXPECT_FALSE(IsFileCreated(AppendPathName(folder, "__lock")));
    EXPECT_FALSE(manager.GetCurrentCache()->IsLoaded(folder));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
    // Unloading gives up the lock and the mount but keeps the entry, so it can still be marked as
    // used.
    EXPECT_TRUE(manager.MarkAsUsed(url, Hash128()));
}

TEST_F(CachedLoadTest, FailedLoadsReportTheirTextAndTouchNoOtherEntry)
{
    const std::string good = WriteBundleEntry("http://host/good.orvex3d");
    const std::string crcEntry = WriteBundleEntry("http://host/crc.orvex3d");
    AsyncCachedOrvexWebStream* wrongCrc = Load("http://host/crc.orvex3d", 1);
    EXPECT_EQ(0u, wrongCrc->GetError().find("CRC Mismatch. Provided 1, calculated "));
    EXPECT_NE(std::string::npos, wrongCrc->GetError().find("Will not load cached AssetBundle"));
    EXPECT_EQ(0, wrongCrc->GetAssetBundleInstanceID());
    // A wrong checksum also deletes the entry, so the bad copy is not found again.
    EXPECT_FALSE(IsDirectoryCreated(crcEntry));

    // These are a truncated list, a name leaving the entry and an empty list. ReadInfoFile accepts
    // the last one, but a load without any file names is refused with the same text.
    for (const char* info : {"-1\n5\n2\nCAB-test\n", "-1\n5\n1\n../x\n", "-1\n5\n0\nCAB-test\n"})
    {
        const std::string folder = WriteBundleEntry("http://host/bad.orvex3d");
        WriteText(AppendPathName(folder, "__info"), info);
        AsyncCachedOrvexWebStream* load = Load("http://host/bad.orvex3d");
        EXPECT_EQ("Could not read __info file.", load->GetError()) << info;
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
    }
    const std::string notBundle = GetCachingManager().GetEntryFolder("http://host/text.orvex3d", Hash128());
    // WriteEntry supplies a valid info file here, so the load gets past that check and fails on
    // the contents.
    WriteEntry(notBundle, CachingManager::GenerateTimeStamp(), {{"CAB-test", "not a serialized file"}});
    EXPECT_EQ("Cannot load cached AssetBundle.", Load("http://host/text.orvex3d")->GetError());

    // A bundle whose file is already loaded from another entry: the clash, and nothing mounted.
    WriteBundleEntry("http://host/twin.orvex3d", "twin");
    AsyncCachedOrvexWebStream* first = Load("http://host/good.orvex3d");
    ASSERT_NE(nullptr, BundleOf(first));
    AsyncCachedOrvexWebStream* twin = Load("http://host/twin.orvex3d");
    // The bundles are named differently, but both entries hold a file called CAB-test, and that
    // file name is what clashes while the first is loaded.
    EXPECT_TRUE(twin->GetNameClash());
    EXPECT_EQ(
        "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.",
        twin->GetError());
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("twin"));
    // The failed load leaves the bundle loaded earlier registered and its files on disk.
    EXPECT_EQ(BundleOf(first), GetAssetBundleManager().FindAssetBundle("bundle"));
    EXPECT_TRUE(IsDirectoryCreated(good));
    EXPECT_TRUE(IsFileCreated(AppendPathName(good, "CAB-test")));
    UnloadAssetBundle(*BundleOf(first), true);
}

TEST_F(CachedLoadTest, EntriesWithoutAReadableBundleAreRefusedAndUnmounted)
{
    // "CAB-test" files: assets where the bundle belongs, or the bundle itself.
    auto fileOf = [this](bool preloadFirst, bool bundle)
    {
        // Both objects keep the local IDs 1 and 2 in all variants; only their types change.
        SerializedFileBuildOptions options;
        SerializedFileBuilder builder("archive:/CAB-test/CAB-test", options);
        if (preloadFirst)
            builder.AddObject(*ProduceNew(PreloadData::GetClassIDStatic()), 1);
        else
            builder.AddObject(*NewAsset("first", 1), 1);
        if (bundle)
            builder.AddObject(MakeBundle("bundle", {}, {}), 2);
        else
            builder.AddObject(*NewAsset("second", 2), 2);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        // The objects made for building are unloaded before any load starts, so a bundle found
        // later cannot be one of them.
        UnloadAll();
        return std::string((const char*)bytes.data(), bytes.size());
    };
    struct Case
    {
        std::string bytes;
        bool exhaustIDs; // no instance ID is left for the bundle object
        const char* error;
    };
    // The first two files lack a bundle object, with and without preload data in front. The third
    // is complete and fails only because no instance ID is left. It stands last, since nothing in
    // the loop gives the used IDs back.
    const Case cases[] = {
        {fileOf(false, false), false, "Cannot load cached AssetBundle. Cached file does not contain AssetBundle data."},
        {fileOf(true, false), false, "Cannot load cached AssetBundle. Cached file does not contain AssetBundle data."},
        {fileOf(true, true), true, "Cannot load cached AssetBundle. Unable to read AssetBundle object."},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string url = Format("http://host/refused%d.orvex3d", index++);
        const std::string folder = GetCachingManager().GetEntryFolder(url, Hash128());
        WriteEntry(folder, CachingManager::GenerateTimeStamp(), {{"CAB-test", c.bytes}});
        if (c.exhaustIDs)
        {
            // One block up to the top of the ID space after the next ordinary ID, then its last one.
            PersistentManager& persistent = GetPersistentManager();
            const int next = persistent.GetInstanceIDFromPathAndFileID("high", 7);
            // IDs advance in steps of two, and an object lands at the block's start, next + 2,
            // plus twice its local ID. With next at 100 the local ID is 1073741771, and 102 + 2 *
            // 1073741771 gives 2147483644, which is INT_MAX - 3.
            const SInt64 localIDs[] = {((SInt64)INT_MAX - 3 - (next + 2)) / 2};
            int instanceIDs[1] = {0};
            SerializedFileBuilder builder("high", SerializedFileBuildOptions());
            builder.AddObject(*NewAsset("high", 1), localIDs[0]);
            Write("high", builder);
            UnloadAll();
            LoadProgress progress;
            persistent.LoadFileCompletelyThreaded("high", localIDs, instanceIDs, 1, true, progress);
            persistent.IntegrateAllThreadedObjects();
            ASSERT_EQ(INT_MAX - 3, instanceIDs[0]);
            // This request takes the last ID. If either check failed, an ID could remain and the
            // bundle object would load after all.
            ASSERT_EQ(INT_MAX - 1, persistent.GetInstanceIDFromPathAndFileID("high", 2));
            s_Errors.clear();
        }
        AsyncCachedOrvexWebStream* load = Load(url);
        EXPECT_EQ(c.error, load->GetError());
        EXPECT_EQ(0, load->GetAssetBundleInstanceID());
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test")) << c.error;
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("bundle"));
        // Unlike a checksum mismatch, this refusal leaves the cached file in place.
        EXPECT_TRUE(IsFileCreated(AppendPathName(folder, "CAB-test")));
    }
}
} // namespace
