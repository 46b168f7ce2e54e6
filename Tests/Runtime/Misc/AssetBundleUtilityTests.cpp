#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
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
