#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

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

class AssetBundleExtractionTest : public FileSystemTest
{
  protected:
    OrvexWebStream* Consume(const std::vector<UInt8>& container, UInt32 crc)
    {
        OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), crc);
        stream->Retain();
        stream->FeedDownloadData(container.data(), (int)container.size(), true);
        stream->WaitForThreadDecompression();
        return stream;
    }
    static AssetBundle* Created(const std::string& mainFilePath, const std::string& name, OrvexWebStream*, bool)
    {
        s_MainFilePath = mainFilePath;
        return nullptr;
    }
    static std::string s_MainFilePath;
};
std::string AssetBundleExtractionTest::s_MainFilePath;

TEST_F(AssetBundleExtractionTest, FailedStreamsOtherNamesAndBadBytesGiveNoBundle)
{
    SetInitializeAssetBundleFunction(Created);
    const std::vector<WebContainerFile> files = {{"CAB-only.resource", "raw bytes"}};
    // A stream that failed its CRC wrote some files, but they make no bundle.
    OrvexWebStream* failed = Consume(WriteWebContainer(files), 1);
    ASSERT_TRUE(failed->HasFailed());
    s_MainFilePath.clear();
    EXPECT_EQ(nullptr, ExtractAssetBundle(failed, "<unknown>", true));
    EXPECT_EQ("", s_MainFilePath);
    failed->Release();

    OrvexWebStream* other = Consume(WriteWebContainer({{"level0", "x"}}), 0);
    EXPECT_EQ(nullptr, ExtractAssetBundle(other, "<unknown>", true));
    EXPECT_EQ("", s_MainFilePath);
    other->Release();

    const char archive[] = "OrvexArchive\0\0\0\0\6";
    EXPECT_EQ(nullptr, ExtractAssetBundle((const unsigned char*)archive, (int)sizeof(archive), true));
    EXPECT_EQ(nullptr, ExtractAssetBundle(nullptr, 0, true));

    SetInitializeAssetBundleFunction(nullptr);
}

namespace
{
const char kAssetKey[] = "assets/a.asset";
const char kScriptID[] = "5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c"; // the identifier of the stored script type

struct BundleOptions
{
    const char* firstName = "CAB-test";
    UInt32 compatibility = 1;
    Hash128 assetLayout;          // stored for the asset's class when set
    Hash128 scriptLayout;         // a script type stored with this hash when set
    bool withResource = false;    // a raw ".resource" file follows the serialized file
};

// Bundles written by the file builder into streamed containers and uncompressed bundle files,
// extracted over the real persistent manager and archive file system.
class AssetBundleFromContainerTest : public AssetBundleTestFixture
{
  protected:
    void RecordExtraClasses() override
    {
        AssetBundleTestFixture::RecordExtraClasses();
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    }
    void SetUp() override
    {
        AssetBundleTestFixture::SetUp();
        SetInitializeAssetBundleFunction(InitializeForTest);
    }
    void TearDown() override
    {
        SetInitializeAssetBundleFunction(nullptr);
        while (!m_Bundles.empty())
            Unload(m_Bundles.back());
        AssetBundleTestFixture::TearDown();
    }

