#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

namespace
{
class SplatDatabaseTests : public TerrainGLTest
{
  protected:
    static SplatPrototype Layer(Texture2D* texture, const Vector2f& tile = Vector2f(15, 15),
                                const Vector2f& offset = Vector2f(0, 0))
    {
        SplatPrototype layer;
        layer.texture = PPtr<Texture2D>(texture);
        layer.tileSize = tile;
        layer.tileOffset = offset;
        return layer;
    }
    // Base-map texel (x, y) as (r, g, b, a).
    static std::vector<int> BaseTexel(SplatDatabase& splats, int x, int y)
    {
        Texture2D* base = splats.GetBasemap();
        const UInt8* at = base->GetRawImageData() + ((size_t)y * base->GetDataWidth() + x) * 4;
        return {at[0], at[1], at[2], at[3]};
    }
    // The sample data's splat database at 16 × 16 alphamaps and base map.
    SplatDatabase& SmallSplats()
    {
        SplatDatabase& splats = SampleData().GetSplatDatabase();
        splats.Init(16, 16);
        return splats;
    }
    static Texture2D& Brown() { return SolidTexture(8, 8, ColorRGBA32(200, 100, 50, 255)); }
    static int CountErrors(const char* text)
    {
        int n = 0;
        for (const std::string& error : s_Errors)
            n += error.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};
class SplatMaterialsTests : public SplatDatabaseTests
{
  protected:
    // A pass shader that binds four layers, under the terrain's first- and add-pass names.
    void RegisterFourLayerShaders()
    {
        for (const char* name :
             {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"})
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript("Shader \"Four\" { Properties { _Control (\"C\", 2D) = \"white\" {}"
                             " _Splat0 (\"0\", 2D) = \"white\" {} _Splat1 (\"1\", 2D) = \"white\" {}"
                             " _Splat2 (\"2\", 2D) = \"white\" {} _Splat3 (\"3\", 2D) = \"white\" {}"
                             " _Normal0 (\"n\", 2D) = \"bump\" {} _MainTex (\"B\", 2D) = \"white\" {} }"
                             " SubShader { Tags { \"SplatCount\"=\"4\" } Pass { Color (1,1,1,1) } } }");
            m_Mapper->AddBuiltinShader(name, PPtr<Shader>(&shader));
        }
        Shader& diffuse = Produce<Shader>();
        diffuse.SetScript("Shader \"Base\" { Properties { _MainTex (\"B\", 2D) = \"white\" {} }"
                          " SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }");
        m_Mapper->AddBuiltinShader("Diffuse", PPtr<Shader>(&diffuse));
    }
};
} // namespace

TEST_F(SplatDatabaseTests, WithoutLayersTheBaseMapIsOpaqueWhite)
{
    TerrainData& data = SampleData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.RecalculateBasemap(false);
    Texture2D* base = splats.GetBasemap();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(512, base->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, base->GetTextureFormat());
    EXPECT_EQ(61, base->GetHideFlags());
    EXPECT_NE(0, base->GetInstanceID());
    const UInt8* bytes = base->GetRawImageData();
    size_t white = 0;
    for (size_t i = 0; i < 512u * 512u * 4u; ++i)
        white += bytes[i] == 255 ? 1 : 0;
    EXPECT_EQ(512u * 512u * 4u, white);
    EXPECT_FALSE(splats.IsBasemapDirty());
}

TEST_F(SplatDatabaseTests, TheBaseMapBlendsEachLayerByItsWeight)
{
    SplatDatabase& splats = SmallSplats();
    Texture2D& brown = Brown();
    splats.SetSplatPrototypes({Layer(&brown)});
    ASSERT_EQ(1, splats.GetAlphamapCount());
    EXPECT_STREQ("SplatAlpha 0", splats.GetAlphaTexture(0)->GetName());
    EXPECT_EQ((std::vector<int>{199, 99, 49, 0}), BaseTexel(splats, 3, 7));

    // A missing layer texture counts as white.
    splats.SetSplatPrototypes({Layer(nullptr)});
    EXPECT_EQ((std::vector<int>{254, 254, 254, 0}), BaseTexel(splats, 3, 7));
    EXPECT_EQ(1, CountErrors("Terrain splat 0 is null."));
    s_Errors.clear();
}

TEST_F(SplatDatabaseTests, AlphamapsFollowTheLayerCountAndKeepTheirChannels)
{
    SplatDatabase& splats = SmallSplats();
    Texture2D& brown = Brown();
    splats.SetSplatPrototypes({Layer(&brown)});
    const int first = splats.m_AlphaTextures[0].GetInstanceID();
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(5, Layer(&brown)));
    ASSERT_EQ(2, splats.GetAlphamapCount());
    EXPECT_STREQ("SplatAlpha 1", splats.GetAlphaTexture(1)->GetName());
    std::vector<float> weights(5);
    splats.GetAlphamaps(3, 4, 1, 1, weights.data());
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0}), weights);

    const int second = splats.m_AlphaTextures[1].GetInstanceID();
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(8, Layer(&brown)));
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(3, Layer(&brown)));
    ASSERT_EQ(1, splats.GetAlphamapCount());
    EXPECT_EQ(first, splats.m_AlphaTextures[0].GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(second));
    EXPECT_EQ(nullptr, splats.GetAlphaTexture(1));
    EXPECT_EQ(nullptr, splats.GetAlphaTexture(-1));

    // Six layers: a rectangle write reaches alphamap 1's red and green, its blue and alpha become 0.
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(6, Layer(&brown)));
    ClearAlphaMap(splats.GetAlphaTexture(1), ColorRGBAf(1, 1, 1, 1));
    std::vector<float> rectangle(2 * 2 * 6, 0.0f);
    for (size_t texel = 0; texel < 4; ++texel)
    {
        rectangle[texel * 6 + 0] = 0.2f;
        rectangle[texel * 6 + 4] = 0.4f;
        rectangle[texel * 6 + 5] = 0.6f;
    }
    splats.SetAlphamaps(2, 3, 2, 2, rectangle.data());
    EXPECT_TRUE(splats.IsBasemapDirty());
    const ColorRGBAf inside = splats.GetAlphaTexture(1)->GetPixel(0, 3, 4);
    EXPECT_NEAR(0.4f, inside.r, 1.0f / 255);
    EXPECT_NEAR(0.6f, inside.g, 1.0f / 255);
    EXPECT_EQ(0.0f, inside.b);
    EXPECT_EQ(0.0f, inside.a);
    EXPECT_EQ(1.0f, splats.GetAlphaTexture(1)->GetPixel(0, 5, 5).b);
    std::vector<float> back(2 * 2 * 6);
    splats.GetAlphamaps(2, 3, 2, 2, back.data());
    EXPECT_NEAR(0.2f, back[0], 1.0f / 255);
    EXPECT_NEAR(0.6f, back[5], 1.0f / 255);
}

