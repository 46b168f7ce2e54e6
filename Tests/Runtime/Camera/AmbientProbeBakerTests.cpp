#include "Runtime/Camera/AmbientProbeBaker.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

void InstallGIClasses();

namespace
{
// A sky of one colour per pass; six passes make a six-sided sky.
Orvex::Material* NewSky(const char* name, const std::string& passes)
{
    const std::string source = std::string("Shader \"") + name + "\" { SubShader { " + passes + " } }";
    return Orvex::Material::CreateMaterial(source.c_str(), 0);
}

std::string SolidPass(const char* color)
{
    return std::string("Pass { Cull Off ZWrite Off Color ") + color + " }";
}

class AmbientProbeBakerTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        // The sky's vertex buffers belong to the device that goes with the fixture.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }
};

TEST_F(AmbientProbeBakerTest, AWhiteSkyBakesToTheConstantTermAlone)
{
    Orvex::Material* white = NewSky("Test/White Sky", SolidPass("(1,1,1,1)"));
    ASSERT_NE(nullptr, white);
    SphericalHarmonicsL2 probe;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(white, kLinearColorSpace, probe));
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(1.0f, probe.sh[channel * 9], 1e-3f);
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR(0.0f, probe.sh[channel * 9 + k], 1e-3f) << channel << " " << k;
    }

    // Without a half-float target the 8-bit one serves, its bytes scaled by 1/255.
    const bool halfFloat = gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf];
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf] = false;
    SphericalHarmonicsL2 bytes;
    const bool baked = AmbientProbeBaker::BakeAmbientProbe(white, kLinearColorSpace, bytes);
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf] = halfFloat;
    ASSERT_TRUE(baked);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(probe.sh[i], bytes.sh[i], 1.0f / 255.0f) << i;
}

// Cube face +X is drawn as sky face 2 and -Z as sky face 1: with only that pass lit, the light
// comes from that side (coefficient 3 is x times a negative basis and normalisation, 2 is z).
TEST_F(AmbientProbeBakerTest, SixSidedSkiesDrawTheirFacesInCubeFaceOrder)
{
    struct Case
    {
        int litPass;
        int coefficient; // the one term that is not zero
        float sign;
    };
    for (const Case& c : {Case{2, 3, 1.0f}, Case{1, 2, -1.0f}})
    {
        SCOPED_TRACE(c.litPass);
        std::string passes;
        for (int pass = 0; pass < 6; ++pass)
            passes += SolidPass(pass == c.litPass ? "(1,0,0,1)" : "(0,0,0,1)") + " ";
        Orvex::Material* sky = NewSky("Test/Six Sided", passes);
        ASSERT_EQ(6, sky->GetPassCount());
        SphericalHarmonicsL2 probe;
        ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(sky, kLinearColorSpace, probe));
        // Red from one face of six: a sixth of the constant term.
        EXPECT_NEAR(1.0f / 6.0f, probe.sh[0], 2e-3f);
        for (int k = 1; k < 4; ++k)
        {
            if (k == c.coefficient)
                EXPECT_GT(probe.sh[k] * c.sign, 0.05f);
            else
                EXPECT_NEAR(0.0f, probe.sh[k], 1e-3f) << k;
        }
        EXPECT_NEAR(0.0f, probe.sh[9], 1e-6f);
    }
}

TEST_F(AmbientProbeBakerTest, NothingIsBakedWithoutAMaterial)
{
    SphericalHarmonicsL2 probe;
    for (float& value : probe.sh)
        value = 3.0f;
    EXPECT_FALSE(AmbientProbeBaker::BakeAmbientProbe(nullptr, kLinearColorSpace, probe));
    for (float value : probe.sh)
        EXPECT_EQ(0.0f, value);
}

ColorSpace AnswerGamma()
{
    return kGammaColorSpace;
}
bool FailToBake(Orvex::Material*, ColorSpace, SphericalHarmonicsL2& output)
{
    output.SetZero();
    return false;
}

