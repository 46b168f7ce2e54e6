/*
 * Covers script assets from creation to storage: making them from managed classes, finding them
 * through the MonoScriptManager, writing and reading them back, and upgrading data of an older
 * layout. A script made from a class has its class and cache at once, while one that was read
 * holds only names until AwakeFromLoad resolves them. The last test splits the identity strings
 * that name a class by assembly, namespace and class.
 */
#include "Runtime/Scripting/MonoScript.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class MonoScriptTest : public ScriptingRuntimeTest
{
};

// The stored form of a version-1 script asset: an assembly identifier where the namespace and the
// assembly name are now.
struct MonoScriptVersion1
{
    // Uses the current class's type name, so that the tree built from this struct passes for a
    // stored MonoScript.
    static const char* GetTypeString() { return "MonoScript"; }
    // Both BuildTypeTree and WriteStreamed walk this function, so the tree and the bytes agree on
    // field order. Reordering the calls changes both together.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Recorded with the data, so that the reader can tell this layout from the present one.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
        transfer.Transfer(executionOrder, "m_ExecutionOrder", 16);
        transfer.Transfer(propertiesHash, "m_PropertiesHash", 16);
        transfer.Transfer(className, "m_ClassName", 16);
        transfer.Transfer(assemblyIdentifier, "m_AssemblyIdentifier");
        transfer.Transfer(isEditorScript, "m_IsEditorScript", 1);
    }
    std::string name = "Mover";
    SInt32 executionOrder = 3;
    Hash128 propertiesHash;
    std::string className = "Mover";
    std::string assemblyIdentifier;
    bool isEditorScript = false;
};

