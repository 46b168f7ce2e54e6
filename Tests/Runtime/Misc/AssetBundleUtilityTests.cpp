/*
 * Extracts asset bundles from memory, from streams, from files on disk and through asynchronous
 * requests, then checks what loading and unloading leave behind. The fixtures serialize a small
 * main file, wrap it with a raw resource file in a web container and hand that to the extraction
 * code. Results are then looked up in the bundle registry, among the persistent manager's streams
 * and under archive:/ paths, which have to agree. Building a main file unloads every live object,
 * so tests prepare their containers before they extract anything. Expected messages gather in the
 * shared s_Errors, which tests clear between steps so that an old message can't satisfy a later
 * check.
 */
#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

TEST(AssetBundleUtility, PrefixesAndFileNames)
{
    struct Case
    {
        const char* name;
        const char* absolutePrefix;
        bool bundleName;
    };
    // The two functions are independent: "BuildPlayerX" gets a prefix of its own and yet is no
    // bundle file name. The extension stays in the prefix for "CAB-" names but is cut for
    // "BuildPlayer-Level2.sharedAssets", and "level0" falls back to the bare archive root.
    const Case cases[] = {
        {"CAB-1234.sharedAssets", "archive:/CAB-1234.sharedAssets/", true},
        {"CustomAssetBundle-ab", "archive:/CustomAssetBundle-ab/", true},
        {"BuildPlayer-Level2.sharedAssets", "archive:/BuildPlayer-Level2/", true},
        {"BuildPlayerX", "archive:/BuildPlayerX/", false},
        {"level0", "archive:/", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.absolutePrefix, GetAbsoluteAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(c.bundleName, IsAssetBundleFilename(c.name)) << c.name;
    }
    EXPECT_TRUE(IsBinaryBlobResourceFilePath("archive:/CAB-x/CAB-x.resource"));
    // The extension has to match in full; one more letter makes it an ordinary path.
    EXPECT_FALSE(IsBinaryBlobResourceFilePath("archive:/CAB-x/CAB-x.resources"));
}

const char kScriptID[] = "5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c"; // a stored script type's identifier

// Variations of the main file that MainFile builds. The defaults give a little-endian file holding
// the bundle and one asset, with no layout hash set by the test.
struct MainFileOptions
{
    bool withBundle = true;
    bool bigEndian = false;
    Hash128 assetLayout;       // stored for the asset's class when set
    Hash128 scriptLayout;      // a script type of identifier kScriptID stored with it when set
    bool withSubAsset = false; // a second asset (number 43, local ID 3) under the same name
};

class AssetBundleExtractionTest : public AssetBundleTestFixture
{
  protected:
    void TearDown() override
    {
        // The base fixture tears down first, while the redirect file system still exists.
        AssetBundleTestFixture::TearDown();
        ArchiveRedirectFileSystemStaticDestroy();
    }
    // Feeds a whole container to a new stream and blocks until its decompression thread is
    // finished, so callers can inspect the result at once. The caller owns one reference and has
    // to Release it. A crc that doesn't match the data makes the stream fail, which one test
    // provokes by passing 1.
    OrvexWebStream* Consume(const std::vector<UInt8>& container, UInt32 crc = 0)
    {
        OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), crc);
        stream->Retain();
        stream->FeedDownloadData(container.data(), (int)container.size(), true);
        stream->WaitForThreadDecompression();
        return stream;
    }
    // The serialized main file of a bundle named bundleName: its table of contents at local ID 1
    // (unless withBundle is false) and one asset, "assets/thing.asset", at local ID 2, which is
    // also the main asset. Unloads every live object: build containers before extracting.
    std::string MainFile(const std::string& fileName, const char* bundleName,
                         const MainFileOptions& fileOptions = MainFileOptions())
    {
        SerializedFileBuildOptions options;
        options.bigEndian = fileOptions.bigEndian;
        SerializedFileBuilder builder(fileName, options);
        // 42 is the value that later loads look for to prove that the asset's data really came out
        // of the file.
        StoredAsset* asset = NewAsset("thing", 42);
        builder.AddObject(*asset, 2);
        AssetBundle& bundle = MakeBundle(bundleName, {asset->GetInstanceID()},
                                         {{"assets/thing.asset", asset->GetInstanceID(), 0, 1}});
        // The container holds a single entry at this point, so begin() is the entry of "thing".
        bundle.m_MainAsset = bundle.m_Container.begin()->second;
        if (fileOptions.withSubAsset)
        {
            StoredAsset* part = NewAsset("part", 43);
            builder.AddObject(*part, 3);
            AssetBundle::AssetInfo info;
            info.asset = PPtr<Object>(part->GetInstanceID());
            // Inserted under a key that is already there: one name then leads to two entries,
            // numbers 42 and 43.
            bundle.m_Container.insert(AssetBundle::AssetMap::value_type("assets/thing.asset", info));
        }
        // Left out, the file still holds its assets but nothing at local ID 1, where extraction
        // expects the bundle.
        if (fileOptions.withBundle)
            builder.AddObject(bundle, 1);
        if (fileOptions.assetLayout != Hash128())
            builder.SetType(StoredAsset::GetClassIDStatic(), nullptr, fileOptions.assetLayout);
        // The script type is entered with class ID -1 and recognized by its identifier, so its
        // hash stays separate from the asset class's hash.
        if (fileOptions.scriptLayout != Hash128())
            builder.SetType(-1, nullptr, fileOptions.scriptLayout, StringToHash128(kScriptID));
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        // Must follow Build, which still needs the objects. Without it the hand-made bundle and
        // assets would stay alive next to the extracted ones and disturb CountBundles and the
        // lookups by name.
        UnloadAll();
        // Built from a range because the serialized bytes may contain zeros, at which a C string
        // would end.
        return std::string(bytes.begin(), bytes.end());
    }
    // Packs the main file together with a raw ".resource" file, so that tests can tell a
    // registered serialized file from one that is merely reachable. Pass compressed as false for
    // bundles that are extracted from a path.
    std::vector<UInt8> Container(const std::string& cab, const char* bundleName,
                                 const MainFileOptions& fileOptions = MainFileOptions(),
                                 bool compressed = true)
    {
        WebContainerOptions options;
        options.compressed = compressed;
        return WriteWebContainer({{cab, MainFile(cab, bundleName, fileOptions)}, {cab + ".resource", "raw"}},
                                 options);
    }
    static MainFileOptions BigEndian()
    {
        MainFileOptions options;
        options.bigEndian = true;
        return options;
    }
    // Gives a main file that fails the compatibility check but is accepted when the check is off.
    static MainFileOptions WithoutBundle()
    {
        MainFileOptions options;
        options.withBundle = false;
        return options;
    }
    // Extracts from memory without a stream of the caller's own; the stream behind the result is
    // found in the bundle's m_WebStream. Returns null when extraction is refused.
    static AssetBundle* Extract(const std::vector<UInt8>& container, bool check = true)
    {
        return ExtractAssetBundle(container.data(), (int)container.size(), check);
    }
    // Counts live bundle objects, registered or not, and so also notices a bundle left over from a
    // refused extraction, which a registry lookup would miss.
    static int CountBundles()
    {
        std::vector<Object*> bundles;
        Object::FindObjectsOfType(AssetBundle::GetClassIDStatic(), &bundles);
        return (int)bundles.size();
    }
};