// The scripting API's environment update bakes the sky through the slot the GI library fills at
// start-up, and rebuilds the final probe from the baked one.
TEST_F(AmbientProbeBakerTest, TheEnvironmentUpdateBakesTheSkyThroughTheInstalledSlot)
{
    InstallGIClasses();
    ASSERT_EQ(&AmbientProbeBaker::BakeAmbientProbe, g_AmbientProbeBakeSlot);
    SetActiveColorSpaceQuery(AnswerGamma);
    RenderSettings& settings = *static_cast<RenderSettings*>(
        Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    settings.Reset();
    settings.SetSkyboxMaterial(NewSky("Test/Blue Sky", SolidPass("(0.2,0.4,0.6,1)")));
    settings.SetAmbientSkyboxAmount(0.5f);
    ASSERT_EQ(RenderSettings::kAmbientSkybox, settings.GetAmbientMode());

    settings.CalculateAmbientProbeFromSkybox();
    // A sky of one colour: the constant term of each channel is 4 pi Y0 squared (1) times it, the
    // others vanish; the final probe is that times the skybox amount.
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(colour[channel], settings.GetAmbientProbe().sh[channel * 9], 1e-3f) << channel;
        EXPECT_NEAR(colour[channel], settings.GetAmbientProbeInGamma().sh[channel * 9], 1e-3f) << channel;
        EXPECT_NEAR(0.5f * colour[channel], settings.GetFinalAmbientProbe().sh[channel * 9], 1e-3f) << channel;
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR(0.0f, settings.GetFinalAmbientProbe().sh[channel * 9 + k], 1e-3f) << channel << " " << k;
    }
    const SphericalHarmonicsL2 baked = settings.GetAmbientProbe();

    // A failed bake keeps what is stored instead of a black probe; so does an empty slot.
    for (AmbientProbeBakeFunction slot : {&FailToBake, AmbientProbeBakeFunction(nullptr)})
    {
        g_AmbientProbeBakeSlot = slot;
        settings.CalculateAmbientProbeFromSkybox();
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            ASSERT_EQ(baked.sh[i], settings.GetAmbientProbe().sh[i]) << i;
        EXPECT_NEAR(0.1f, settings.GetFinalAmbientProbe().sh[0], 1e-3f);
    }
    InstallGIClasses();

    // In trilight mode nothing is baked: the final probe is the three colours' probe.
    settings.SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings.SetAmbientEquatorColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    settings.SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    settings.SetAmbientMode(RenderSettings::kAmbientTrilight);
    const SphericalHarmonicsL2 trilight = settings.GetFinalAmbientProbe();
    settings.SetSkyboxMaterial(NewSky("Test/Red Sky", SolidPass("(1,0,0,1)")));
    settings.CalculateAmbientProbeFromSkybox();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(trilight.sh[i], settings.GetFinalAmbientProbe().sh[i]) << i;
        EXPECT_EQ(baked.sh[i], settings.GetAmbientProbe().sh[i]) << i;
    }
    SetActiveColorSpaceQuery(nullptr);
}

// The face projection alone: a gamma-encoded byte face is made linear when linear is asked.
TEST(AmbientFaceProcessorTest, ByteFacesAreGammaEncoded)
{
    Image face(16, 16, kTexFormatARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            UInt8* pixel = face.GetRowPtr(y) + x * 4;
            pixel[0] = 255;
            pixel[1] = pixel[2] = pixel[3] = 128;
        }
    SphericalHarmonicsL2 gamma, linear;
    gamma.SetZero();
    linear.SetZero();
    CalculateAmbientFaceProcessor(gamma, kGammaColorSpace)(face, 0, Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                                           Vector3f(0, 0, 1));
    CalculateAmbientFaceProcessor(linear, kLinearColorSpace)(face, 0, Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                                             Vector3f(0, 0, 1));
    // One face of six: 4 pi / 6 x Y0 x normalisation x value.
    EXPECT_NEAR(128.0f / 255.0f / 6.0f, gamma.sh[0], 1e-4f);
    EXPECT_NEAR(GammaToLinearSpace(128.0f / 255.0f) / 6.0f, linear.sh[0], 1e-4f);
    // Facing +z, the z term is positive and the others vanish by symmetry.
    EXPECT_GT(gamma.sh[2], 0.01f);
    EXPECT_NEAR(0.0f, gamma.sh[1], 1e-5f);
    EXPECT_NEAR(0.0f, gamma.sh[3], 1e-5f);
}
} // namespace
