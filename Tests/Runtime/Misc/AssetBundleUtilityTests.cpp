#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"

#include <gtest/gtest.h>

TEST(AssetBundleUtility, PrefixesAndFileNames)
{
    struct Case
    {
        const char* name;
        const char* absolutePrefix;
        bool bundleName;
    };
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
    EXPECT_FALSE(IsBinaryBlobResourceFilePath("archive:/CAB-x/CAB-x.resources"));
}

class AssetBundleExtractionTest : public AssetBundleTestFixture
{
  protected:
    void TearDown() override
    {
        AssetBundleTestFixture::TearDown();
        ArchiveRedirectFileSystemStaticDestroy();
    }
    OrvexWebStream* Consume(const std::vector<UInt8>& container, UInt32 crc = 0)
    {
        OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), crc);
        stream->Retain();
        stream->FeedDownloadData(container.data(), (int)container.size(), true);
        stream->WaitForThreadDecompression();
        return stream;
    }
    // The serialized main file of a bundle named bundleName: its table of contents at local ID 1
    // (unless withBundle is false) and one asset, "assets/thing.asset", at local ID 2.
    // Unloads every live object: build containers before extracting.
    std::string MainFile(const std::string& fileName, const char* bundleName, bool withBundle = true,
                         bool bigEndian = false)
    {
        SerializedFileBuildOptions options;
        options.bigEndian = bigEndian;
        SerializedFileBuilder builder(fileName, options);
        StoredAsset* asset = NewAsset("thing", 42);
        builder.AddObject(*asset, 2);
        AssetBundle& bundle = MakeBundle(bundleName, {asset->GetInstanceID()},
                                         {{"assets/thing.asset", asset->GetInstanceID(), 0, 1}});
        if (withBundle)
            builder.AddObject(bundle, 1);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        UnloadAll();
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<UInt8> Container(const std::string& cab, const char* bundleName, bool withBundle = true)
    {
        return WriteWebContainer({{cab, MainFile(cab, bundleName, withBundle)}, {cab + ".resource", "raw"}});
    }
    static AssetBundle* Extract(const std::vector<UInt8>& container, bool check = true)
    {
        return ExtractAssetBundle(container.data(), (int)container.size(), check);
    }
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
    const std::vector<UInt8> sameFiles = Container("CAB-test", "other");
    OrvexWebStream* stream = Consume(container);
    AssetBundle* bundle = ExtractAssetBundle(stream, "<unknown>", true);
    ASSERT_NE(nullptr, bundle);
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("archive:/CAB-test/CAB-test", 1), bundle->GetInstanceID());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("level-assets"));
    EXPECT_EQ(stream, bundle->m_WebStream);
    EXPECT_EQ(bundle->GetInstanceID(), stream->GetAssetBundleInstanceID());
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/CAB-test/CAB-test"));
    // Raw resource data is reachable by path but never registered as a serialized file.
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/CAB-test/CAB-test.resource"));
    EXPECT_TRUE(IsFileCreated("archive:/CAB-test/CAB-test.resource"));

    StoredAsset* asset = static_cast<StoredAsset*>(bundle->GetImpl(StoredAsset::GetClassIDStatic(), "Thing"));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(42, asset->m_Number);

    // The stream yields the same bundle again; another container with the same files is refused.
    EXPECT_EQ(bundle, ExtractAssetBundle(stream, "<unknown>", true));
    stream->Release();
    EXPECT_EQ(nullptr, Extract(sameFiles));
    EXPECT_TRUE(LoggedErrorContaining("another asset bundle with the same files are already loaded"));
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("level-assets"));
    EXPECT_EQ(1, CountBundles());
    s_Errors.clear();
}

TEST_F(AssetBundleExtractionTest, ABigEndianMainFileGivesTheSameBundle)
{
    const std::vector<UInt8> container =
        WriteWebContainer({{"CAB-big", MainFile("CAB-big", "big", true, true)}, {"CAB-big.resource", "raw"}});
    AssetBundle* bundle = Extract(container);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("big"));
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    ASSERT_EQ(1u, bundle->m_PreloadTable.size());
    StoredAsset* asset = static_cast<StoredAsset*>(bundle->GetImpl(StoredAsset::GetClassIDStatic(), "thing"));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(asset->GetInstanceID(), bundle->m_PreloadTable[0].GetInstanceID());
    EXPECT_EQ(42, asset->m_Number);
}

TEST_F(AssetBundleExtractionTest, AMainFileWithoutItsBundleFailsTheCheckAndUnregistersItsFiles)
{
    EXPECT_EQ(nullptr, Extract(Container("CAB-empty", "lost", false)));
    EXPECT_TRUE(LoggedErrorContaining("The asset bundle '<unknown>' could not be loaded because it is not "
                                      "compatible with this newer version of the Orvex runtime."));
    s_Errors.clear();
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-empty/CAB-empty"));
    EXPECT_EQ(0, CountBundles());
    // The failed bundle's files are gone, so the same files extract once the bundle is there.
    AssetBundle* bundle = Extract(Container("CAB-empty", "found"));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("found"));
}