TEST_F(AssetBundleExtractionTest, AWebContainerBecomesARegisteredBundleThatServesItsAssets)
{
    const std::vector<UInt8> container = Container("CAB-test", "level-assets");
    // Same file names but another bundle name, to show that the files decide about a conflict.
    // Built here because building it after the extraction would unload the bundle under test.
    const std::vector<UInt8> sameFiles = Container("CAB-test", "other");
    OrvexWebStream* stream = Consume(container);
    AssetBundle* bundle = ExtractAssetBundle(stream, "<unknown>", true);
    ASSERT_NE(nullptr, bundle);
    PersistentManager& manager = GetPersistentManager();
    // The bundle is the object stored at local ID 1 of the main file, so it carries the instance
    // ID that the persistent manager gives to that path and ID.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("archive:/CAB-test/CAB-test", 1),
              bundle->GetInstanceID());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("level-assets"));
    // Bundle and stream refer to each other: the bundle by pointer, the stream by instance ID. The
    // second extraction below has to find the same bundle through the stream.
    EXPECT_EQ(stream, bundle->m_WebStream);
    EXPECT_EQ(bundle->GetInstanceID(), stream->GetAssetBundleInstanceID());
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/CAB-test/CAB-test"));
    // Raw resource data is reachable by path but never registered as a serialized file.
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/CAB-test/CAB-test.resource"));
    EXPECT_TRUE(IsFileCreated("archive:/CAB-test/CAB-test.resource"));

    // "Thing" finds "assets/thing.asset", so the lookup ignores case and works without folder and
    // extension.
    StoredAsset* asset = static_cast<StoredAsset*>(bundle->GetImpl(StoredAsset::GetClassIDStatic(), "Thing"));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(42, asset->m_Number);

    // The stream yields the same bundle again; another container with the same files is refused.
    EXPECT_EQ(bundle, ExtractAssetBundle(stream, "<unknown>", true));
    // Gives up the reference from Consume; the bundle keeps its own, and its files stay mounted to
    // collide with the next container.
    stream->Release();
    EXPECT_EQ(nullptr, Extract(sameFiles));
    EXPECT_TRUE(LoggedErrorContaining("another asset bundle with the same files are already loaded"));
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("level-assets"));
    EXPECT_EQ(1, CountBundles());
    s_Errors.clear();
}

