#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Tests/Runtime/Misc/GameObjectUtilityTestFixture.h"

#include <algorithm>

namespace GameCodeTest
{
namespace
{
typedef std::vector<std::string> Names;

Transform& TransformOf(GameObject& go)
{
    return *go.QueryComponentTransform<Transform>();
}

// Three fake script classes for the script paths of adding and removing.
MonoClass* const kScriptA = reinterpret_cast<MonoClass*>(0x1000);
MonoClass* const kScriptB = reinterpret_cast<MonoClass*>(0x2000);
MonoScript* const kScriptAsset = reinterpret_cast<MonoScript*>(0x3000);
int s_ScriptType = kScriptTypeBehaviourDerived;
MonoClass* s_ComponentClass = nullptr; // what every script component reports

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
    hooks.setComponentScript = [](Object&, MonoScript*) { s_ComponentClass = kScriptA; };
    hooks.parentTypeDisallowingMultipleInclusion = [](MonoClass* klass) { return klass; };
    g_ScriptingHostHooks = hooks;
}

class CreationTest : public GameObjectUtilityTest
{
};

TEST_F(CreationTest, CreateGameObjectKeepsTheOrderAndSkipsUnknownNames)
{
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
    Component* added = AddComponent(go, kChainA, nullptr, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ((Names{"ChainC", "ChainB", "ChainA"}), ComponentNames(go));
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(kChainA, added->GetClassID());

    // A present requirement is not added again.
    GameObject& other = CreateGameObject("Other", "ChainC", nullptr);
    AddComponent(other, "OrvexEngine.ChainB", &error);
    EXPECT_EQ((Names{"ChainC", "ChainB"}), ComponentNames(other));
}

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
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 4, (MonoScript*)nullptr, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);
}

TEST_F(CreationTest, ScriptTypesAndTheOneInstanceRule)
{
    InstallScriptHooks();
    GameObject& go = CreateGameObject("G", "Transform", nullptr);
    std::string error;

    s_ScriptType = kScriptTypeScriptObjectDerived;
    EXPECT_EQ(nullptr, AddComponent(go, "Enemy", &error));
    EXPECT_EQ("Can't add script behaviour Enemy. The script needs to derive from VudiDoverezor!", error);

    s_ScriptType = kScriptTypeBehaviourDerived;
    s_ComponentClass = nullptr;
    Component* script = AddComponent(go, "Enemy", &error);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(kScriptComponentClassID, script->GetClassID());

    EXPECT_EQ(nullptr, AddComponent(go, "Enemy", &error));
    EXPECT_EQ("Can't add 'Enemy' to G because a 'Enemy' is already added to the game object!", error);
}