TEST_F(MonoScriptTest, ScriptsCreatedFromClassesAreFoundAndShareTheirClassCache)
{
    MonoManager& manager = LoadedMonoManager();
    MonoScript* first = CreateMonoScriptFromScriptingType(TestClass("PlainStart"));
    // A second asset for the same class is a separate object, but it must end up with the same
    // cache as the first.
    MonoScript* second = CreateMonoScriptFromScriptingType(TestClass("PlainStart"));
    MonoScript* other = CreateMonoScriptFromScriptingType(TestClass("PlainData"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(TestClass("PlainStart"), first->GetClass());
    EXPECT_EQ(kScriptTypeBehaviourDerived, first->GetScriptType());
    EXPECT_EQ(kScriptTypeScriptObjectDerived, other->GetScriptType());
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ("OrvexTests.PlainStart", first->GetScriptFullClassName());
    EXPECT_EQ("OrvexTestScripts.dll", first->GetAssemblyName());
    EXPECT_NE(nullptr, first->FindMethod("Start").method);

    // Walks go in ascending instance-ID order (run-time IDs count down).
    MonoScript* lowest = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    // Which of the two has the lower ID is worked out here, not assumed from the order of
    // creation.
    MonoScript* kept = lowest == first ? second : first;
    MonoScriptManager& scripts = manager.GetScriptManager();
    // Two scripts fit this name. The walk meets the lower instance ID first and stops there.
    EXPECT_EQ(lowest, scripts.FindRuntimeScript("PlainStart"));
    EXPECT_EQ(lowest, scripts.FindRuntimeScript(TestClass("PlainStart")));
    EXPECT_EQ(other, scripts.FindRuntimeScript("PlainData", "OrvexTests", "OrvexTestScripts.dll"));
    EXPECT_EQ(nullptr, scripts.FindRuntimeScript("PlainData", "", "OrvexTestScripts.dll"));
    // The host hook has to reach the same set of scripts as the manager.
    EXPECT_EQ(other, g_ScriptingHostHooks.findRuntimeScriptByName("PlainData"));

    // An entry whose asset is gone leaves the set on the next walk.
    DestroyObjectHighLevel(lowest);
    EXPECT_EQ(kept, scripts.FindRuntimeScript("PlainStart"));
    std::vector<MonoScript*> remaining = {kept, other};
    // GetAllRuntimeScripts returns ascending instance IDs, so the expectation is sorted the same
    // way.
    std::sort(remaining.begin(), remaining.end(),
              [](MonoScript* a, MonoScript* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    EXPECT_EQ(remaining, scripts.GetAllRuntimeScripts());
    // Checked after the walks above, because a destroyed script's entry stays in the set until a
    // walk meets it.
    EXPECT_EQ(2u, scripts.GetScripts().size());
}

TEST_F(MonoScriptTest, StoresItsNamesAfterTheNameAndWakesIntoItsCache)
{
    LoadedMonoManager();
    MonoScript* original = CreateMonoScriptFromScriptingType(TestClass("CoroutineStart"));
    original->SetExecutionOrder(-5);
    // The source text is set only to show that it doesn't travel with the stored names.
    original->SetScript("not stored");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*original);

    MonoScript* copy = static_cast<MonoScript*>(ProduceNew(MonoScript::GetClassIDStatic()));
    const StreamedReadResult result = ReadStreamed<false>(*copy, bytes);
    EXPECT_FALSE(result.failed);
    // The read must end exactly where the written bytes end; anything else means the two
    // directions disagree on the layout.
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(-5, copy->GetExecutionOrder());
    EXPECT_EQ("CoroutineStart", copy->GetScriptClassName());
    EXPECT_EQ("OrvexTests", copy->GetNameSpace());
    EXPECT_EQ("", copy->GetScript());
    // Reading restores the names only. The class is still unresolved here, and waking the copy
    // looks it up and attaches the shared cache.
    EXPECT_EQ(nullptr, copy->GetClass());
    copy->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(original->GetScriptCache(), copy->GetScriptCache());
}

TEST_F(MonoScriptTest, Version1IdentifiersBecomeAssemblyAndNamespace)
{
    struct Case
    {
        const char* identifier; // stored "m_AssemblyIdentifier"
        const char* assembly;
        const char* nameSpace; // "Kept" when the stored data names none
    };
    // The two special identifiers stand for a fixed assembly and namespace. Another identifier is
    // wrapped into an assembly name, so CSharp becomes "Assembly - CSharp.dll", and says nothing
    // about a namespace.
    const Case cases[] = {
        {"Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine"},
        {"Orvex Editor Special", "OrvexEditor.dll", "OrvexEditor"},
        {"CSharp", "Assembly - CSharp.dll", "Kept"},
        {"", "Assembly - .dll", "Kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        MonoScriptVersion1 old;
        old.assemblyIdentifier = c.identifier;
        // The tree describes the old layout. ReadSafe needs it to match stored fields with the
        // current ones.
        TypeTree tree;
        BuildTypeTree(old, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);

        MonoScript* script = static_cast<MonoScript*>(ProduceNew(MonoScript::GetClassIDStatic()));
        // Filled with recognisable values before the read, so the checks can tell an overwritten
        // field from one left alone: Before must vanish, while Kept survives where the old data
        // has no namespace to offer.
        script->InitializeAndRegisterScript("", "Before", "Kept", "Before.dll", false);
        ASSERT_TRUE(ReadSafe(*script, tree, bytes.data(), bytes.size()));
        EXPECT_STREQ("Mover", script->GetName());
        EXPECT_EQ(3, script->GetExecutionOrder());
        EXPECT_EQ("Mover", script->GetScriptClassName());
        EXPECT_EQ(c.assembly, script->GetAssemblyName());
        EXPECT_EQ(c.nameSpace, script->GetNameSpace());
        EXPECT_FALSE(script->IsEditorScript());
    }
}

TEST(ScriptClassIdComponents, SplitsIntoAssemblyNamespaceAndClass)
{
    struct Case
    {
        const char* identity;
        const char* assembly;
        const char* nameSpace;
        const char* className;
    };
    // An identity without a separator, such as "Game", sets only the assembly and leaves the other
    // two outputs as the caller had them.
    const Case cases[] = {
        {"Game:Space:Player", "Game", "Space", "Player"},
        {"Game::Player", "Game", "", "Player"},
        {"Game", "Game", "keep", "keep"},
        {"", "keep", "keep", "keep"},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, since an output the split doesn't touch keeps this value.
        std::string assembly = "keep", nameSpace = "keep", className = "keep";
        GetScriptClassIdComponents(c.identity, assembly, nameSpace, className);
        EXPECT_EQ(c.assembly, assembly) << c.identity;
        EXPECT_EQ(c.nameSpace, nameSpace) << c.identity;
        EXPECT_EQ(c.className, className) << c.identity;
    }
    EXPECT_EQ(nullptr, GetClassFromScriptClassId(""));
}
} // namespace
