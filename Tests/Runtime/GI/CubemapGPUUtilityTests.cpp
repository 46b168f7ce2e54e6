#include "Runtime/GI/CubemapGPUUtility.h"

#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/CubemapGPUShaders.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

#include <cmath>

void InstallGIClasses();

namespace
{
const float kFaceColors[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

class CubemapGPUTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallGIClasses();
        CameraSceneGLTest::SetUp();
        // The probes' camera renders through the forward loop, which takes its targets from the pool.
        RenderBufferManager::InitRenderBufferManager();
        m_Mapper = &Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }
    void AddShaders(bool blend = true)
    {
        for (const char* text : {kCubeCopyShaderText, kCubeBlurShaderText, kCubeBlendShaderText})
        {
            if (!blend && text == kCubeBlendShaderText)
                continue;
            Shader& shader = Produce<Shader>();
            shader.SetScript(text);
            ASSERT_TRUE(shader.IsSupported()) << text;
            m_Mapper->AddShader(shader);
        }
    }
    static RenderTexture& NewCube(int size)
    {
        RenderTexture& texture = Produce<RenderTexture>();
        texture.SetWidth(size);
        texture.SetHeight(size);
        texture.SetDimension(kTexDimCUBE);
        texture.SetColorFormat(kRTFormatARGB32);
        texture.SetDepthFormat(kDepthFormatNone);
        texture.SetMipMap(true);
        texture.SetGenerateMips(false);
        EXPECT_TRUE(texture.Create());
        return texture;
    }
    // Every face of level 0 cleared to its own colour.
    static void FillFaces(RenderTexture& texture, float scale = 1.0f)
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(&texture, 0, (CubemapFace)face, 0);
            const float* c = kFaceColors[face];
            GetGfxDevice().Clear(1, ColorRGBAf(c[0] * scale, c[1] * scale, c[2] * scale, 1.0f), 1.0f, 0);
        }
    }
    static void FillLevel(RenderTexture& texture, int level, const ColorRGBAf& color)
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(&texture, level, (CubemapFace)face, 0);
            GetGfxDevice().Clear(1, color, 1.0f, 0);
        }
    }
    // The texel at (x, y) of one face and level, as bytes.
    static ColorRGBA32 Read(RenderTexture& texture, int level, int face, int x, int y)
    {
        const int size = std::max(texture.GetWidth() >> level, 1);
        RenderTexture::SetActive(&texture, level, (CubemapFace)face, 0);
        Image image(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice().ReadbackImage(image, 0, 0, size, size, 0, 0));
        const UInt8* p = image.GetImageData() + ((size_t)y * size + x) * 4;
        RenderTexture::SetActive(nullptr, 0, kCubeFacePX, 0);
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }

    ScriptMapper* m_Mapper = nullptr;
};

// The final levels sample the chain at a piecewise-linear log2 of their roughness; the one-texel
// level always takes 7.
TEST(CubemapConvolutionLevels, FollowTheLogApproximationAndEndAtSeven)
{
    struct Case
    {
        int width;
        std::vector<float> levels;
    };
    const Case cases[] = {
        {128, {2.7278f, 4.2218f, 5.1223f, 5.7278f, 6.2074f, 6.5871f, 7.0f}},
        {256, {3.4142f, 5.0f, 5.8371f, 6.4142f, 6.9764f, 7.299f, 7.637f, 7.0f}},
        {16, {1.0f, 2.4142f, 3.299f, 7.0f}},
    };
    for (const Case& c : cases)
    {
        const int last = (int)c.levels.size();
        const float step = 1.0f / (float)last;
        float x = 0.0f;
        for (int i = 1; i <= last; ++i)
        {
            x += step;
            EXPECT_NEAR(c.levels[(size_t)i - 1], CubemapConvolutionSourceLevel(c.width, i, x), 2e-4f)
                << c.width << " level " << i;
        }
    }
}