TEST_F(AssetBundleExtractionTest, ABigEndianMainFileGivesTheSameBundle)
{
    const std::vector<UInt8> container = WriteWebContainer(
        {{"CAB-big", MainFile("CAB-big", "big", BigEndian())}, {"CAB-big.resource", "raw"}});
    AssetBundle* bundle = Extract(container);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("big"));
    // The 1 was read from the file, as a newly made bundle has 0 here. Read in the wrong byte
    // order, a 32-bit 1 would come out as 16777216.
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    ASSERT_EQ(1u, bundle->m_PreloadTable.size());
    StoredAsset* asset = static_cast<StoredAsset*>(bundle->GetImpl(StoredAsset::GetClassIDStatic(), "thing"));
    ASSERT_NE(nullptr, asset);
    // The preload entry and the named lookup have to resolve to one instance, so references inside
    // the file are converted as well as plain numbers.
    EXPECT_EQ(asset->GetInstanceID(), bundle->m_PreloadTable[0].GetInstanceID());
    EXPECT_EQ(42, asset->m_Number);
}

TEST_F(AssetBundleExtractionTest, AMainFileWithoutItsBundleFailsTheCheckAndUnregistersItsFiles)
{
    EXPECT_EQ(nullptr, Extract(Container("CAB-empty", "lost", WithoutBundle())));
    EXPECT_TRUE(LoggedErrorContaining("The asset bundle '<unknown>' could not be loaded because it is not "
                                      "compatible with this newer version of the Orvex runtime."));
    s_Errors.clear();
    // A main file is already registered when the missing bundle is noticed, so the failure path
    // has to take it out again.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-empty/CAB-empty"));
    EXPECT_EQ(0, CountBundles());
    // The failed bundle's files are gone, so the same files extract once the bundle is there.
    AssetBundle* bundle = Extract(Container("CAB-empty", "found"));
    // Uses the same file names as the failed attempt; had those stayed registered, this would be
    // refused as a duplicate.
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("found"));
}

