/*
 * Builds script caches for managed test classes and checks three things: how a class is
 * classified, which method slots are filled, and how long a cache lives. A slot is filled only if
 * the method's signature is allowed; otherwise an error is logged and the slot stays empty. Slots
 * for fixed methods come first and slots for engine messages follow, numbered by the GameObject
 * message table. Caches are shared per class through a registry in the MonoManager and are
 * reference counted.
 */
#include "Runtime/Scripting/MonoScriptCache.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class MonoScriptCacheTest : public ScriptingRuntimeTest
{
  protected:
    // Turns a message name into its index in the cache's method array: the message's ID plus the
    // number of fixed slots before it. An unknown name gives -1, which FilledSlots can't return,
    // so a misspelt expectation fails.
    static int MessageSlot(const char* name)
    {
        const MessageHandler& handler = Orvex::GameObject::GetMessageHandler();
        for (int m = 0; m < handler.GetMessageCount(); ++m)
            if (std::string(handler.MessageIDToMessageIdentifier(m).messageName ?: "") == name)
                return kMethodSlotCount + m;
        return -1;
    }
    // Lists the indices that hold a method, in ascending order.
    static std::vector<int> FilledSlots(const MonoScriptCache& cache)
    {
        std::vector<int> slots;
        for (size_t i = 0; i < cache.methods.size(); ++i)
            if (cache.methods[i].method != nullptr)
                slots.push_back((int)i);
        return slots;
    }
};

TEST_F(MonoScriptCacheTest, ClassifiesClassesAndFillsTheSlotsTheirSignaturesAllow)
{
    LoadedMonoManager();
    struct Case
    {
        const char* className; // null: a missing script
        int scriptType;
        std::vector<int> slots;
        std::vector<std::string> errors;
    };
    // A plain Start fills two slots, kStart and kCoroutineStart, while a Start that is a coroutine
    // fills only the second. An Update with a wrong signature costs the class its slot and logs an
    // error, but the class still counts as a valid behaviour.
    const Case cases[] = {
        {"PlainStart", kScriptTypeBehaviourDerived, {kStart, kCoroutineStart}, {}},
        {"CoroutineStart", kScriptTypeBehaviourDerived, {kCoroutineStart}, {}},
        {"UpdateWithParameter", kScriptTypeBehaviourDerived, {},
         {"Script error (UpdateWithParameter): Update() can not take parameters."}},
        {"CoroutineUpdate", kScriptTypeBehaviourDerived, {},
         {"Script error (CoroutineUpdate): Update() can not be a coroutine."}},
        {"PlainData", kScriptTypeScriptObjectDerived, {}, {}},
        {"AbstractScript", kScriptTypeClassIsAbstract, {}, {}},
        {"IScript", kScriptTypeClassIsInterface, {}, {}},
        {"GenericScript`1", kScriptTypeClassIsGeneric, {}, {}},
        {"NotAScript", kScriptTypeNothingDerived, {}, {}},
        {nullptr, kScriptTypeScriptMissing, {}, {}},
    };
    for (const Case& c : cases)
    {
        const char* label = c.className ? c.className : "missing";
        MonoClass* klass = c.className ? TestClass(c.className) : nullptr;
        if (c.className != nullptr)
        {
            ASSERT_NE(nullptr, klass) << label;
        }
        ConsoleRecording console;
        MonoScriptCache* cache = FindOrCreateMonoScriptCache(klass, 0, nullptr);
        ASSERT_NE(nullptr, cache) << label;
        EXPECT_EQ(c.scriptType, cache->scriptType) << label;
        EXPECT_EQ(c.slots, FilledSlots(*cache)) << label;
        EXPECT_EQ(c.errors, console.Texts()) << label;
        // Valid script types are the ones from zero up; the error kinds are negative.
        EXPECT_EQ(IsValidScriptType(cache->scriptType), cache->scriptType >= 0);
        cache->Release();
    }
    EXPECT_EQ("The class named 'Unknown' is an interface. The script can't be an interface!",
              FormatScriptTypeError(kScriptTypeClassIsInterface, ""));
    EXPECT_EQ("", FormatScriptTypeError(kScriptTypeBehaviourDerived, "PlainStart"));
}