// A full convolution keeps the rendered faces, fills every lower level with blurs that still show
// each face's own colour near its centre and restores trilinear filtering; a mask without face 5
// leaves the filtering at point.
TEST_F(CubemapGPUTest, AFullConvolutionFillsTheLowerLevelsAndKeepsLevelZero)
{
    AddShaders();
    RenderTexture& src = NewCube(16);
    RenderTexture& tmp = NewCube(16);
    FillFaces(src);
    // Stale content in the levels to be written.
    for (int level = 1; level <= 4; ++level)
        FillLevel(src, level, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(CubemapGPUConvolution(&src, &tmp, false, 63, 0, ~0u, true));
    EXPECT_EQ(kTexFilterTrilinear, src.GetFilterMode());

    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA32 top = Read(src, 0, face, 8, 8);
        const float* c = kFaceColors[face];
        EXPECT_EQ(ColorRGBA32((UInt8)(c[0] * 255), (UInt8)(c[1] * 255), (UInt8)(c[2] * 255), 255), top) << face;
        // Level 1 (8 x 8) near its centre: mostly the face's own colour.
        const ColorRGBA32 centre = Read(src, 1, face, 4, 4);
        for (int channel = 0; channel < 3; ++channel)
        {
            const int value = channel == 0 ? centre.r : channel == 1 ? centre.g : centre.b;
            if (c[channel] > 0.5f)
                EXPECT_GT(value, 150) << "face " << face << " channel " << channel;
            else
                EXPECT_LT(value, 105) << "face " << face << " channel " << channel;
        }
    }
    // The one-texel level mixes the faces: no stale grey, no pure face colour.
    const ColorRGBA32 last = Read(src, 4, 0, 0, 0);
    EXPECT_FALSE(last.r == 128 && last.g == 128 && last.b == 128);
    EXPECT_FALSE(last.r == 255 && last.g == 0 && last.b == 0);

    RenderTexture& other = NewCube(16);
    RenderTexture& otherTmp = NewCube(16);
    FillFaces(other);
    ASSERT_TRUE(CubemapGPUConvolution(&other, &otherTmp, false, 1, 0, ~0u, true));
    EXPECT_EQ(0, other.GetFilterMode());
}

// The time-sliced steps (level 1 face by face, level 2, then the rest) end where a full
// convolution ends.
TEST_F(CubemapGPUTest, TimeSlicedStepsGiveTheFullResult)
{
    AddShaders();
    RenderTexture& fullSrc = NewCube(16);
    RenderTexture& fullTmp = NewCube(16);
    RenderTexture& slicedSrc = NewCube(16);
    RenderTexture& slicedTmp = NewCube(16);
    FillFaces(fullSrc);
    FillFaces(slicedSrc);
    CubemapGPUConvolution(&fullSrc, &fullTmp, false, 63, 0, ~0u, true);
    for (int face = 0; face < 6; ++face)
        CubemapGPUConvolution(&slicedSrc, &slicedTmp, true, 1 << face, 1, 1, false);
    CubemapGPUConvolution(&slicedSrc, &slicedTmp, true, 63, 2, 2, false);
    CubemapGPUConvolution(&slicedSrc, &slicedTmp, true, 63, 3, ~0u, true);
    for (int level = 0; level <= 4; ++level)
        for (int face = 0; face < 6; ++face)
        {
            const int size = 16 >> level;
            const ColorRGBA32 a = Read(fullSrc, level, face, size / 2, size / 2);
            const ColorRGBA32 b = Read(slicedSrc, level, face, size / 2, size / 2);
            EXPECT_NEAR(a.r, b.r, 2) << level << " " << face;
            EXPECT_NEAR(a.g, b.g, 2) << level << " " << face;
            EXPECT_NEAR(a.b, b.b, 2) << level << " " << face;
        }
}

