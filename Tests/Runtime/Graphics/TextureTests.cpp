/*
 * Checks the shared texture code: which mip levels an upload skips, when it sends a dummy pixel
 * instead, when a setter reaches the device, and how ids map back to textures. The fixture
 * installs a device that lists uploads and settings calls, and the tests compare those lists with
 * worked-out pointers, sizes and counts. Device, graphics caps and anisotropy limits are global,
 * so each test starts from a new device and TearDown resets the rest.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Only the pointer is kept, not the pixels, so a test can check exactly where in its own buffer
// the upload began.
struct TextureBaseUpload
{
    const unsigned char* data;
    int dataSize, width, height, mipCount;
    TextureFormat format;
    unsigned flags;
};

// Keeps the uploads and the anisotropy of each settings call.
class TextureBaseDevice : public RecordingGfxDevice
{
  public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data,
                         int dataSize, int width, int height, TextureFormat format, int mipCount,
                         unsigned flags, TextureUsageMode usage, TextureColorSpace space) override
    {
        uploads.push_back({data, dataSize, width, height, mipCount, format, flags});
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, bool hasMipMap,
                          TextureColorSpace colorSpace) override
    {
        // One entry per call, so the list's size tells how often settings were applied.
        anisoLevels.push_back(anisoLevel);
    }
    std::vector<TextureBaseUpload> uploads;
    std::vector<int> anisoLevels;
};

// A minimal concrete Texture. Its upload and unload do nothing, so the settings calls seen come
// from the setters under test.
class TextureBaseTexture : public Texture
{
  public:
    TextureBaseTexture()
        : Texture(kMemTexture, kObjectCreationNormal)
    {
    }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    int CountMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
};

class TextureBaseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Device = ORVEX_NEW(TextureBaseDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        gGraphicsCaps.maxTextureSize = 2048;
    }
    void TearDown() override
    {
        // Textures are locals of the test body and are already destroyed here, so they do not
        // outlive the device.
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        LogCapture quiet;
        TextureSettings::SetAnisoLimits(1, 16);
    }
    // A full chain of RGBA32 levels.
    static std::vector<UInt8> Chain(int size, int levels)
    {
        // For size 32 and 6 levels this is 4 * (1024 + 256 + 64 + 16 + 4 + 1) = 5460 bytes.
        size_t bytes = 0;
        for (int i = 0; i < levels; ++i)
            bytes += CalculateImageSize(std::max(size >> i, 1), std::max(size >> i, 1), kTexFormatRGBA32);
        return std::vector<UInt8>(bytes, 0x11);
    }
    TextureBaseDevice* m_Device = nullptr;
};

TEST_F(TextureBaseTest, MasterLimitKeepsSidesOfEightAndTheMaximumSize)
{
    struct Case
    {
        int levelsToSkip, size, mipCount, maxSize;
        int width, skipped;
        bool fits;
    };
    // Skipping stops at a side of 8, so 16 loses one level of the two asked for and 8 loses none.
    // A chain of 3 loses 2 at most, since one level must be left. 4096 drops a level unasked to
    // reach 2048; with a single level there is nothing to drop, so the call returns false and the
    // size stays.
    const Case cases[] = {
        {2, 32, 6, 2048, 8, 2, true},       {2, 16, 5, 2048, 8, 1, true},
        {2, 8, 4, 2048, 8, 0, true},        {5, 256, 3, 2048, 64, 2, true},
        {0, 4096, 13, 2048, 2048, 1, true}, {0, 4096, 1, 2048, 4096, 0, false}, // one level above the maximum
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.maxTextureSize = c.maxSize;
        // A made-up address: the function may move the pointer but must not read through it.
        const UInt8* start = reinterpret_cast<const UInt8*>(16);
        const UInt8* data = start;
        int width = c.size, height = c.size, skipped = -1;
        EXPECT_EQ(c.fits, SkipMipLevelsForTextureUpload(c.levelsToSkip, kTexFormatRGBA32, c.mipCount, data,
                                                        width, height, skipped))
            << c.size;
        EXPECT_EQ(c.width, width) << c.size;
        EXPECT_EQ(c.width, height) << c.size;
        EXPECT_EQ(c.skipped, skipped) << c.size;
        size_t advanced = 0;
        for (int i = 0; i < c.skipped; ++i)
            advanced += CalculateImageSize(c.size >> i, c.size >> i, kTexFormatRGBA32);
        EXPECT_EQ(advanced, (size_t)(data - start)) << c.size;
    }
}

TEST_F(TextureBaseTest, UploadSkipsLevelsOrSendsTheDummyPixel)
{
    const std::vector<UInt8> chain = Chain(32, 6);
    UploadTexture2DData(TextureID(20), chain.data(), chain.size(), 32, 32, 6, kTexFormatRGBA32, 5,
                        kTexUsageNone, kTexColorSpaceLinear, 2);
    ASSERT_EQ(1u, m_Device->uploads.size());
    // Refers into the vector, which the next upload may reallocate, so its checks come first.
    const TextureBaseUpload& scaled = m_Device->uploads[0];
    // 4096 + 1024 = 5120 bytes are skipped; the 340 left hold the levels of side 8, 4, 2 and 1.
    const int skippedBytes = 32 * 32 * 4 + 16 * 16 * 4;
    EXPECT_EQ(chain.data() + skippedBytes, scaled.data);
    EXPECT_EQ((int)chain.size() - skippedBytes, scaled.dataSize);
    EXPECT_EQ(8, scaled.width);
    EXPECT_EQ(4, scaled.mipCount);
    EXPECT_EQ(5u, scaled.flags);

    // Too large for the device, and a chain longer than its data.
    gGraphicsCaps.maxTextureSize = 16;
    UploadTexture2DData(TextureID(21), chain.data(), chain.size(), 32, 32, 1, kTexFormatRGBA32, 1,
                        kTexUsageNone, kTexColorSpaceLinear, 0);
    // Raised again so that the next call falls back only because 100 bytes are too few for a chain
    // of 5460.
    gGraphicsCaps.maxTextureSize = 2048;
    UploadTexture2DData(TextureID(22), chain.data(), 100, 32, 32, 6, kTexFormatRGBA32, 1, kTexUsageNone,
                        kTexColorSpaceLinear, 2);
    ASSERT_EQ(3u, m_Device->uploads.size());
    for (int i = 1; i < 3; ++i)
    {
        const TextureBaseUpload& dummy = m_Device->uploads[i];
        EXPECT_EQ(kDummyTextureData, dummy.data);
        EXPECT_EQ(4, dummy.dataSize);
        EXPECT_EQ(1, dummy.width);
        EXPECT_EQ(1, dummy.mipCount);
        // The dummy brings its own format along with its size; the RGBA32 asked for is not passed
        // on.
        EXPECT_EQ(kTexFormatARGB32, dummy.format);
    }
    const UInt8 expected[4] = {0xFF, 0x80, 0x80, 0xFF};
    EXPECT_EQ(0, memcmp(expected, kDummyTextureData, 4));
}

TEST_F(TextureBaseTest, SettersApplyOnlyOnChange)
{
    TextureBaseTexture texture;
    texture.SetFilterMode(kTexFilterNearest);
    texture.SetFilterMode(kTexFilterNearest);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetAnisoLevel(4);
    texture.SetAnisoLevel(4);
    texture.SetMipMapBias(0.5f);
    texture.SetMipMapBias(0.5f);
    texture.SetUsageMode(kTexUsageLightmapRGBM);
    texture.SetUsageMode(kTexUsageLightmapRGBM);
    texture.SetStoredColorSpace(kTexColorSpaceSRGB);
    texture.SetStoredColorSpace(kTexColorSpaceSRGB);
    // Six setters called twice give six calls: the first call changes the value and applies it,
    // the repeat does nothing.
    EXPECT_EQ(6u, m_Device->anisoLevels.size());
    texture.SetUsageModeNoDirtyNoApply(kTexUsageNone);
    EXPECT_EQ(6u, m_Device->anisoLevels.size());
    EXPECT_EQ(0.5f, texture.GetMipMapBias());
}

TEST_F(TextureBaseTest, AnisotropyLimits)
{
    TextureBaseTexture texture;
    texture.SetAnisoLevel(4); // bilinear
    Texture::SetGlobalAnisoLimits(-1, -1);
    // TearDown does not reset this limit, so the test puts it back itself at the end.
    const int previous = Texture::GetAnisoLimit();
    Texture::SetAnisoLimit(2);
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(9, minAniso);
    EXPECT_EQ(16, maxAniso);
    // Limit 2 brings in the global range, which raises level 4 to 9. Limit 0 turns anisotropy off,
    // and limit 1 leaves the texture its own level 4.
    EXPECT_EQ(9, texture.GetSettings().GetAniso());
    Texture::SetAnisoLimit(0);
    EXPECT_EQ(1, texture.GetSettings().GetAniso());
    Texture::SetAnisoLimit(1);
    EXPECT_EQ(4, texture.GetSettings().GetAniso());
    // Unchanged global limits do not re-apply.
    const size_t applied = m_Device->anisoLevels.size();
    Texture::SetGlobalAnisoLimits(9, 16);
    EXPECT_EQ(applied, m_Device->anisoLevels.size());
    Texture::SetAnisoLimit(previous);
}

TEST_F(TextureBaseTest, IDMapEntriesGoWithTheTexture)
{
    TextureBaseTexture texture;
    // Copied before the cleanup, which makes the texture's own id invalid and would leave nothing
    // to look up by.
    const TextureID id = texture.GetTextureID();
    // The map is static and holds plain pointers, so an entry left behind would outlive this local
    // texture.
    Texture::s_TextureIDMap[id] = &texture;
    EXPECT_EQ(&texture, Texture::LookupByTextureID(id));
    texture.MainThreadCleanup();
    EXPECT_EQ(nullptr, Texture::LookupByTextureID(id));
    EXPECT_FALSE(texture.GetTextureID().IsValid());
}
} // namespace