    // The bundle's serialized file: the bundle object (local ID 1) naming one stored asset (local
    // ID 2, number 7), which is also the main asset and its own preload table. Unloads every
    // live object.
    std::string BundleFile(const std::string& path, const BundleOptions& options)
    {
        SerializedFileBuildOptions buildOptions;
        SerializedFileBuilder builder(path, buildOptions);
        AssetBundle& bundle = MakeBundle("test", {}, {});
        StoredAsset* asset = NewAsset("a", 7);
        bundle.m_PreloadTable.push_back(PPtr<Object>(asset->GetInstanceID()));
        AssetBundle::AssetInfo info;
        info.preloadIndex = 0;
        info.preloadSize = 1;
        info.asset = PPtr<Object>(asset->GetInstanceID());
        bundle.m_Container.insert(AssetBundle::AssetMap::value_type(kAssetKey, info));
        bundle.m_MainAsset = info;
        bundle.m_RuntimeCompatibility = options.compatibility;
        builder.AddObject(bundle, 1);
        builder.AddObject(*asset, 2);
        if (options.assetLayout != Hash128())
            builder.SetType(StoredAsset::GetClassIDStatic(), nullptr, options.assetLayout);
        if (options.scriptLayout != Hash128())
            builder.SetType(-1, nullptr, options.scriptLayout, StringToHash128(kScriptID));
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        UnloadAll();
        return std::string((const char*)bytes.data(), bytes.size());
    }
    std::vector<UInt8> Container(const BundleOptions& options, bool compressed)
    {
        const std::string first = options.firstName;
        std::vector<WebContainerFile> files = {{first, BundleFile(GetAbsoluteAssetBundlePrefix(first) + first, options)}};
        if (options.withResource)
            files.push_back({first + ".resource", "raw resource bytes"});
        WebContainerOptions container;
        container.compressed = compressed;
        return WriteWebContainer(files, container);
    }
    std::string WriteContainerFile(const char* name, const std::vector<UInt8>& bytes)
    {
        const std::string path = PathOf(name);
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if (f != nullptr)
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }
    AssetBundle* Keep(AssetBundle* bundle)
    {
        if (bundle != nullptr)
            m_Bundles.push_back(bundle);
        return bundle;
    }
    // What unloading a bundle does: unregisters and unmounts its files, gives back its archive
    // and destroys the bundle object (which gives back its stream).
    void Unload(AssetBundle* bundle)
    {
        m_Bundles.erase(std::remove(m_Bundles.begin(), m_Bundles.end(), bundle), m_Bundles.end());
        GetAssetBundleManager().UnloadAssetBundle(*bundle);
        const std::string prefix = GetAbsoluteAssetBundlePrefix("CAB-test");
        UnloadAssetBundleFileStreams({prefix + "CAB-test"});
        GetAssetBundleFileSystem()->RemovePath(prefix + "CAB-test");
        GetAssetBundleFileSystem()->RemovePath(prefix + "CAB-test.resource");
        if (bundle->m_ArchiveStorage != nullptr)
        {
            GetAssetBundleFileSystem()->RemoveArchive(bundle->m_ArchiveStorage);
            bundle->m_ArchiveStorage->Release();
            bundle->m_ArchiveStorage = nullptr;
        }
        UnloadObject(bundle);
    }
    static StoredAsset* MainAsset(AssetBundle& bundle)
    {
        return static_cast<StoredAsset*>(LoadMainObjectFromAssetBundle(bundle));
    }
    void SetBuildLayouts(const Hash128& assetLayout, const Hash128& scriptLayout)
    {
        BuildSettings* settings = static_cast<BuildSettings*>(ProduceNew(BuildSettings::GetClassIDStatic()));
        settings->runtimeClassHashes.push_unsorted(StoredAsset::GetClassIDStatic(), assetLayout);
        settings->scriptHashes.push_unsorted(StringToHash128(kScriptID), scriptLayout);
        settings->runtimeClassHashes.sort();
        settings->scriptHashes.sort();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    }

    static void ClearErrors() { s_Errors.clear(); }
    static std::string ErrorsText()
    {
        std::string text;
        for (const std::string& error : s_Errors)
            text += error + "\n";
        return text;
    }
    // The bundle object stored at local ID 1, linked to the stream and registered.
    static AssetBundle* InitializeForTest(const std::string& mainFilePath, const std::string& name,
                                          OrvexWebStream* stream, bool check)
    {
        PersistentManager& manager = GetPersistentManager();
        if (manager.GetClassIDFromPathAndFileID(mainFilePath, 1) != AssetBundle::GetClassIDStatic())
            return nullptr;
        AssetBundle* bundle =
            static_cast<AssetBundle*>((Object*)PPtr<Object>(manager.GetInstanceIDFromPathAndFileID(mainFilePath, 1)));
        if (bundle == nullptr)
            return nullptr;
        if (stream != nullptr)
        {
            bundle->m_WebStream = stream;
            stream->Retain();
            stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
        }
        GetAssetBundleManager().RegisterAssetBundle(*bundle);
        return bundle;
    }

