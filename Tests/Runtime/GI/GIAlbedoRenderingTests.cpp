/*
 * Follows a material's colour into a lightmap chart: the material is reduced to a colour and two
 * textures, these are copied into a mapping material, the object is drawn at its lightmap
 * coordinates, and the texels read back can be dilated and halved. The first tests run the texel
 * steps on small arrays whose results can be worked out by hand. The rest need a GL device and the
 * managers that the fixture sets up, while the GI shaders are left for a test to add. In the
 * dilation, alpha 0 marks an empty texel.
 */
#include "Runtime/GI/GIAlbedoRendering.h"

#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GIMaterialProperties.h"
#include "Runtime/GI/GIShaderSources.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
ColorRGBA32 RGBA(UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    ColorRGBA32 c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

void ExpectColour(const ColorRGBA32& expected, const ColorRGBA32& actual, const char* what)
{
    EXPECT_EQ(expected.r, actual.r) << what;
    EXPECT_EQ(expected.g, actual.g) << what;
    EXPECT_EQ(expected.b, actual.b) << what;
    EXPECT_EQ(expected.a, actual.a) << what;
}

TEST(GICharts, ExtrapolationWeighsCoveredNeighboursByTheirAlpha)
{
    // The texel itself (empty) and two covered neighbours.
    const ColorRGBA32 source[3] = {RGBA(0, 0, 0, 0), RGBA(255, 0, 0, 255), RGBA(0, 0, 255, 127)};
    const int offsets[3] = {0, 1, 2};
    ColorRGBA32 target = RGBA(0, 0, 0, 0);
    // Colours are weighted by alpha, here 255 + 127 = 382: red is 255 * 255 / 382 = 170, blue 255
    // * 127 / 382 = 84, both cut off. Alpha is the mean over the covered texels alone, 382 / 2 =
    // 191; the empty texel itself does not lower it.
    Extrapolate(source, &target, offsets, 3);
    ExpectColour(RGBA(170, 0, 84, 191), target, "two neighbours");

    // A neighbour of another chart does not count; with none left the texel stays as it was.
    const UInt32 charts[3] = {1, 2, 2};
    ColorRGBA32 untouched = RGBA(9, 9, 9, 0);
    Extrapolate(source, &untouched, offsets, 3, charts);
    ExpectColour(RGBA(9, 9, 9, 0), untouched, "foreign charts");
    const UInt32 ownFirst[3] = {2, 2, 1};
    ColorRGBA32 own = RGBA(0, 0, 0, 0);
    Extrapolate(source, &own, offsets, 3, ownFirst);
    ExpectColour(RGBA(255, 0, 0, 255), own, "own chart only");
}

TEST(GICharts, SwizzleAndDownsample)
{
    ColorRGBA32 pixel = RGBA(1, 2, 3, 4);
    // Each channel takes the value of the next, and the old red ends up in alpha.
    Swizzle(&pixel, 1, 1);
    ExpectColour(RGBA(2, 3, 4, 1), pixel, "swizzled");

    std::vector<ColorRGBA32> image(16);
    for (int i = 0; i < 16; ++i)
        image[i] = RGBA((UInt8)(i * 10), (UInt8)i, 255, (UInt8)(i % 2));
    // Halves in place; the last argument is the row stride of the input, in texels. The output
    // rows are packed, so the third block lands at index 2, where the input still had row 0.
    Downsample(image.data(), 4, 4, 4);
    // Block (0, 0) holds texels 0, 1, 4, 5: red (0 + 10 + 40 + 50) / 4 = 25; alpha 2 / 4 = 0.
    ExpectColour(RGBA(25, 2, 255, 0), image[0], "first block");
    // Texels 2, 3, 6 and 7: red 180 / 4 = 45, green 18 / 4 = 4.5, cut to 4.
    ExpectColour(RGBA(45, 4, 255, 0), image[1], "second block");
    ExpectColour(RGBA(105, 10, 255, 0), image[2], "third block, packed at stride 2");

    // A wide image (groups of four outputs and a remainder) against the mean of each block.
    const int w = 22, h = 4;
    std::vector<ColorRGBA32> wide((size_t)w * h), original;
    for (int i = 0; i < w * h; ++i)
        wide[i] = RGBA((UInt8)(i * 37), (UInt8)(i * 91 + 3), (UInt8)(255 - i), (UInt8)(i * 13));
    // Kept because the halving overwrites its own input, and the expected means need the source
    // texels.
    original = wide;
    Downsample(wide.data(), w, h, w);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
        {
            const ColorRGBA32* q[4] = {&original[(2 * y) * w + 2 * x], &original[(2 * y) * w + 2 * x + 1],
                                       &original[(2 * y + 1) * w + 2 * x],
                                       &original[(2 * y + 1) * w + 2 * x + 1]};
            // The bytes are added as int, so four times 255 = 1020 does not wrap, and the shift
            // cuts off the fraction as the code under test does.
            const ColorRGBA32 mean = RGBA((UInt8)((q[0]->r + q[1]->r + q[2]->r + q[3]->r) >> 2),
                                          (UInt8)((q[0]->g + q[1]->g + q[2]->g + q[3]->g) >> 2),
                                          (UInt8)((q[0]->b + q[1]->b + q[2]->b + q[3]->b) >> 2),
                                          (UInt8)((q[0]->a + q[1]->a + q[2]->a + q[3]->a) >> 2));
            ExpectColour(mean, wide[y * (w / 2) + x], "wide");
        }
}

TEST(GICharts, DilationFillsFromItsNeighboursAndKeepsChartsApart)
{
    // 4 x 2: one covered texel at (1, 0); the texel at (3, 1) has no covered neighbour.
    std::vector<ColorRGBA32> image(8, RGBA(0, 0, 0, 0));
    image[1] = RGBA(200, 100, 50, 255);
    std::vector<ColorRGBA32> out(8);
    // The fourth argument counts halvings and the fifth dilations, so this spreads by one texel
    // and keeps the 4 by 2 size. The reach includes diagonals: index 6 is (2, 1), diagonal to the
    // covered (1, 0).
    DilateAndDownsample(image.data(), 4, 2, 0, 1, out.data(), nullptr);
    ExpectColour(RGBA(200, 100, 50, 255), out[0], "left of it");
    ExpectColour(RGBA(200, 100, 50, 255), out[6], "below and right");
    ExpectColour(RGBA(0, 0, 0, 0), out[3], "two away");
    ExpectColour(RGBA(0, 0, 0, 0), out[7], "far corner");

    ChartMask* mask = ChartMask::Create(4, 2);
    for (int i = 0; i < 8; ++i)
        mask->data[i] = i % 4 == 0 ? 2u : 1u; // column 0 is another chart
    DilateAndDownsample(image.data(), 4, 2, 0, 1, out.data(), mask);
    ExpectColour(RGBA(0, 0, 0, 0), out[0], "other chart");
    ExpectColour(RGBA(200, 100, 50, 255), out[2], "same chart");
    // A mask of another size is not read.
    ChartMask* small = ChartMask::Create(2, 2);
    // Each entry names a different chart, so had this mask been read, (0, 0) could not have taken
    // the colour of (1, 0).
    for (int i = 0; i < 4; ++i)
        small->data[i] = (UInt32)i;
    DilateAndDownsample(image.data(), 4, 2, 0, 1, out.data(), small);
    ExpectColour(RGBA(200, 100, 50, 255), out[0], "mask ignored");
    // The masks are only lent to the call; whoever created them releases them.
    small->Release();
    mask->Release();

    // Dilate then halve: 4 x 2 into 2 x 1.
    DilateAndDownsample(image.data(), 4, 2, 1, 1, out.data(), nullptr);
    EXPECT_EQ(200, out[0].r);
}

// Adds to the camera scene what chart rendering needs: the GI classes, a render buffer manager, a
// script mapper and the built-in textures. The GI classes are registered before the base SetUp,
// and TearDown goes backwards, ending the render buffers while the base scene still stands.
class GIChartsGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallGIClasses(); // the lightmap settings among the registered classes
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        m_Mapper = &Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        builtintex::GenerateBuiltinTextures(); // the white texture of the canonical form
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }
    // Called by the tests, not by SetUp, so that a test can first see what happens when the
    // mapping shader cannot be found.
    void AddGIShaders()
    {
        for (const GIShaderSource& source : kGIShaderSources)
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript(source.text);
            m_Mapper->AddBuiltinShader(source.name, PPtr<Shader>(&shader));
        }
    }
    // The quad's realtime lightmap coordinates cover the middle half of the chart.
    MeshRenderer& NewChartQuad(const ColorRGBAf& colour)
    {
        MeshRenderer& renderer = NewQuad(0.0f);
        Mesh& mesh = *renderer.GetMeshUsedForRendering();
        // On a 16 by 16 chart 0.25 to 0.75 covers texels 4 to 11, so (8, 8) lies inside and both
        // corners outside. All three channels get the same coordinates, which makes it irrelevant
        // which of them a pass reads.
        const Vector2f uvs[4] = {Vector2f(0.25f, 0.25f), Vector2f(0.25f, 0.75f), Vector2f(0.75f, 0.75f),
                                 Vector2f(0.75f, 0.25f)};
        mesh.SetUv(0, uvs, 4);
        mesh.SetUv(1, uvs, 4);
        mesh.SetUv(2, uvs, 4);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        // The material's own pass is empty, so the colour can reach the chart only by way of its
        // property.
        Orvex::Material* material =
            Orvex::Material::CreateMaterial("Shader \"Test/Albedo\" { Properties { _Color (\"Color\", Color) "
                                            "= (1,1,1,1) } SubShader { Pass { } } }",
                                            0);
        material->SetColor(GIPropertyName(kGIColor), colour);
        renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
        return renderer;
    }
    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(GIChartsGLTest, AQuadRendersItsMaterialColourIntoTheCoveredTexels)
{
    MeshRenderer& renderer = NewChartQuad(ColorRGBAf(0.5f, 0.25f, 0.75f, 1.0f));
    AlbedoRendererObjects objects(1);
    objects[0].instanceID = renderer.GetInstanceID();
    // An odd starting fill: it shows whether a call left the output alone or cleared it.
    std::vector<ColorRGBA32> out(16 * 16, RGBA(1, 2, 3, 4));

    // Without the mapping shader nothing renders and the output is untouched.
    EXPECT_FALSE(RenderAlbedo(16, 16, objects, out.data(), 0, 0, 0, false, nullptr));
    ExpectColour(RGBA(1, 2, 3, 4), out[0], "untouched");

    AddGIShaders();
    ASSERT_TRUE(RenderAlbedo(16, 16, objects, out.data(), 0, 0, 0, false, nullptr));
    const ColorRGBA32 centre = out[8 * 16 + 8];
    // 0.5 * 255 = 127.5, 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25; the margin of 2 leaves room
    // for rounding on the GPU. Alpha has to be exact, as it marks the texel as covered.
    EXPECT_NEAR(128, centre.r, 2);
    EXPECT_NEAR(64, centre.g, 2);
    EXPECT_NEAR(191, centre.b, 2);
    EXPECT_EQ(255, centre.a);
    ExpectColour(RGBA(0, 0, 0, 0), out[0], "outside the quad");
    ExpectColour(RGBA(0, 0, 0, 0), out[15 * 16 + 15], "far corner");

    // Post-processed: one dilation spreads the border, one halving gives 8 x 8.
    std::vector<ColorRGBA32> half(8 * 8);
    // The covered 4 to 11 grow to 3 to 12 and then halve to 1 to 6, so (4, 4) is filled and (0, 0)
    // stays empty.
    ASSERT_TRUE(RenderAlbedo(16, 16, objects, half.data(), 1, 1, 0, true, nullptr));
    EXPECT_NEAR(128, half[4 * 8 + 4].r, 2);
    EXPECT_EQ(255, half[4 * 8 + 4].a);
    ExpectColour(RGBA(0, 0, 0, 0), half[0], "still empty");

    // A material without emission draws nothing into the emission chart.
    std::vector<ColorRGBA32> emission(16 * 16, RGBA(1, 2, 3, 4));
    // Success here means the chart was made, even though nothing was drawn; the zeros replace the
    // starting fill.
    ASSERT_TRUE(RenderEmissive(16, 16, objects, emission.data(), 0, 0, 3, false, nullptr));
    ExpectColour(RGBA(0, 0, 0, 0), emission[8 * 16 + 8], "no emission");
}

