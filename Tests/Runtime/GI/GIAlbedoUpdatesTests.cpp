/*
 * Checks how an emission colour reaches a system's emissive texels, at three depths: the kit
 * function on hand-made buffers, FastUpdateEmissive on a loaded record, and the same call through
 * the engine interface. The kit test works without a fixture; the others call Load first, which
 * writes the cache files and loads the scene, and then read texels back through Record. On the
 * engine path the albedo version is compared after a GISceneManager update. The active colour
 * space is global state that decides which bytes are expected.
 */
#include "PlatformDependent/Linux/GIKit/KitAlbedo.h"
#include "Runtime/GI/Enlighten/EnlightenAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/Runtime/GI/GIBlockCacheFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class GIAlbedoUpdates : public GIBlockCacheTest
{
  protected:
    void TearDown() override
    {
        // The query is global, so it is reset here as well; a test that stops at a failed ASSERT
        // would otherwise leave linear space on for the next one.
        SetActiveColorSpaceQuery(nullptr);
        GIBlockCacheTest::TearDown();
    }
    // The row length of 4 is the albedo width that Load writes. Texel (3, 3) is number 15 and
    // starts at byte 60.
    const UInt8* Emissive(int x, int y) { return Record()->GetEmissiveTextureData() + (y * 4 + x) * 4; }
};

ColorSpace GIAlbedoUpdatesLinear()
{
    return kLinearColorSpace;
}

// The kit alone: RGBM by range, the instance's texels only, texels outside the buffer skipped.
TEST(GIAlbedoUpdatesKit, PaintsTheInstancesTexelsInRGBMOfTheGivenRange)
{
    Enlighten::TextureAlbedoWorkspaceMaterialData data;
    data.albedoWidth = data.albedoHeight = 4;
    data.instances.resize(2);
    data.instances[0].guid.bytes[0] = 1;
    data.instances[0].texels.resize(2);
    data.instances[0].texels[1].x = 3;
    data.instances[0].texels[1].y = 3;
    data.instances[1].guid.bytes[0] = 2;
    data.instances[1].texels.resize(1);
    data.instances[1].texels[0].x = 1;
    // The size is worked out from the data, so the instances and their texels have to be in place
    // first.
    std::vector<UInt8> workspace(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&data));
    // The fill value 7 marks untouched bytes. The buffers are not refilled between the cases
    // below, so a 7 that survives was left alone by the calls so far.
    std::vector<UInt8> albedo(2 * 2 * 4, 7), emissive(2 * 2 * 4, 7);
    const Geo::v128 none = {0, 0, 0, 0}, red = {1, 0, 0, 1}, grey = {0.5f, 0.5f, 0.5f, 1};
    const Geo::GeoGuid invalid = Geo::GeoGuid::Invalid();

    // Alpha is the largest channel over the range: 1 / 8 * 255 = 31.9 is stored as 32, and 1 / 2 *
    // 255 = 127.5 as 128. Red is then divided by what that alpha stands for, 8 * 32 / 255 = 1.004,
    // which gives 254. Black keeps an alpha of 6, not 0.
    const struct
    {
        float range;
        Geo::v128 colour;
        UInt8 expected[4];
    } kCases[] = {{8, red, {254, 0, 0, 32}}, {2, red, {254, 0, 0, 128}}, {8, none, {0, 0, 0, 6}}};
    for (const auto& c : kCases)
    {
        const Geo::v128 range = {c.range, c.range, c.range, c.range};
        // A 2 x 2 buffer: the instance's (3, 3) lies outside it.
        ASSERT_TRUE(Enlighten::UpdateMaterialInAlbedoTextures(&data, albedo.data(), emissive.data(), range, 2, 2,
                                                              data.instances[0].guid, invalid, invalid, grey,
                                                              c.colour, none, range, workspace.data()));
        EXPECT_EQ(0, std::memcmp(c.expected, emissive.data(), 4)) << c.range;
        // Albedo is stored without a range: 0.5 * 255 = 127.5 becomes 128 in each case.
        EXPECT_EQ(128, albedo[0]);
        EXPECT_EQ(7, emissive[4]) << "another instance's texel";
    }
    Geo::GeoGuid unknown;
    unknown.bytes[0] = 9;
    const Geo::v128 eight = {8, 8, 8, 8};
    EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&data, nullptr, emissive.data(), eight, 2, 2, unknown,
                                                           invalid, invalid, none, red, none, eight,
                                                           workspace.data()));
    // Only texels outside the buffer: nothing written.
    data.instances[0].texels.erase(data.instances[0].texels.begin());
    // The guid is known this time, but its one remaining texel is (3, 3), so the result reports
    // texels written and not just an instance found.
    EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&data, nullptr, emissive.data(), eight, 2, 2,
                                                           data.instances[0].guid, invalid, invalid, none, red,
                                                           none, eight, workspace.data()));
}

