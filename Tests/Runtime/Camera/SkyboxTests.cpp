/*
 * Checks how a sky is drawn: which passes of a shader reach the screen, the sphere mesh behind
 * them, the projection used, and the sun values handed to the shader. Most rendering tests build a
 * shader text, wrap it in a material on a camera's skybox component, render, and read back single
 * pixels or built-in shader parameters. The sphere's buffers are shared static state that is built
 * on request, so the fixture releases them after each test. The sun tests also depend on the
 * device's parameter values and on a static disable counter.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
class SkyboxTest : public CameraSceneGLTest
{
  protected:
    // The sphere's buffers belong to no fixture object, so they would outlast the test. They go
    // first, before the base fixture tears down its own state.
    void TearDown() override
    {
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        CameraSceneGLTest::TearDown();
    }
    // A camera at the origin with a skybox component drawing a material of that shader.
    static Camera& NewSkyCamera(const std::string& shaderText)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(shaderText);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        // The order of the names fixes the component indices: 0 is the transform, 1 the camera, 2
        // the skybox. The tests reach components by these numbers, so a new component belongs at
        // the end.
        Orvex::GameObject& go = CreateGameObject("Sky Camera", "Transform", "Camera", "Skybox", nullptr);
        static_cast<Skybox&>(go.GetComponentAtIndex(2)).SetMaterial(&material);
        return static_cast<Camera&>(go.GetComponentAtIndex(1));
    }
    static std::vector<int> PixelAt(int x, int y)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        // Four bytes per pixel, rows of 64: pixel (32, 32) starts at byte (32 * 64 + 32) * 4 =
        // 8320. Alpha is dropped.
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }
    static Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam((BuiltinShaderVectorParam)index);
    }
};

// Passes in the six-face order +Z, -Z, +X, -X, +Y, -Y, each a solid colour.
const char* const kSixColours[6] = {"(0.9,0.2,0.2,1)", "(0.2,0.9,0.2,1)", "(0.2,0.2,0.9,1)",
                                    "(0.9,0.9,0.2,1)", "(0.2,0.9,0.9,1)", "(0.9,0.2,0.9,1)"};

// Builds a shader with the given number of passes; lastPassTags goes into the last one only.
// Colours repeat after six, so pass 6 has the colour of pass 0.
std::string SkyShader(int passes, const char* lastPassTags = "")
{
    std::string text = "Shader \"Sky\" { SubShader { Tags { \"Queue\"=\"Background\" }";
    for (int i = 0; i < passes; ++i)
    {
        text += " Pass { ZWrite Off Cull Off ";
        if (i == passes - 1)
            text += lastPassTags;
        text += std::string(" Color ") + kSixColours[i % 6] + " }";
    }
    return text + " } }";
}

TEST_F(SkyboxTest, SixPassesDrawFaceByFaceAndOtherCountsDrawTheSphereWithoutShadowCasters)
{
    Camera& camera = NewSkyCamera(SkyShader(6));
    camera.Render();
    // An unrotated camera looks along +Z, which is pass 0. Its colour 0.9, 0.2, 0.2 becomes 230,
    // 51, 51, as 0.9 * 255 = 229.5 rounds up and 0.2 * 255 = 51.
    EXPECT_EQ((std::vector<int>{230, 51, 51}), PixelAt(32, 32));
    // Looking along +X shows pass 2.
    static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0)).SetLocalEulerAngles(Vector3f(0, 90, 0));
    camera.Render();
    EXPECT_EQ((std::vector<int>{51, 51, 230}), PixelAt(32, 32));

    // Seven passes: every pass covers the whole sky, the last drawn wins, the shadow caster is
    // skipped.
    Camera& sphere = NewSkyCamera(SkyShader(7, "Tags { \"LightMode\"=\"ShadowCaster\" }"));
    sphere.Render();
    // Pass 6 would leave 230, 51, 51 if it were drawn, so the colour of pass 5 proves both the
    // drawing order and the skipped caster.
    EXPECT_EQ((std::vector<int>{230, 51, 230}), PixelAt(32, 32)) << "pass 5 is the last one drawn";
    // A second pixel close to a corner shows that the pass fills the view, not just its centre.
    EXPECT_EQ((std::vector<int>{230, 51, 230}), PixelAt(1, 62));
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount());
}

TEST_F(SkyboxTest, TheSphereIsRebuiltIdenticallyAfterItsBuffersAreReleased)
{
    // Asking for the buffer builds the sphere, so this comes before the count and the vertices are
    // read.
    ASSERT_NE(nullptr, SkyboxGenerator::GetCubemapSkyboxVBO());
    const int count = SkyboxGenerator::GetCubemapSkyboxVertexCount();
    EXPECT_EQ(5040, count);
    // Position takes 12 bytes, colour 4 and the three-part uv 12, which makes 28; 5040 * 28 =
    // 141120 bytes in all.
    EXPECT_EQ(28u, sizeof(SkyboxGenerator::CubemapSkyboxVertex));
    const size_t bytes = count * sizeof(SkyboxGenerator::CubemapSkyboxVertex);
    EXPECT_EQ(141120u, bytes);
    // A copy, because the vertices are released below. The explicit length keeps zero bytes from
    // ending the string early.
    const std::string first((const char*)SkyboxGenerator::GetCubemapSkyboxVertices(), bytes);
    for (int i = 0; i < count; ++i)
    {
        const SkyboxGenerator::CubemapSkyboxVertex& v = SkyboxGenerator::GetCubemapSkyboxVertices()[i];
        // On a unit sphere around the origin a position is also a direction, which is why the uv
        // can equal it. ASSERT stops at the first bad vertex instead of reporting thousands.
        ASSERT_NEAR(1.0f, Magnitude(v.position), 1e-5f) << i;
        ASSERT_EQ(0xFFFFFFFFu, v.color);
        ASSERT_TRUE(v.uv == v.position);
    }
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    EXPECT_EQ(0, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    ASSERT_NE(nullptr, SkyboxGenerator::GetCubemapSkyboxVBO());
    EXPECT_EQ(first, std::string((const char*)SkyboxGenerator::GetCubemapSkyboxVertices(), bytes));
    // The six-face table: 36 vertices of 24 bytes.
    EXPECT_EQ(864u, sizeof(SkyboxGenerator::kSkyboxVB));
}

TEST_F(SkyboxTest, TheSkyProjectionPutsTheFarPlaneAtInfinity)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    // Orthographic on purpose: the sky matrix must still be a perspective one, seen in the -1 at
    // index 11 that makes w equal to -z.
    camera.SetOrthographic(true);
    camera.SetNear(0.3f);
    Matrix4x4f projection;
    CalculateSkyboxProjectionMatrix(camera, projection);
    // The near plane enters as 0.003, a hundredth of the camera's 0.3. A point at z = -0.003 then
    // gets depth (0.002999997 - 0.005999997) / 0.003 = -1, the near end of the range.
    EXPECT_FLOAT_EQ(-1.999999f * 0.003f, projection[14]);
    UInt32 bits = 0;
    std::memcpy(&bits, &projection[10], sizeof(bits));
    // The exact float nearest to -1 + 0.000001. Very distant points approach a depth of 0.999999,
    // so they stay just inside the far limit of 1 and are not clipped.
    EXPECT_EQ(0xbf7fffefu, bits);
    EXPECT_EQ(-1.0f, projection[11]);
    EXPECT_EQ(1.0f, projection[0]);
    EXPECT_EQ(1.0f, projection[5]);
}

TEST_F(SkyboxTest, WithoutASunTheSkyIsLitByNothing)
{
    Camera& camera = NewSkyCamera(SkyShader(6));
    // White is put in first, so that the zero read below must have been written by RenderSkybox.
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecPixelLightColor0, Vector4f(1, 1, 1, 1));
    Skybox::RenderSkybox(camera.GetSkyboxMaterial(), camera);
    EXPECT_TRUE(Builtin("_LightColor0") == Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(Builtin("_WorldSpaceLightPos0") == Vector4f(0, 0, -1, 0));
}

TEST_F(SkyboxTest, TheCamerasOwnEnabledSkyboxWins)
{
    Camera& camera = NewSkyCamera(SkyShader(6));
    Skybox& skybox = static_cast<Skybox&>(camera.GetGameObject().GetComponentAtIndex(2));
    EXPECT_NE(nullptr, camera.GetSkyboxMaterial());
    skybox.SetEnabled(false);
    // Neither a disabled component nor one without a material supplies a sky, and nothing else in
    // this scene does.
    EXPECT_EQ(nullptr, camera.GetSkyboxMaterial());
    skybox.SetEnabled(true);
    skybox.SetMaterial(nullptr);
    EXPECT_EQ(nullptr, camera.GetSkyboxMaterial());
}

// The scene's sun lights the sky unless a reflection probe's faces are being rendered.
TEST_F(SkyboxTest, TheSunLightsTheSkyUnlessItIsDisabled)
{
    RenderSettings& settings = Produce<RenderSettings>();
    settings.Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
    Orvex::GameObject& holder = CreateGameObject("Sun", "Transform", "Light", nullptr);
    Light& sun = static_cast<Light&>(holder.GetComponentAtIndex(1));
    // Reset comes before the setters, since it would overwrite what they set.
    sun.Reset();
    sun.SetType(kLightDirectional);
    sun.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    sun.SetIntensity(1.0f);
    settings.SetSun(&sun);
    Camera& camera = NewSkyCamera(SkyShader(6));

    Skybox::RenderSkybox(camera.GetSkyboxMaterial(), camera);
    const ColorRGBAf& color = sun.GetFinalColor();
    EXPECT_TRUE(Builtin("_LightColor0") == Vector4f(color.r, color.g, color.b, color.a));
    // Keeps the comparison above from passing merely because both colours are black.
    EXPECT_GT(color.r, 0.0f);
    const Vector3f towards = sun.GetWorldDirection();
    EXPECT_TRUE(Builtin("_WorldSpaceLightPos0") == Vector4f(towards, 0.0f));

    // A counter, not a flag, so the change is undone by a matching decrement. That happens before
    // the check, leaving the static value as it was for later tests.
    ++Skybox::m_DisableSun;
    Skybox::RenderSkybox(camera.GetSkyboxMaterial(), camera);
    --Skybox::m_DisableSun;
    EXPECT_TRUE(Builtin("_LightColor0") == Vector4f(0, 0, 0, 0));
}
// The scripts' sky clear: nothing without a camera, the camera's sky over the target otherwise.
TEST_F(SkyboxTest, ClearWithSkyboxDrawsTheCamerasSky)
{
    Camera& camera = NewSkyCamera(SkyShader(6));
    // Black first, so the call without a camera can be seen to leave the target alone.
    GetGfxDevice().Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ClearWithSkybox(true, nullptr);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelAt(32, 32));
    ClearWithSkybox(true, &camera);
    EXPECT_EQ((std::vector<int>{230, 51, 51}), PixelAt(32, 32));
}
} // namespace
