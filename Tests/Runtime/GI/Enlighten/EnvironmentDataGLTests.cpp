/*
 * Checks how GenerateEnvironmentData fills a cube of RGBA float texels from the render settings,
 * either with one flat colour or by drawing a skybox material, and how the face processor turns a
 * byte image into floats. The fixture registers a fresh RenderSettings as the context's manager,
 * so its tests only set mode, colour, material and intensity there before they call the generator.
 * The active colour space comes from a global query function that tests swap midway, so it has to
 * be put back to null afterwards. Texels lie face after face, four floats each.
 */
#include "Runtime/GI/Enlighten/EnvironmentData.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
ColorSpace EnvironmentDataLinear()
{
    return kLinearColorSpace;
}

// Exactly representable in half floats, so the float target reads them back unchanged.
const float kEnvironmentPassColours[6][3] = {{0.25f, 0.5f, 0.75f}, {0.5f, 0.125f, 0.25f}, {1.0f, 0.0f, 0.5f},
                                             {0.0f, 0.75f, 0.25f}, {0.625f, 0.375f, 0.0f}, {0.125f, 1.0f, 1.0f}};
// Maps an output face to the pass expected on it: face 0 shows pass 2, colour (1, 0, 0.5), and
// face 4 shows pass 0.
const int kEnvironmentFacePasses[6] = {2, 3, 4, 5, 0, 1};

class EnvironmentDataTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        m_Settings = &Produce<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early, so the global query is cleared here and not at the
        // end of each test.
        SetActiveColorSpaceQuery(nullptr);
        // This and the release of the sky's vertex buffers run while the base fixture is still up;
        // the manager itself goes only after the base teardown.
        GetRenderBufferManager().Cleanup();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        CameraSceneGLTest::TearDown();
        RenderBufferManager::CleanupRenderBufferManager();
    }
    // Builds a shader text with six passes, one constant colour each in table order, and wraps it
    // in a material. Cull Off makes a face draw whichever way it winds.
    Orvex::Material& SixPassSky()
    {
        std::string text = "Shader \"Sky\" { SubShader { Tags { \"Queue\"=\"Background\" }";
        for (const auto& c : kEnvironmentPassColours)
            text += " Pass { ZWrite Off Cull Off Color (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                    std::to_string(c[2]) + ",1) }";
        text += " } }";
        Shader& shader = Produce<Shader>();
        shader.SetScript(text);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        return material;
    }

    RenderSettings* m_Settings = nullptr;
};

TEST_F(EnvironmentDataTest, ANonSkyAmbientFillsTheCubeWithTheSkyColourTimesTheIntensity)
{
    m_Settings->SetAmbientMode(RenderSettings::kAmbientFlat);
    m_Settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    m_Settings->SetAmbientSkyboxAmount(2.0f);
    // Six faces of 4 x 4 texels with four floats make 384; the four extra floats keep -7 as a
    // guard against writing too far.
    std::vector<float> out(6 * 4 * 4 * 4 + 4, -7.0f);
    ASSERT_TRUE(GenerateEnvironmentData(4, out.data()));
    for (size_t i = 0; i < 384; i += 4)
    {
        // 0.5 * 2 = 1, 0.25 * 2 = 0.5 and 1 * 2 = 2; alpha is scaled as well, from 1 to 2.
        EXPECT_EQ(1.0f, out[i]) << i;
        EXPECT_EQ(0.5f, out[i + 1]) << i;
        EXPECT_EQ(2.0f, out[i + 2]) << i;
        EXPECT_EQ(2.0f, out[i + 3]) << i;
    }
    // Exactly 384 floats: the guard after them is untouched.
    for (size_t i = 384; i < out.size(); ++i)
        EXPECT_EQ(-7.0f, out[i]);

    // Linear space linearises the colour; alpha stays. A skybox ambient without material is flat too.
    SetActiveColorSpaceQuery(EnvironmentDataLinear);
    m_Settings->SetAmbientMode(RenderSettings::kAmbientSkybox);
    // With an intensity of 1 the output is the linearised sky colour itself, still the one set
    // above.
    m_Settings->SetAmbientSkyboxAmount(1.0f);
    ASSERT_TRUE(GenerateEnvironmentData(4, out.data()));
    EXPECT_NEAR(GammaToLinearSpace(0.5f), out[0], 1e-6f);
    EXPECT_NEAR(GammaToLinearSpace(0.25f), out[1], 1e-6f);
    EXPECT_EQ(1.0f, out[3]);
    EXPECT_FALSE(GenerateEnvironmentData(4, nullptr));
}

