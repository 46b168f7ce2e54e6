/*
 * Runs materials against a test device to check when a pass is recorded, replayed or applied
 * directly, and how saved values, runtime sheet, keywords and render queue stay in step. When a
 * material sets a pass, the device may hand it a display list, and that list reports its replays
 * and its destruction back to counters in the device. Tests therefore read a material's caching
 * behaviour from those counters. The pass context, graphics capabilities, fog mode and play state
 * are global, so the fixture and the tests put back what they change.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <cmath>
#include <string>

using Glintwork::FastPropertyName;
using Orvex::Material;

namespace
{
// A display list that counts its replays; the device counts what it recorded.
class MaterialTestDisplayList : public GfxDisplayList
{
  public:
    // The counters belong to the device, so they outlast the list and can still be read after it
    // is gone. In turn, a list must not outlive the device.
    MaterialTestDisplayList(int& calls, int& destroyed)
        : m_Calls(calls)
        , m_Destroyed(destroyed)
    {
    }
    ~MaterialTestDisplayList() override { ++m_Destroyed; }
    void Call(const Glintwork::ShaderPassContext&) override { ++m_Calls; }

  private:
    int& m_Calls;
    int& m_Destroyed;
};

class MaterialTestDevice : public ShaderTestDevice
{
  public:
    // A refusal makes the material apply the pass directly and keep no list.
    bool BeginRecording() override { return acceptRecording; }
    // The new list passes to the caller, which has to destroy it. That is how listsDestroyed shows
    // a material letting go of a recording.
    bool EndRecording(GfxDisplayList** out, const Glintwork::ShaderPassContext&) override
    {
        // Counted at the end and not in BeginRecording, so refused attempts do not show up.
        ++recordings;
        *out = ORVEX_NEW(MaterialTestDisplayList, kMemGfxDevice)(replays, listsDestroyed);
        return true;
    }
    bool acceptRecording = true;
    int recordings = 0;
    int replays = 0;
    int listsDestroyed = 0;
};

// Several expectations rest on this text: the Transparent queue gives the 3000 checked later, the
// two passes give the pass count, and the one tagged ShadowCaster is what SetShadowCasterPass
// uses.
const char* const kMaterialTestShader =
    "Shader \"MaterialTest\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) _Gloss (\"Gloss\", Float) = 0.5"
    " _MainTex (\"Tex\", 2D) = \"white\" {} }"
    " SubShader { Tags { \"Queue\" = \"Transparent\" }"
    " Pass { Program \"vp\" { SubProgram { \"ok\" } } Program \"fp\" { SubProgram { \"ok\" } } }"
    " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram { \"ok\" } }"
    " Program \"fp\" { SubProgram { \"ok\" } } } } }";

ColorSpace MaterialTestLinearSpace()
{
    return kLinearColorSpace;
}

class MaterialTest : public ShaderSystemTest
{
  protected:
    void SetUp() override
    {
        ShaderSystemTest::SetUp();
        // Reset before the device is made, so capabilities altered by an earlier test do not carry
        // over.
        gGraphicsCaps = GraphicsCaps();
        m_Device = ORVEX_NEW(MaterialTestDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
        Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
        m_World.Create();
        m_Shader = m_World.AddShader(kMaterialTestShader);
        Glintwork::g_GlobalFogMode = 0;
    }
    void TearDown() override
    {
        SetActiveColorSpaceQuery(nullptr);
        SetIsWorldPlaying(false);
        Glintwork::g_GlobalFogMode = 0;
        // The world goes while the device still exists, since a list that is still held writes to
        // the device's counters when it is destroyed.
        m_World.Destroy();
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        ShaderSystemTest::TearDown();
    }
    Material* NewMaterial() { return Material::CreateMaterial(*m_Shader, 0); }
    // A running total, so tests note it at the start and compare differences.
    unsigned SetPassCalls() const { return m_Device->GetFrameStats().GetDrawStats().setPassCalls; }
    static Glintwork::ShaderPassContext& Context() { return *Glintwork::g_SharedPassContext; }

    ShaderAssetWorld m_World;
    // Handed over to SetGfxDevice and destroyed by DestroyGfxDevice, so the fixture must not
    // delete it.
    MaterialTestDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
};

TEST_F(MaterialTest, ASecondSetPassReplaysTheRecordingAndBothAreCounted)
{
    Material* material = NewMaterial();
    material->EnableKeyword("SPOT");
    Context().m_Keywords = ShaderKeywordSet();
    Context().m_Keywords.Enable(keywords::Create("FOG_EXP"));
    // The context holds FOG_EXP but not the material's own SPOT. SetPass may combine the two while
    // it works, but has to leave the shared context as it found it.
    const ShaderKeywordSet before = Context().m_Keywords;
    const unsigned calls = SetPassCalls();

    const ChannelAssigns* first = material->SetPass(0, Context(), 0, true);
    EXPECT_TRUE(before == Context().m_Keywords);
    const ChannelAssigns* second = material->SetPass(0, Context(), 0, true);
    EXPECT_TRUE(before == Context().m_Keywords);
    EXPECT_EQ(first, second);
    // The first call makes the recording and does not count as a replay; only the second one calls
    // the list.
    EXPECT_EQ(1, m_Device->recordings);
    EXPECT_EQ(1, m_Device->replays);
    EXPECT_EQ(calls + 2, SetPassCalls());
    EXPECT_TRUE(material->IsInAllCachedMaterials());

    // Other context keywords: released and recorded again.
    Context().m_Keywords.Enable(keywords::Create("POINT"));
    material->SetPass(0, Context(), 0, true);
    EXPECT_EQ(2, m_Device->recordings);
    EXPECT_EQ(1, m_Device->listsDestroyed);

    // Without recording: applied directly, the recording kept.
    material->SetPass(0, Context(), 0, false);
    EXPECT_EQ(2, m_Device->recordings);
    EXPECT_EQ(1, m_Device->replays);
    // All four calls count as set passes, whichever way they went: recorded, replayed, recorded
    // again and applied directly.
    EXPECT_EQ(calls + 4, SetPassCalls());
    // The context is shared, so the added keywords are taken out again.
    Context().m_Keywords = ShaderKeywordSet();
}

TEST_F(MaterialTest, APropertyChangeReRecordsThatMaterialOnly)
{
    Material* a = NewMaterial();
    Material* b = NewMaterial();
    FastPropertyName color;
    color.Init("_Color");
    a->SetPass(0, Context(), 0, true);
    b->SetPass(0, Context(), 0, true);
    EXPECT_EQ(2, m_Device->recordings);
    // Marks only this material as dirty. Its next SetPass records again and clears the mark, while
    // the other material replays the list it has.
    a->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(a->GetPropertiesDirty());
    a->SetPass(0, Context(), 0, true);
    b->SetPass(0, Context(), 0, true);
    // Two first recordings plus one for the changed material. The single replay comes from the
    // unchanged one.
    EXPECT_EQ(3, m_Device->recordings);
    EXPECT_EQ(1, m_Device->replays);
    EXPECT_FALSE(a->GetPropertiesDirty());
}

TEST_F(MaterialTest, AFogChangeReRecordsThePassButNotTheShadowCaster)
{
    Material* material = NewMaterial();
    // Without such a pass the shadow caster calls below would have nothing to record, and the
    // counts would mean something else.
    ASSERT_NE(nullptr, m_Shader->GetShadowCasterPass());
    material->SetPass(0, Context(), 0, true);
    material->SetShadowCasterPass(0, Context());
    EXPECT_EQ(2, m_Device->recordings);
    // The ordinary pass depends on the global fog mode, so its recording is out of date now. The
    // shadow caster's is not, which leaves one new recording and one replay.
    Glintwork::g_GlobalFogMode = 1;
    material->SetPass(0, Context(), 0, true);
    material->SetShadowCasterPass(0, Context());
    EXPECT_EQ(3, m_Device->recordings);
    EXPECT_EQ(1, m_Device->replays);
}

TEST_F(MaterialTest, OtherShadersRefusedRecordingsAndTheResetRecordNothingStale)
{
    Material* material = NewMaterial();
    Shader* other = m_World.AddShader("Shader \"MaterialTestOther\" { SubShader { Pass { Program \"vp\" {"
                                      " SubProgram { \"ok\" } } Program \"fp\" { SubProgram { \"ok\" } } } } }");
    // Passes of a foreign shader are applied without recording, so the material does not enter the
    // list of those with cached passes.
    material->SetPassWithShader(0, other, Context(), 0);
    material->SetShadowCasterPassWithShader(other, Context(), 0);
    EXPECT_EQ(0, m_Device->recordings);
    EXPECT_FALSE(material->IsInAllCachedMaterials());
    // The own shader records like SetPass.
    material->SetPassWithShader(0, m_Shader, Context(), 0);
    EXPECT_EQ(1, m_Device->recordings);
    EXPECT_EQ(1, Material::GetAllCachedMaterialsCount());

    Material::ResetAllMaterialsCachedPasses();
    EXPECT_EQ(0, Material::GetAllCachedMaterialsCount());
    EXPECT_FALSE(material->IsInAllCachedMaterials());
    EXPECT_EQ(1, m_Device->listsDestroyed);
    // Puts a recording back in place, so that the script change below has something to discard.
    material->SetPass(0, Context(), 0, true);
    EXPECT_EQ(2, m_Device->recordings);

    // A new shader text discards every recording.
    other->SetScript("Shader \"MaterialTestOther\" { SubShader { Pass { } } }");
    // The material does not even use the changed shader, yet its recording goes: a new text clears
    // the recordings of all materials.
    EXPECT_EQ(0, Material::GetAllCachedMaterialsCount());

    m_Device->acceptRecording = false;
    material->SetPass(0, Context(), 0, true);
    material->SetPass(0, Context(), 0, true);
    // Neither call got a recording, so the count stands at 2 and the material is not listed as
    // cached.
    EXPECT_EQ(2, m_Device->recordings);
    EXPECT_FALSE(material->IsInAllCachedMaterials());
}

TEST_F(MaterialTest, SettersChangeSavedEntriesOnlyWhenPresent)
{
    Material* material = NewMaterial();
    FastPropertyName gloss, unknown, mainTex, color;
    gloss.Init("_Gloss");
    unknown.Init("_MaterialTestUnknown");
    mainTex.Init("_MainTex");
    color.Init("_Color");
    // The declared properties were added to the saved ones, without a default texture.
    ASSERT_EQ(1u, material->GetSavedProperties().m_TexEnvs.count(mainTex));
    EXPECT_EQ(0, material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Texture.GetInstanceID());
    EXPECT_EQ(0.5f, material->GetFloat(gloss));

    // A declared property goes both ways: the saved entry changes along with the value GetFloat
    // returns.
    material->SetFloat(gloss, 0.25f);
    EXPECT_EQ(0.25f, material->GetSavedProperties().m_Floats.at(gloss));
    // This name has no saved entry and the setter does not create one. The value can be read back,
    // but it would not be stored with the material.
    material->SetFloat(unknown, 3.0f);
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(unknown));
    EXPECT_EQ(3.0f, material->GetFloat(unknown));

    material->SetTextureScale(mainTex, Vector2f(2, 2));
    // The index runs over scale x, scale y, offset x, offset y. Index 3 therefore sets only the y
    // offset and leaves the scale at (2, 2).
    material->SetTextureScaleAndOffsetIndexed(mainTex, 3, 0.5f);
    EXPECT_EQ(Vector2f(2, 2), material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Scale);
    EXPECT_EQ(Vector2f(0, 0.5f), material->GetTextureOffset(mainTex));
    EXPECT_EQ(Vector2f(1, 1), material->GetTextureScale(unknown));
    // Compares addresses: for an unknown name the getter returns a reference to the shared
    // identity matrix, not to a temporary. The other fallbacks are a scale of one and a colour of
    // all zeros.
    EXPECT_EQ(&Matrix4x4f::identity, &material->GetMatrix(unknown));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), material->GetColor(unknown));

    // A saved texture the shader does not declare stays saved but out of the sheet.
    FastPropertyName extra;
    extra.Init("_MaterialTestExtraTex");
    // Owned by the world, which unloads it.
    Texture* texture = ORVEX_NEW(ShaderTestTexture, kMemTexture)(kTexDim2D, 4, 4);
    Object::AllocateAndAssignInstanceID(texture);
    // Writes past the setters, so the runtime sheet does not learn of it until BuildProperties
    // runs.
    material->GetWritableSavedProperties().m_TexEnvs[extra].m_Texture = PPtr<Texture>(texture);
    material->BuildProperties();
    // GetTexture finds the saved entry even though the sheet lacks the name, while HasProperty
    // answers from what the shader declares.
    EXPECT_EQ(texture, material->GetTexture(extra));
    EXPECT_FALSE(material->HasProperty(extra));
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(texture, material->GetTexture(mainTex));
    // The setter has to reach the sheet as well as the saved entry, because the sheet is what a
    // pass draws with.
    EXPECT_EQ(texture, material->GetProperties()->FindTexEnv(mainTex)->GetTexture());
    material->SetTexture(mainTex, nullptr);
    material->GetWritableSavedProperties().m_TexEnvs.erase(extra);
    EXPECT_EQ(nullptr, material->GetTexture(mainTex));

    // The queue: the shader's unless the custom one is 0 or more.
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    material->SetCustomRenderQueue(-5);
    EXPECT_EQ(3000, material->GetActualRenderQueue());
    material->SetCustomRenderQueue(2001);
    EXPECT_EQ(2001, material->GetActualRenderQueue());
    EXPECT_EQ(2, material->GetPassCount());

    // Without a shader the sheet stays, and the default shader is what it draws with.
    material->SetShader(nullptr);
    EXPECT_TRUE(material->HasRuntimeProperties());
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
    // The shader in use gives no value for the tag, so the caller's own text comes back.
    EXPECT_EQ("fallback", material->GetTag("Queue", false, "fallback"));

    // Teardown of the device: the sheet goes and comes back at the next use.
    material->SetShader(m_Shader);
    Material::ReleaseAllMaterialsPropertySheets();
    EXPECT_FALSE(material->HasRuntimeProperties());
    EXPECT_TRUE(material->GetPropertiesDirty());
    EXPECT_TRUE(material->HasProperty(color));
}

// The state key follows a float the state blocks read, also once another shader's new text has
// made the material's list of such names stale, and ignores the floats they do not read.
TEST_F(MaterialTest, TheStateKeyFollowsTheFloatsTheStateBlocksRead)
{
    // The blend state reads _Src when it is applied, so its value belongs to the state key. _Other
    // is declared the same way but no state block refers to it.
    Shader* shader = m_World.AddShader("Shader \"MaterialTestBlend\" { Properties { _Src (\"Src\", Float) = 1"
                                       " _Other (\"Other\", Float) = 0 } SubShader { Pass { Blend [_Src] Zero } } }");
    Material* material = Material::CreateMaterial(*shader, 0);
    FastPropertyName src, other;
    src.Init("_Src");
    other.Init("_Other");
    const UInt32 initial = material->GetStateKeyHash();

    material->SetFloat(other, 5.0f);
    EXPECT_EQ(initial, material->GetStateKeyHash());
    material->SetFloat(src, 5.0f);
    const UInt32 changed = material->GetStateKeyHash();
    EXPECT_NE(initial, changed);

    m_Shader->SetScript(kMaterialTestShader);
    material->SetFloat(other, 6.0f);
    // With the list of names out of date, the setter must first renew it. Treating every float as
    // relevant, or none, would fail one of the checks that follow.
    EXPECT_EQ(changed, material->GetStateKeyHash());
    material->SetFloat(src, 1.0f);
    // Back at 1, the first hash returns: the key depends on the present value and not on how many
    // changes led to it.
    EXPECT_EQ(initial, material->GetStateKeyHash());
    EXPECT_EQ(1.0f, material->GetSavedProperties().m_Floats.at(src));
}

TEST_F(MaterialTest, LinearSpaceConvertsColoursIntoTheSheetAndBack)
{
    // Installed before the material is created, so the sheet is filled under linear space from the
    // start.
    SetActiveColorSpaceQuery(MaterialTestLinearSpace);
    Material* material = NewMaterial();
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // The saved colour stays exactly as the caller gave it, in gamma. Conversion applies to the
    // sheet alone, where 0.5 becomes about 0.214 and alpha is kept.
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), material->GetSavedProperties().m_Colors.at(color));
    const Vector4f& inSheet = material->GetProperties()->GetVectorMap().at(color);
    EXPECT_NEAR(0.214f, inSheet.x, 0.001f);
    EXPECT_EQ(0.5f, inSheet.w);
    // Back through the 0.41666 exponent, a little off 1 / 2.4: within 1e-5, not 1e-6.
    const ColorRGBAf back = material->GetColor(color);
    EXPECT_NEAR(0.5f, back.r, 1e-5f);
    EXPECT_EQ(0.5f, back.a);
    // Index 3 converts too, as stored materials expect.
    material->SetColorIndexed(color, 3, 0.5f);
    EXPECT_NEAR(0.214f, material->GetProperties()->GetVectorMap().at(color).w, 0.001f);
    // Only the sheet's w is converted. The saved alpha keeps 0.5, the same split as for a whole
    // colour.
    EXPECT_EQ(0.5f, material->GetSavedProperties().m_Colors.at(color).a);
}

TEST_F(MaterialTest, InstancesCreationAndTheSharedDefaults)
{
    Material* source = NewMaterial();
    source->SetName("Tint");
    source->EnableKeyword("SPOT");
    source->SetCustomRenderQueue(2500);
    Material* owner = NewMaterial();
    SetIsWorldPlaying(true);
    Material* instance = Material::GetInstantiatedMaterial(source, *owner, false);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(source, instance);
    // An instance that already belongs to this owner is returned as it is, so repeated access does
    // not pile up copies.
    EXPECT_EQ(instance, Material::GetInstantiatedMaterial(instance, *owner, false));
    EXPECT_EQ("Tint (Instance)", std::string(instance->GetName()));
    EXPECT_EQ(2500, instance->GetCustomRenderQueue());
    // An instance takes over keywords and queue as well as values, unlike the copy made by
    // CreateMaterial further down. The CRC matches although the name got a suffix, since names are
    // not part of it.
    EXPECT_EQ("SPOT", instance->GetShaderKeywords());
    EXPECT_EQ(source->ComputeCRC(), instance->ComputeCRC());
    EXPECT_TRUE(Errors().empty());

    // Outside play the instancing is reported, unless allowed.
    SetIsWorldPlaying(false);
    // The shader merely serves as another owner here. The last argument permits instancing outside
    // play and so suppresses the error.
    Material::GetInstantiatedMaterial(source, *m_Shader, true);
    EXPECT_TRUE(Errors().empty());
    Material::GetInstantiatedMaterial(source, *m_Shader, false);
    ASSERT_EQ(1u, Errors().size());
    EXPECT_NE(std::string::npos, Errors()[0].find("Instantiating material due to calling renderer.material"));

    // A procedural material is copied as one.
    ProceduralMaterial* procedural = ShaderAssetWorld::NewObject<ProceduralMaterial>();
    procedural->SetShader(m_Shader);
    Material* proceduralCopy = Material::GetInstantiatedMaterial(procedural, *owner, true);
    ASSERT_NE(nullptr, proceduralCopy);
    // The result comes back as a plain Material pointer, so the class ID is what shows the real
    // type of the copy.
    EXPECT_EQ(185, proceduralCopy->GetClassID());

    // A copy from a material: its name and saved values, not its keywords or queue.
    Material* copy = Material::CreateMaterial(*source, 0);
    EXPECT_EQ("Tint", std::string(copy->GetName()));
    EXPECT_EQ("", copy->GetShaderKeywords());
    // No custom queue is set, so the copy follows its shader's queue instead of the source's 2500.
    EXPECT_EQ(-1, copy->GetCustomRenderQueue());
    EXPECT_TRUE(copy->GetSavedProperties().m_Floats == source->GetSavedProperties().m_Floats);

    Material* fromText = Material::CreateMaterial("Shader \"MaterialTestText\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, fromText);
    // No name was given, so the material takes the one in the shader text.
    EXPECT_EQ("MaterialTestText", std::string(fromText->GetName()));

    Material* defaultMaterial = Material::GetDefault();
    EXPECT_EQ(61, defaultMaterial->GetHideFlags());
    EXPECT_EQ(defaultMaterial, Material::GetDefault());

    // "Standard" when there is one; the same material until it is destroyed.
    EXPECT_EQ(nullptr, Material::GetDefaultDiffuseMaterial()); // neither "Standard" nor a default shader
    Shader* standard = m_World.AddShader("Shader \"Standard\" { SubShader { Pass { } } }");
    // The null answer from before the shader existed was not remembered, so this call looks again
    // and succeeds.
    Material* diffuse = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, diffuse);
    EXPECT_EQ(standard, diffuse->GetShader());
    EXPECT_EQ(61, diffuse->GetHideFlags());
    EXPECT_EQ(diffuse, Material::GetDefaultDiffuseMaterial());
    // New primitives get it through the slot the shader library fills.
    EXPECT_EQ(diffuse, ::GetDefaultDiffuseMaterial());
    // Noted before the unload, after which the pointer must not be followed. A new object could
    // also land at the same address, so the IDs are compared and not the pointers.
    const int diffuseID = diffuse->GetInstanceID();
    UnloadObject(diffuse);
    // The remembered material is gone, so a new one has to be made instead of returning the old
    // pointer.
    Material* again = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, again);
    EXPECT_NE(diffuseID, again->GetInstanceID());
}
} // namespace