TEST_F(AssetBundleExtractionTest, FailedStreamsOtherNamesAndBadBytesGiveNoBundle)
{
    const std::vector<WebContainerFile> files = {{"CAB-only.resource", "raw bytes"}};
    // A stream that failed its CRC wrote some files, but they make no bundle.
    OrvexWebStream* failed = Consume(WriteWebContainer(files), 1);
    // Makes sure that the null result below comes from a failed stream and not from one that was
    // still good.
    ASSERT_TRUE(failed->HasFailed());
    EXPECT_EQ(nullptr, ExtractAssetBundle(failed, "<unknown>", true));
    // No bundle took over the stream, so the test's reference has to be given back here.
    failed->Release();

    // This stream is intact, but "level0" is not a bundle file name, so there is no main file to
    // read a bundle from.
    OrvexWebStream* other = Consume(WriteWebContainer({{"level0", "x"}}), 0);
    EXPECT_EQ(nullptr, ExtractAssetBundle(other, "<unknown>", true));
    other->Release();

    const char archive[] = "OrvexArchive\0\0\0\0\6";
    // sizeof counts the embedded zeros and the terminator, 18 bytes in all; strlen would stop
    // after 12.
    EXPECT_EQ(nullptr, ExtractAssetBundle((const unsigned char*)archive, (int)sizeof(archive), true));
    EXPECT_EQ(nullptr, ExtractAssetBundle(nullptr, 0, true));
    // Checked once for all four attempts: none may leave a bundle object behind.
    EXPECT_EQ(0, CountBundles());
    s_Errors.clear();
}

class AssetBundleUnloadTest : public AssetBundleExtractionTest
{
  protected:
    // Looks an object up by ID, which also works after its deletion. Tests save the ID first,
    // since the pointer can't be used once the object is gone.
    static Object* Live(int instanceID) { return Object::IDToPointer(instanceID); }
    // Tells whether the persistent manager still connects an instance ID with a place in a file.
    static bool TiedToFile(int instanceID)
    {
        SerializedObjectIdentifier identifier;
        return GetPersistentManager().InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    }
};

TEST_F(AssetBundleUnloadTest, AStreamedBundleGoesWithItsFilesAndOptionallyItsObjects)
{
    // Both rounds use the same file and bundle names, so the second one also depends on the first
    // having unregistered everything.
    for (bool unloadAll : {false, true})
    {
        SCOPED_TRACE(unloadAll ? "unload all" : "keep loaded objects");
        const std::vector<UInt8> container = Container("CAB-unload", "u");
        AssetBundle* bundle = Extract(container);
        ASSERT_NE(nullptr, bundle);
        const int bundleID = bundle->GetInstanceID();
        Object* asset = bundle->GetImpl(StoredAsset::GetClassIDStatic(), "thing");
        ASSERT_NE(nullptr, asset);
        const int assetID = asset->GetInstanceID();
        // Copied as a string, because the stream that owns the directory goes away with the
        // bundle.
        const std::string writtenFile = bundle->m_WebStream->GetFileStream()->GetDirectory()[0].path;
        ASSERT_TRUE(IsFileCreated(writtenFile));

        UnloadAssetBundle(*bundle, unloadAll);
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("u"));
        EXPECT_EQ(nullptr, Live(bundleID));
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-unload/CAB-unload"));
        EXPECT_FALSE(IsFileCreated("archive:/CAB-unload/CAB-unload.resource"));
        // The bundle held the stream's last reference, so the written files are gone too.
        EXPECT_FALSE(IsFileCreated(writtenFile));
        // Holds in both modes: an asset that stays loaded is cut off from the unmounted file too.
        EXPECT_FALSE(TiedToFile(assetID));
        // With unloadAll false the asset has to survive its bundle; with true it has to be gone.
        EXPECT_EQ(!unloadAll, Live(assetID) != nullptr);
        // Removes the asset that the first round kept alive.
        UnloadAll();
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(AssetBundleUnloadTest, ACachedBundleUnmountsItsFileList)
{
    // The record's files lie in a folder of their own, as the download cache keeps them.
    const std::string folder = PathOf("entry");
    ASSERT_TRUE(CreateDirectory(folder));
    // Comes before MakeBundle, as building the file would unload that bundle. The file has no
    // bundle of its own because the test supplies one by hand.
    const std::string main = MainFile("CAB-cached", "cached", WithoutBundle());
    ASSERT_TRUE(WriteBytesToFile(main.data(), (int)main.size(), folder + "/CAB-cached"));
    ASSERT_TRUE(WriteBytesToFile("raw", 3, folder + "/CAB-cached.resource"));
    // Static so that the lambda can reach it without a capture.
    static std::string s_Forgotten;
    GetAssetBundleStorageHooks().didUnloadCachedBundle = [](const std::string& path) { s_Forgotten = path; };

    AssetBundle& bundle = MakeBundle("cached", {}, {});
    // The cached stream names the two files and the folder that holds them. LoadFileStream below
    // then opens the main file by its archive:/ path and not by its path on disk.
    bundle.m_CachedWebStream = ORVEX_NEW(CachedOrvexWebStream, kMemFile)(
        Hash128(), std::vector<std::string>{"CAB-cached", "CAB-cached.resource"}, folder);
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    const std::string path = "archive:/CAB-cached/CAB-cached";
    PersistentManager& manager = GetPersistentManager();
    ASSERT_TRUE(manager.LoadFileStream(path, path, 256, 0, -1));
    // Local ID 2 is the asset stored by MainFile. It is loaded so that unloading has a live object
    // to remove.
    Object* asset = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(path, 2));
    ASSERT_NE(nullptr, asset);
    const int assetID = asset->GetInstanceID();
    ASSERT_TRUE(IsFileCreated("archive:/CAB-cached/CAB-cached.resource"));

    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, Live(assetID));
    EXPECT_FALSE(manager.IsStreamLoaded(path));
    EXPECT_FALSE(IsFileCreated("archive:/CAB-cached/CAB-cached.resource"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("cached"));
    // The hook has to receive the folder of the cached files, not the archive path of the main
    // file.
    EXPECT_EQ(folder, s_Forgotten);
    // The hooks are shared by the whole process; left in place, the lambda would also be called by
    // unloads in later tests.
    GetAssetBundleStorageHooks() = AssetBundleStorageHooks();
}