TEST_F(GIChartsGLTest, LookupsMatchTheExactClassAndSystemTexturesStartBlack)
{
    MeshRenderer& renderer = NewQuad(0.0f);
    EXPECT_EQ(&renderer, GetRendererFromInstanceId(renderer.GetInstanceID()));
    // The ID is valid but belongs to a renderer, so the light lookup gives null instead of a
    // wrongly typed pointer; the game object's ID and 0 give null from the renderer lookup in the
    // same way.
    EXPECT_EQ(nullptr, GetLightFromInstanceId(renderer.GetInstanceID()));
    EXPECT_EQ(nullptr, GetRendererFromInstanceId(renderer.GetGameObject().GetInstanceID()));
    EXPECT_EQ(nullptr, GetRendererFromInstanceId(0));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), GetMeshFromObject(&renderer));

    Texture2D* texture = BuildSystemTexture(4, 2, kTexFormatRGBA32);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(61, texture->GetHideFlags());
    EXPECT_EQ(4, texture->GetDataWidth());
    const UInt8* pixels = texture->GetRawImageData(0);
    ASSERT_NE(nullptr, pixels);
    for (int i = 0; i < 4 * 2 * 4; ++i)
        EXPECT_EQ(0, pixels[i]);

    // Three values of the generator make a colour in [0, 1), alpha 1.
    Rand rand(4920);
    const ColorRGBAf c = GenerateRandomColor(rand);
    EXPECT_GE(c.r, 0.0f);
    EXPECT_LT(c.r, 1.0f);
    EXPECT_EQ(1.0f, c.a);
    Rand again(4920);
    EXPECT_EQ(c.g, GenerateRandomColor(again).g);
}
} // namespace

