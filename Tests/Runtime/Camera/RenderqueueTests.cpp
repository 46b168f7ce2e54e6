/*
 * Checks the choices made before an object is drawn: whether a pass runs at all, which subshader
 * is used under a replacement shader, and which lightmap keywords, textures and decode vectors are
 * set. The first two are plain function results. The lightmap functions return nothing, so those
 * tests read back the shared pass context or the device's built-in parameters. That state is
 * shared between calls, so a setup call must also undo what the one before it left.
 */
#include "Runtime/Camera/Renderqueue.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

namespace
{
class RenderqueueTest : public CameraSceneGLTest
{
  protected:
    // The shader is parsed by SetScript, so tags, passes and subshaders can be queried as soon as
    // this returns.
    static Shader& NewShader(const char* text)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(text);
        return shader;
    }
    // The lightmap settings are the GI library's; the cameras' fixture does not install it.
    static LightmapSettings& NewLightmapSettings()
    {
        // Several tests, and each row of the keyword table, come through here; the class is
        // registered by the first and found already known by the rest.
        if (Object::ClassIDToRTTI(LightmapSettings::GetClassIDStatic()) == nullptr)
            LightmapSettings::RegisterClass();
        return Produce<LightmapSettings>();
    }
    // Reads the shared pass context, the place SetupObjectLightmaps writes to. It gives the state
    // after the latest call, whoever made it.
    static bool KeywordOn(int keyword)
    {
        return Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keyword);
    }
};

// Pass 0 has no requirement and serves as the control. Pass 1 is asked before and after the
// setting changes on the same material, so the answer must follow the current quality level and
// not a stored one.
TEST_F(RenderqueueTest, APassNeedingSoftVegetationRendersOnlyWhenTheQualityLevelHasIt)
{
    Shader& shader = NewShader("Shader \"Vegetation\" { SubShader { Pass { Color (1,1,1,1) } "
                               "Pass { Tags { \"RequireOptions\"=\"SoftVegetation\" } Color (1,1,1,1) } } }");
    Orvex::Material& material = Produce<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    // The settings are fetched through the manager context, so they must be put there before the
    // first call to GetQualitySettings. The slot is emptied at the end so that no later test finds
    // this object.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &Produce<QualitySettings>());
    GetQualitySettings().SetSoftVegetation(false);
    EXPECT_TRUE(CheckShouldRenderPass(0, material));
    EXPECT_FALSE(CheckShouldRenderPass(1, material));
    GetQualitySettings().SetSoftVegetation(true);
    EXPECT_TRUE(CheckShouldRenderPass(1, material));
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
}

// The replacement lists Transparent before Opaque on purpose: a match by tag gives 1, while simply
// taking the first subshader would give 0.
TEST_F(RenderqueueTest, ReplacementSubshadersFollowTheObjectsTag)
{
    Shader& opaque =
        NewShader("Shader \"Opaque\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }");
    Shader& untagged = NewShader("Shader \"Plain\" { SubShader { Pass { } } }");
    Shader& replacement =
        NewShader("Shader \"Replace\" { SubShader { Tags { \"RenderType\"=\"Transparent\" } Pass { } } "
                  "SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }");
    // Tags are compared by ID, so the name is turned into one first; -1 in the table means that no
    // tag was asked for.
    const int tag = Glintwork::GetShaderTagID("RenderType");
    struct Case
    {
        Shader* shader;      // the object's
        Shader* replacement; // null: none
        int tagID;
        int expected;
    };
    const Case cases[] = {
        {&opaque, nullptr, tag, opaque.GetActiveSubShaderIndex()},
        {&opaque, &replacement, -1, 0},     // no tag: the replacement's first
        {&opaque, &replacement, tag, 1},    // the subshader tagged as the object
        {&untagged, &replacement, tag, -1}, // the object lacks the tag: not drawn
        {&opaque, &untagged, tag, -1},      // no subshader of the replacement matches
    };
    // The row number is printed on failure, since the pointers and indices in a row do not
    // identify it.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateSubShaderIndexToUse(c.shader, c.replacement, c.tagID)) << (&c - cases);
}

