#include "Runtime/Geometry/TextureAtlas.h"

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
class UploadCountingDevice : public RecordingGfxDevice
{
  public:
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int width, int height,
                         TextureFormat format, int, unsigned, TextureUsageMode, TextureColorSpace) override
    {
        uploads.push_back({width, height, (int)format});
    }
    std::vector<std::vector<int>> uploads;
};

class TextureAtlasTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.maxTextureSize = 4096;
        m_Device = ORVEX_NEW(UploadCountingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = m_Caps;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // A texture of one colour (uncompressed) or of one repeated block (DXT).
    static Texture2D* NewTexture(int width, int height, TextureFormat format, bool mipMaps, UInt8 fill)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? 1 : 0, 1, 0));
        memset(texture->GetRawImageData(), fill, (size_t)texture->GetSharedTextureData()->GetImageSize());
        return texture;
    }
    static Texture2D* NewAtlas() { return CreateTexture2DFromCode(kMemBaseObject); }

    GraphicsCaps m_Caps;
    UploadCountingDevice* m_Device = nullptr;
};

bool RectsEqual(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(TextureAtlasTest, SizesFollowTheAreaAndThePixelsLandInPlace)
{
    struct Case
    {
        int count;         // 256 x 256 RGBA32 textures
        int width, height; // the atlas
    };
    for (const Case& c : {Case{1, 256, 256}, Case{2, 512, 256}, Case{3, 512, 512}})
    {
        std::vector<Texture2D*> textures;
        for (int i = 0; i < c.count; ++i)
            textures.push_back(NewTexture(256, 256, kTexFormatRGBA32, false, (UInt8)(40 * (i + 1))));
        std::vector<Rectf> rects((size_t)c.count);
        Texture2D* atlas = NewAtlas();
        ASSERT_TRUE(PackTextureAtlas(atlas, 2048, c.count, textures.data(), rects.data(), 0, 0));
        EXPECT_EQ(c.width, atlas->GetDataWidth());
        EXPECT_EQ(c.height, atlas->GetDataHeight());
        EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
        for (int i = 0; i < c.count; ++i)
        {
            const Rectf& r = rects[(size_t)i];
            EXPECT_EQ(256.0f / c.width, r.width);
            EXPECT_EQ(256.0f / c.height, r.height);
            ColorRGBA32 pixel;
            ASSERT_TRUE(atlas->GetPixels((int)(r.x * c.width) + 255, (int)(r.y * c.height) + 255, 1, 1, 0,
                                         &pixel, 0));
            EXPECT_EQ(ColorRGBA32((UInt8)(40 * (i + 1)), (UInt8)(40 * (i + 1)), (UInt8)(40 * (i + 1)),
                                  (UInt8)(40 * (i + 1))),
                      pixel);
        }
        if (c.count == 1)
        {
            EXPECT_TRUE(RectsEqual(Rectf(0.0f, 0.0f, 1.0f, 1.0f), rects[0]));
        }
        if (c.count == 3)
        {
            // The rest of the atlas is cleared to zero.
            ColorRGBA32 corner;
            ASSERT_TRUE(atlas->GetPixels(511, 511, 1, 1, 0, &corner, 0));
            EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), corner);
        }
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(TextureAtlasTest, CompressedInputsKeepBlocksAlignedAndDXT1BecomesDXT5)
{
    // Odd sizes: the placements must still fall on whole blocks.
    Texture2D* dxt1 = NewTexture(12, 12, kTexFormatDXT1, false, 0x11);
    Texture2D* dxt5 = NewTexture(6, 10, kTexFormatDXT5, false, 0x22);
    Texture2D* small = NewTexture(8, 4, kTexFormatDXT1, false, 0x33);
    Texture2D* textures[] = {dxt1, dxt5, small};
    Rectf rects[3];
    Texture2D* atlas = NewAtlas();
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 3, textures, rects, 1, 0));
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    const int width = atlas->GetDataWidth(), height = atlas->GetDataHeight();
    const UInt8* pixels = atlas->GetSharedTextureData()->GetData();
    const int blocksX = (width + 3) / 4;
    for (int i = 0; i < 3; ++i)
    {
        const float x = rects[i].x * width, y = rects[i].y * height;
        EXPECT_EQ(0.0f, std::fmod(x, 4.0f)) << i;
        EXPECT_EQ(0.0f, std::fmod(y, 4.0f)) << i;
        const UInt8* block = pixels + ((size_t)(y / 4) * blocksX + (size_t)(x / 4)) * 16;
        if (textures[i]->GetTextureFormat() == kTexFormatDXT1)
        {
            // An opaque alpha block, then the colour block.
            EXPECT_EQ(std::vector<UInt8>(8, 0xFF), std::vector<UInt8>(block, block + 8)) << i;
            EXPECT_EQ(std::vector<UInt8>(8, i == 0 ? 0x11 : 0x33), std::vector<UInt8>(block + 8, block + 16))
                << i;
        }
        else
            EXPECT_EQ(std::vector<UInt8>(16, 0x22), std::vector<UInt8>(block, block + 16)) << i;
    }

    // DXT1 alone stays DXT1; any uncompressed texture makes the atlas ARGB32.
    Texture2D* onlyDXT1[] = {dxt1, small};
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, onlyDXT1, rects, 0, 0));
    EXPECT_EQ(kTexFormatDXT1, atlas->GetTextureFormat());
    Texture2D* mixed[] = {dxt5, NewTexture(4, 4, kTexFormatRGB24, false, 0x44)};
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, mixed, rects, 0, 0));
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(TextureAtlasTest, MipMapsAndChainsOfCompressedLevels)
{
    // Both with chains: a DXT5 atlas with a chain, each level's blocks copied while aligned.
    Texture2D* a = NewTexture(16, 16, kTexFormatDXT5, true, 0x55);
    Texture2D* b = NewTexture(16, 16, kTexFormatDXT5, true, 0x66);
    Texture2D* pair[] = {a, b};
    Rectf rects[2];
    Texture2D* atlas = NewAtlas();
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, pair, rects, 0, 0));
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    ASSERT_TRUE(atlas->HasMipMap());
    ASSERT_EQ(32, atlas->GetDataWidth());
    ASSERT_EQ(16, atlas->GetDataHeight());
    // Level 1 is 16 x 8: one block row of four blocks; the texture at x = 16 lands in block 2.
    const UInt8* level1 =
        atlas->GetSharedTextureData()->GetData() + CalculateMipMapOffset(32, 16, kTexFormatDXT5, 1);
    const int second = rects[0].x == 0.0f ? 1 : 0;
    EXPECT_EQ(second == 1 ? 0x66 : 0x55, level1[2 * 16]);
    EXPECT_EQ(second == 1 ? 0x55 : 0x66, level1[0]);
    // Level 3 (4 x 2) is not copied: the node (16 wide) has halved below 8.
    const UInt8* level3 =
        atlas->GetSharedTextureData()->GetData() + CalculateMipMapOffset(32, 16, kTexFormatDXT5, 3);
    EXPECT_EQ(0, level3[0]);

    // One texture with a chain and one without: uncompressed, with mip maps.
    Texture2D* plain = NewTexture(16, 16, kTexFormatDXT5, false, 0x77);
    Texture2D* uneven[] = {a, plain};
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, uneven, rects, 0, 0));
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_TRUE(atlas->HasMipMap());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(TextureAtlasTest, LargeTexturesShrinkAndHopelessOnesGiveUp)
{
    // Wider than the maximum: halved to fit, and the atlas is uncompressed.
    Texture2D* wide = NewTexture(64, 8, kTexFormatDXT1, false, 0);
    Rectf rect;
    Texture2D* atlas = NewAtlas();
    ASSERT_TRUE(PackTextureAtlas(atlas, 16, 1, &wide, &rect, 0, 0));
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_EQ(16, atlas->GetDataWidth());
    EXPECT_EQ(8, atlas->GetDataHeight());
    EXPECT_TRUE(RectsEqual(Rectf(0.0f, 0.0f, 1.0f, 1.0f), rect));

    // Three 8 x 8 textures do not fit an 8 x 8 maximum until reduced (to 6, then 4).
    std::vector<Texture2D*> three = {NewTexture(8, 8, kTexFormatRGBA32, false, 1),
                                     NewTexture(8, 8, kTexFormatRGBA32, false, 2),
                                     NewTexture(8, 8, kTexFormatRGBA32, false, 3)};
    Rectf rects[5];
    ASSERT_TRUE(PackTextureAtlas(atlas, 8, 3, three.data(), rects, 0, 0));
    EXPECT_EQ(8, atlas->GetDataWidth());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.5f, rects[i].width) << i;

    // A negative padding packs as none: the rectangles do not overlap.
    Rectf two[2];
    ASSERT_TRUE(PackTextureAtlas(atlas, 64, 2, three.data(), two, -6, 0));
    EXPECT_TRUE(two[0].x + two[0].width <= two[1].x || two[1].x + two[1].width <= two[0].x ||
                two[0].y + two[0].height <= two[1].y || two[1].y + two[1].height <= two[0].y);

    // Textures below 5 pixels never shrink: five 4 x 4 ones in 8 x 8 give up, silently.
    std::vector<Texture2D*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(NewTexture(4, 4, kTexFormatRGBA32, false, 0));
    EXPECT_FALSE(PackTextureAtlas(atlas, 8, 5, five.data(), rects, 0, 0));
    EXPECT_TRUE(s_Errors.empty());
}