TEST_F(AssetBundleUnloadTest, ABundleWithoutFilesOnlyLeavesTheRegistry)
{
    // This bundle has neither a stream nor a cached file list nor an archive, so there is nothing
    // to unmount.
    AssetBundle& bundle = MakeBundle("loose", {}, {});
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    UnloadAssetBundle(bundle, true);
    EXPECT_TRUE(LoggedErrorContaining("Resource file has already been unloaded."));
    s_Errors.clear();
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("loose"));
    // Even with unloadAll set, the bundle object itself survives in this case; the registry entry
    // is all that goes.
    EXPECT_EQ(&bundle, Live(bundle.GetInstanceID()));
}

namespace
{
// Uncompressed bundle files, layout checks against the build settings, asynchronous creation and
// asset loads, over the same bundles.
class AssetBundleFromFileTest : public AssetBundleExtractionTest
{
  protected:
    void RecordExtraClasses() override
    {
        AssetBundleExtractionTest::RecordExtraClasses();
        // Registers the build settings class as well, so that SetBuildLayouts can produce an
        // instance of it.
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    }
    std::string WriteFile(const char* name, const std::vector<UInt8>& bytes)
    {
        const std::string path = PathOf(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and don't
        // compile in a function that returns a string.
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), (int)bytes.size(), path));
        return path;
    }
    // The build's layouts of the asset class and of the script kScriptID.
    void SetBuildLayouts(const Hash128& assetLayout, const Hash128& scriptLayout)
    {
        BuildSettings* settings = static_cast<BuildSettings*>(ProduceNew(BuildSettings::GetClassIDStatic()));
        // Appending without sorting is enough here, since each map gets just one entry.
        settings->runtimeClassHashes.push_unsorted(StoredAsset::GetClassIDStatic(), assetLayout);
        settings->scriptHashes.push_unsorted(StringToHash128(kScriptID), scriptLayout);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    }
    static std::string Errors()
    {
        std::string text;
        for (const std::string& error : s_Errors)
            text += error + "\n";
        return text;
    }
    // Returns -1 for a null asset, so a failed load shows up as a wrong number and not as a crash.
    static int Number(Object* asset)
    {
        return asset != nullptr ? static_cast<StoredAsset*>(asset)->m_Number : -1;
    }
};
} // namespace