TEST_F(AssetBundleExtractionTest, FailedStreamsOtherNamesAndBadBytesGiveNoBundle)
{
    const std::vector<WebContainerFile> files = {{"CAB-only.resource", "raw bytes"}};
    // A stream that failed its CRC wrote some files, but they make no bundle.
    OrvexWebStream* failed = Consume(WriteWebContainer(files), 1);
    ASSERT_TRUE(failed->HasFailed());
    EXPECT_EQ(nullptr, ExtractAssetBundle(failed, "<unknown>", true));
    failed->Release();

    OrvexWebStream* other = Consume(WriteWebContainer({{"level0", "x"}}), 0);
    EXPECT_EQ(nullptr, ExtractAssetBundle(other, "<unknown>", true));
    other->Release();

    const char archive[] = "OrvexArchive\0\0\0\0\6";
    EXPECT_EQ(nullptr, ExtractAssetBundle((const unsigned char*)archive, (int)sizeof(archive), true));
    EXPECT_EQ(nullptr, ExtractAssetBundle(nullptr, 0, true));
    EXPECT_EQ(0, CountBundles());
    s_Errors.clear();
}

class AssetBundleUnloadTest : public AssetBundleExtractionTest
{
  protected:
    static Object* Live(int instanceID) { return Object::IDToPointer(instanceID); }
    static bool TiedToFile(int instanceID)
    {
        SerializedObjectIdentifier identifier;
        return GetPersistentManager().InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    }
};

TEST_F(AssetBundleUnloadTest, AStreamedBundleGoesWithItsFilesAndOptionallyItsObjects)
{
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
        const std::string writtenFile = bundle->m_WebStream->GetFileStream()->GetDirectory()[0].path;
        ASSERT_TRUE(IsFileCreated(writtenFile));

        UnloadAssetBundle(*bundle, unloadAll);
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("u"));
        EXPECT_EQ(nullptr, Live(bundleID));
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-unload/CAB-unload"));
        EXPECT_FALSE(IsFileCreated("archive:/CAB-unload/CAB-unload.resource"));
        // The bundle held the stream's last reference, so the written files are gone too.
        EXPECT_FALSE(IsFileCreated(writtenFile));
        EXPECT_FALSE(TiedToFile(assetID));
        EXPECT_EQ(!unloadAll, Live(assetID) != nullptr);
        UnloadAll();
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(AssetBundleUnloadTest, ACachedBundleUnmountsItsFileList)
{
    // The record's files lie in a folder of their own, as the download cache keeps them.
    const std::string folder = PathOf("entry");
    ASSERT_TRUE(CreateDirectory(folder));
    const std::string main = MainFile("CAB-cached", "cached", false);
    ASSERT_TRUE(WriteBytesToFile(main.data(), (int)main.size(), folder + "/CAB-cached"));
    ASSERT_TRUE(WriteBytesToFile("raw", 3, folder + "/CAB-cached.resource"));
    static std::string s_Forgotten;
    GetAssetBundleStorageHooks().didUnloadCachedBundle = [](const std::string& path) { s_Forgotten = path; };

    AssetBundle& bundle = MakeBundle("cached", {}, {});
    bundle.m_CachedWebStream = ORVEX_NEW(CachedOrvexWebStream, kMemFile)(
        Hash128(), std::vector<std::string>{"CAB-cached", "CAB-cached.resource"}, folder);
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    const std::string path = "archive:/CAB-cached/CAB-cached";
    PersistentManager& manager = GetPersistentManager();
    ASSERT_TRUE(manager.LoadFileStream(path, path, 256, 0, -1));
    Object* asset = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(path, 2));
    ASSERT_NE(nullptr, asset);
    const int assetID = asset->GetInstanceID();
    ASSERT_TRUE(IsFileCreated("archive:/CAB-cached/CAB-cached.resource"));

    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, Live(assetID));
    EXPECT_FALSE(manager.IsStreamLoaded(path));
    EXPECT_FALSE(IsFileCreated("archive:/CAB-cached/CAB-cached.resource"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("cached"));
    EXPECT_EQ(folder, s_Forgotten);
    GetAssetBundleStorageHooks() = AssetBundleStorageHooks();
}

TEST_F(AssetBundleUnloadTest, ABundleWithoutFilesOnlyLeavesTheRegistry)
{
    AssetBundle& bundle = MakeBundle("loose", {}, {});
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    UnloadAssetBundle(bundle, true);
    EXPECT_TRUE(LoggedErrorContaining("Resource file has already been unloaded."));
    s_Errors.clear();
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundle("loose"));
    EXPECT_EQ(&bundle, Live(bundle.GetInstanceID()));
}