TEST_F(EnvironmentDataTest, ASixPassSkyGivesEachFaceItsPassTimesTheIntensity)
{
    m_Settings->SetAmbientMode(RenderSettings::kAmbientSkybox);
    m_Settings->SetSkyboxMaterial(&SixPassSky());
    m_Settings->SetAmbientSkyboxAmount(2.0f);
    const int n = 4;
    // No expected value is negative, so a texel left at -1 fails the comparison.
    std::vector<float> out((size_t)n * n * 6 * 4, -1.0f);
    ASSERT_TRUE(GenerateEnvironmentData(n, out.data()));
    for (int f = 0; f < 6; ++f)
    {
        // For face 0 this is (1, 0, 0.5), so each of its texels must read (2, 0, 1, 2).
        const float* colour = kEnvironmentPassColours[kEnvironmentFacePasses[f]];
        for (int t = 0; t < n * n; ++t)
        {
            const float* texel = &out[((size_t)f * n * n + t) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(colour[c] * 2.0f, texel[c], 2e-3f) << "face " << f << " texel " << t << " channel " << c;
            EXPECT_NEAR(2.0f, texel[3], 2e-3f) << "face " << f;
        }
    }
    // The float target is read as it is, also in linear space; no intensity, no light.
    SetActiveColorSpaceQuery(EnvironmentDataLinear);
    m_Settings->SetAmbientSkyboxAmount(0.0f);
    ASSERT_TRUE(GenerateEnvironmentData(n, out.data()));
    // The buffer still held the first run's colours, so zeros everywhere, alpha included, show
    // that each float was written again.
    for (float v : out)
        EXPECT_EQ(0.0f, v);
}

TEST(EnvironmentData, TheFaceProcessorScalesBytesAndLinearisesThemInLinearSpace)
{
    // One 2 x 2 face of A, R, G, B bytes into face 1 of the cube.
    Image image(2, 2, kTexFormatARGB32);
    for (int i = 0; i < 4; ++i)
    {
        UInt8* p = image.GetImageData() + i * 4;
        p[0] = 255;
        p[1] = 255;
        p[2] = 128;
        p[3] = 0;
    }
    std::vector<float> out(2 * 2 * 6 * 4, -1.0f);
    const CalculateEnlightenEnvironmentFaceProcessor processor(out.data(), 0.5f);
    const Vector3f zero(0, 0, 0);
    processor(image, 1, zero, zero, zero);
    // A face takes 2 * 2 * 4 = 16 floats, so face 1 starts at index 16 and index 15 is the last
    // float of face 0.
    EXPECT_EQ(-1.0f, out[15]); // face 0 untouched
    EXPECT_NEAR(0.5f, out[16], 1e-6f);
    // The bytes come in as A, R, G, B and go out as R, G, B, A: green 128 gives 128 / 255 * 0.5,
    // about 0.251, and the alpha from p[0] lands in out[19].
    EXPECT_NEAR(128.0f / 255.0f * 0.5f, out[17], 1e-6f);
    EXPECT_EQ(0.0f, out[18]);
    EXPECT_NEAR(0.5f, out[19], 1e-6f);

    SetActiveColorSpaceQuery(EnvironmentDataLinear);
    processor(image, 1, zero, zero, zero);
    // There is no fixture here to reset the global query, so the test does it before its last
    // checks.
    SetActiveColorSpaceQuery(nullptr);
    EXPECT_NEAR(GammaToLinearSpace(128.0f / 255.0f) * 0.5f, out[17], 1e-6f);
    EXPECT_NEAR(0.5f, out[19], 1e-6f); // alpha stays
}
} // namespace
