/*
 * Checks how texture settings are reset, clamped, limited in anisotropy and sent to the graphics
 * device. The anisotropy limits are static and outlive a test, so the fixture reads them before
 * each test and puts them back afterwards. A recording device keeps the arguments that reached it.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the last SetTextureParams arguments beside the recorded call.
class TextureSettingsDevice : public RecordingGfxDevice
{
  public:
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, bool hasMipMap,
                          TextureColorSpace colorSpace) override
    {
        RecordingGfxDevice::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap,
                                             colorSpace);
        lastFilter = filter;
        lastWrap = wrap;
        lastAniso = anisoLevel;
        lastMipMap = hasMipMap;
    }
    // These start values differ from what the Apply test expects (bilinear, clamp, 9 and true), so
    // a call that does not arrive cannot pass.
    TextureFilterMode lastFilter = kTexFilterNearest;
    TextureWrapMode lastWrap = kTexWrapRepeat;
    int lastAniso = 0;
    bool lastMipMap = false;
};

class TextureSettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override { TextureSettings::GetAnisoLimits(m_Min, m_Max); }
    void TearDown() override
    {
        // Has to exist before the restoring call to catch what that call logs.
        LogCapture quiet;
        TextureSettings::SetAnisoLimits(m_Min, m_Max);
    }
    int m_Min = 0, m_Max = 0;
};

TEST_F(TextureSettingsTest, ResetAndConsistency)
{
    TextureSettings settings;
    EXPECT_EQ(1, settings.m_FilterMode);
    EXPECT_EQ(1, settings.m_Aniso);
    EXPECT_EQ(0.0f, settings.m_MipBias);
    EXPECT_EQ(0, settings.m_WrapMode);
    settings.m_FilterMode = 5;
    settings.m_WrapMode = 3;
    settings.m_Aniso = -4;
    settings.m_MipBias = 7.5f;
    // Filter is held to 0..2 and wrap to 0..1, so 5 becomes 2, 3 becomes 1 and -1 becomes 0.
    // Anisotropy and mip bias pass unchanged.
    settings.CheckConsistency();
    EXPECT_EQ(2, settings.m_FilterMode);
    EXPECT_EQ(1, settings.m_WrapMode);
    EXPECT_EQ(-4, settings.m_Aniso);
    EXPECT_EQ(7.5f, settings.m_MipBias);
    settings.m_FilterMode = -1;
    settings.m_WrapMode = -1;
    settings.CheckConsistency();
    EXPECT_EQ(0, settings.m_FilterMode);
    EXPECT_EQ(0, settings.m_WrapMode);
}

TEST_F(TextureSettingsTest, AnisotropyWithinTheLimits)
{
    struct Case
    {
        int minAniso, maxAniso; // limits
        int filter, aniso;      // settings
        int expected;
    };
    // With limits 9 and 16, level 1 is raised to 9, but level 0 or nearest filtering gives 1.
    // Level 20 is cut to 16. With limits 8 and 4, level 2 is below the minimum and gives 8,
    // although the maximum is 4.
    const Case cases[] = {
        {9, 16, kTexFilterBilinear, 1, 9},   {9, 16, kTexFilterBilinear, 0, 1},
        {9, 16, kTexFilterNearest, 4, 1},    {1, 1, kTexFilterTrilinear, 8, 1},
        {1, 16, kTexFilterBilinear, 20, 16}, {8, 4, kTexFilterBilinear, 2, 8}, // the minimum is tested first
    };
    for (const Case& c : cases)
    {
        TextureSettings::SetAnisoLimits(c.minAniso, c.maxAniso);
        TextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(c.expected, settings.GetAniso()) << c.minAniso << "/" << c.maxAniso << " " << c.aniso;
    }
}

TEST_F(TextureSettingsTest, ApplyMakesOneDeviceCall)
{
    TextureSettings::SetAnisoLimits(9, 16);
    TextureSettingsDevice device;
    TextureSettings settings;
    settings.m_WrapMode = kTexWrapClamp;
    // SetTextureParams has no parameter for the bias, and the log size below shows it causes no
    // second call.
    settings.m_MipBias = 2.0f;
    settings.Apply(device, TextureID(12), kTexDim2D, true, kTexColorSpaceSRGB, false);
    ASSERT_EQ(1u, device.log.size());
    EXPECT_EQ("SetTextureParams", device.log[0]);
    EXPECT_EQ(kTexFilterBilinear, device.lastFilter);
    EXPECT_EQ(kTexWrapClamp, device.lastWrap);
    EXPECT_EQ(9, device.lastAniso);
    EXPECT_TRUE(device.lastMipMap);
}

TEST_F(TextureSettingsTest, OutOfRangeLimitsAreReportedAndKept)
{
    LogCapture log;
    // Both limits are stored as given, not clamped, so an error message does not mean the old
    // range still holds.
    TextureSettings::SetAnisoLimits(0, 32);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(0, minAniso);
    EXPECT_EQ(32, maxAniso);
}
} // namespace