TEST_F(AssetBundleFromFileTest, AnUncompressedFileExtractsRegistersAndServesItsAsset)
{
    const std::string path =
        WriteFile("bundle.orvex3d", Container("CAB-file", "file", MainFileOptions(), false));
    AssetBundle* bundle = ExtractAssetBundle(path);
    ASSERT_NE(nullptr, bundle) << Errors();
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("file"));
    // A bundle extracted from a path is backed by an archive storage; the mount prefix is kept
    // without the leading "archive:/".
    ASSERT_NE(nullptr, bundle->m_ArchiveStorage);
    EXPECT_EQ("CAB-file/", bundle->m_ArchiveStorage->GetMountPrefix());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-file/CAB-file"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-file/CAB-file.resource"));
    EXPECT_TRUE(IsFileCreated("archive:/CAB-file/CAB-file.resource"));
    EXPECT_EQ(42, Number(LoadMainObjectFromAssetBundle(*bundle)));

    // The same files again: refused, and the first bundle keeps its files.
    EXPECT_EQ(nullptr, ExtractAssetBundle(path));
    EXPECT_TRUE(
        LoggedErrorContaining(Format("The asset bundle '%s' can't be loaded because another asset bundle "
                                     "with the same files are already loaded.",
                                     path.c_str())));
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-file/CAB-file"));
    s_Errors.clear();

    // Unloading unmounts and releases the archive.
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(IsFileCreated("archive:/CAB-file/CAB-file.resource"));
    // This was the only mounted archive, so the whole file system has to be unmounted afterwards.
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
}

TEST_F(AssetBundleFromFileTest, FilesThatAreNotUncompressedBundlesAreRefused)
{
    struct Case
    {
        const char* file;
        std::vector<UInt8> bytes;
        const char* error;
    };
    // The rows fail at different points: a compressed container, bytes without a readable header,
    // a readable uncompressed container without a bundle file, and a path where no file exists.
    const Case cases[] = {
        {"web.orvex3d", Container("CAB-web", "web"),
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'OrvexRaw', got "
         "'OrvexWeb'"},
        {"noise.orvex3d", std::vector<UInt8>(64, 0x5a), "Error while reading asset bundle header!"},
        {"level.orvex3d",
         WriteWebContainer({{"level0", "x"}},
                           []
                           {
                               // Compression has to be off here. Otherwise the container would be
                               // refused for its id, like the first row, and its contents would
                               // never matter.
                               WebContainerOptions options;
                               options.compressed = false;
                               return options;
                           }()),
         "The orvex3d file is not a valid asset bundle."},
        {"missing.orvex3d", {}, "Error while reading asset bundle header!"},
    };
    for (const Case& c : cases)
    {
        // Two rows expect the same header message, so one left from an earlier row could hide a
        // missing error.
        s_Errors.clear();
        // Empty bytes mean that the file isn't written at all, which is how the "missing" row gets
        // a path to nothing.
        const std::string path = c.bytes.empty() ? PathOf(c.file) : WriteFile(c.file, c.bytes);
        EXPECT_EQ(nullptr, ExtractAssetBundle(path)) << c.file;
        EXPECT_TRUE(LoggedErrorContaining(c.error)) << c.file << ": " << Errors();
    }
    s_Errors.clear();
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_EQ(0, CountBundles());
}