TEST_F(GIAlbedoUpdates, FastUpdateEmissivePaintsOneInstanceInTheRecordAndTheDebugTexture)
{
    Load();
    SystemCoreData* record = Record();
    ASSERT_NE(nullptr, record);
    // Linear space: the colour's curve is applied and alpha becomes 1.
    SetActiveColorSpaceQuery(&GIAlbedoUpdatesLinear);
    ASSERT_TRUE(FastUpdateEmissive(m_Instances[0], record, ColorRGBAf(1, 0, 0, 0.2f)));
    const UInt8 red[4] = {254, 0, 0, 32};
    EXPECT_EQ(0, std::memcmp(red, Emissive(0, 0), 4));
    EXPECT_EQ(0, std::memcmp(red, Emissive(3, 3), 4));
    // Texel (1, 0) belongs to the second instance. Alpha 0 means never painted, as even black
    // would leave 6 there.
    EXPECT_EQ(0, Emissive(1, 0)[3]);
    // 0.5 is 0.214 in linear space: RGBM (249, 249, 249, 7) rather than 0.5's (254, 254, 254, 16).
    ASSERT_TRUE(FastUpdateEmissive(m_Instances[1], record, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.2f)));
    const UInt8 linearGrey[4] = {249, 249, 249, 7};
    EXPECT_EQ(0, std::memcmp(linearGrey, Emissive(1, 0), 4));
    EXPECT_FALSE(FastUpdateEmissive(m_Instances[0], nullptr, ColorRGBAf(1, 0, 0, 1)));
    Geo::GeoGuid unknown;
    unknown.bytes[0] = 0x55;
    EXPECT_FALSE(FastUpdateEmissive(unknown, record, ColorRGBAf(1, 0, 0, 1)));

    // Through the engine: the renderer's instance, seen in the emissive debug texture; the
    // albedo version grows when the next frame hands the texels to the kit.
    SetActiveColorSpaceQuery(nullptr);
    const int version = Runtime().GetAlbedoVersion();
    ASSERT_NE(nullptr, GetIEnlighten());
    EXPECT_TRUE(GetIEnlighten()->FastUpdateEmissive(m_Renderers[1], ColorRGBAf(0.5f, 0.5f, 0.5f, 1)));
    GISceneManager::Get().Update();
    EXPECT_EQ(version + 1, Runtime().GetAlbedoVersion());
    ColorRGBA32 pixels[16];
    ASSERT_TRUE(Runtime().GetRuntimeTextureData(m_InputHash, kGITextureEmissive, pixels, 16));
    // With the query cleared, 0.5 is used as it is: 0.5 / 8 * 255 = 15.9, stored as 16. Pixel 0
    // still holds the red from the direct call above.
    EXPECT_EQ(ColorRGBA32(254, 254, 254, 16), pixels[1]);
    EXPECT_EQ(ColorRGBA32(254, 0, 0, 32), pixels[0]);
}

TEST_F(GIAlbedoUpdates, WithoutTexelListsFastUpdatesFail)
{
    Load(false);
    EXPECT_FALSE(FastUpdateEmissive(m_Instances[0], Record(), ColorRGBAf(1, 0, 0, 1)));
    const int version = Runtime().GetAlbedoVersion();
    EXPECT_FALSE(GetIEnlighten()->FastUpdateEmissive(m_Renderers[0], ColorRGBAf(1, 0, 0, 1)));
    GISceneManager::Get().Update();
    EXPECT_EQ(version, Runtime().GetAlbedoVersion());
}

TEST_F(GIAlbedoUpdates, AFailedRenderLeavesTheTexelsAndUnknownSystemsFail)
{
    Load();
    // Painting first gives the failed render something to destroy; the 254 checked at the end
    // comes from here.
    ASSERT_TRUE(FastUpdateEmissive(m_Instances[0], Record(), ColorRGBAf(1, 0, 0, 1)));
    Geo::GeoGuid unknown;
    unknown.bytes[0] = 0x55;
    EXPECT_FALSE(UpdateAlbedo(unknown, true, false));
    // The recording device draws nothing, so the render fails and the emission stays.
    EXPECT_FALSE(UpdateAlbedo(Hash128ToGuid(m_InputHash), false, false));
    EXPECT_EQ(254, Emissive(0, 0)[0]);
}
} // namespace