// Blending clamps its factor, writes every level and face, and without its shader draws nothing.
TEST_F(CubemapGPUTest, BlendClampsTheFactorAndNeedsItsShader)
{
    RenderTexture& a = NewCube(8);
    RenderTexture& b = NewCube(8);
    RenderTexture& dst = NewCube(8);
    for (int level = 0; level <= 3; ++level)
    {
        FillLevel(a, level, ColorRGBAf(1, 0, 0, 1));
        FillLevel(b, level, ColorRGBAf(0, 0, 1, 1));
        FillLevel(dst, level, ColorRGBAf(0, 1, 0, 1));
    }
    EXPECT_FALSE(CubemapGPUBlend(&a, &b, 0.5f, &dst));
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), Read(dst, 0, 0, 0, 0));

    AddShaders();
    EXPECT_FALSE(CubemapGPUBlend(&a, &b, 0.5f, nullptr));
    struct Case
    {
        float blend;
        ColorRGBA32 expected;
    };
    for (const Case& c : {Case{1.7f, ColorRGBA32(0, 0, 255, 255)}, Case{-0.2f, ColorRGBA32(255, 0, 0, 255)},
                          Case{0.25f, ColorRGBA32(191, 0, 64, 255)}})
    {
        ASSERT_TRUE(CubemapGPUBlend(&a, &b, c.blend, &dst));
        for (int level = 0; level <= 3; ++level)
            for (int face = 0; face < 6; ++face)
            {
                const ColorRGBA32 got = Read(dst, level, face, 0, 0);
                EXPECT_NEAR(c.expected.r, got.r, 1) << c.blend << " " << level << " " << face;
                EXPECT_NEAR(c.expected.g, got.g, 1) << c.blend << " " << level << " " << face;
                EXPECT_NEAR(c.expected.b, got.b, 1) << c.blend << " " << level << " " << face;
            }
    }
}

// Without the copy and blur shaders, or without mip maps, the faces stay as rendered.
TEST_F(CubemapGPUTest, NoShadersOrNoMipMapsLeaveTheTextureAlone)
{
    RenderTexture& src = NewCube(8);
    RenderTexture& tmp = NewCube(8);
    FillFaces(src);
    FillLevel(src, 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(CubemapGPUConvolution(&src, &tmp, false, 63, 0, ~0u, true));
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), Read(src, 1, 0, 2, 2));

    AddShaders();
    RenderTexture& flat = Produce<RenderTexture>();
    flat.SetWidth(8);
    flat.SetHeight(8);
    flat.SetDimension(kTexDimCUBE);
    flat.SetMipMap(false);
    ASSERT_TRUE(flat.Create());
    ProbeRenderer renderer(&flat, &tmp);
    renderer.Convolve(false, 63, 0, ~0u, true);
    EXPECT_NE(kTexFilterTrilinear, flat.GetFilterMode());
}