// Atlases of a class that takes only square sizes.
class CubemapAtlasTest : public TextureAtlasTest
{
  protected:
    void SetUp() override
    {
        InstallCubemapClass();
        TextureAtlasTest::SetUp();
    }
    void TearDown() override
    {
        TextureAtlasTest::TearDown();
        g_RegisterClassCubemap = nullptr;
    }
};

TEST_F(CubemapAtlasTest, AnAtlasThatRefusesItsSizeSaysSoAndKeepsTheRectangles)
{
    // Five 4 x 4 textures pack into 8 x 16, which a cube map refuses.
    std::vector<Texture2D*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(NewTexture(4, 4, kTexFormatRGBA32, false, (UInt8)i));
    Rectf rects[5];
    Cubemap* square = ORVEX_NEW(Cubemap, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(square);
    EXPECT_FALSE(PackTextureAtlas(square, 2048, 5, five.data(), rects, 0, 0));
    EXPECT_TRUE(LoggedErrorContaining("Cubemap faces must be square"));
    EXPECT_TRUE(LoggedErrorContaining("Unable to init atlas texture"));
    EXPECT_EQ(nullptr, square->GetSharedTextureData());
    // The rectangles already hold their places in the 8 x 16 atlas.
    for (const Rectf& r : rects)
    {
        EXPECT_EQ(0.5f, r.width);
        EXPECT_EQ(0.25f, r.height);
    }
    // The same textures in a 2D atlas pack at that size.
    Texture2D* atlas = NewAtlas();
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 5, five.data(), rects, 0, 0));
    EXPECT_EQ(8, atlas->GetDataWidth());
    EXPECT_EQ(16, atlas->GetDataHeight());
}

