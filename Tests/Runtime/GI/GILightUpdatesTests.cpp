#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIOnePointSystem.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The one-point system, for the sky every texel open to it. The scene's lights and sky reach the
// kit only through the GI scene manager's per-frame update.
class GILightUpdatesTest : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        Settings().m_EnableRealtimeLightmaps = true;
        m_Render = NewFlatSkyRenderSettings(0.0f);
        ASSERT_NE(nullptr, m_Render);
        m_Input = GICacheKey(0xAB);
        m_Radiosity = GICacheKey(0xCD);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        GIRuntimeTest::TearDown();
    }
    void SetSky(float grey) { m_Render->SetAmbientSkyColor(ColorRGBAf(grey, grey, grey, 1.0f)); }
    void LoadSystem(float texelSky)
    {
        WriteOnePointSystem(*m_Settings, m_Input, m_Radiosity, texelSky);
        GISceneManager::Get().SceneLoadedRuntime();
        ASSERT_EQ(1u, Runtime().GetLoadedSystems().size());
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            GISceneManager::Get().Update();
    }
    // The summed rgb of the system's rectangle and of the rest of the atlas.
    void IrradianceSums(int& inside, int& outside) const
    {
        inside = outside = 0;
        Texture2D* irradiance = Runtime().GetSystemTexture(m_Input, 0);
        ASSERT_NE(nullptr, irradiance);
        const UInt8* pixels = irradiance->GetRawImageData(0);
        ASSERT_NE(nullptr, pixels);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const UInt8* texel = pixels + (y * 8 + x) * 4;
                const int sum = texel[0] + texel[1] + texel[2];
                (x >= 2 && x < 6 && y >= 2 && y < 6 ? inside : outside) += sum;
            }
    }
    static int KitLights()
    {
        HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
        manager->FlushCommands();
        return manager->GetNumLights();
    }

    RenderSettings* m_Render = nullptr;
    Hash128 m_Input, m_Radiosity;
};

TEST_F(GILightUpdatesTest, ASceneLightLightsTheSystemAndLeavesTheKitWhenItGoes)
{
    LoadSystem(0.0f);
    Light& light = NewRealtimeDirectionalLight(1.0f);
    Frames(3);
    EXPECT_EQ(1, KitLights());
    ASSERT_EQ(1u, Runtime().GetKnownLights().size());
    EXPECT_EQ(light.GetInstanceID(), Runtime().GetKnownLights()[0].instanceID);
    int inside = 0, outside = 0;
    IrradianceSums(inside, outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(0, outside);

    // A changed light replaces the old one; at intensity 0 under a black sky nothing is lit.
    light.SetIntensity(0.0f);
    Frames(3);
    EXPECT_EQ(1, KitLights());
    IrradianceSums(inside, outside);
    EXPECT_EQ(0, inside);
    EXPECT_EQ(0, outside);

    light.SetEnabled(false);
    Frames(1);
    EXPECT_EQ(0, KitLights());
    EXPECT_EQ(0u, Runtime().GetKnownLights().size());
}

TEST_F(GILightUpdatesTest, TheSkyIsSentAsAFullCubeAndRemovedOnAZeroHash)
{
    LoadSystem(1.0f);
    SetSky(0.5f);
    Frames(3);
    // 8² texels × 6 faces × 4 floats.
    ASSERT_EQ(8 * 8 * 96, Runtime().GetEnvironmentDataSize());
    ASSERT_NE(nullptr, Runtime().GetEnvironmentData());
    EXPECT_FLOAT_EQ(0.5f, Runtime().GetEnvironmentData()[0]);
    EXPECT_FLOAT_EQ(0.5f, Runtime().GetEnvironmentData()[8 * 8 * 24 - 2]);
    EXPECT_NE(Hash128(), Runtime().GetKnownEnvironmentHash());
    int inside = 0, outside = 0;
    IrradianceSums(inside, outside);
    EXPECT_GT(inside, 0);

    // No ambient: the zero hash takes the sky out of the kit, and a full solve darkens the system.
    m_Render->SetAmbientSkyboxAmount(0.0f);
    Frames(3);
    EXPECT_EQ(Hash128(), Runtime().GetKnownEnvironmentHash());
    IrradianceSums(inside, outside);
    EXPECT_EQ(0, inside);

    // Asking for the environment again sends it when the next frame diffs it.
    m_Render->SetAmbientSkyboxAmount(1.0f);
    Frames(1);
    const Hash128 sent = Runtime().GetKnownEnvironmentHash();
    EXPECT_NE(Hash128(), sent);
    EXPECT_TRUE(Runtime().ScheduleEnvironmentUpdate());
    EXPECT_EQ(Hash128(), Runtime().GetKnownEnvironmentHash());
    Frames(1);
    EXPECT_EQ(sent, Runtime().GetKnownEnvironmentHash());
}
} // namespace