// An index of 255 means the object has no lightmap of that kind. Workflow 2 takes the direction
// mode from legacyMode and ignores mode: the last row has mode 2, which gives Separate in the
// third row, yet ends with the directional keyword off.
TEST_F(RenderqueueTest, LightmapKeywordsByIndicesAndMode)
{
    struct Case
    {
        int workflow, mode, legacyMode;
        UInt16 staticIndex, realtimeIndex;
        int directional; // the one directional keyword on
        bool lightmapOn, dynamicOn;
    };
    const Case cases[] = {
        {0, 1, 0, 255, 255, keywords::kDirLightmapOff, false, false},
        {0, 1, 0, 0, 255, keywords::kDirLightmapCombined, true, false},
        {0, 2, 0, 3, 0, keywords::kDirLightmapSeparate, true, true}, // 3: past the entries, the default
        {0, 0, 0, 255, 1, keywords::kDirLightmapOff, false, true},
        {2, 1, 2, 0, 255, keywords::kDirLightmapCombined, true, false}, // legacy directional
        {2, 2, 1, 0, 255, keywords::kDirLightmapOff, true, false},      // legacy dual
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        // New settings for every row, so no field carries over. The keywords do carry over, and
        // the table uses that: the fourth row must switch off the static lightmap and the Separate
        // keyword which the third switched on.
        LightmapSettings& settings = NewLightmapSettings();
        settings.m_GIWorkflowMode = c.workflow;
        settings.m_LightmapsMode = c.mode;
        settings.m_LightmapsModeLegacy = c.legacyMode;
        SetupObjectLightmaps(settings, LightmapIndices{c.staticIndex, c.realtimeIndex});
        // Exactly one of the three may be on; a leftover from the row before would show up as a
        // second.
        for (int keyword :
             {keywords::kDirLightmapOff, keywords::kDirLightmapCombined, keywords::kDirLightmapSeparate})
            EXPECT_EQ(keyword == c.directional, KeywordOn(keyword)) << keyword;
        EXPECT_EQ(c.lightmapOn, KeywordOn(keywords::kLightmapOn));
        // On and off are separate keywords and must be opposites, so both are checked for either
        // kind of lightmap.
        EXPECT_EQ(!c.lightmapOn, KeywordOn(keywords::kLightmapOff));
        EXPECT_EQ(c.dynamicOn, KeywordOn(keywords::kDynamicLightmapOn));
        EXPECT_EQ(!c.dynamicOn, KeywordOn(keywords::kDynamicLightmapOff));
    }
    // What a lightmapped object binds into its slots: the next test.
}

// The lightmap names are built-in slots, which a pass reads before the global textures: what it
// finds there is the object's realtime lightmap, and black again for an index without one.
TEST_F(RenderqueueTest, APassFindsTheObjectsRealtimeLightmapUnderItsName)
{
    LightmapSettings& settings = NewLightmapSettings();
    // Three different IDs, so that finding the first of them also shows the textures were not
    // mixed up.
    const RealtimeLightmapIDData record = {TextureID(1234), TextureID(1235), TextureID(1236)};
    settings.SetDynamicGILightmapTextures(&record, 1);
    Glintwork::FastPropertyName dynamicLightmap;
    dynamicLightmap.Init("orvex_DynamicLightmap");
    // Looks the name up as a pass would, with no property sheet of its own, so the answer comes
    // from the shared context. It is called again after each setup and keeps nothing between
    // calls.
    const auto bound = [&]
    {
        Glintwork::PropertyLocation location;
        return Glintwork::shaderprops::GetTexEnv(nullptr, *Glintwork::g_SharedPassContext, dynamicLightmap,
                                                 kTexDimAny, location)
            ->GetResolvedTexture();
    };
    SetupObjectLightmaps(settings, LightmapIndices{255, 0});
    EXPECT_EQ(TextureID(1234), bound());
    // There is one entry, so index 1 is the first invalid one. The lookup must not still find 1234
    // from the call before.
    SetupObjectLightmaps(settings, LightmapIndices{255, 1}); // past the entries
    // The black texture may not exist in this setup; a default texture ID is then expected.
    Texture2D* black = builtintex::GetBlackTexture();
    EXPECT_EQ(black != nullptr ? black->GetTextureID() : TextureID(), bound());
}

// One value of the settings is copied to four separate built-in vectors. They are compared one by
// one, so a name left out of the copying is reported by itself.
TEST_F(RenderqueueTest, TheFourLightmapDecodeVectorsTakeTheSettingsValues)
{
    LightmapSettings& settings = NewLightmapSettings();
    settings.m_LightmapDecodeValues = Vector4f(4.0f, 2.2f, 0.5f, 1.0f);
    SetupLightmaps(settings);
    for (const char* name : {"orvex_Lightmap_HDR", "orvex_LightmapInd_HDR", "orvex_DynamicLightmap_HDR",
                             "orvex_DynamicLightmapDirectionality_HDR"})
    {
        // Turns the name into a slot number. The check is an ASSERT because the index would stay
        // -1 and be used to read the parameter otherwise.
        int index = -1;
        ASSERT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        const Vector4f& value =
            GetGfxDevice().GetBuiltinParamValues().GetVectorParam((BuiltinShaderVectorParam)index);
        EXPECT_EQ(Vector4f(4.0f, 2.2f, 0.5f, 1.0f), value) << name;
    }
}
} // namespace
