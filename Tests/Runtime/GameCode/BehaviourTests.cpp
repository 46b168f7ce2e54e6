#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Graphics/Transform/TransformTestFixture.h"
#include "Tests/Runtime/Serialize/RemapRecorder.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

namespace TransformTest
{
namespace
{
class BehaviourTest : public ObjectModelFixture
{
  protected:
    template <class T = TestBehaviour>
    T* NewBehaviour(GameObject& gameObject, const char* label, int executionOrder)
    {
        T* behaviour = NewObject<T>();
        behaviour->label = label;
        behaviour->executionOrder = executionOrder;
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }
    // Who ran, in order, in one pass of the manager.
    template <class Manager> static std::vector<std::string> Pass(Manager* manager, const char* method)
    {
        gEvents.clear();
        manager->Update();
        std::vector<std::string> names;
        for (const Event& event : EventsNamed(method))
            names.push_back(event.object);
        return names;
    }
    static std::vector<std::string> UpdatePass() { return Pass(GetBehaviourManager(), "Update"); }
    static std::vector<std::string> LateUpdatePass() { return Pass(GetLateBehaviourManager(), "LateUpdate"); }
};
} // namespace

TEST_F(BehaviourTest, QueuesRunInAscendingKeyOrderAndJoinOrderWithin)
{
    GameObject* go = NewGameObject("go");
    NewBehaviour(*go, "100", 100);
    NewBehaviour(*go, "0a", 0);
    NewBehaviour(*go, "-1", -1);
    NewBehaviour(*go, "0b", 0);
    const std::vector<std::string> expected = {"-1", "0a", "0b", "100"};
    EXPECT_EQ(expected, UpdatePass());
    EXPECT_EQ(expected, UpdatePass()); // stable from pass to pass

    // The other managers call their own method.
    gEvents.clear();
    GetFixedBehaviourManager()->Update();
    GetLateBehaviourManager()->Update();
    EXPECT_EQ(4u, EventsNamed("FixedUpdate").size());
    EXPECT_EQ(4u, EventsNamed("LateUpdate").size());
    EXPECT_TRUE(EventsNamed("Update").empty());
}

TEST_F(BehaviourTest, ChangesDuringAPass)
{
    GameObject* go = NewGameObject("go");
    TestBehaviour* first = NewBehaviour(*go, "first", 0);
    TestBehaviour* second = NewBehaviour(*go, "second", 0);
    TestBehaviour* third = NewBehaviour(*go, "third", 0);
    TestBehaviour* joiner = NewBehaviour(*go, "joiner", 0);
    TestBehaviour* otherKey = NewBehaviour(*go, "otherKey", 50);
    joiner->SetEnabled(false);
    otherKey->SetEnabled(false);
    UpdatePass();

    // first disables second (not yet run) and enables joiner and a later key; third disables
    // itself during its own call.
    first->onUpdate = [&]
    {
        second->SetEnabled(false);
        joiner->SetEnabled(true);
        otherKey->SetEnabled(true);
    };
    third->onUpdate = [&] { third->SetEnabled(false); };
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), UpdatePass());

    // Enabled during the pass: first run in the next one, after the members already queued.
    first->onUpdate = nullptr;
    EXPECT_EQ((std::vector<std::string>{"first", "joiner", "otherKey"}), UpdatePass());
}

TEST_F(BehaviourTest, DestroyedDuringItsUpdateDoesNotDisturbThePass)
{
    GameObject* go = NewGameObject("go");
    TestBehaviour* doomed = NewBehaviour(*go, "doomed", 0);
    NewBehaviour(*go, "after", 0);
    doomed->onUpdate = [&]
    {
        doomed->Deactivate(Orvex::kDeactivateDestroyComponent);
        Orvex::GameObject::RemoveComponentFromGameObjectInternal(*doomed);
        DestroySingleObject(doomed);
    };
    EXPECT_EQ((std::vector<std::string>{"doomed", "after"}), UpdatePass());
    EXPECT_EQ((std::vector<std::string>{"after"}), UpdatePass());
}