TEST_F(AssetBundleFromFileTest, LayoutHashesAreCheckedAgainstTheBuildSettings)
{
    const Hash128 layout = StringToHash128("0123456789abcdef0123456789abcdef");
    const Hash128 other = StringToHash128("fedcba9876543210fedcba9876543210");
    struct Case
    {
        Hash128 assetLayout;  // stored in the file
        Hash128 scriptLayout; // stored in the file
        const char* error;    // null: accepted
    };
    // One row matches on both hashes, and the other two differ in exactly one, so each message can
    // be traced to its own check.
    const Case cases[] = {
        {layout, layout, nullptr},
        {other, layout,
         "The asset bundle '<unknown>' could not be loaded because it contains run-time classes of "
         "incompatible "
         "version. Rebuild the AssetBundle to fix this error."},
        {layout, other,
         "The asset bundle '<unknown>' could not be loaded because it references scripts that are not "
         "compatible "
         "with the currently loaded ones. Rebuild the AssetBundle to fix this error."},
    };
    // Building a file unloads every object, the build settings too.
    std::vector<std::vector<UInt8>> containers;
    for (const Case& c : cases)
    {
        MainFileOptions options;
        options.assetLayout = c.assetLayout;
        options.scriptLayout = c.scriptLayout;
        containers.push_back(Container("CAB-layout", "layout", options));
    }
    // Has to follow the last Container call, or the settings would be unloaded again before the
    // comparison.
    SetBuildLayouts(layout, layout);
    for (size_t i = 0; i < containers.size(); ++i)
    {
        const Case& c = cases[i];
        s_Errors.clear();
        AssetBundle* bundle = Extract(containers[i]);
        if (c.error == nullptr)
        {
            ASSERT_NE(nullptr, bundle) << Errors();
            // All rows use the same CAB-layout files; a bundle left loaded would make the next
            // extraction fail as a duplicate.
            UnloadAssetBundle(*bundle, true);
            continue;
        }
        EXPECT_EQ(nullptr, bundle);
        EXPECT_TRUE(LoggedErrorContaining(c.error)) << Errors();
        // Nothing stays registered; without the check the same bytes are accepted.
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-layout/CAB-layout"));
        AssetBundle* unchecked = Extract(containers[i], false);
        ASSERT_NE(nullptr, unchecked);
        UnloadAssetBundle(*unchecked, true);
    }
    s_Errors.clear();
}

TEST_F(AssetBundleFromFileTest, CreateRequestsMakeTheBundleOnTheMainThread)
{
    const std::vector<UInt8> container = Container("CAB-async", "async");
    const std::vector<UInt8> bare = Container("CAB-bare", "bare", WithoutBundle());
    AssetBundleCreateRequest* request =
        ORVEX_NEW(AssetBundleCreateRequest, kMemDefault)(container.data(), (int)container.size());
    // The ID stays 0 until the preload manager has integrated the operation, so the constructor
    // alone must not create the bundle.
    EXPECT_EQ(0, request->GetAssetBundleInstanceID());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(1.0f, request->GetProgress());
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(request->GetAssetBundleInstanceID()));
    ASSERT_NE(nullptr, bundle) << Errors();
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("async"));
    // Request and bundle share one stream; the request can be released below while the bundle
    // stays usable.
    EXPECT_EQ(request->GetOrvexWebStream(), bundle->m_WebStream);
    EXPECT_EQ(42, Number(LoadMainObjectFromAssetBundle(*bundle)));
    request->Release();

    // With the check turned off before integration, a main file without its bundle object still
    // gives a (new, empty) bundle.
    AssetBundleCreateRequest* unchecked =
        ORVEX_NEW(AssetBundleCreateRequest, kMemDefault)(bare.data(), (int)bare.size());
    // Has to be set before the wait below, during which the check would otherwise run and refuse
    // this file.
    unchecked->SetPerformCompatibilityCheck(false);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    AssetBundle* empty =
        static_cast<AssetBundle*>(Object::IDToPointer(unchecked->GetAssetBundleInstanceID()));
    ASSERT_NE(nullptr, empty) << Errors();
    // 0 marks a bundle made on the spot; the one read from a file in the big-endian test has 1.
    EXPECT_EQ(0u, empty->m_RuntimeCompatibility);
    EXPECT_TRUE(empty->m_Container.empty());
    unchecked->Release();

    // Bytes that are no container finish at once, without a bundle.
    const char archive[] = "OrvexArchive\0\0\0\0\6";
    AssetBundleCreateRequest* refused =
        ORVEX_NEW(AssetBundleCreateRequest, kMemDefault)((const unsigned char*)archive, (int)sizeof(archive));
    // Tested without waiting for the preload manager: a refused request must not leave its caller
    // polling forever.
    EXPECT_TRUE(refused->IsDone());
    EXPECT_EQ(1.0f, refused->GetProgress());
    EXPECT_EQ(0, refused->GetAssetBundleInstanceID());
    EXPECT_TRUE(LoggedErrorContaining(
        "The asset bundle is incomplete and error happens when parsing the asset bundle header."));
    refused->Release();
    s_Errors.clear();
}