TEST_F(SplatDatabaseTests, ResolutionsClampAndRefill)
{
    SplatDatabase& splats = SmallSplats();
    Texture2D& brown = Brown();
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(5, Layer(&brown)));
    splats.SetAlphamapResolution(10);
    EXPECT_EQ(16, splats.GetAlphamapResolution());
    EXPECT_EQ(16, splats.GetAlphaTexture(1)->GetDataWidth());
    splats.SetAlphamapResolution(40);
    EXPECT_EQ(40, splats.GetAlphaTexture(0)->GetDataWidth());
    std::vector<float> weights(5);
    splats.GetAlphamaps(39, 39, 1, 1, weights.data());
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0}), weights);
    splats.SetAlphamapResolution(5000);
    EXPECT_EQ(2048, splats.GetAlphamapResolution());
    splats.SetBaseMapResolution(5000);
    EXPECT_EQ(2048, splats.GetBaseMapResolution());
    EXPECT_EQ(2048, splats.GetBasemap()->GetDataWidth());
    splats.Init(5000, 3);
    EXPECT_EQ(5000, splats.GetAlphamapResolution());
    EXPECT_EQ(3, splats.GetBaseMapResolution());
}

TEST_F(SplatDatabaseTests, WakingRepairsMissingAlphamapsAndAdoptsAMismatchedFirstWidth)
{
    TerrainData& data = SampleData();
    SplatDatabase& splats = data.GetSplatDatabase();
    Texture2D& brown = SolidTexture(8, 8, ColorRGBA32(200, 100, 50, 255));
    // A stored list of no entries for five layers.
    splats.m_Splats.assign(5, Layer(&brown));
    splats.Init(16, 16);
    splats.AwakeFromLoad();
    ASSERT_EQ(2, splats.GetAlphamapCount());
    ASSERT_NE(nullptr, splats.GetAlphaTexture(1));
    EXPECT_FALSE(splats.IsBasemapDirty());

    // Alphamaps 16 wide while the setting says 32: one warning, and the map continues at 16.
    s_Errors.clear();
    std::vector<std::string> warnings;
    splats.m_AlphamapResolution = 32;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    splats.GetAlphamaps(bytes, true);
    EXPECT_EQ(16, splats.GetAlphamapResolution());
    EXPECT_EQ(5u * 16 * 16, bytes.size());
    EXPECT_EQ(255, bytes[0]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SplatMaterialsTests, SixLayersGiveTwoPassesBoundFourLayersAtATime)
{
    RegisterFourLayerShaders();
    TerrainData& data = SampleData();
    data.GetHeightmap().SetSize(Vector3f(500.0f, 10.0f, 500.0f));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.Init(16, 16);
    Texture2D& brown = SolidTexture(8, 8, ColorRGBA32(200, 100, 50, 255));
    std::vector<SplatPrototype> layers(6, Layer(&brown));
    layers[0].tileOffset = Vector2f(5.0f, 0.0f);
    splats.SetSplatPrototypes(layers);
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    SplatMaterials& materials = *terrain.GetSplatMaterials();
    materials.UpdateMaterials(PPtr<Orvex::Material>());
    dynamic_array<Orvex::Material*> passes(kMemTempAlloc);
    materials.GetMaterials(passes);
    ASSERT_EQ(2u, passes.size());
    using namespace SplatMaterials_Static;
    Orvex::Material& first = *passes[0];
    Orvex::Material& second = *passes[1];
    EXPECT_EQ(first.GetActualRenderQueue() + 1, second.GetCustomRenderQueue());
    EXPECT_EQ(splats.GetAlphaTexture(0), first.GetTexture(kSLPropControl));
    EXPECT_EQ(splats.GetAlphaTexture(1), second.GetTexture(kSLPropControl));
    EXPECT_EQ(&brown, second.GetTexture(kSLSplat[1]));
    EXPECT_EQ(nullptr, second.GetTexture(kSLSplat[2]));
    EXPECT_EQ(nullptr, second.GetTexture(kSLSplat[3]));
    EXPECT_EQ(splats.GetBasemap(), first.GetTexture(SplatMaterials::kSLPropMainTex));
    EXPECT_EQ(33.333332f, first.GetTextureScale(kSLSplat[0]).x);
    EXPECT_EQ(0.3333333f, first.GetTextureOffset(kSLSplat[0]).x);
    ASSERT_NE(nullptr, materials.GetSplatBaseMaterial());
    EXPECT_EQ(splats.GetBasemap(), materials.GetSplatBaseMaterial()->GetTexture(SplatMaterials::kSLPropMainTex));

    // The same template keeps the materials; another destroys and remakes them.
    materials.UpdateMaterials(PPtr<Orvex::Material>());
    dynamic_array<Orvex::Material*> again(kMemTempAlloc);
    materials.GetMaterials(again);
    EXPECT_EQ(passes[0], again[0]);
    const int firstID = passes[0]->GetInstanceID();
    Orvex::Material& tinted = Produce<Orvex::Material>();
    tinted.SetShaderPPtr(PPtr<Shader>(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass")));
    materials.UpdateMaterials(PPtr<Orvex::Material>(&tinted));
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    dynamic_array<Orvex::Material*> remade(kMemTempAlloc);
    materials.GetMaterials(remade);
    EXPECT_EQ(2u, remade.size());
}

TEST_F(SplatDatabaseTests, TheLoadingThreadsBaseMapIsRegisteredOnWakingAndOnlyWhenEverythingIsLoaded)
{
    SplatDatabase& splats = SmallSplats();
    Texture2D& brown = Brown();
    splats.SetSplatPrototypes({Layer(&brown)});
    splats.MainThreadCleanup();
    ASSERT_EQ(nullptr, splats.GetBasemap());
    splats.AwakeFromLoadThreaded();
    ASSERT_TRUE(splats.DidCreateOnLoadingThread());
    EXPECT_EQ(0, splats.GetBasemap()->GetInstanceID());
    splats.AwakeFromLoad();
    EXPECT_FALSE(splats.DidCreateOnLoadingThread());
    EXPECT_NE(0, splats.GetBasemap()->GetInstanceID());
    EXPECT_EQ(61, splats.GetBasemap()->GetHideFlags());
    EXPECT_EQ((std::vector<int>{199, 99, 49, 0}), BaseTexel(splats, 0, 0));

    // A layer texture that is not loaded leaves the work to the main thread.
    splats.MainThreadCleanup();
    splats.m_Splats[0].texture = PPtr<Texture2D>(123456);
    splats.AwakeFromLoadThreaded();
    EXPECT_EQ(nullptr, splats.GetBasemap());
    s_Errors.clear();
}

TEST_F(SplatDatabaseTests, OddTilingsAndRectanglesOutsideTheMapsAreSafe)
{
    TerrainData& data = SampleData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.Init(16, 16);
    Texture2D& green = SolidTexture(8, 8, ColorRGBA32(40, 160, 80, 255));
    // A tile size of 0 steps by 0: the layer's first texel everywhere.
    splats.SetSplatPrototypes({Layer(&green, Vector2f(0.0f, 0.0f))});
    EXPECT_EQ((std::vector<int>{39, 159, 79, 0}), BaseTexel(splats, 15, 15));
    EXPECT_EQ(kTexColorSpaceSRGB == green.GetStoredColorSpace() ? kTexColorSpaceSRGB : kTexColorSpaceLinear,
              splats.GetBasemap()->GetStoredColorSpace());

    // Clipped: what lies outside reads 0 and is not written.
    std::vector<float> weights(4, 0.5f);
    splats.SetAlphamaps(-1, 15, 2, 2, weights.data());
    std::vector<float> back(4, -1.0f);
    splats.GetAlphamaps(-1, 15, 2, 2, back.data());
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_NEAR(0.5f, back[1], 1.0f / 255);
    EXPECT_EQ(0.0f, back[2]);
    // An empty clip changes nothing.
    splats.RecalculateBasemap(false);
    splats.SetAlphamaps(100, 100, 2, 2, weights.data());
    EXPECT_FALSE(splats.IsBasemapDirty());
}

TEST_F(SplatMaterialsTests, WithoutLayersOnePassBindsNothingButTheBaseMap)
{
    RegisterFourLayerShaders();
    TerrainData& data = SampleData();
    data.GetSplatDatabase().RecalculateBasemap(false);
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    SplatMaterials& materials = *terrain.GetSplatMaterials();
    materials.UpdateMaterials(PPtr<Orvex::Material>());
    dynamic_array<Orvex::Material*> passes(kMemTempAlloc);
    materials.GetMaterials(passes);
    ASSERT_EQ(1u, passes.size());
    using namespace SplatMaterials_Static;
    EXPECT_EQ(nullptr, passes[0]->GetTexture(kSLPropControl));
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(nullptr, passes[0]->GetTexture(kSLSplat[j])) << j;
    EXPECT_EQ(nullptr, passes[0]->GetTexture(kSLSplatNormal[0]));
    EXPECT_EQ(data.GetSplatDatabase().GetBasemap(), passes[0]->GetTexture(SplatMaterials::kSLPropMainTex));
}