TEST_F(BehaviourTest, RegistrationFollowsEnabledAndActive)
{
    GameObject* go = NewGameObject("go");
    go->SetSelfActive(false);
    TestBehaviour* behaviour = NewBehaviour(*go, "b", 0);
    EXPECT_FALSE(behaviour->IsAddedToManager());

    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true); // inactive game object: only the flag
    EXPECT_EQ(0, behaviour->addCalls);
    EXPECT_TRUE(behaviour->GetEnabled());

    go->SetSelfActive(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(1, behaviour->addCalls);
    behaviour->SetEnabled(true); // unchanged: no calls
    EXPECT_EQ(1, behaviour->addCalls);
    EXPECT_EQ(0, behaviour->removeCalls);

    go->SetSelfActive(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(1, behaviour->removeCalls);
    EXPECT_TRUE(UpdatePass().empty());
    behaviour->SetEnabled(false);
    go->SetSelfActive(true);
    EXPECT_EQ(1, behaviour->addCalls);
    EXPECT_TRUE(UpdatePass().empty());
}

TEST_F(BehaviourTest, SwappingComponentsMovesEnabledBehavioursToTheEndOfTheirLists)
{
    // Script components as the engine registers them; the swap reaches them through the hooks
    // the Behaviour class installs when it is initialised.
    GameObject* go = NewGameObject("go");
    ScriptStandIn* a = NewBehaviour<ScriptStandIn>(*go, "a", 0);
    ScriptStandIn* b = NewBehaviour<ScriptStandIn>(*go, "b", 0);
    NewBehaviour<ScriptStandIn>(*go, "c", 0);
    TestBehaviour* off = NewBehaviour(*go, "off", 0);
    off->SetEnabled(false);
    typedef std::vector<std::string> Names;
    EXPECT_EQ((Names{"a", "b", "c"}), UpdatePass());

    // Each swapped behaviour leaves its lists and rejoins them at the end, the one now at the
    // first index first.
    go->SwapComponents(1, 2);
    EXPECT_EQ(b, go->GetComponentPtrAtIndex(1));
    EXPECT_EQ(a, go->GetComponentPtrAtIndex(2));
    EXPECT_EQ((Names{"c", "b", "a"}), UpdatePass());
    EXPECT_EQ((Names{"c", "b", "a"}), LateUpdatePass());
    EXPECT_EQ(2, a->addCalls);
    EXPECT_EQ(1, a->removeCalls);
    EXPECT_TRUE(a->GetEnabled());

    // A disabled behaviour stays out of its lists; the transform is no behaviour.
    const int offAdds = off->addCalls;
    go->SwapComponents(0, 4);
    EXPECT_EQ(off, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ((Names{"c", "b", "a"}), UpdatePass());
    EXPECT_EQ(offAdds, off->addCalls);
    EXPECT_FALSE(off->IsAddedToManager());
    go->SwapComponents(0, 4);
}

TEST_F(BehaviourTest, StoredFormIsOneBytePaddedToFour)
{
    GameObject* go = NewGameObject("go");
    TestBehaviour* behaviour = NewBehaviour(*go, "b", 0);
    behaviour->SetEnabled(false);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*behaviour);
    // The game-object reference (12 bytes), the flag, three zero bytes.
    ASSERT_EQ(16u, bytes.size());
    EXPECT_EQ(0, bytes[12]);
    EXPECT_EQ(0, bytes[13] | bytes[14] | bytes[15]);

    // Copying state skips the link, so the data starts at the flag.
    TestBehaviour* copy = NewObject<TestBehaviour>();
    EXPECT_EQ(4u, ReadStreamed<false>(*copy, bytes.data() + 12, 4, kTransferSkipObjectLinks).end);
    EXPECT_FALSE(copy->GetEnabled());
}

TEST_F(BehaviourTest, RemappingVisitsOnlyTheGameObjectLink)
{
    GameObject* go = NewGameObject("go");
    GameObject* other = NewGameObject("other");
    TestBehaviour* behaviour = NewBehaviour(*go, "b", 0);
    behaviour->SetEnabled(false);
    const std::vector<RemapRecorder::Visit> expected = {{go->GetInstanceID(), 0x10041}};

    EXPECT_EQ(expected, Remap(*behaviour, {{go->GetInstanceID(), other->GetInstanceID()}}, true));
    EXPECT_EQ(other, behaviour->GetGameObjectPtr());
    EXPECT_FALSE(behaviour->GetEnabled());
    Remap(*behaviour, {{other->GetInstanceID(), go->GetInstanceID()}}, true);
    EXPECT_EQ(go, behaviour->GetGameObjectPtr());
}

TEST(BehaviourManagers, ReleasingClearsTheGlobal)
{
    CreateInstanceBehaviourManager();
    CreateInstanceFixedBehaviourManager();
    CreateInstanceLateBehaviourManager();
    CreateInstanceUpdateManager();
    ASSERT_NE(nullptr, GetBehaviourManager());
    ReleaseInstanceBehaviourManager();
    ReleaseInstanceFixedBehaviourManager();
    ReleaseInstanceLateBehaviourManager();
    ReleaseInstanceUpdateManager();
    EXPECT_EQ(nullptr, GetBehaviourManager());
    EXPECT_EQ(nullptr, GetFixedBehaviourManager());
    EXPECT_EQ(nullptr, GetLateBehaviourManager());
    EXPECT_EQ(nullptr, GetUpdateManager());
    // Releasing twice is harmless.
    ReleaseInstanceUpdateManager();
}

TEST(BehaviourManagers, EmptyKeysAreVisitedAndNodesOutliveTheirManager)
{
    UpdateManager manager;
    manager.Update(); // empty: nothing
    BehaviourListNode node(nullptr);
    {
        UpdateManager shortLived;
        shortLived.AddBehaviour(node, 3);
        shortLived.RemoveBehaviour(node);
        shortLived.Update(); // key 3 is kept with empty lists
        EXPECT_EQ(1u, shortLived.GetLists().size());
        shortLived.AddBehaviour(node, 4);
    }
    // The destroyed manager left the node linked only to itself; unlinking is safe.
    node.RemoveFromList();
    EXPECT_FALSE(node.IsInList());
}
} // namespace TransformTest