    std::vector<AssetBundle*> m_Bundles;
};
} // namespace

TEST_F(AssetBundleFromContainerTest, AnUncompressedFileExtractsRegistersAndServesItsAsset)
{
    const std::string path = WriteContainerFile("bundle.orvex3d", Container(BundleOptions(), false));
    AssetBundle* bundle = Keep(ExtractAssetBundle(path));
    ASSERT_NE(nullptr, bundle) << ErrorsText();
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundle("test"));
    EXPECT_NE(nullptr, bundle->m_ArchiveStorage);
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
    StoredAsset* asset = MainAsset(*bundle);
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(7, asset->m_Number);
    EXPECT_EQ("text of a", asset->m_Text);

    // The same files again: refused, and the first bundle keeps working.
    ClearErrors();
    EXPECT_EQ(nullptr, ExtractAssetBundle(path));
    EXPECT_TRUE(LoggedErrorContaining(Format("The asset bundle '%s' can't be loaded because another asset bundle "
                                             "with the same files are already loaded.",
                                             path.c_str())));
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
}

TEST_F(AssetBundleFromContainerTest, FilesThatAreNotUncompressedBundlesAreRefused)
{
    struct Case
    {
        const char* file;
        std::vector<UInt8> bytes;
        std::string error;
    };
    BundleOptions level;
    level.firstName = "level0";
    const std::vector<UInt8> noise(64, 0x5a);
    const Case cases[] = {
        {"web.orvex3d", Container(BundleOptions(), true),
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'OrvexRaw', got "
         "'OrvexWeb'"},
        {"noise.orvex3d", noise, "Error while reading asset bundle header!"},
        {"level.orvex3d", Container(level, false), "The orvex3d file is not a valid asset bundle."},
    };
    for (const Case& c : cases)
    {
        ClearErrors();
        EXPECT_EQ(nullptr, ExtractAssetBundle(WriteContainerFile(c.file, c.bytes))) << c.file;
        EXPECT_TRUE(LoggedErrorContaining(c.error)) << c.file << ": " << ErrorsText();
    }
    EXPECT_EQ(nullptr, ExtractAssetBundle(PathOf("missing.orvex3d")));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
}

TEST_F(AssetBundleFromContainerTest, LayoutHashesAreCheckedAgainstTheBuildSettings)
{
    const Hash128 layout = StringToHash128("0123456789abcdef0123456789abcdef");
    const Hash128 other = StringToHash128("fedcba9876543210fedcba9876543210");
    struct Case
    {
        Hash128 assetLayout;  // stored in the file
        Hash128 scriptLayout; // stored in the file
        const char* error;    // null: accepted
    };
    const Case cases[] = {
        {layout, layout, nullptr},
        {other, layout, "contains run-time classes of incompatible version. Rebuild the AssetBundle to fix this error."},
        {layout, other, "references scripts that are not compatible with the currently loaded ones."},
    };
    std::vector<std::vector<UInt8>> containers;
    for (const Case& c : cases)
    {
        BundleOptions options;
        options.assetLayout = c.assetLayout;
        options.scriptLayout = c.scriptLayout;
        containers.push_back(Container(options, true));
    }
    SetBuildLayouts(layout, layout);
    for (const Case& c : cases)
    {
        const std::vector<UInt8>& container = containers[&c - cases];
        ClearErrors();
        AssetBundle* bundle = ExtractAssetBundle(container.data(), (int)container.size(), true);
        if (c.error == nullptr)
        {
            ASSERT_NE(nullptr, Keep(bundle)) << ErrorsText();
            Unload(bundle);
            continue;
        }
        EXPECT_EQ(nullptr, bundle);
        EXPECT_TRUE(LoggedErrorContaining("The asset bundle '<unknown>' could not be loaded because "));
        EXPECT_TRUE(LoggedErrorContaining(c.error)) << ErrorsText();
        // Nothing stays registered, so the same files load later.
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test"));
        // Without the check the same bytes are accepted.
        AssetBundle* unchecked = Keep(ExtractAssetBundle(container.data(), (int)container.size(), false));
        ASSERT_NE(nullptr, unchecked);
        Unload(unchecked);
    }
}

