/*
 * Exercises creating, checking, destroying and finding game objects and components, mostly through
 * tables of cases with exact error texts. The fixture supplies the world and the logs: s_Errors
 * holds logged messages, and s_DestroyedInstanceIDs shows which objects went and in what order.
 * Script paths run against a fake scripting host made of hooks, whose answers depend on the
 * file-wide variables s_ScriptType and s_ComponentClass. Those variables keep their values from
 * one test to the next, so a test that needs scripts sets them first.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Tests/Runtime/Misc/GameObjectUtilityTestFixture.h"

#include "Runtime/GameCode/Behaviour.h"

#include <algorithm>
#include <functional>

namespace GameCodeTest
{
namespace
{
typedef std::vector<std::string> Names;

Transform& TransformOf(GameObject& go)
{
    return *go.QueryComponentTransform();
}

// Three fake script classes for the script paths of adding and removing.
MonoClass* const kScriptA = reinterpret_cast<MonoClass*>(0x1000);
// These pointers are bare numbers that serve as identities. They may be compared and passed on,
// but reading through one would crash.
MonoClass* const kScriptB = reinterpret_cast<MonoClass*>(0x2000);
MonoScript* const kScriptAsset = reinterpret_cast<MonoScript*>(0x3000);
int s_ScriptType = kScriptTypeBehaviourDerived;
MonoClass* s_ComponentClass = nullptr; // what every script component reports

// Replaces the whole hook table, so a test that adds hooks of its own must do so after this call.
// The fake host knows one script, Enemy, whose class is kScriptA; other names and classes have no
// script asset.
void InstallScriptHooks()
{
    ScriptingHostHooks hooks = {};
    hooks.findRuntimeScriptByClass = [](MonoClass* klass)
    { return klass == kScriptA ? kScriptAsset : nullptr; };
    hooks.findRuntimeScriptByName = [](const std::string& name)
    { return name == "Enemy" ? kScriptAsset : nullptr; };
    hooks.getScriptClass = [](MonoScript*) { return kScriptA; };
    hooks.getScriptType = [](MonoScript*) { return s_ScriptType; };
    hooks.getScriptName = [](MonoScript*) { return std::string("Enemy"); };
    hooks.getScriptClassName = [](MonoScript*) { return std::string("Enemy"); };
    hooks.getClassName = [](MonoClass* klass) { return klass == kScriptA ? "Enemy" : "Boss"; };
    hooks.getComponentClass = [](Object&) { return s_ComponentClass; };
    hooks.getComponentScriptClassName = [](Object&) { return std::string("Enemy"); };
    // Attaching a script makes script components report kScriptA from then on. This is what lets a
    // second Enemy be recognised as a duplicate.
    hooks.setComponentScript = [](Object&, MonoScript*) { s_ComponentClass = kScriptA; };
    // Answers with the class itself, which means that no script class may appear twice on one game
    // object.
    hooks.parentTypeDisallowingMultipleInclusion = [](MonoClass* klass) { return klass; };
    g_ScriptingHostHooks = hooks;
}

class CreationTest : public GameObjectUtilityTest
{
};

TEST_F(CreationTest, CreateGameObjectKeepsTheOrderAndSkipsUnknownNames)
{
    // The null pointer ends the variable argument list and must not be left out. The misspelt name
    // logs one error and is skipped, and the names after it are still handled.
    GameObject& go = CreateGameObject("X", "Transform", "MeshFiltr", "MeshFilter", nullptr);
    EXPECT_STREQ("X", go.GetName());
    EXPECT_TRUE(go.IsActive());
    EXPECT_EQ((Names{"Transform", "MeshFilter"}), ComponentNames(go));
    EXPECT_EQ(1, std::count(s_Errors.begin(), s_Errors.end(),
                            std::string("Can't add component because class 'MeshFiltr' doesn't exist!")));
}

TEST_F(CreationTest, RequirementChainIsCreatedRequiredFirst)
{
    GameObject& go = CreateGameObject("Chain", nullptr);
    std::string error;
    // ChainA needs ChainB, which needs ChainC, so three components appear, the deepest requirement
    // first. The call returns the one asked for, not the first one created.
    Component* added = AddComponent(go, kChainA, nullptr, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ((Names{"ChainC", "ChainB", "ChainA"}), ComponentNames(go));
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(kChainA, added->GetClassID());

    // A present requirement is not added again.
    GameObject& other = CreateGameObject("Other", "ChainC", nullptr);
    // The name may carry the namespace prefix. ChainC is there already, so just ChainB is added.
    AddComponent(other, "OrvexEngine.ChainB", &error);
    EXPECT_EQ((Names{"ChainC", "ChainB"}), ComponentNames(other));
}

// One game object serves all the cases, because a refusal must leave it as it was; the component
// list is checked after the last of them.
TEST_F(CreationTest, RefusalsCreateNothingAndSayWhy)
{
    struct Case
    {
        const char* name;     // passed to AddComponent by name
        const char* expected; // the message
    };
    const Case cases[] = {
        {"NoSuchClass", "Can't add component because class 'NoSuchClass' doesn't exist!"},
        {"Mesh", "Can't add component because 'Mesh' is not derived from Component."},
        {"Transform",
         "Can't add component 'Transform' to G because such a component is already added to the game "
         "object!"},
        {"Renderer",
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is "
         "derived from 'Renderer' instead."},
        {"TextMesh",
         "Can't add component 'TextMesh' to G because it conflicts with the existing 'MeshFilter' "
         "derived component!"},
    };
    GameObject& go = CreateGameObject("G", "Transform", "MeshFilter", nullptr);
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, c.name, &error)) << c.name;
        EXPECT_EQ(c.expected, error) << c.name;
    }
    EXPECT_EQ((Names{"Transform", "MeshFilter"}), ComponentNames(go));

    // Only the unchecked path reports the second transform itself.
    std::string error;
    // Class ID 4 is the transform. This path skips the checks made by AddComponent, so the refusal
    // comes from a later step and has a different text.
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 4, (MonoScript*)nullptr, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);
}

TEST_F(CreationTest, ScriptTypesAndTheOneInstanceRule)
{
    InstallScriptHooks();
    GameObject& go = CreateGameObject("G", "Transform", nullptr);
    std::string error;

    // A script of the wrong base type is refused before any component is made, and the message
    // carries the script's name.
    s_ScriptType = kScriptTypeScriptObjectDerived;
    EXPECT_EQ(nullptr, AddComponent(go, "Enemy", &error));
    EXPECT_EQ("Can't add script behaviour Enemy. The script needs to derive from VudiDoverezor!", error);

    s_ScriptType = kScriptTypeBehaviourDerived;
    // With no class reported, nothing on the game object looks like an Enemy yet, so the first
    // addition passes. It sets the class through the hook, and the second addition is then
    // refused.
    s_ComponentClass = nullptr;
    Component* script = AddComponent(go, "Enemy", &error);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(kScriptComponentClassID, script->GetClassID());

    EXPECT_EQ(nullptr, AddComponent(go, "Enemy", &error));
    EXPECT_EQ("Can't add 'Enemy' to G because a 'Enemy' is already added to the game object!", error);
}

TEST_F(CreationTest, RemovalCheck)
{
    // ChainA brings its requirements along, so the list is Transform, ChainC, ChainB, ChainA.
    GameObject& go = CreateGameObject("G", "Transform", "ChainA", nullptr);
    Component* chainC = go.QueryComponentExactTypeImplementation(kChainC);
    Component* transform = go.QueryComponentExactTypeImplementation(4);
    std::string error;

    EXPECT_FALSE(CanRemoveComponent(*chainC, &error));
    EXPECT_EQ("Can't remove ChainC because ChainB depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ("Can't destroy Transform component of 'G'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
              error);

    // A second component of the same class keeps the requirement met.
    ASSERT_NE(nullptr, AddComponentUnchecked(go, kChainC, (MonoScript*)nullptr, &error));
    // There are now two ChainC components, and the one that stays satisfies ChainB. Success also
    // empties the error text left by the refusal before.
    EXPECT_TRUE(CanRemoveComponent(*chainC, &error));
    EXPECT_EQ("", error);

    // Refused destruction logs the text and destroys nothing.
    s_Errors.clear();
    // ChainA still depends on ChainB, so the request ends in one logged error and all five
    // components stay.
    DestroyObjectHighLevel(go.QueryComponentExactTypeImplementation(kChainB));
    EXPECT_EQ(1u, s_Errors.size());
    EXPECT_EQ(5, go.GetComponentCount());
    DestroyObjectHighLevel(chainC);
    EXPECT_EQ((Names{"Transform", "ChainB", "ChainA", "ChainC"}), ComponentNames(go));
}

// Both additions fail because of a requirement, not because of the class asked for, and neither
// may leave a half-finished result such as a lone ChainD.
TEST_F(CreationTest, RequirementRefusalsNameTheClassesInvolved)
{
    struct Case
    {
        int classID;          // added to a game object with only a transform
        const char* expected; // the refusal
    };
    const Case cases[] = {
        // an abstract requirement lists its concrete subclasses in class-ID order
        {kNeedsBase,
         "Adding component failed. Add required component of type 'ChainD' or 'ChainE' to the game "
         "object 'G' first."},
        // the requirement conflicts with the class the same addition creates
        {kNeedsD,
         "Can't add component 'ChainD' to G because it conflicts with the 'NeedsD' derived component!"},
    };
    GameObject& go = CreateGameObject("G", "Transform", nullptr);
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, c.classID, nullptr, &error)) << c.classID;
        EXPECT_EQ(c.expected, error) << c.classID;
        EXPECT_EQ((Names{"Transform"}), ComponentNames(go)) << c.classID;
    }
}

TEST_F(CreationTest, QuickChecksBeforeAdding)
{
    // MeshFilter and BoxCollider are there to provoke the refusals below, and ChainE to show that
    // a second one is accepted. The other game object has no components at all, not even a
    // transform.
    GameObject& go = CreateGameObject("G", "Transform", "MeshFilter", "BoxCollider", "ChainE", nullptr);
    GameObject& bare = CreateGameObject("Bare", nullptr);
    ASSERT_EQ(4, go.GetComponentCount());

    struct AddCase
    {
        int classID;
        bool expected; // CanAddComponent(go, classID)
    };
    const AddCase addCases[] = {
        {33, false},     // a second MeshFilter
        {65, true},      // BoxCollider allows several
        {102, false},    // TextMesh conflicts with MeshFilter
        {50, false},     // Rigidbody2D conflicts with the collider
        {4, false},      // a second Transform
        {kChainE, true}, // allows several
        {kChainC, true},
    };
    for (const AddCase& c : addCases)
        EXPECT_EQ(c.expected, CanAddComponent(go, c.classID)) << c.classID;

    // The answer is true when the addition would create a transform or swap the existing one for
    // another kind, and false when it would be refused anyway.
    struct TransformCase
    {
        GameObject* target;
        int classID;
        bool expected; // WillAddComponentChangeTransform
    };
    const TransformCase transformCases[] = {
        {&bare, 4, true},        {&bare, 122, true}, // Halo requires a Transform
        {&bare, kChainA, false}, {&go, 223, true},   // Canvas requires a RectTransform
        {&go, 122, false},                           // the transform is there already
        {&go, 33, false},                            // refused: nothing would be created
    };
    for (const TransformCase& c : transformCases)
        EXPECT_EQ(c.expected, WillAddComponentChangeTransform(*c.target, c.classID, nullptr))
            << c.target->GetName() << " " << c.classID;
    EXPECT_EQ(4, go.GetComponentCount()); // the checks create nothing
    EXPECT_EQ(0, bare.GetComponentCount());
}

TEST_F(CreationTest, CreateGameObjectWithHideFlagsActivatesOnlyWhenAsked)
{
    struct Case
    {
        bool activate;
        std::vector<int> awakeModes; // of the RefHolder: attaching, then created from code
    };
    // The first wake-up mode depends on whether activation was asked for, 8 with it and 0 without;
    // the second is 4 in both cases.
    const Case cases[] = {{false, {0, 4}}, {true, {8, 4}}};
    for (const Case& c : cases)
    {
        GameObject& go =
            CreateGameObjectWithHideFlags("H", c.activate, 0x45, "Transform", "RefHolder", nullptr);
        EXPECT_EQ(c.activate, go.IsActive());
        // 0x45 is 100 0101 in binary. Keeping six bits drops the 0x40 and leaves 0x05, on the game
        // object and its component alike.
        EXPECT_EQ(0x05, go.GetHideFlags()); // the low six bits
        ASSERT_EQ((Names{"Transform", "RefHolder"}), ComponentNames(go));
        RefHolder& holder = static_cast<RefHolder&>(go.GetComponentAtIndex(1));
        EXPECT_EQ(0x05, holder.GetHideFlags());
        EXPECT_EQ(c.awakeModes, holder.awakeModes) << c.activate;
    }
}

TEST_F(CreationTest, SmartResetResetsThenWakesWithModeZero)
{
    GameObject& go = CreateGameObject("G", "Transform", "RefHolder", nullptr);
    RefHolder& holder = static_cast<RefHolder&>(go.GetComponentAtIndex(1));
    holder.m_Value = 5;
    // Creating the component has already filled both logs, so they are emptied to leave just what
    // the reset does.
    holder.awakeModes.clear();
    RefHolder::s_Calls.clear();
    SmartResetObject(holder);
    EXPECT_EQ(0, holder.m_Value);
    EXPECT_EQ((Names{"Reset", "SmartReset"}), RefHolder::s_Calls);
    EXPECT_EQ((std::vector<int>{0}), holder.awakeModes);
}

TEST_F(CreationTest, ReplacementThatMeetsAScriptsRequirement)
{
    // The script Enemy requires the script class Base; RefHolder's and ChainC's engine classes
    // are Base subclasses, ChainB's is not.
    static MonoClass* const kBase = reinterpret_cast<MonoClass*>(0x4000);
    static MonoClass* const kRefHolderClass = reinterpret_cast<MonoClass*>(0x5000);
    static MonoClass* const kChainCClass = reinterpret_cast<MonoClass*>(0x6000);
    InstallScriptHooks();
    // ChainB gets no script class from this hook, which is why it cannot stand in for Base further
    // down.
    g_ScriptingHostHooks.classIDToScriptingClass = [](int classID) {
        return classID == kRefHolder ? kRefHolderClass : classID == kChainC ? kChainCClass : nullptr;
    };
    // The test for equality comes first because a class has to satisfy a requirement for itself.
    g_ScriptingHostHooks.isSubclassOf = [](MonoClass* klass, MonoClass* parent)
    { return klass == parent || (parent == kBase && (klass == kRefHolderClass || klass == kChainCClass)); };
    g_ScriptingHostHooks.requiredComponentsOf = [](MonoClass* klass, std::vector<MonoClass*>& out)
    {
        out.clear();
        if (klass == kScriptA)
            out.push_back(kBase);
    };
    s_ScriptType = kScriptTypeBehaviourDerived;
    s_ComponentClass = nullptr;

    // RefHolder already counts as a Base, so adding Enemy creates no further component. From then
    // on Enemy depends on this RefHolder.
    GameObject& go = CreateGameObject("G", "Transform", "RefHolder", nullptr);
    std::string error;
    ASSERT_NE(nullptr, AddComponent(go, "Enemy", &error)) << error;
    EXPECT_EQ((Names{"Transform", "RefHolder", "VudiDoverezor"}), ComponentNames(go)); // met already
    Component& holder = go.GetComponentAtIndex(1);

    struct Case
    {
        int replacement; // -1 for plain removal
        bool allowed;
        const char* expected; // the error text afterwards
    };
    // Plain removal would leave Enemy without a Base. ChainC would provide one in RefHolder's
    // place, while ChainB would not and is refused with the same text as plain removal.
    const Case cases[] = {
        {-1, false, "Can't remove RefHolder because Enemy (Script) depends on it"},
        {kChainC, true, ""},
        {kChainB, false, "Can't remove RefHolder because Enemy (Script) depends on it"},
    };
    for (const Case& c : cases)
    {
        // A leftover text shows that success clears the error instead of leaving it alone.
        error = "stale";
        EXPECT_EQ(c.allowed, CanReplaceComponent(holder, c.replacement, &error)) << c.replacement;
        EXPECT_EQ(c.expected, error) << c.replacement;
    }
}

class DestructionTest : public GameObjectUtilityTest
{
};

TEST_F(DestructionTest, HierarchyGoesInOneBatchChildrenFirst)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& childA = NewGameObject("A", &parent);
    GameObject& childB = NewGameObject("B", &parent);
    for (GameObject* go : {&parent, &childA, &childB})
        AddComponent(*go, "MeshFilter", nullptr);
    // The IDs are read beforehand, because the references are dead once the hierarchy is
    // destroyed.
    const int parentID = parent.GetInstanceID();
    const int childAID = childA.GetInstanceID();
    const int childBID = childB.GetInstanceID();
    const int childATransformID = TransformOf(childA).GetInstanceID();

    DestroyObjectHighLevel(&parent);

    // Three game objects with two components each make nine entries. Each game object follows its
    // own components, so A ends at index 2, B at 5 and the parent, which goes last, at 8.
    ASSERT_EQ(9u, s_DestroyedInstanceIDs.size());
    EXPECT_EQ(childATransformID, s_DestroyedInstanceIDs[0]);
    EXPECT_EQ(childAID, s_DestroyedInstanceIDs[2]);
    EXPECT_EQ(childBID, s_DestroyedInstanceIDs[5]);
    EXPECT_EQ(parentID, s_DestroyedInstanceIDs[8]);
    for (int id : {parentID, childAID, childBID})
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// Same destruction with the deletion thread running. Results are checked after the cleanup call,
// since work may still be pending before it. Two game objects with a transform each make four
// entries.
TEST_F(DestructionTest, OnTheBatchDeleteThread)
{
    InitializeBatchDelete();
    GameObject& parent = NewGameObject("Parent");
    NewGameObject("Child", &parent);
    DestroyObjectHighLevel(&parent);
    CleanupBatchDelete(); // lets the thread finish first
    EXPECT_FALSE(HasBatchDeleteObjects());
    EXPECT_EQ(4u, s_DestroyedInstanceIDs.size());
}

// Each scenario sets up its own objects, attempts one destruction and returns the ID of the object
// to look up afterwards. The ID is needed because the object itself may be gone by then.
TEST_F(DestructionTest, RefusalsLogTheirMessageAndDestroyNothing)
{
    const std::string d1 =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in "
        "OnDisable or OnDestroy.";
    const std::string d2 =
        "Destroying components immediately is not permitted during physics trigger/contact, "
        "animation event callbacks or OnValidate. You must use Destroy instead.";
    const std::string d6 =
        "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
        "animation event callbacks or OnValidate. You must use Destroy instead.";
    const std::string d3 = "Cannot destroy Component while GameObject is being activated or deactivated.";
    const std::string d7 = "Cannot destroy GameObject while it is being activated or deactivated.";
    const std::string d4 =
        "Can't destroy RectTransform component of 'UI'. If you want to destroy the game object, "
        "please call 'Destroy' on the game object instead. Destroying the RectTransform "
        "component is not allowed.";
    const std::string r1 =
        "Can't destroy Transform component of 'G'. If you want to destroy the game object, "
        "please call 'Destroy' on the game object instead. Destroying the transform "
        "component is not allowed.";
    const std::string d5 = "Component Removing internal failure";
    const std::string d8 =
        "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
        "destroy an asset bundle.";

    struct Case
    {
        const char* what;
        std::string expected; // the one error logged; empty for none
        bool survives;        // the object whose instance ID the scenario returns
        std::function<int()> run;
    };
    const Case cases[] = {
        {"game object destroyed again from its own destruction", d1, false,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", "RefHolder", nullptr);
             // The hook runs while the game object is already being destroyed. The inner call is
             // refused with an error and the outer one still finishes, so the object does not
             // survive.
             RefHolder::s_OnWillDestroy = [](RefHolder& h) { DestroyObjectHighLevel(&h.GetGameObject()); };
             const int id = go.GetInstanceID();
             DestroyObjectHighLevel(&go);
             return id;
         }},
        {"component while immediate destruction is forbidden", d2, true,
         []
         {
             Component* filter =
                 CreateGameObject("G", "Transform", "MeshFilter", nullptr).GetComponentPtrAtIndex(1);
             const int id = filter->GetInstanceID();
             // The ban is global, so the scenario lifts it again before returning; otherwise later
             // scenarios would get this refusal instead of their own.
             SetDisableImmediateDestruction(true);
             DestroyObjectHighLevel(filter);
             SetDisableImmediateDestruction(false);
             return id;
         }},
        {"game object while immediate destruction is forbidden", d6, true,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", nullptr);
             const int id = go.GetInstanceID();
             SetDisableImmediateDestruction(true);
             DestroyObjectHighLevel(&go);
             SetDisableImmediateDestruction(false);
             return id;
         }},
        {"component while its game object deactivates", d3, true,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", "RefHolder", "MeshFilter", nullptr);
             Component* filter = go.GetComponentPtrAtIndex(2);
             // RefHolder's deactivation tries to destroy its neighbour, the MeshFilter, while the
             // game object is halfway through switching off. The filter has to outlive that.
             RefHolder::s_OnDeactivate = [filter](RefHolder&) { DestroyObjectHighLevel(filter); };
             const int id = filter->GetInstanceID();
             go.SetSelfActive(false);
             return id;
         }},
        {"game object while it deactivates", d7, true,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", "RefHolder", nullptr);
             RefHolder::s_OnDeactivate = [](RefHolder& h) { DestroyObjectHighLevel(&h.GetGameObject()); };
             const int id = go.GetInstanceID();
             go.SetSelfActive(false);
             return id;
         }},
        {"game object while its parent deactivates", d7, true,
         []
         {
             GameObject& parent = NewGameObject("P");
             GameObject& first = NewGameObject("C1", &parent);
             GameObject& second = NewGameObject("C2", &parent);
             AddComponent(first, "RefHolder", nullptr);
             // The hook sits on the first child and aims at the second. Deactivating the parent
             // covers the whole hierarchy, so a sibling is protected too.
             RefHolder::s_OnDeactivate = [&second](RefHolder&) { DestroyObjectHighLevel(&second); };
             const int id = second.GetInstanceID();
             parent.SetSelfActive(false);
             return id;
         }},
        {"transform", r1, true,
         []
         {
             Object* transform = CreateGameObject("G", "Transform", nullptr).QueryComponentTransform();
             const int id = transform->GetInstanceID();
             DestroyObjectHighLevel(transform);
             return id;
         }},
        {"rect transform", d4, true,
         []
         {
             Object* rect = CreateGameObject("UI", "RectTransform", nullptr).QueryComponentTransform();
             const int id = rect->GetInstanceID();
             DestroyObjectHighLevel(rect);
             return id;
         }},
        {"rect transform, forced", d4, true,
         []
         {
             Object* rect = CreateGameObject("UI", "RectTransform", nullptr).QueryComponentTransform();
             const int id = rect->GetInstanceID();
             // The second argument forces the destruction, but a transform is refused even so.
             DestroyObjectHighLevel(rect, true);
             return id;
         }},
        {"forced, a component its game object does not list", d5, false,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", nullptr);
             Component* holder = static_cast<Component*>(ProduceNew(kRefHolder));
             GameObject::AddComponentInternal(go, *holder);
             // Removes the component just added from the list, while the component itself has been
             // attached to the game object. The two sides now disagree, which is the state the
             // scenario needs.
             go.GetComponentContainerInternal().pop_back();
             const int id = holder->GetInstanceID();
             // The forced call reports the mismatch and still destroys the component. In the next
             // scenario the unforced call does nothing and logs nothing.
             DestroyObjectHighLevel(holder, true);
             return id;
         }},
        {"unforced, a component its game object does not list", "", true,
         []
         {
             GameObject& go = CreateGameObject("G", "Transform", nullptr);
             Component* holder = static_cast<Component*>(ProduceNew(kRefHolder));
             GameObject::AddComponentInternal(go, *holder);
             go.GetComponentContainerInternal().pop_back();
             const int id = holder->GetInstanceID();
             DestroyObjectHighLevel(holder);
             return id;
         }},
        {"asset bundle", d8, true,
         []
         {
             Object* bundle = ProduceNew(142);
             const int id = bundle->GetInstanceID();
             DestroyObjectHighLevel(bundle);
             return id;
         }},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        const int instanceID = c.run();
        // The hooks may refer to objects that belong to this scenario. Clearing them here keeps
        // them from firing in a later scenario.
        RefHolder::s_OnDeactivate = nullptr;
        RefHolder::s_OnWillDestroy = nullptr;
        // The whole log is compared, so an additional error fails the case just as a missing one
        // does.
        EXPECT_EQ(c.expected.empty() ? Names{} : Names{c.expected}, s_Errors) << c.what;
        EXPECT_EQ(c.survives, Object::IDToPointer(instanceID) != nullptr) << c.what;
    }
}

TEST_F(DestructionTest, UnloadingAHierarchyDeletesChildrenFirstWithoutNotice)
{
    GameObject& parent = CreateGameObject("P", "Transform", "RefHolder", nullptr);
    GameObject& child = CreateGameObject("C", "Transform", "RefHolder", nullptr);
    GameObject& grandChild = CreateGameObject("GC", "Transform", "MeshFilter", nullptr);
    child.QueryComponentTransform()->SetParent(parent.QueryComponentTransform());
    grandChild.QueryComponentTransform()->SetParent(child.QueryComponentTransform());
    // Taken before unloading, when the references are still valid. The last entry is the
    // grandchild's transform, expected to be the very first object to go.
    const int ids[] = {parent.GetInstanceID(), child.GetInstanceID(), grandChild.GetInstanceID(),
                       grandChild.GetComponentAtIndex(0).GetInstanceID()};
    // Creation has logged its resets, so the log has to be empty before it can prove that
    // unloading sends no notice.
    RefHolder::s_Calls.clear();
    s_DestroyedInstanceIDs.clear();

    UnloadGameObjectHierarchy(parent);
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_TRUE(RefHolder::s_Calls.empty()); // no deactivation, no destruction notice
    // Three objects per game object, deepest first: the grandchild's end at index 2, the child's
    // at 5 and the parent's at 8.
    ASSERT_EQ(9u, s_DestroyedInstanceIDs.size());
    EXPECT_EQ(ids[3], s_DestroyedInstanceIDs[0]); // the grandchild's components, then itself
    EXPECT_EQ(ids[2], s_DestroyedInstanceIDs[2]);
    EXPECT_EQ(ids[1], s_DestroyedInstanceIDs[5]);
    EXPECT_EQ(ids[0], s_DestroyedInstanceIDs[8]);
}

TEST_F(DestructionTest, ChildHierarchyOfATransform)
{
    GameObject& parent = NewGameObject("Parent");
    NewGameObject("A", &parent);
    GameObject& b = NewGameObject("B", &parent);
    NewGameObject("BB", &b);
    s_DestroyedInstanceIDs.clear();
    // Removes what hangs below the transform, at any depth: A, B and BB with their transforms make
    // six objects.
    DestroyTransformComponentAndChildHierarchy(TransformOf(parent));
    EXPECT_EQ(6u, s_DestroyedInstanceIDs.size());
    EXPECT_EQ(0, TransformOf(parent).GetChildrenCount());
    EXPECT_EQ(1, parent.GetComponentCount()); // the transform and its game object stay
}

TEST_F(DestructionTest, DelayedDestructionRunsInTheNextPassAndOnClear)
{
    DelayedCallManager* manager =
        static_cast<DelayedCallManager*>(ProduceNew(DelayedCallManager::GetClassIDStatic()));
    // Delayed destruction is queued with the manager found in this context, so it has to be in
    // place before the first delayed request.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);

    GameObject& soon = NewGameObject("Soon");
    GameObject& late = NewGameObject("Late");
    GameObject& gone = NewGameObject("Gone");
    const int soonID = soon.GetInstanceID();
    const int lateID = late.GetInstanceID();
    DestroyObjectDelayed(&soon, 0.0f);
    DestroyObjectDelayed(&late, 100.0f);
    DestroyObjectDelayed(&gone, 0.0f);
    // This object is destroyed while its delayed request is still waiting. The log is cleared
    // next, so its own two entries do not count below.
    DestroyObjectHighLevel(&gone);
    s_DestroyedInstanceIDs.clear();

    manager->Update(4); // the frame-start pass is not among the delayed destruction's
    EXPECT_NE(nullptr, Object::IDToPointer(soonID));
    // This is the pass that runs delayed destruction. It removes `soon` and its transform, two
    // entries, while `late` still has 100 to wait.
    manager->Update(2);
    EXPECT_EQ(nullptr, Object::IDToPointer(soonID));
    EXPECT_EQ(2u, s_DestroyedInstanceIDs.size()); // the gone one was dropped
    EXPECT_NE(nullptr, Object::IDToPointer(lateID));

    // Clearing the manager carries out the waiting destruction instead of dropping it, so `late`
    // goes before its time.
    manager->ClearAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(lateID));
}

class FindingTest : public GameObjectUtilityTest
{
};

TEST_F(FindingTest, ByTagInActivationOrder)
{
    GameObject& untagged = NewGameObject("Untagged");
    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    GameObject& inactive = NewGameObject("Inactive");
    first.SetTag(20000);
    second.SetTag(20000);
    inactive.SetTag(20000);
    // A deactivated game object is no longer found by its tag, which is why two are found although
    // three carry it.
    inactive.Deactivate(Orvex::kDeactivateSetInactive);

    EXPECT_EQ(&first, FindGameObjectWithTag(20000));
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(20000, found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(&second, found[1]);
    // Tag 0 finds nothing even though a game object without a tag exists; tag 4 has simply not
    // been given to one.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(4));
    (void)untagged;
}

TEST_F(FindingTest, ComponentsInChildrenAndAncestors)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewGameObject("Child", &root);
    GameObject& grandChild = NewGameObject("GrandChild", &child);
    AddComponent(root, "MeshFilter", nullptr);
    AddComponent(grandChild, "MeshFilter", nullptr);

    dynamic_array<Component*> out(kMemTempAlloc);
    // Class 2 matches any component. The root has two, the child one and the grandchild two, which
    // makes five.
    GetComponentsInChildren(root, false, 2, out);
    EXPECT_EQ(5u, out.size());
    EXPECT_EQ(root.GetComponentPtrAtIndex(1), out[1]); // own components before the children's
    out.clear();
    GetComponentsInChildrenImpl<true>(root, 33, out);
    EXPECT_EQ(2u, out.size());

    // An inactive child takes the grandchild out of the search as well, leaving the root's filter
    // alone. Asking for inactive objects brings the second one back.
    child.Deactivate(Orvex::kDeactivateSetInactive);
    out.clear();
    GetComponentsInChildren(root, false, 33, out);
    EXPECT_EQ(1u, out.size());
    out.clear();
    GetComponentsInChildren(root, true, 33, out);
    EXPECT_EQ(2u, out.size());

    // The child has no filter of its own. The search goes up to the root and ignores the
    // grandchild's filter below.
    EXPECT_EQ(root.GetComponentPtrAtIndex(1), FindAncestorComponentImpl(child, 33));
    // Class 2 is the common base; as an exact type it matches no component on the way up.
    EXPECT_EQ(nullptr, FindAncestorComponentExactTypeImpl(child, 2));
    EXPECT_EQ("Root (OrvexEngine.GameObject)", OrvexObjectToString(&root));
    EXPECT_EQ("null", OrvexObjectToString(nullptr));
}

TEST_F(FindingTest, MainCameraIsTheFirstEnabledOneInTagOrder)
{
    CreateGameObject("Untagged camera", "Transform", "Camera", nullptr);
    // Tagged first but without a camera, so the search has to pass over it and go on.
    GameObject& noCamera = NewGameObject("No camera");
    GameObject& first = CreateGameObject("First", "Transform", "Camera", nullptr);
    GameObject& second = CreateGameObject("Second", "Transform", "Camera", nullptr);
    for (GameObject* go : {&noCamera, &first, &second})
        go->SetTag(5); // "MainCamera"
    Behaviour* cameras[] = {static_cast<Behaviour*>(first.GetComponentPtrAtIndex(1)),
                            static_cast<Behaviour*>(second.GetComponentPtrAtIndex(1))};

    struct Case
    {
        bool firstEnabled, secondEnabled;
        int expected; // index into cameras, -1 for none
    };
    // A disabled camera is passed over in favour of the next tagged one. With both disabled the
    // result is null, and the untagged camera is not used instead.
    const Case cases[] = {{true, true, 0}, {false, true, 1}, {true, false, 0}, {false, false, -1}};
    for (const Case& c : cases)
    {
        cameras[0]->SetEnabled(c.firstEnabled);
        cameras[1]->SetEnabled(c.secondEnabled);
        EXPECT_EQ(c.expected < 0 ? nullptr : cameras[c.expected], FindMainCamera())
            << c.firstEnabled << c.secondEnabled;
    }
}

TEST_F(FindingTest, ComponentWithScript)
{
    // Static, so that the hooks can read them without captures while the loop below changes them
    // from case to case.
    static MonoClass* s_InstanceClass;
    static bool s_Derives;
    InstallScriptHooks();
    g_ScriptingHostHooks.getInstanceClass = [](Object&) { return s_InstanceClass; };
    g_ScriptingHostHooks.isSubclassOf = [](MonoClass*, MonoClass*) { return s_Derives; };
    s_ScriptType = kScriptTypeBehaviourDerived;
    s_ComponentClass = nullptr;
    GameObject& go = CreateGameObject("G", "Transform", "MeshFilter", nullptr);
    Component* script = AddComponent(go, "Enemy", nullptr);
    ASSERT_NE(nullptr, script);

    // Engine classes: the first component derived from the class; the script is not consulted.
    EXPECT_EQ(go.GetComponentPtrAtIndex(1), GetComponentWithScript(go, 33, kScriptAsset));
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), GetComponentWithScript(go, 2, nullptr));

    struct Case
    {
        MonoScript* script;
        MonoClass* instanceClass; // of the managed instance; null when there is none
        bool derives;             // the host's subclass test against the script's class
        bool found;
    };
    // The instance's class, kScriptB, is not the script's own, so the match rests on the host's
    // subclass answer. Without an instance or without a script nothing is found, even though the
    // host would say yes.
    const Case cases[] = {
        {kScriptAsset, kScriptB, true, true},
        {kScriptAsset, kScriptB, false, false},
        {kScriptAsset, nullptr, true, false},
        {nullptr, kScriptB, true, false},
    };
    for (const Case& c : cases)
    {
        s_InstanceClass = c.instanceClass;
        s_Derives = c.derives;
        EXPECT_EQ(c.found ? script : nullptr, GetComponentWithScript(go, kScriptComponentClassID, c.script))
            << c.instanceClass << " " << c.derives;
    }
}

TEST_F(FindingTest, BroadcastSkipsWhatAnEarlierReceiverDestroyed)
{
    std::vector<GameObject*> objects;
    for (const char* name : {"A", "B", "C"})
        objects.push_back(&CreateGameObject(name, "Transform", "RefHolder", nullptr));
    GameObject& inactive = CreateGameObject("Inactive", "Transform", "RefHolder", nullptr);
    // It has a handler like the others but must not appear in the log, since inactive game objects
    // do not receive the message.
    inactive.Deactivate(Orvex::kDeactivateSetInactive);
    // Run-time instance IDs fall: C is reached first and destroys B.
    s_Received.clear();
    s_DestroyOnLayerChanged = objects[1];

    SendMessageToEveryone(kLayerChanged, MessageData());
    // C logs its name and destroys B, so B's handler must not be called although B was there when
    // the broadcast began. A comes after the gap and still receives the message.
    EXPECT_EQ((Names{"C", "A"}), s_Received);
    s_DestroyOnLayerChanged = nullptr;
}
} // namespace
} // namespace GameCodeTest