TEST_F(TextureAtlasTest, SimplePackingSharesRectanglesAndUploads)
{
    Texture2D* a = NewTexture(32, 32, kTexFormatRGBA32, false, 9);
    Texture2D* b = NewTexture(16, 16, kTexFormatRGBA32, false, 8);
    Texture2D* noPixels = CreateTexture2DFromCode(kMemBaseObject);
    noPixels->SetName("Streamed");
    Texture2D* list[] = {a, nullptr, b, a, noPixels};
    Rectf rects[5];
    Texture2D* atlas = NewAtlas();
    ASSERT_TRUE(PackTextureAtlasSimple(atlas, 2048, 5, list, rects, 2, true, true));
    EXPECT_TRUE(RectsEqual(rects[0], rects[3]));
    EXPECT_TRUE(RectsEqual(Rectf(0.0f, 0.0f, 0.0f, 0.0f), rects[1]));
    EXPECT_FALSE(RectsEqual(rects[0], rects[2]));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ(
        "Could not read texture data for texture 'Streamed'. Make sure that Read/Write access is enabled in "
        "the texture importer advanced settings\n",
        s_Errors[0]);
    // Uploaded, and without readability its CPU copy went with the upload.
    ASSERT_EQ(1u, m_Device->uploads.size());
    EXPECT_EQ(kTexFormatARGB32, m_Device->uploads[0][2]);
    EXPECT_FALSE(atlas->IsReadable());
    EXPECT_EQ(nullptr, atlas->GetSharedTextureData());

    // The device's largest texture bounds the atlas too.
    gGraphicsCaps.maxTextureSize = 16;
    Texture2D* again = NewAtlas();
    Texture2D* big[] = {a};
    ASSERT_TRUE(PackTextureAtlasSimple(again, 2048, 1, big, rects, 0, false, false));
    EXPECT_EQ(16, again->GetDataWidth());
    EXPECT_EQ(1u, m_Device->uploads.size());
}

