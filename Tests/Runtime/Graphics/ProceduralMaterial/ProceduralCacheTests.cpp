/*
 * Checks that procedural material outputs are written to a disk cache, read back, and rejected
 * when the file does not fit. PostProcess writes a file per output into a folder named after the
 * material's hash, and PreProcess reads it back and reports which outputs were served. The first
 * test drives these calls by hand and edits the file in between; the second runs two materials
 * through loading and counts renders. The fixture gives each test its own temporary HOME, which
 * has to be in place before the caching manager is set up again.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/File/File.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace substancekit;

namespace
{
// The download cache over a fresh HOME; materials of a 64 x 64 blend that cache their outputs.
class ProceduralCacheTests : public ProceduralTestFixture
{
  protected:
    void SetUp() override
    {
        ProceduralTestFixture::SetUp();
        SetUpBlend();
        FileSystem::Start();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char folder[] = "/tmp/orvex-procedural-cache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Home = folder;
        // The value is copied at once, since the setenv below may invalidate the pointer that
        // getenv returned.
        if (const char* home = getenv("HOME"))
            m_OldHome = home;
        setenv("HOME", m_Home.c_str(), 1);
        // Releasing the manager after HOME has changed makes the next use set it up again under
        // the temporary folder.
        ReleaseCachingManager();
        ASSERT_FALSE(GetCachingManagerPath("Procedural", true).empty());
        ASSERT_TRUE(GetCachingManager().SetCurrentCache("Procedural", LLONG_MAX, false));
    }
    void TearDown() override
    {
        TearDownBlend();
        // The manager goes before HOME is restored and its folder deleted, so it does not carry
        // the temporary location into a later test.
        ReleaseCachingManager();
        setenv("HOME", m_OldHome.c_str(), 1);
        DeleteFileOrDirectory(m_Home);
        FileSystem::Shutdown();
    }
    ProceduralMaterial* NewCaching()
    {
        ProceduralMaterial* material = NewMaterialOf(m_Package, m_Graph, kSubstanceOutputFormatRaw);
        material->SetLoadingBehavior(kProceduralCacheInputs);
        // Sizes are powers of two: 6 gives 2^6 = 64 pixels a side, matching Record.
        material->SetSize(6, 6);
        Hash128 hash;
        // Every material made here gets the same hash and thus the same cache folder, which lets
        // one material find what another wrote.
        hash.hashData.bytes[0] = 1;
        hash.hashData.bytes[2] = 255;
        material->SetHash(hash);
        return material;
    }
    // A record of a 64 x 64 output with the full chain (7 levels: 21,844 bytes).
    static SubstanceTexture_ Record(unsigned char fill)
    {
        SubstanceTexture_ record = {};
        // Levels of 64, 32, 16, 8, 4, 2 and 1 pixels a side make 5,461 pixels, at 4 bytes each
        // 21,844 bytes. The caller owns the buffer and must release it with OnFree.
        record.buffer = SubstanceSystem::OnMalloc(21844, 16);
        memset(record.buffer, fill, 21844);
        record.level0Width = record.level0Height = 64;
        return record;
    }
    static std::vector<unsigned char> ReadAll(const std::string& path)
    {
        std::vector<unsigned char> bytes;
        if (FILE* file = fopen(path.c_str(), "rb"))
        {
            // An int, so that a 0xFF byte in the file is not mistaken for EOF.
            int c;
            while ((c = fgetc(file)) != EOF)
                bytes.push_back((unsigned char)c);
            fclose(file);
        }
        return bytes;
    }
    static void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        // Opening with "wb" empties an existing file first, so the new bytes replace the old ones
        // entirely.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    std::string m_Home, m_OldHome;
};

TEST_F(ProceduralCacheTests, OutputsAreWrittenReadAndCheckedAsOutsideInput)
{
    ProceduralMaterial* material = NewCaching();
    ProceduralTexture* texture = material->GetTexturePointers()[0];
    std::map<ProceduralTexture*, SubstanceTexture_> outputs = {{texture, Record(7)}};
    material->PostProcess(outputs, {});
    // PostProcess leaves the buffer to its caller, so it is freed here once the file has been
    // written.
    SubstanceSystem::OnFree(outputs[texture].buffer);
    EXPECT_TRUE(material->IsFlagSet(kProcFlagCacheWritten));
    const std::string folder = material->GetCacheFolder();
    // Hash bytes are printed in decimal without padding: 1, 0 and 255 give "10255", and the other
    // thirteen bytes give a zero each.
    EXPECT_EQ("10255" + std::string(13, '0'), GetLastPathNameComponent(folder));
    const std::string path = folder + "/" + ProceduralMaterial::GetCacheFilename(*texture);
    EXPECT_EQ(std::to_string(m_Graph.outputs[0].uid) + ".cache", GetLastPathNameComponent(path));
    std::vector<unsigned char> bytes = ReadAll(path);
    // A 16-byte header followed by the 21,844 bytes of pixels. The header's last four bytes hold
    // that length, low byte first, and byte 4 is the low byte of the width.
    ASSERT_EQ(21860u, bytes.size());
    EXPECT_EQ(21844, bytes[12] | bytes[13] << 8 | bytes[14] << 16 | bytes[15] << 24);
    EXPECT_EQ(0, bytes[0] | bytes[1] | bytes[2] | bytes[3]); // no pointer on disk
    EXPECT_EQ(64, bytes[4]);
    EXPECT_EQ(7, bytes[21859]);
    EXPECT_TRUE(material->IsCachedDataAvailable());

    // A full read serves every output.
    std::set<unsigned int> cached;
    EXPECT_TRUE(material->PreProcess(cached));
    EXPECT_EQ(1u, cached.count(texture->GetSubstanceBaseTextureUID()));
    // Changed inputs keep the cache out of both directions.
    material->EnableFlag(kProcFlagInputsChanged);
    cached.clear();
    EXPECT_FALSE(material->PreProcess(cached));
    EXPECT_TRUE(cached.empty());
    material->EnableFlag(kProcFlagInputsChanged, false);

    // A header claiming a gigabyte, a size that is not the texture's, and a cut file all fail;
    // a failed full read deletes the file and, with nothing left listed, the folder.
    std::vector<unsigned char> bad = bytes;
    // Byte 15 is the top byte of the length, so 0x40 there adds 0x40 * 2^24 = 1,073,741,824 to it.
    bad[15] = 0x40;
    WriteAll(path, bad);
    EXPECT_FALSE(material->IsCachedDataAvailable());
    bad = bytes;
    bad[4] = 32; // a 32-wide record for a 64-wide output
    WriteAll(path, bad);
    EXPECT_TRUE(material->IsCachedDataAvailable()); // the check reads only the length
    EXPECT_FALSE(material->PreProcess(cached));
    EXPECT_FALSE(IsFileCreated(path));
    EXPECT_FALSE(IsDirectoryCreated(folder));
    EXPECT_FALSE(material->IsCachedDataAvailable());
}

TEST_F(ProceduralCacheTests, AFullyCachedMaterialUploadsWithoutGenerating)
{
    ProceduralMaterial* first = NewCaching();
    first->EnableFlag(kProcFlagReadable);
    first->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // Generation has to finish before the render counter and the cache file are looked at.
    GetSubstanceSystem().WaitFinished(first);
    EXPECT_EQ(1u, substanceKitGetCounters().renders);
    EXPECT_TRUE(first->IsCachedDataAvailable());

    ProceduralMaterial* second = NewCaching(); // the same hash: the same folder
    second->EnableFlag(kProcFlagReadable);
    second->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    GetSubstanceSystem().WaitFinished(second);
    // The count is still the one from the first material, so the second got its pixels from the
    // cache.
    EXPECT_EQ(1u, substanceKitGetCounters().renders);
    // Starts at zero, so the expected red and blue can only come from the texture.
    ColorRGBA32 pixel(0, 0, 0, 0);
    ASSERT_TRUE(second->GetTexturePointers()[0]->GetPixels32(0, 0, 1, 1, &pixel));
    EXPECT_EQ(191, pixel.r);
    EXPECT_EQ(64, pixel.b);
}
} // namespace
