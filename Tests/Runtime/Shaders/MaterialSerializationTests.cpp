/*
 * Checks the stored form of a material and the saved property sheet inside it. Materials are
 * written to bytes and read back in two ways: directly in field order, or matched against a type
 * tree, which also carries data of an older version into the current fields. Further tests cover
 * how saved values and a shader's runtime sheet fill each other, how keyword edits keep one
 * canonical string, and what the CRC takes in. The base fixture rebuilds the object manager around
 * each test and unloads what the test created.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Glintwork::FastPropertyName;
using Orvex::Material;

namespace
{
// Init interns the text, so the first call for a text also settles where that name sorts in the
// saved maps.
FastPropertyName MaterialFormatName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Copies the four bytes instead of casting the pointer, which avoids alignment and aliasing
// trouble. The offset plus 4 must lie within the data.
SInt32 MaterialFormatInt(const dynamic_array<UInt8>& bytes, size_t offset)
{
    SInt32 value = 0;
    memcpy(&value, &bytes[offset], 4);
    return value;
}

ColorSpace MaterialFormatLinear()
{
    return kLinearColorSpace;
}

// The stored fields of version 3: keywords as a list of names.
struct MaterialFormatVersion3
{
    std::string m_Name = "Old";
    PPtr<Object> m_Shader;
    // Not in alphabetical order, so merely joining the names would give "SPOT FOG_EXP" and fail
    // the upgrade test.
    std::vector<std::string> m_ShaderKeywords{"SPOT", "FOG_EXP"};
    SInt32 m_CustomRenderQueue = 2100;
    // Gives the name of the real class, so the tree built from this struct describes a material.
    static const char* GetTypeString() { return "Material"; }
    template <class T> void Transfer(T& transfer)
    {
        // Ends up as the version of the tree's root. A current material writes 4 there.
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        // The member is a PPtr<Object>, so the type name of the real field is passed along for the
        // tree.
        transfer.TransferWithTypeString(m_Shader, "m_Shader", "PPtr<Shader>");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    }
};

class MaterialFormatTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Destroying first clears out whatever an earlier test left behind. TearDown then undoes
        // the later steps in reverse: objects, classes, manager.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        RegisterClass_MaterialReal();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // The live objects are gathered in a separate list first, because unloading changes the
        // set being searched. Tests rely on this loop and do not free their materials.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        SetActiveColorSpaceQuery(nullptr);
    }
    static Material* NewMaterial(const char* name)
    {
        Material* material = ORVEX_NEW(Material, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        // PPtr fields refer to an object by this ID, so it has to be assigned before anything
        // points at the material.
        Object::AllocateAndAssignInstanceID(material);
        material->SetName(name);
        return material;
    }
};

TEST_F(MaterialFormatTest, KeywordStringsArePaddedToFourBytes)
{
    // m_Name "M" takes 8 bytes and m_Shader 12: the keyword length is at 20, its text at 24.
    struct Case
    {
        const char* keywords;
        size_t queueOffset;
    };
    // The queue follows the padded text that starts at 24. Twelve characters end at 36 and need no
    // padding, five end at 29 and are padded to 32, eight end at 32 exactly, and an empty string
    // takes no bytes after its length.
    const Case cases[] = {{"FOG_EXP SPOT", 36}, {"SPOTS", 32}, {"FOG_EXP1", 32}, {"", 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keywords);
        Material* material = NewMaterial("M");
        material->SetShaderKeywords(c.keywords);
        material->SetCustomRenderQueue(2450);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(*material);
        // The length counts the characters without the padding. Comparing it with the input works
        // because these strings are already canonical and are stored unchanged.
        EXPECT_EQ((SInt32)strlen(c.keywords), MaterialFormatInt(bytes, 20));
        EXPECT_EQ(2450, MaterialFormatInt(bytes, c.queueOffset));
    }
}

TEST_F(MaterialFormatTest, WriteThenReadGivesEqualFieldsWithNamesInInternedOrder)
{
    // Interned late name first: maps follow the interned index, not the alphabet.
    const FastPropertyName late = MaterialFormatName("_FormatZetaTex");
    const FastPropertyName early = MaterialFormatName("_FormatAlphaTex");
    // The test compares references and does not follow them, so materials can take the place of a
    // shader and a texture.
    Material* shader = NewMaterial("Stands in for a shader");
    Material* texture = NewMaterial("Stands in for a texture");
    Material* material = NewMaterial("Tinted");
    material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
    material->SetShaderKeywords("FOG_EXP SPOT");
    material->SetCustomRenderQueue(3000);
    OrvexPropertySheet& saved = material->GetWritableSavedProperties();
    // Indexing creates the entry with default values. One entry then gets a texture and a scale,
    // the other an offset alone, so defaults make the trip as well.
    saved.m_TexEnvs[late].m_Texture = PPtr<Texture>(texture->GetInstanceID());
    saved.m_TexEnvs[late].m_Scale = Vector2f(2, 3);
    saved.m_TexEnvs[early].m_Offset = Vector2f(0.5f, 0.25f);
    saved.m_Floats[MaterialFormatName("_FormatGloss")] = 0.75f;
    saved.m_Colors[MaterialFormatName("_FormatColor")] = ColorRGBAf(1, 0.5f, 0.25f, 1);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*material);
    // Built from a range, because the data contains zero bytes that would cut off a C string.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_LT(text.find("_FormatZetaTex"), text.find("_FormatAlphaTex"));

    Material* read = NewMaterial("");
    // This read has no description of the layout. It takes the fields in the order they were
    // written, so reading and writing must agree exactly.
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_EQ("Tinted", std::string(read->GetName()));
    EXPECT_EQ(material->GetShaderPPtr(), read->GetShaderPPtr());
    EXPECT_EQ("FOG_EXP SPOT", read->GetShaderKeywords());
    EXPECT_EQ(3000, read->GetCustomRenderQueue());
    EXPECT_TRUE(saved.m_TexEnvs == read->GetSavedProperties().m_TexEnvs);
    EXPECT_TRUE(saved.m_Floats == read->GetSavedProperties().m_Floats);
    EXPECT_TRUE(saved.m_Colors == read->GetSavedProperties().m_Colors);

    // Through the type tree, and byte-swapped: the same fields.
    TypeTree tree;
    BuildTypeTree(*material, tree);
    Material* safe = NewMaterial("");
    // True means success here, the opposite sense of the failed flag of the streamed read.
    EXPECT_TRUE(ReadSafe(*safe, tree, bytes.data(), bytes.size()));
    EXPECT_EQ("FOG_EXP SPOT", safe->GetShaderKeywords());
    EXPECT_EQ(3000, safe->GetCustomRenderQueue());
    EXPECT_TRUE(saved.m_TexEnvs == safe->GetSavedProperties().m_TexEnvs);
    EXPECT_TRUE(saved.m_Colors == safe->GetSavedProperties().m_Colors);
    // The template argument selects swapped byte order and has to be the same for the write and
    // the read.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(*material);
    Material* swappedRead = NewMaterial("");
    EXPECT_FALSE(ReadStreamed<true>(*swappedRead, swapped).failed);
    EXPECT_TRUE(saved.m_Floats == swappedRead->GetSavedProperties().m_Floats);
    EXPECT_EQ(3000, swappedRead->GetCustomRenderQueue());
}

TEST_F(MaterialFormatTest, ARepeatedStoredNameKeepsTheFirstValue)
{
    Material* material = NewMaterial("Dup");
    OrvexPropertySheet& saved = material->GetWritableSavedProperties();
    saved.m_Floats[MaterialFormatName("_FormatDupA")] = 1.0f;
    saved.m_Floats[MaterialFormatName("_FormatDupB")] = 2.0f;
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*material);
    std::string text(bytes.begin(), bytes.end());
    const size_t second = text.find("_FormatDupB");
    ASSERT_NE(std::string::npos, second);
    // Turns the stored "_FormatDupB" into "_FormatDupA" by its last letter, at index 10. The
    // length stays 11, so the length prefix and all later offsets remain valid.
    bytes[second + strlen("_FormatDup")] = 'A';

    Material* read = NewMaterial("");
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    const OrvexPropertySheet::FloatMap& floats = read->GetSavedProperties().m_Floats;
    ASSERT_EQ(1u, floats.size());
    // The name interned first is written first, so the value 1 arrives before the duplicate's 2
    // and is the one kept.
    EXPECT_EQ(1.0f, floats.begin()->second);
}

TEST_F(MaterialFormatTest, VersionThreeKeywordListsBecomeTheCanonicalString)
{
    MaterialFormatVersion3 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    Material* read = NewMaterial("");
    // Present before the read, so the test also shows that the converted list replaces the old
    // keywords instead of joining them.
    read->SetShaderKeywords("STALE");
    // Needs the tree: version 3 stores a list of names where version 4 stores one string, and the
    // bytes alone do not tell them apart. The other fields are matched unchanged.
    EXPECT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ("FOG_EXP SPOT", read->GetShaderKeywords());
    EXPECT_EQ(2100, read->GetCustomRenderQueue());
    EXPECT_EQ("Old", std::string(read->GetName()));
}

TEST_F(MaterialFormatTest, TheTypeTreeNamesTypesAndFlags)
{
    Material* material = NewMaterial("T");
    material->GetWritableSavedProperties().m_TexEnvs[MaterialFormatName("_FormatTreeTex")];
    TypeTree tree;
    BuildTypeTree(*material, tree);
    EXPECT_STREQ("Material", tree.Root().Type());
    EXPECT_EQ(4, tree.Root()->m_Version);
    struct Case
    {
        const char* path;
        const char* type;
        UInt32 flags;
    };
    const Case cases[] = {
        {"m_Shader", "PPtr<Shader>", 0},
        {"m_Shader.m_FileID", "int", 1},
        {"m_Shader.m_PathID", "SInt64", 1},
        {"m_ShaderKeywords", "string", kMetaAnyChildAligns},
        {"m_CustomRenderQueue", "int", 0},
        {"m_SavedProperties", "OrvexPropertySheet", 0},
        {"m_SavedProperties.m_TexEnvs", "map", 0},
        {"m_SavedProperties.m_Floats", "map", 0},
        {"m_SavedProperties.m_Colors", "map", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = FindAttributeInTypeTreeNoArrays(tree.Root(), c.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(c.type, node.Type());
        // Only the bits named in the row are compared, so a row with 0 checks the path and the
        // type but says nothing about flags.
        EXPECT_EQ(c.flags, node->m_MetaFlag & c.flags);
    }
    EXPECT_EQ(2, FindAttributeInTypeTreeNoArrays(tree.Root(), "m_SavedProperties")->m_Version);
    // Inside the maps' arrays: the value nodes' flag on the colours and the texture placement.
    std::vector<std::string> flagged;
    // A local struct gives the test a function that can call itself. The path lookup above does
    // not enter arrays, so the map contents have to be reached by walking the nodes.
    struct Walk
    {
        static void Run(const TypeTreeIterator& node, std::vector<std::string>& out)
        {
            // Children inherit the flag; only the topmost flagged nodes are listed.
            if ((node->m_MetaFlag & 0x200000) != 0)
            {
                out.push_back(std::string(node.Name()) + ":" + node.Type());
                return;
            }
            for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
                Run(child, out);
        }
    };
    Walk::Run(tree.Root(), flagged);
    // The walk goes depth first in field order: the texture map yields its scale and offset before
    // the colour map yields its value. Floats are absent, so their map values must not carry the
    // flag.
    const std::vector<std::string> expected = {"m_Scale:Vector2f", "m_Offset:Vector2f", "second:ColorRGBA"};
    EXPECT_EQ(expected, flagged);
}

// Adds nothing to the fixture; it gives these tests a group name of their own with the same
// set-up.
class MaterialSavedPropertiesTest : public MaterialFormatTest
{
};

TEST_F(MaterialSavedPropertiesTest, AssignTouchesOnlyWhatTheSheetHolds)
{
    // The names stand for separate cases: gloss, tint and plain are on both sides, stray only in
    // the saved values, kept only in the sheet.
    const FastPropertyName gloss = MaterialFormatName("_SavedGloss");
    const FastPropertyName stray = MaterialFormatName("_SavedStray");
    const FastPropertyName kept = MaterialFormatName("_SavedKept");
    const FastPropertyName tint = MaterialFormatName("_SavedTint");
    const FastPropertyName plain = MaterialFormatName("_SavedPlainVector");
    Glintwork::PropertySheet sheet;
    sheet.SetFloat(gloss, 0.1f);
    sheet.SetFloat(kept, 0.2f);
    sheet.SetVector(tint, Vector4f(0, 0, 0, 0));
    // Marks the vector as a colour. Without the tag it is taken for plain data and is not
    // converted, which the untagged vector below shows.
    sheet.SetColorTag(tint);
    sheet.SetVector(plain, Vector4f(0, 0, 0, 0));
    OrvexPropertySheet saved;
    saved.m_Floats[gloss] = 0.9f;
    saved.m_Floats[stray] = 5.0f;
    saved.m_Colors[tint] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Colors[plain] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);

    // Needed only for the assignment, where saved gamma values turn linear. TearDown removes the
    // query.
    SetActiveColorSpaceQuery(MaterialFormatLinear);
    saved.AssignDefinedPropertiesTo(sheet);
    EXPECT_EQ(0.9f, sheet.GetFloatsMap().at(gloss));
    EXPECT_EQ(0.2f, sheet.GetFloatsMap().at(kept));
    EXPECT_EQ(0u, sheet.GetFloatsMap().count(stray));
    const Vector4f& linear = sheet.GetVectorMap().at(tint);
    // Red goes from 0.5 to about 0.214 while alpha in w keeps its 0.5.
    EXPECT_NEAR(0.214f, linear.x, 1e-3f);
    EXPECT_EQ(0.5f, linear.w);
    // Only tagged colours convert.
    EXPECT_EQ(0.5f, sheet.GetVectorMap().at(plain).x);
}

TEST_F(MaterialSavedPropertiesTest, ShaderDefaultsAddOnlyMissingEntriesWithoutTextures)
{
    const FastPropertyName mainTex = MaterialFormatName("_SavedMainTex");
    const FastPropertyName cutoff = MaterialFormatName("_SavedCutoff");
    const FastPropertyName color = MaterialFormatName("_SavedColor");
    Glintwork::PropertySheet defaults;
    defaults.SetFloat(cutoff, 0.5f);
    defaults.SetVector(color, Vector4f(1, 1, 1, 1));
    defaults.SetTextureWithPlacement(mainTex, nullptr, Vector2f(2, 2), Vector2f(0.5f, 0));

    OrvexPropertySheet saved;
    saved.m_Floats[cutoff] = 0.25f;
    // True reports that something was added, here the colour and the texture slot. The cutoff was
    // there already, so its 0.25 wins over the default of 0.5.
    EXPECT_TRUE(saved.AddNewGlintworkProps(defaults));
    EXPECT_EQ(0.25f, saved.m_Floats.at(cutoff));
    EXPECT_TRUE(ColorRGBAf(1, 1, 1, 1) == saved.m_Colors.at(color));
    // The slot's companion vectors are not saved.
    EXPECT_EQ(1u, saved.m_Colors.size());
    const OrvexTexEnv& entry = saved.m_TexEnvs.at(mainTex);
    EXPECT_TRUE(Vector2f(2, 2) == entry.m_Scale);
    EXPECT_TRUE(Vector2f(0.5f, 0) == entry.m_Offset);
    // Only the placement comes from the defaults; the reference itself is left pointing at
    // nothing.
    EXPECT_EQ(0, entry.m_Texture.GetInstanceID());
    // Everything present: nothing added.
    const OrvexPropertySheet before = saved;
    EXPECT_FALSE(saved.AddNewGlintworkProps(defaults));
    EXPECT_TRUE(before.m_Colors == saved.m_Colors);

    OrvexPropertySheet other;
    other.m_Floats[cutoff] = 9.0f;
    other.m_Floats[MaterialFormatName("_SavedOtherOnly")] = 3.0f;
    // Merging another saved sheet follows the same rule: the present 0.25 survives the other's 9,
    // and only the missing name is added.
    saved.AddNewSerializedProps(other);
    EXPECT_EQ(0.25f, saved.m_Floats.at(cutoff));
    EXPECT_EQ(3.0f, saved.m_Floats.at(MaterialFormatName("_SavedOtherOnly")));
}
} // namespace

namespace
{
class MaterialKeywordsTest : public MaterialFormatTest
{
};

TEST_F(MaterialKeywordsTest, KeywordChangesKeepTheStringCanonical)
{
    // Enabled in the order SPOT, FOG_EXP, yet the string comes out sorted, so it does not depend
    // on the order of calls.
    Material* material = NewMaterial("K");
    material->EnableKeyword("SPOT");
    material->EnableKeyword("FOG_EXP");
    EXPECT_EQ("FOG_EXP SPOT", material->GetShaderKeywords());
    EXPECT_TRUE(material->IsKeywordEnabled("SPOT"));
    EXPECT_FALSE(material->IsKeywordEnabled("MaterialKeywordsNeverSeen"));
    // Comes after the query on purpose of order: the material has to answer for a name this test
    // has not created yet, and only then does the name get an index.
    EXPECT_NE(-1, keywords::Create("MaterialKeywordsNeverSeen"));
    material->DisableKeyword("SPOT");
    EXPECT_EQ("FOG_EXP", material->GetShaderKeywords());

    // A changed set rewrites the string canonically; an equal one changes nothing.
    material->SetShaderKeywords(std::string("B_KEY  A_KEY"));
    // The names are sorted and the doubled space between them is gone.
    EXPECT_EQ("A_KEY B_KEY", material->GetShaderKeywords());
    material->SetShaderKeywords(std::string("B_KEY A_KEY"));
    EXPECT_EQ("A_KEY B_KEY", material->GetShaderKeywords());
    Material* loaded = NewMaterial("L");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*material);
    EXPECT_FALSE(ReadStreamed<false>(*loaded, bytes).failed);
    // Reading restores the stored fields; AwakeFromLoad then completes the loading before the
    // material is asked about single keywords.
    loaded->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(loaded->IsKeywordEnabled("B_KEY"));
    loaded->SetShaderKeywordNames({"B_KEY", "A_KEY"});
    EXPECT_EQ("A_KEY B_KEY", loaded->GetShaderKeywords());
    std::vector<std::string> names;
    loaded->GetShaderKeywordNames(names);
    EXPECT_EQ(2u, names.size());
}

TEST_F(MaterialKeywordsTest, EqualMaterialsWithDifferentNamesHaveEqualCRCs)
{
    Material* a = NewMaterial("First");
    Material* b = NewMaterial("Second");
    // Both materials go through the same steps, so apart from their identity only their names
    // differ.
    for (Material* m : {a, b})
    {
        m->EnableKeyword("FOG_EXP");
        m->GetWritableSavedProperties().m_Floats[MaterialFormatName("_CrcGloss")] = 0.5f;
        m->GetWritableSavedProperties().m_Colors[MaterialFormatName("_CrcColor")] = ColorRGBAf(1, 0, 0, 1);
    }
    EXPECT_EQ(a->ComputeCRC(), b->ComputeCRC());
    b->GetWritableSavedProperties().m_Floats[MaterialFormatName("_CrcGloss")] = 0.25f;
    EXPECT_NE(a->ComputeCRC(), b->ComputeCRC());
    // Puts the float back first, so that the keyword is the only difference left for the last
    // comparison.
    b->GetWritableSavedProperties().m_Floats[MaterialFormatName("_CrcGloss")] = 0.5f;
    b->DisableKeyword("FOG_EXP");
    EXPECT_NE(a->ComputeCRC(), b->ComputeCRC());
}
} // namespace