// A probe's realtime texture: its resolution square, cube or flat by type, mip maps written by
// hand, no depth, hidden and named after the probe's object. A finished render with no texture of
// the probe's own to give back leaves the renderer a new one.
TEST_F(CubemapGPUTest, ProbeTexturesFollowTheProbe)
{
    Orvex::GameObject& go = CreateGameObject("Mirror", "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    probe.m_Resolution = 32;
    probe.m_HDR = true;
    RenderTexture* cube = CreateReflectionProbeTexture(probe);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(32, cube->GetWidth());
    EXPECT_EQ(32, cube->GetHeight());
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
    EXPECT_FALSE(cube->GetGenerateMips());
    EXPECT_TRUE(cube->GetMipMap());
    EXPECT_EQ(kDepthFormatNone, cube->GetDepthFormat());
    EXPECT_EQ(GetGfxDevice().GetDefaultHDRRTFormat(), cube->GetColorFormat());
    EXPECT_EQ(61, cube->GetHideFlags());
    EXPECT_STREQ("Mirror", cube->GetName());

    probe.m_Type = ReflectionProbe::kTypeQuad;
    probe.m_HDR = false;
    RenderTexture* flat = CreateReflectionProbeTexture(probe);
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(kTexDim2D, flat->GetDimension());

    ProbeRenderer renderer(cube, flat);
    probe.UseRendererResult(&renderer);
    EXPECT_EQ(cube, probe.GetRealtimeTexture());
    ASSERT_NE(nullptr, renderer.mainTexture);
    EXPECT_NE(cube, renderer.mainTexture);
}

// A constant sky stays that colour down to the one-texel level; a red top over a blue bottom does
// not make the top redder as the chain blurs.
TEST_F(CubemapGPUTest, BlurKeepsConstantSkiesAndDoesNotBrightenTheTop)
{
    AddShaders();
    RenderTexture& sky = NewCube(128);
    RenderTexture& skyTmp = NewCube(128);
    FillLevel(sky, 0, ColorRGBAf(0.2f, 0.6f, 0.4f, 1.0f));
    CubemapGPUConvolution(&sky, &skyTmp, false, 63, 0, ~0u, true);
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA32 c = Read(sky, 7, face, 0, 0);
        EXPECT_NEAR(51, c.r, 2) << face;
        EXPECT_NEAR(153, c.g, 2) << face;
        EXPECT_NEAR(102, c.b, 2) << face;
    }

    RenderTexture& split = NewCube(128);
    RenderTexture& splitTmp = NewCube(128);
    FillLevel(split, 0, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture::SetActive(&split, 0, kCubeFacePY, 0);
    GetGfxDevice().Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    RenderTexture::SetActive(&split, 0, kCubeFaceNY, 0);
    GetGfxDevice().Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    CubemapGPUConvolution(&split, &splitTmp, false, 63, 0, ~0u, true);
    int previous = 255;
    for (int level = 0; level <= 7; ++level)
    {
        const int size = 128 >> level;
        const ColorRGBA32 top = Read(split, level, kCubeFacePY, size / 2, size / 2);
        EXPECT_LE(top.r, previous) << level;
        previous = top.r;
    }
}

// A finished render asked into a cube target is copied into it, every face and level.
TEST_F(CubemapGPUTest, AResultWithATargetLandsInTheTarget)
{
    AddShaders();
    Orvex::GameObject& go = CreateGameObject("Mirror", "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    RenderTexture& result = NewCube(8);
    RenderTexture& scratch = NewCube(8);
    RenderTexture& target = NewCube(8);
    for (int level = 0; level <= 3; ++level)
    {
        FillLevel(result, level, ColorRGBAf(1, 0, 0, 1));
        FillLevel(target, level, ColorRGBAf(0, 0, 1, 1));
    }
    ProbeRenderer renderer(&result, &scratch);
    probe.SetMode(ReflectionProbe::kModeRealtime);
    probe.Render(true, target.GetInstanceID());
    probe.UseRendererResult(&renderer);
    for (int level = 0; level <= 3; ++level)
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Read(target, level, face, 0, 0)) << level << " " << face;
    EXPECT_TRUE(probe.IsFinishedRendering(0));
}

// A flat probe renders orthographically through the probes' camera: size from the object's height,
// aspect from its width over its height, and the background quantised to bytes with alpha 1.
TEST_F(CubemapGPUTest, AFlatProbeRendersItsQuantisedBackgroundOrthographically)
{
    Orvex::GameObject& go = CreateGameObject("Card", "Transform", "ReflectionProbe", nullptr);
    go.QueryComponentTransform()->SetLocalScale(Vector3f(4.0f, 2.0f, 1.0f));
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    probe.m_Type = ReflectionProbe::kTypeQuad;
    probe.m_ClearFlags = 2;
    probe.m_BackGroundColor = ColorRGBAf(1.2f, -0.3f, 0.5f, 0.2f);
    RenderTexture& target = Produce<RenderTexture>();
    target.SetWidth(8);
    target.SetHeight(8);
    target.SetColorFormat(kRTFormatARGB32);
    ASSERT_TRUE(target.Create());
    ASSERT_NE(nullptr, GetReflectionProbesPtr());
    ProbeRenderer renderer(&target, nullptr);
    renderer.RenderQuad(&probe, &target);
    Camera* camera = GetReflectionProbes().GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(2.0f, camera->GetOrthographicSize());
    EXPECT_FLOAT_EQ(2.0f, camera->GetAspect());
    RenderTexture::SetActive(&target, 0, kCubeFaceUnknown, 0);
    Image image(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(GetGfxDevice().ReadbackImage(image, 0, 0, 8, 8, 0, 0));
    const UInt8* p = image.GetImageData() + (4 * 8 + 4) * 4;
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), ColorRGBA32(p[0], p[1], p[2], p[3]));
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
}
} // namespace