TEST_F(MonoScriptCacheTest, MessagesWithWrongParametersAreReportedAndLeftOut)
{
    // Message slots are numbered from this table, so it has to be filled before the cache is built
    // and before MessageSlot searches it.
    Orvex::GameObject::InitializeMessageIdentifiers();
    LoadedMonoManager();
    Object* requester = &CreateGameObject("requester", nullptr);
    ConsoleRecording console;
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(TestClass("MessageSignatures"), 0, requester);
    std::vector<int> expected = {MessageSlot("OnTriggerEnter"), MessageSlot("OnLevelWasLoaded")};
    // The order of the message IDs isn't fixed by this test, whereas FilledSlots returns ascending
    // indices.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FilledSlots(*cache));
    const std::vector<std::string> errors = {
        "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be "
        "ignored.",
    };
    std::vector<std::string> logged = console.Texts();
    // The expected errors are written in alphabetical order, so sorting makes the order of the
    // signature checks irrelevant.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(errors, logged);
    // The requester passed to the cache lookup is the object each error is logged against.
    for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
        EXPECT_EQ(requester->GetInstanceID(), entry.instanceID);
    cache->Release();
}

TEST_F(MonoScriptCacheTest, OneCachePerClassSharedUntilTheLastHolderLetsGo)
{
    MonoManager& manager = LoadedMonoManager();
    MonoScriptCache* first = FindOrCreateMonoScriptCache(TestClass("PlainStart"), 0, nullptr);
    first->Retain();
    // The second argument differs from the first call, 2 instead of 0, yet the same cache comes
    // back: only the class decides.
    MonoScriptCache* second = FindOrCreateMonoScriptCache(TestClass("PlainStart"), 2, nullptr);
    EXPECT_EQ(first, second);
    second->Retain();
    // Two holders plus the registry's own reference make 3.
    EXPECT_EQ(3, first->RefCount());
    EXPECT_EQ(first, manager.GetMonoScriptCache(BuildScriptClassId(TestClass("PlainStart"))));

    // A subclass has its own identity and cache.
    MonoScriptCache* derived = FindOrCreateMonoScriptCache(TestClass("SharedStart"), 0, nullptr);
    EXPECT_NE(first, derived);
    derived->Retain();
    std::vector<MonoScriptCache*> all;
    manager.GetAllMonoScriptCaches(all);
    EXPECT_EQ(2u, all.size());

    first->Release();
    // One release takes 3 down to 2, which also shows that the lookups in between added no
    // reference.
    EXPECT_EQ(2, first->RefCount());
    // This drops the count to 1, the registry's own, and the cache goes with it. Neither first nor
    // second may be used afterwards.
    second->Release(); // the registry's reference goes with the last holder's
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(BuildScriptClassId(TestClass("PlainStart"))));
    derived->Release();

    MonoScriptCache* missing = FindOrCreateMonoScriptCache(nullptr, 2, nullptr);
    missing->Retain();
    // Missing classes share one cache too, under a fixed identity instead of one built from a
    // class.
    EXPECT_EQ(missing, FindOrCreateMonoScriptCache(nullptr, 0, nullptr));
    EXPECT_EQ("ClassNotFound", missing->identity);
    missing->Release();
}

TEST(ScriptClassIdentity, JoinsAssemblyNamespaceAndClassAndHashesWithTheFixedSeed)
{
    EXPECT_EQ("Assembly-CSharp::Player", BuildScriptClassId("Assembly-CSharp", "", "Player"));
    // The identities differ in the last character alone.
    EXPECT_NE(GenerateMonoScriptCacheHash("a:b:c"), GenerateMonoScriptCacheHash("a:b:d"));
    EXPECT_EQ(GenerateMonoScriptCacheHash("ClassNotFound"), GenerateMonoScriptCacheHash("ClassNotFound"));
}
} // namespace
