/*
 * Tests shader assets from text to stored form: finding them by name, parsing them on demand,
 * handling failures, and saving them together with variant collections. ShaderAssetTest adds a
 * ShaderAssetWorld to the test device and collects the console output in one string, which several
 * tests compare word for word. Shaders come either parsed from AddShader or as bare registry
 * entries from AddUnparsedShader, which a test can give a text and leave for the lookup to parse.
 * The lists of reported shaders and g_LastParsedShaderName are global, so tests that use them also
 * empty them.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// At file scope because the log handler is a plain function without access to the fixture.
std::string s_ShaderAssetConsole;
// Appends messages of every type without a separator. vsnprintf cuts a message after 4095
// characters.
bool ShaderAssetCaptureConsole(LogType, const char* format, va_list args)
{
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    s_ShaderAssetConsole += text;
    return false;
}

// The name "Good" alone gives: Shader "Good" { SubShader { Pass { } } }, the smallest text these
// tests parse.
std::string ShaderAssetText(const std::string& name, const std::string& body = "SubShader { Pass { } }")
{
    return "Shader \"" + name + "\" { " + body + " }";
}

// Lists a node before its children, so the output reads from top to bottom like the tree, with one
// blank per level.
void ShaderAssetTypeNodes(const TypeTreeIterator& node, int level, std::vector<std::string>& out)
{
    out.push_back(std::string(level, ' ') + node.Type() + " " + node.Name());
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ShaderAssetTypeNodes(child, level + 1, out);
}

class ShaderAssetTest : public ShaderDeviceTest
{
  protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        m_World.Create();
        // Cleared after the world is created, so its own messages do not count toward a test.
        s_ShaderAssetConsole.clear();
        SetLogEntryHandler(ShaderAssetCaptureConsole);
    }
    void TearDown() override
    {
        // The handler goes first and the base fixture last, in the reverse of SetUp, because the
        // world is built on top of the device.
        SetLogEntryHandler(nullptr);
        m_World.Destroy();
        ShaderDeviceTest::TearDown();
    }
    ShaderAssetWorld m_World;
};

// The old names form a table that is matched character by character. "Diffuse" with one leading
// blank or none leads to the new name, while a lower-case d or a second blank does not.
TEST_F(ShaderAssetTest, FindShaderRetriesOldBuiltinNamesExactly)
{
    Shader* diffuse = m_World.AddShader(ShaderAssetText("Legacy Shaders/Diffuse"));
    EXPECT_EQ(77, GetBackwardsCompatShaderNameCount());
    struct Case
    {
        const char* name; // looked up
        bool found;       // the registered "Legacy Shaders/Diffuse"
    };
    const Case cases[] = {
        {"Legacy Shaders/Diffuse", true},
        {" Diffuse", true},
        {"Diffuse", true},
        {"diffuse", false},
        {"  Diffuse", false},
        {"Legacy Shaders/Specular", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found ? diffuse : nullptr, m_World.Mapper().FindShader(c.name)) << c.name;
}

TEST_F(ShaderAssetTest, TheLastShaderWithoutEngineHideFlagsWinsAName)
{
    Shader* first = m_World.AddUnparsedShader("Same");
    Shader* hidden = m_World.AddUnparsedShader("Same");
    // With these flags a shader gives way to any other of its name, even one registered earlier.
    hidden->SetHideFlags(61);
    EXPECT_EQ(first, m_World.Mapper().FindShader("Same"));
    Shader* third = m_World.AddUnparsedShader("Same");
    EXPECT_EQ(third, m_World.Mapper().FindShader("Same"));
    // Moving an entry to another name leaves the hidden one alone under "Same".
    m_World.Mapper().AddBuiltinShader("Other", PPtr<Shader>(first));
    m_World.Mapper().AddBuiltinShader("Other", PPtr<Shader>(third));
    // Both visible shaders have moved away, so the hidden one is the only candidate left and is
    // returned after all.
    EXPECT_EQ(hidden, m_World.Mapper().FindShader("Same"));
    EXPECT_EQ(third, m_World.Mapper().FindShader("Other"));
    // Unloading the winner must bring back the earlier entry and not leave the name empty.
    UnloadObject(third);
    EXPECT_EQ(first, m_World.Mapper().FindShader("Other"));
}

TEST_F(ShaderAssetTest, GlintworkLookupParsesPendingShadersAndKeepsTheCallersName)
{
    Shader* pending = m_World.AddUnparsedShader("Pending");
    // The text is set without parsing it; waking the object then just marks it as pending.
    pending->SetScriptDontDirty(ShaderAssetText("Pending"));
    pending->AwakeFromLoadThreaded();
    EXPECT_TRUE(pending->GetNeedsParsing());
    // A lookup can run in the middle of parsing another shader, to resolve its fallback. Parsing
    // the found shader must not leave its own name in this global.
    g_LastParsedShaderName = "Caller";
    std::vector<PPtr<Shader>> dependencies;
    // With the last argument false the registry is searched and the shader found is added to the
    // dependencies.
    EXPECT_EQ(pending, Glintwork::FindGlintworkShader("Pending", dependencies, false));
    EXPECT_FALSE(pending->GetNeedsParsing());
    EXPECT_NE(nullptr, pending->GetGlintworkShader());
    EXPECT_EQ("Caller", g_LastParsedShaderName);
    EXPECT_EQ(pending, Glintwork::FindGlintworkShader("Pending", dependencies, false));
    ASSERT_EQ(1u, dependencies.size()); // appended once
    EXPECT_EQ(pending, (Shader*)dependencies[0]);

    // Baked: only the dependencies, old names included; an empty list finds nothing.
    std::vector<PPtr<Shader>> none;
    // "Pending" is still registered, so a null result shows that a baked lookup does not consult
    // the registry.
    EXPECT_EQ(nullptr, Glintwork::FindGlintworkShader("Pending", none, true));
    Shader* legacy = m_World.AddShader(ShaderAssetText("Legacy Shaders/VertexLit"));
    // The null entry comes first, so the search has to step over it to reach the legacy shader.
    std::vector<PPtr<Shader>> baked = {PPtr<Shader>(), PPtr<Shader>(legacy)};
    EXPECT_EQ(legacy, Glintwork::FindGlintworkShader(" VertexLit", baked, true));
    EXPECT_EQ(nullptr, Glintwork::FindGlintworkShader("Pending", baked, true));
    // A baked lookup reads the list but does not add to it.
    EXPECT_EQ(2u, baked.size());
    g_LastParsedShaderName.clear();
}

TEST_F(ShaderAssetTest, ADeepFallbackChainStopsAtTheLookupBound)
{
    // Chain0 falls back to Chain1 ... Chain39; each is parsed on demand by the lookup.
    const int kLength = 40;
    std::vector<Shader*> chain;
    for (int i = 0; i < kLength; ++i)
    {
        Shader* shader = m_World.AddUnparsedShader("Chain" + std::to_string(i));
        std::string body = "SubShader { Pass { } }";
        // The last shader gets no fallback, so the chain would end by itself if nothing stopped it
        // earlier.
        if (i + 1 < kLength)
            body += " Fallback \"Chain" + std::to_string(i + 1) + "\"";
        shader->SetScriptDontDirty(ShaderAssetText("Chain" + std::to_string(i), body));
        shader->AwakeFromLoadThreaded();
        chain.push_back(shader);
    }
    // Parsing Chain0 looks up Chain1, which parses it and looks up Chain2, and so on, each lookup
    // nested in the one before. Without a bound, a long or circular chain would exhaust the stack.
    chain[0]->ParseIfNeeded();
    EXPECT_NE(nullptr, chain[0]->GetGlintworkShader());
    // The lookups nested 32 deep parsed their shaders; deeper ones were not reached.
    EXPECT_FALSE(chain[32]->GetNeedsParsing());
    // Chain32 is parsed by the 32nd nested lookup. Its own search for Chain33 is one too deep and
    // is reported as not found, so Chain34 is never asked for.
    EXPECT_TRUE(chain[34]->GetNeedsParsing());
    EXPECT_NE(std::string::npos, s_ShaderAssetConsole.find("fallback shader 'Chain33' not found"));
}

TEST_F(ShaderAssetTest, ParseFailuresFallBackToTheSharedErrorForm)
{
    Shader* shader = ShaderAssetWorld::NewObject<Shader>();
    // ZTest takes no value called Nowhere, so parsing fails and SetScript returns false.
    EXPECT_FALSE(shader->SetScript("Shader \"Broken\" { SubShader { Pass { ZTest Nowhere } } }"));
    EXPECT_EQ("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", s_ShaderAssetConsole);
    EXPECT_EQ(nullptr, shader->GetGlintworkShader()); // no error shader in this world
    // The name was read before the error and survives the failure.
    EXPECT_STREQ("Broken", shader->GetName());

    // The handler appends, so the earlier warning has to go before the console can be checked for
    // silence.
    s_ShaderAssetConsole.clear();
    // The same object recovers from its failure once it is given a valid text.
    EXPECT_TRUE(shader->SetScript(ShaderAssetText("Good")));
    EXPECT_TRUE(s_ShaderAssetConsole.empty());
    EXPECT_EQ("Good", shader->GetScriptClassName());
    // Parsing again replaces (and frees) the first runtime form.
    shader->Parse(shader->GetScript().data(), shader->GetScript().size());
    EXPECT_NE(nullptr, shader->GetGlintworkShader());
}

TEST_F(ShaderAssetTest, BatchingDisableModes)
{
    struct Case
    {
        const char* tag; // "DisableBatching" value
        float fade;
        bool disables;
    };
    // "True" disables batching without any fade and "False" allows it at full fade. "LodFading"
    // depends on the fade being non-zero; -0.0f compares equal to 0 and so counts as no fade.
    const Case cases[] = {{"True", 0.0f, true},
                          {"LodFading", 0.5f, true},
                          {"LodFading", -0.0f, false},
                          {"LodFading", 0.0f, false},
                          {"False", 1.0f, false}};
    for (const Case& c : cases)
    {
        Shader* shader = ShaderAssetWorld::NewObject<Shader>();
        shader->SetScript(ShaderAssetText("B", std::string("SubShader { Tags { \"DisableBatching\"=\"") +
                                                   c.tag + "\" } Pass { } }"));
        EXPECT_EQ(c.disables, ShaderDisablesBatching(*shader, c.fade)) << c.tag << " " << c.fade;
    }
}

// Marking only lists a shader. The work happens later in HandleShadersWithErrors, which also has
// to cope with repeated, null and destroyed entries.
TEST_F(ShaderAssetTest, ReportedShadersLoseUnsupportedSubShadersOrTheirForm)
{
    Shader* failing = m_World.AddShader(ShaderAssetText("Failing"));
    Shader::HandleShadersWithErrors(); // nothing reported: nothing happens
    Shader::MarkShaderHasErrors(failing);
    Shader::MarkShaderHasErrors(failing);
    Shader::MarkShaderHasErrors(nullptr);
    Shader* gone = m_World.AddShader(ShaderAssetText("Gone"));
    Shader::MarkShaderStateNotSupported(gone);
    UnloadObject(gone); // destroyed while listed: skipped
    // Two entries for failing, one for null and one for gone: neither repeats nor dead shaders are
    // filtered out of the count.
    EXPECT_EQ(4, Shader::GetShadersWithErrorsCount());
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(0, Shader::GetShadersWithErrorsCount());
    // The shader parsed without trouble, yet being reported is enough to replace its form with the
    // default one.
    EXPECT_EQ(Shader::GetDefaultGlintworkShader(), failing->GetGlintworkShader());
    EXPECT_TRUE(s_ShaderAssetConsole.empty());
}

TEST_F(ShaderAssetTest, VariantSetsAreOrderedAndRefuseBadPassTypes)
{
    Shader* shader = m_World.AddShader(ShaderAssetText("Variants"));
    ShaderVariantCollection* collection = ShaderAssetWorld::NewObject<ShaderVariantCollection>();
    // Blanks and tabs around a name are trimmed, so this equals the set made from "FOO".
    ShaderKeywordSet foo = KeywordNamesToSet({" FOO\t"});
    EXPECT_TRUE(foo == KeywordNamesToSet({"FOO"}));
    // Names that are blank after trimming add no keyword.
    EXPECT_TRUE(KeywordNamesToSet({"  ", "\t"}).IsEmpty());
    EXPECT_TRUE(collection->AddVariant(shader, 4, foo));
    EXPECT_FALSE(collection->AddVariant(shader, 4, foo));
    EXPECT_EQ(1, collection->GetVariantCount());
    // Refused together with -1, which becomes 4294967295 as a UInt32, and with a null shader. None
    // of the three adds an entry.
    EXPECT_FALSE(collection->AddVariant(shader, 11, foo));
    EXPECT_FALSE(collection->AddVariant(shader, (UInt32)-1, foo));
    EXPECT_FALSE(collection->AddVariant(nullptr, 0, foo));
    ShaderKeywordSet high;
    // With 32 keywords to a word, keyword 100 lies in word 3, which is zero in FOO's set.
    high.Enable(100);
    EXPECT_TRUE(collection->AddVariant(shader, 0, high));
    EXPECT_TRUE(collection->AddVariant(shader, 0, foo));
    const std::vector<ShaderVariantCollection::VariantInfo>& variants =
        collection->GetShaders().begin()->second.variants;
    ASSERT_EQ(3u, variants.size());
    EXPECT_TRUE(variants[0].keywords == foo); // word 3 compared first: FOO's set is smaller
    EXPECT_TRUE(variants[1].keywords == high);
    // Added first but sorted last: the pass type is compared before the keywords.
    EXPECT_EQ(4u, variants[2].passType);
    EXPECT_TRUE(collection->ContainsVariant(shader, 0, high));
    EXPECT_FALSE(collection->ContainsVariant(shader, 1, high));

    collection->WarmupShaders(); // no device frame in this world: the flag is still set
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_TRUE(collection->RemoveVariant(shader, 0, high));
    // Removing a variant changes the collection, so it no longer counts as warmed up.
    EXPECT_FALSE(collection->IsWarmedUp());
    EXPECT_TRUE(collection->RemoveVariant(shader, 0, foo));
    EXPECT_TRUE(collection->RemoveVariant(shader, 4, foo));
    EXPECT_FALSE(collection->RemoveVariant(shader, 4, foo));
    EXPECT_EQ(1, collection->GetShaderCount()); // an empty set stays listed
    EXPECT_EQ(0, collection->GetVariantCount());
}
TEST_F(ShaderAssetTest, StoredFormsOfShadersRegistriesAndCollections)
{
    // A shader is always stored baked: dependencies, then the flag as 1 and alignment.
    Shader* shader = m_World.AddShader(ShaderAssetText("Stored"));
    EXPECT_FALSE(shader->GetShaderIsBaked());
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*shader);
    ASSERT_GE(bytes.size(), 8u);
    // The shader has no dependencies, so the last eight bytes are a count of zero, the flag byte 1
    // and three bytes of padding.
    const std::vector<UInt8> tail(bytes.end() - 8, bytes.end());
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 0, 1, 0, 0, 0}), tail);
    Shader* copy = ShaderAssetWorld::NewObject<Shader>();
    EXPECT_FALSE(ReadStreamed<false>(*copy, bytes).failed);
    // The source was not baked, so the flag comes from how the shader is written and not from its
    // own state.
    EXPECT_TRUE(copy->GetShaderIsBaked());
    EXPECT_EQ(shader->GetScript(), copy->GetScript());

    // The registry's names are left out of the unused-asset walk unless it preloads.
    EXPECT_EQ(1u, WriteStreamed<false>(m_World.Mapper(), kTransferDependencyWalk).size());
    const dynamic_array<UInt8> registry = WriteStreamed<false>(m_World.Mapper());
    ScriptMapper* mapper = ShaderAssetWorld::NewObject<ScriptMapper>();
    EXPECT_FALSE(ReadStreamed<false>(*mapper, registry).failed);
    EXPECT_EQ(shader, mapper->FindShader("Stored"));

    // Variants store their keywords as the canonical string and keep their stored order.
    ShaderVariantCollection* collection = ShaderAssetWorld::NewObject<ShaderVariantCollection>();
    // Given in reverse order on purpose: the stored string below has them sorted.
    const ShaderKeywordSet keywords = KeywordNamesToSet({"ZED", "ALPHA"});
    collection->AddVariant(shader, 5, keywords);
    const dynamic_array<UInt8> stored = WriteStreamed<false>(*collection);
    // Built from a range and not from a C string, so zero bytes in the data do not cut the text
    // short.
    const std::string text(stored.begin(), stored.end());
    EXPECT_NE(std::string::npos, text.find("ALPHA ZED"));
    ShaderVariantCollection* loaded = ShaderAssetWorld::NewObject<ShaderVariantCollection>();
    EXPECT_FALSE(ReadStreamed<false>(*loaded, stored).failed);
    EXPECT_TRUE(loaded->ContainsVariant(shader, 5, keywords));
    // Being warmed up belongs to the running program, so a loaded collection starts without it.
    EXPECT_FALSE(loaded->IsWarmedUp());
}

// The shader list is stored as a "map" and each variant list as a "set", and the type-checked
// reader takes that form back.
TEST_F(ShaderAssetTest, VariantCollectionsAreStoredAsAMapOfSets)
{
    Shader* shader = m_World.AddShader(ShaderAssetText("Mapped"));
    ShaderVariantCollection* collection = CreateShaderVariantCollection();
    EXPECT_EQ(61, collection->GetHideFlags());
    collection->AddVariant(shader, 4, KeywordNamesToSet({"FOO"}));
    collection->AddVariant(shader, 8, ShaderKeywordSet());
    TypeTree tree;
    BuildTypeTree(*collection, tree);
    TypeTreeIterator shaders = tree.Root().Children();
    // Steps through the top-level fields, since other fields may be stored before this one.
    while (!shaders.IsNull() && strcmp(shaders.Name(), "m_Shaders") != 0)
        shaders = shaders.Next();
    // ASSERT ends the test here, so the recursion below does not start from a null iterator.
    ASSERT_FALSE(shaders.IsNull());
    std::vector<std::string> nodes; // "type name", one blank of indent per level below m_Shaders
    ShaderAssetTypeNodes(shaders, 0, nodes);
    const std::vector<std::string> expected = {
        "map m_Shaders",          " Array Array",        "  int size",          "  pair data",
        "   PPtr<Shader> first",  "    int m_FileID",    "    SInt64 m_PathID", "   ShaderInfo second",
        "    set variants",       "     Array Array",    "      int size",      "      VariantInfo data",
        "       string keywords", "        Array Array", "         int size",   "         char data",
        "       int passType",
    };
    EXPECT_EQ(expected, nodes);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*collection);
    ShaderVariantCollection* loaded = CreateShaderVariantCollection();
    // The tree was built from the same collection as the bytes, and the reader depends on it to
    // find each field in them.
    ASSERT_TRUE(ReadSafe(*loaded, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(2, loaded->GetVariantCount());
    EXPECT_TRUE(loaded->ContainsVariant(shader, 4, KeywordNamesToSet({"FOO"})));
    // An empty keyword set is a variant in its own right and must survive the round trip.
    EXPECT_TRUE(loaded->ContainsVariant(shader, 8, ShaderKeywordSet()));
}

// The runtime's clean-up frees the lists of shaders reported while drawing.
TEST_F(ShaderAssetTest, TheRuntimeCleanupFreesTheReportedShaders)
{
    Shader* shader = m_World.AddShader(ShaderAssetText("Reported"));
    // The shader goes into both lists, with errors and not supported, so the count of 0 below
    // proves that both were freed.
    Shader::MarkShaderHasErrors(shader);
    Shader::MarkShaderStateNotSupported(shader);
    RegisterRuntimeInitializeAndCleanup::CallbackFunction cleanup = nullptr;
    // Searches the registered callbacks instead of calling the function directly, which also
    // proves that it was registered.
    for (int i = 0; i < gNumRegisteredCallbacks; ++i)
        if (gCallbacks[i].cleanup == CleanupReportedShaders)
            cleanup = gCallbacks[i].cleanup;
    // Stops the test before a null pointer could be called.
    ASSERT_NE(nullptr, cleanup);
    cleanup();
    EXPECT_EQ(0, Shader::GetShadersWithErrorsCount());
    EXPECT_NE(Shader::GetDefaultGlintworkShader(), shader->GetGlintworkShader()); // freed, not handled
}
} // namespace