TEST_F(AssetBundleFromContainerTest, AStreamYieldsOneBundleAndItsResourceFileByPath)
{
    BundleOptions options;
    options.withResource = true;
    const std::vector<UInt8> container = Container(options, true);
    OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
    stream->Retain();
    stream->FeedDownloadData(container.data(), (int)container.size(), true);
    stream->WaitForThreadDecompression();
    AssetBundle* bundle = Keep(ExtractAssetBundle(stream, "<unknown>", true));
    ASSERT_NE(nullptr, bundle) << ErrorsText();
    EXPECT_EQ(bundle, ExtractAssetBundle(stream, "<unknown>", true));
    EXPECT_EQ(7, MainAsset(*bundle)->m_Number);
    // The resource file is not a serialized file, but it is read by its bundle path.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-test/CAB-test.resource"));
    dynamic_array<UInt8> resource(kMemTempAlloc);
    ASSERT_TRUE(ReadBufferFromFile(resource, "archive:/CAB-test/CAB-test.resource"));
    EXPECT_EQ("raw resource bytes", std::string((const char*)resource.data(), resource.size()));
    stream->Release();
}

TEST_F(AssetBundleFromContainerTest, CreateRequestsMakeTheBundleOnTheMainThread)
{
    const std::vector<UInt8> container = Container(BundleOptions(), true);
    AssetBundleCreateRequest* request = ORVEX_NEW(AssetBundleCreateRequest, kMemDefault)(container.data(),
                                                                                         (int)container.size());
    EXPECT_EQ(0, request->GetAssetBundleInstanceID());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(1.0f, request->GetProgress());
    AssetBundle* bundle = Keep(static_cast<AssetBundle*>(Object::IDToPointer(request->GetAssetBundleInstanceID())));
    ASSERT_NE(nullptr, bundle) << ErrorsText();
    EXPECT_EQ(7, MainAsset(*bundle)->m_Number);
    request->Release();

    // Bytes that are no container finish at once, without a bundle.
    const char archive[] = "OrvexArchive\0\0\0\0\6";
    ClearErrors();
    AssetBundleCreateRequest* refused =
        ORVEX_NEW(AssetBundleCreateRequest, kMemDefault)((const unsigned char*)archive, (int)sizeof(archive));
    EXPECT_TRUE(refused->IsDone());
    EXPECT_EQ(1.0f, refused->GetProgress());
    EXPECT_EQ(0, refused->GetAssetBundleInstanceID());
    EXPECT_TRUE(LoggedErrorContaining(
        "The asset bundle is incomplete and error happens when parsing the asset bundle header."));
    refused->Release();
}

TEST_F(AssetBundleFromContainerTest, AssetNamesAreListedOnceInContainerOrder)
{
    AssetBundle& bundle = MakeBundle("names", {}, {{"b", 0, 0, 0}, {"a", 0, 0, 0}, {"a", 0, 0, 0}});
    std::vector<OrvexStr> names;
    GetAllAssetNamesFromAssetBundle(bundle, names);
    EXPECT_EQ((std::vector<OrvexStr>{"a", "b"}), names);
    EXPECT_EQ(nullptr, LoadMainObjectFromAssetBundle(bundle));
}