TEST_F(CreationTest, RemovalCheck)
{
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
    EXPECT_TRUE(CanRemoveComponent(*chainC, &error));
    EXPECT_EQ("", error);

    // Refused destruction logs the text and destroys nothing.
    s_Errors.clear();
    DestroyObjectHighLevel(go.QueryComponentExactTypeImplementation(kChainB));
    EXPECT_EQ(1u, s_Errors.size());
    EXPECT_EQ(5, go.GetComponentCount());
    DestroyObjectHighLevel(chainC);
    EXPECT_EQ((Names{"Transform", "ChainB", "ChainA", "ChainC"}), ComponentNames(go));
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
    const int parentID = parent.GetInstanceID();
    const int childAID = childA.GetInstanceID();
    const int childBID = childB.GetInstanceID();
    const int childATransformID = TransformOf(childA).GetInstanceID();

    DestroyObjectHighLevel(&parent);

    EXPECT_EQ((std::vector<unsigned long>{9}), s_Batches);
    ASSERT_EQ(9u, s_DestroyedInstanceIDs.size());
    EXPECT_EQ(childATransformID, s_DestroyedInstanceIDs[0]);
    EXPECT_EQ(childAID, s_DestroyedInstanceIDs[2]);
    EXPECT_EQ(childBID, s_DestroyedInstanceIDs[5]);
    EXPECT_EQ(parentID, s_DestroyedInstanceIDs[8]);
    for (int id : {parentID, childAID, childBID})
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(DestructionTest, OnTheBatchDeleteThread)
{
    InitializeBatchDelete();
    GameObject& parent = NewGameObject("Parent");
    NewGameObject("Child", &parent);
    DestroyObjectHighLevel(&parent);
    WaitForBatchDeleteIdle();
    CleanupBatchDelete();
    EXPECT_EQ((std::vector<unsigned long>{4}), s_Batches);
    EXPECT_EQ(4u, s_DestroyedInstanceIDs.size());
}

TEST_F(DestructionTest, ChildHierarchyOfATransform)
{
    GameObject& parent = NewGameObject("Parent");
    NewGameObject("A", &parent);
    GameObject& b = NewGameObject("B", &parent);
    NewGameObject("BB", &b);
    DestroyTransformComponentAndChildHierarchy(TransformOf(parent));
    EXPECT_EQ((std::vector<unsigned long>{6}), s_Batches);
    EXPECT_EQ(0, TransformOf(parent).GetChildrenCount());
    EXPECT_EQ(1, parent.GetComponentCount()); // the transform and its game object stay
}

TEST_F(DestructionTest, DelayedDestructionRunsInTheNextPassAndOnClear)
{
    DelayedCallManager* manager =
        static_cast<DelayedCallManager*>(ProduceNew(DelayedCallManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);

    GameObject& soon = NewGameObject("Soon");
    GameObject& late = NewGameObject("Late");
    GameObject& gone = NewGameObject("Gone");
    const int soonID = soon.GetInstanceID();
    const int lateID = late.GetInstanceID();
    DestroyObjectDelayed(&soon, 0.0f);
    DestroyObjectDelayed(&late, 100.0f);
    DestroyObjectDelayed(&gone, 0.0f);
    DestroyObjectHighLevel(&gone);
    s_Batches.clear();

    manager->Update(4); // the frame-start pass is not among the delayed destruction's
    EXPECT_NE(nullptr, Object::IDToPointer(soonID));
    manager->Update(2);
    EXPECT_EQ(nullptr, Object::IDToPointer(soonID));
    EXPECT_EQ((std::vector<unsigned long>{2}), s_Batches); // the gone one was dropped
    EXPECT_NE(nullptr, Object::IDToPointer(lateID));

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
    inactive.Deactivate(Orvex::kDeactivateSetInactive);

    EXPECT_EQ(&first, FindGameObjectWithTag(20000));
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(20000, found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(&second, found[1]);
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
    GetComponentsInChildren(root, false, 2, out);
    EXPECT_EQ(5u, out.size());
    EXPECT_EQ(root.GetComponentPtrAtIndex(1), out[1]); // own components before the children's
    out.clear();
    GetComponentsInChildrenImpl<true>(root, 33, out);
    EXPECT_EQ(2u, out.size());

    child.Deactivate(Orvex::kDeactivateSetInactive);
    out.clear();
    GetComponentsInChildren(root, false, 33, out);
    EXPECT_EQ(1u, out.size());
    out.clear();
    GetComponentsInChildren(root, true, 33, out);
    EXPECT_EQ(2u, out.size());

    EXPECT_EQ(root.GetComponentPtrAtIndex(1), FindAncestorComponentImpl(child, 33));
    EXPECT_EQ(nullptr, FindAncestorComponentExactTypeImpl(child, 2));
    EXPECT_EQ("Root (OrvexEngine.GameObject)", OrvexObjectToString(&root));
    EXPECT_EQ("null", OrvexObjectToString(nullptr));
}

TEST_F(FindingTest, BroadcastSkipsWhatAnEarlierReceiverDestroyed)
{
    std::vector<GameObject*> objects;
    for (const char* name : {"A", "B", "C"})
        objects.push_back(&CreateGameObject(name, "Transform", "RefHolder", nullptr));
    GameObject& inactive = CreateGameObject("Inactive", "Transform", "RefHolder", nullptr);
    inactive.Deactivate(Orvex::kDeactivateSetInactive);
    // Run-time instance IDs fall: C is reached first and destroys B.
    s_Received.clear();
    s_DestroyOnLayerChanged = objects[1];

    SendMessageToEveryone(kLayerChanged, MessageData());
    EXPECT_EQ((Names{"C", "A"}), s_Received);
    s_DestroyOnLayerChanged = nullptr;
}
} // namespace
} // namespace GameCodeTest