TEST_F(AssetBundleFromFileTest, AssetNamesAreListedOnceInContainerOrder)
{
    // The entries go in as b, a, a. The container orders them by name as a, a, b, and the listing
    // drops the repeat, leaving a, b.
    AssetBundle& bundle = MakeBundle("names", {}, {{"b", 0, 0, 0}, {"a", 0, 0, 0}, {"a", 0, 0, 0}});
    std::vector<OrvexStr> names;
    GetAllAssetNamesFromAssetBundle(bundle, names);
    EXPECT_EQ((std::vector<OrvexStr>{"a", "b"}), names);
    // No main asset: nothing to load.
    EXPECT_EQ(nullptr, LoadMainObjectFromAssetBundle(bundle));
}

namespace
{
// The runtime fixture's loaded manager, reached from a bundle fixture.
struct ScriptingRuntimeAccess : ScriptingRuntimeTest
{
    using ScriptingRuntimeTest::LoadedMonoManager;
};

class AssetBundleScriptingTest : public AssetBundleExtractionTest
{
  protected:
    void SetUp() override
    {
        // The runtime is booted before the bundle fixture sets itself up, and just once, since all
        // tests share it.
        BootScriptingRuntimeOnce();
        AssetBundleExtractionTest::SetUp();
    }
    static MonoObject* EngineType(const char* name)
    {
        return scripting_class_get_object(
            scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, name));
    }
    // Keeps the order of the assets, so comparisons also cover the order in which they were
    // returned. The elements have to be StoredAsset objects.
    static std::vector<int> Numbers(const std::vector<Object*>& assets)
    {
        std::vector<int> numbers;
        for (Object* asset : assets)
            numbers.push_back(static_cast<StoredAsset*>(asset)->m_Number);
        return numbers;
    }
};
} // namespace

TEST_F(AssetBundleScriptingTest, TypedLoadsReturnTheAssetsWhoseManagedClassMatches)
{
    MainFileOptions options;
    options.withSubAsset = true;
    const std::vector<UInt8> container = Container("CAB-typed", "typed", options);
    // Called after the container is built, because building one unloads every live object.
    ScriptingRuntimeAccess::LoadedMonoManager();
    AssetBundle* bundle = Extract(container);
    ASSERT_NE(nullptr, bundle);
    MonoObject* objectType = EngineType("Object");
    MonoObject* meshType = EngineType("Mesh");
    ASSERT_NE(nullptr, objectType);
    ASSERT_NE(nullptr, meshType);

    // The stored assets' wrappers are plain engine objects: of class Object, never Mesh.
    Object* first = LoadNamedObjectFromAssetBundle(*bundle, "Thing", objectType);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(42, static_cast<StoredAsset*>(first)->m_Number);
    // The name matches but the class doesn't, so the type filter alone has to give null.
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, "Thing", meshType));
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, "missing", objectType));

    std::vector<Object*> all;
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "", objectType, all);
    EXPECT_EQ((std::vector<int>{42, 43}), Numbers(all));
    std::vector<Object*> named;
    // Both assets are stored under this one key, so a single name returns the main asset and its
    // sub-asset.
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "assets/thing.asset", objectType, named);
    EXPECT_EQ((std::vector<int>{42, 43}), Numbers(named));
    std::vector<Object*> meshes;
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "", meshType, meshes);
    EXPECT_TRUE(meshes.empty());
    s_Errors.clear();
}