namespace
{
Orvex::Material* MaterialWith(const char* name, const std::string& properties)
{
    const std::string source =
        std::string("Shader \"") + name + "\" { Properties { " + properties + " } SubShader { Pass { } } }";
    return Orvex::Material::CreateMaterial(source.c_str(), 0);
}

TEST_F(GIChartsGLTest, MaterialsReduceToTheCanonicalForm)
{
    Orvex::Material* dynamicHalf = MaterialWith("Test/DynHalf", "_DynamicEmissionLM (\"d\", Float) = 0.5");
    Orvex::Material* dynamicMore = MaterialWith("Test/DynMore", "_DynamicEmissionLM (\"d\", Float) = 0.6");
    // The threshold is exclusive: exactly 0.5 still counts as baked, and only more makes it
    // realtime.
    EXPECT_EQ(kGIEmissiveBaked, gi::GetEmissiveType(*dynamicHalf));
    EXPECT_EQ(kGIEmissiveRealtime, gi::GetEmissiveType(*dynamicMore));

    // The current scheme without its keyword: no emission, a clear colour, the map (or white).
    Orvex::Material* current = MaterialWith(
        "Test/Current", "_EmissionColor (\"e\", Color) = (1,1,1,1) _EmissionMap (\"m\", 2D) = \"white\" {} "
                        "_Lightmapping (\"l\", Float) = 1");
    EXPECT_EQ(kGIEmissiveNone, gi::GetEmissiveType(*current));
    ColorRGBAf colour;
    std::vector<TextureST> textures;
    // Starts as true so that the false expected below must come from the call.
    bool alpha = true;
    ExtractColorAndTextures(*current, nullptr, kGISelectEmission, colour, textures, alpha);
    // The white _EmissionColor is ignored while the keyword is off; a sum of 0 covers all four
    // channels.
    EXPECT_EQ(0.0f, colour.r + colour.g + colour.b + colour.a);
    ASSERT_EQ(2u, textures.size());
    EXPECT_EQ(builtintex::GetWhiteTexture(), textures[0].texture);
    EXPECT_FALSE(alpha);
    current->EnableKeyword("_EMISSION");
    EXPECT_EQ(kGIEmissiveRealtime, gi::GetEmissiveType(*current));

    // The legacy scheme without strength or mask: clear, the black mask, read in alpha.
    Orvex::Material* legacy = MaterialWith("Test/Legacy", "_Color (\"c\", Color) = (1,0,0,1)");
    textures.clear();
    ExtractColorAndTextures(*legacy, nullptr, kGISelectEmission, colour, textures, alpha);
    EXPECT_EQ(0.0f, colour.r + colour.a);
    ASSERT_EQ(2u, textures.size());
    EXPECT_EQ(builtintex::GetBlackTexture(), textures[1].texture);
    EXPECT_TRUE(alpha);

    // Albedo of a material without colour or texture: white, two white textures, one hash for all.
    Orvex::Material* plainA = MaterialWith("Test/PlainA", "_Other (\"o\", Float) = 1");
    Orvex::Material* plainB = MaterialWith("Test/PlainB", "_Else (\"e\", Float) = 2");
    textures.clear();
    ExtractColorAndTextures(*plainA, nullptr, kGISelectAlbedo, colour, textures, alpha);
    EXPECT_EQ(4.0f, colour.r + colour.g + colour.b + colour.a);
    EXPECT_EQ(builtintex::GetWhiteTexture(), textures[1].texture);
    // ComputeHash works on the reduced form, in which both materials are plain white, so their
    // different properties do not matter. ComputeAllPropsHash covers the raw properties and tells
    // them apart.
    EXPECT_EQ(ComputeHash(*plainA, kGISelectAlbedo), ComputeHash(*plainB, kGISelectAlbedo));
    EXPECT_NE(ComputeHash(*plainA, kGISelectAlbedo), ComputeHash(*legacy, kGISelectAlbedo));
    EXPECT_NE(gi::ComputeAllPropsHash(plainA), gi::ComputeAllPropsHash(plainB));
    EXPECT_EQ(Hash128(), gi::ComputeAllPropsHash(nullptr));

    // Copied into the mapping material: the boost's inverse, the cap, the colour.
    LightmapSettings& settings = Produce<LightmapSettings>();
    settings.Reset();
    settings.m_GISettings.m_AlbedoBoost = 2.0f;
    // Needed before the copy, which takes the albedo boost from the settings in the context: 1 /
    // 2.0 = 0.5.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, &settings);
    // Colour, boost and cap all start at 0, so the values read afterwards can only come from the
    // copy.
    Orvex::Material* target = MaterialWith(
        "Test/Target", "_Color (\"c\", Color) = (0,0,0,0) _OneOverOutputBoost (\"b\", Float) = 0 "
                       "_MaxOutputValue (\"m\", Float) = 0 _Texture0 (\"t0\", 2D) = \"white\" {} "
                       "_Texture1 (\"t1\", 2D) = \"white\" {}");
    gi::CloneAlbedoMaterialProperties(*legacy, nullptr, *target);
    EXPECT_EQ(0.5f, target->GetFloat(GIPropertyName(kGIOneOverOutputBoost)));
    EXPECT_FLOAT_EQ(0.97f, target->GetFloat(GIPropertyName(kGIMaxOutputValue)));
    EXPECT_EQ(1.0f, target->GetColor(GIPropertyName(kGIColor)).r);
    EXPECT_TRUE(target->IsKeywordEnabled("TEXTURE1_RGB"));
    // Copies into the same target again: the keyword left by the albedo copy has to be switched
    // off, or both TEXTURE1 variants would be on at once.
    gi::CloneEmissiveMaterialProperties(*legacy, nullptr, *target);
    EXPECT_TRUE(target->IsKeywordEnabled("TEXTURE1_ALPHA"));
    EXPECT_FALSE(target->IsKeywordEnabled("TEXTURE1_RGB"));
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
}
} // namespace