TEST_F(TextureAtlasTest, NodesSplitAroundPlacementsAndAlignToBlocks)
{
    TextureAtlas::Node root(0.0f, 0.0f, 16.0f, 16.0f);
    TextureAtlas::Node* first = root.Insert(6.0f, 5.0f, 0.0f, true);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(RectsEqual(Rectf(0.0f, 0.0f, 6.0f, 5.0f), first->rect));
    // The next one starts on the next multiple of 4.
    TextureAtlas::Node* second = root.Insert(6.0f, 5.0f, 0.0f, true);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0.0f, std::fmod(second->rect.x, 4.0f));
    EXPECT_EQ(0.0f, std::fmod(second->rect.y, 4.0f));
    EXPECT_FALSE(second->rect.x == 0.0f && second->rect.y == 0.0f);
    EXPECT_EQ(nullptr, root.Insert(17.0f, 1.0f, 0.0f, false));
    EXPECT_EQ(nullptr, root.Insert(NAN, 1.0f, 0.0f, false));
    EXPECT_EQ(nullptr, root.Insert(INFINITY, 1.0f, 0.0f, false));
}

TEST_F(TextureAtlasTest, PackAtlasesSpreadsScalesAndRefuses)
{
    dynamic_array<Vector2f> sizes(kMemTempAlloc);
    for (const Vector2f& size : {Vector2f(60, 60), Vector2f(60, 60), Vector2f(300, 100), Vector2f(0, 0),
                                 Vector2f(40, 40), Vector2f(NAN, 5)})
        sizes.push_back(size);
    dynamic_array<Vector2f> offsets(kMemTempAlloc);
    dynamic_array<int> indices(kMemTempAlloc);
    int atlasCount = -1;
    ASSERT_TRUE(PackAtlases(sizes, 100, 100, 0, offsets, indices, atlasCount, nullptr));
    EXPECT_EQ(3, atlasCount);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 0, 0}), std::vector<int>(indices.begin(), indices.end()));
    // The large one is scaled in the caller's array to touch its own atlas.
    EXPECT_EQ(100.0f, sizes[2].x);
    EXPECT_NEAR(100.0f / 3.0f, sizes[2].y, 1e-4f);
    EXPECT_EQ(0.0f, offsets[3].x);
    EXPECT_EQ(0.0f, offsets[3].y);
    EXPECT_EQ(60.0f, offsets[4].x + offsets[4].y);

    // Zero or negative sides and a negative padding fail; an empty list has no atlases.
    EXPECT_FALSE(PackAtlases(sizes, 0, 100, 0, offsets, indices, atlasCount, nullptr));
    EXPECT_FALSE(PackAtlases(sizes, 100, -1, 0, offsets, indices, atlasCount, nullptr));
    EXPECT_FALSE(PackAtlases(sizes, 100, 100, -1, offsets, indices, atlasCount, nullptr));
    dynamic_array<Vector2f> none(kMemTempAlloc);
    EXPECT_TRUE(PackAtlases(none, 100, 100, 0, offsets, indices, atlasCount, nullptr));
    EXPECT_EQ(0, atlasCount);
    EXPECT_TRUE(offsets.empty());

    // Padding keeps a rectangle out even of an empty atlas: scaled, it goes in without padding.
    dynamic_array<Vector2f> one(kMemTempAlloc);
    one.push_back(Vector2f(90, 90));
    ASSERT_TRUE(PackAtlases(one, 100, 100, 20, offsets, indices, atlasCount, nullptr));
    EXPECT_EQ(1, atlasCount);
    EXPECT_EQ(100.0f, one[0].x);
    EXPECT_EQ(100.0f, one[0].y);

    std::atomic<bool> abort(true);
    EXPECT_FALSE(PackAtlases(sizes, 100, 100, 0, offsets, indices, atlasCount, &abort));
}
} // namespace
