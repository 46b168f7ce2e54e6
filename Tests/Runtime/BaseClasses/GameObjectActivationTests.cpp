/*
 * Switches small game object trees on and off and checks which components hear about it, in which
 * order and with which mode, then checks the wake-up list chosen for a range of class IDs.
 * Recorder components append to the shared gEvents vector; a test builds its tree, clears gEvents,
 * performs one step and reads the log back by event name. Forgetting the clear would mix set-up
 * events into the expected sequence. The last test stands apart: it uses no fixture, fills a class
 * registry of its own and takes it down again.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Runtime/Graphics/Transform/TransformTestFixture.h"

namespace TransformTest
{
namespace
{
class ActivationTest : public ObjectModelFixture
{
  protected:
    // root "a" > "b" > "c", and "d" under "a"; each with a recorder.
    void MakeTree()
    {
        // Parents come first because each child is given its parent's transform. b is attached
        // before d, and the expected sequences list b's subtree before d as well.
        a = NewGameObject("a");
        b = NewGameObject("b", &TransformOf(*a));
        c = NewGameObject("c", &TransformOf(*b));
        d = NewGameObject("d", &TransformOf(*a));
        for (GameObject* go : {a, b, c, d})
            AddNew<Recorder>(*go);
        gEvents.clear();
    }
    // Reduces the events of one kind to object names in log order. A recorder's tag is appended to
    // the name, so the recorder tagged "2" on c reads "c2".
    static std::vector<std::string> Sequence(const std::string& what)
    {
        std::vector<std::string> names;
        for (const Event& event : EventsNamed(what))
            names.push_back(event.object);
        return names;
    }
    // The list is circular and head is its sentinel: the walk starts behind head and stops on
    // reaching it again. An empty list, where head links to itself, gives an empty vector, and
    // head's own m_Data is not read.
    static std::vector<GameObject*> List(Orvex::GameObjectListNode& head)
    {
        std::vector<GameObject*> out;
        for (Orvex::GameObjectListNode* n = head.m_Next; n != &head; n = n->m_Next)
            out.push_back(n->m_Data);
        return out;
    }
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* c = nullptr;
    GameObject* d = nullptr;
};
} // namespace

TEST_F(ActivationTest, DeactivationReachesDeepestFirstAndReactivationWakesOwnFlagsOnly)
{
    MakeTree();
    AddNew<Recorder>(*c)->tag = "2"; // a second component: list order within a game object
    gEvents.clear();

    a->SetSelfActive(false);
    // Children go before their parent: both recorders of c in list order, then b, then b's sibling
    // d, and the root a last.
    EXPECT_EQ((std::vector<std::string>{"c", "c2", "b", "d", "a"}), Sequence("deactivate"));
    for (const Event& event : EventsNamed("deactivate"))
        EXPECT_EQ(Orvex::kDeactivateSetInactive, event.value);
    // The own flag and the resulting state are separate: switching a off leaves the flags of b and
    // c on, yet c counts as inactive because an ancestor is off.
    EXPECT_TRUE(b->IsSelfActive() && c->IsSelfActive());
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(List(Orvex::GetGameObjectManager().m_UntaggedActive).empty());

    // A descendant whose own flag is off stays inactive when the parent comes back.
    b->SetSelfActive(false);
    // gEvents still holds the five events of the first pass (c, c2, b, d, a), so a second pass
    // would push the count above 5.
    EXPECT_TRUE(EventsNamed("deactivate").size() == 5u); // already inactive: only the flag
    gEvents.clear();
    a->SetSelfActive(true);
    // b's flag is off, which also keeps c asleep although c's own flag is on. That leaves d and
    // then a.
    EXPECT_EQ((std::vector<std::string>{"d", "a"}), Sequence("awake"));
    for (const Event& event : EventsNamed("awake"))
        EXPECT_EQ(kAwakeFromLoadActivated, event.value);
    EXPECT_FALSE(c->IsActive());

    // Activate on an active game object runs no pass.
    gEvents.clear();
    a->Activate();
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(ActivationTest, WakeOrderFollowsTheQueues)
{
    GameObject* parent = NewGameObject("p");
    GameObject* child = NewGameObject("c", &TransformOf(*parent));
    parent->SetSelfActive(false);
    // Added to inactive game objects: woken with mode 0 now, with mode 8 on activation.
    ScriptStandIn* late = AddNew<ScriptStandIn>(*parent);
    late->label = "script-100";
    // Set after the component was added, and still honoured by the activation below.
    late->executionOrder = 100;
    ScriptStandIn* early = AddNew<ScriptStandIn>(*child);
    early->label = "script-(-100)";
    early->executionOrder = -100;
    ScriptStandIn* equalFirst = AddNew<ScriptStandIn>(*child);
    equalFirst->label = "script-0-older";
    ScriptStandIn* equalSecond = AddNew<ScriptStandIn>(*parent);
    equalSecond->label = "script-0-newer";
    AddNew<Recorder>(*parent)->tag = "-recorder";
    AddNew<RigidbodyStandIn>(*parent)->tag = "-rigidbody";
    AddNew<RigidbodyStandIn>(*child)->tag = "-rigidbody";
    // Discards the mode 0 wake-ups from adding the components, so that the sequence below comes
    // from the activation alone.
    gEvents.clear();

    parent->SetSelfActive(true);
    // Rigid bodies first (children before parents), then other components, then scripts by
    // execution order and, for equal orders, the higher instance ID first.
    const std::vector<std::string> expected = {
        "c-rigidbody",    "p-rigidbody",    "p-recorder", "script-(-100)",
        "script-0-older", "script-0-newer", "script-100",
    };
    EXPECT_EQ(expected, Sequence("awake"));
    // Run-time IDs count downwards: the older script has the higher ID.
    EXPECT_GT(equalFirst->GetInstanceID(), equalSecond->GetInstanceID());
}

TEST_F(ActivationTest, DeactivateOperationReachesComponents)
{
    MakeTree();
    AddNew<RigidbodyStandIn>(*c);
    gEvents.clear();
    b->Deactivate(Orvex::kDeactivateDestroyHierarchy);
    // c appears twice because its Recorder and the untagged RigidbodyStandIn log under the same
    // name. a and d lie outside b's subtree and log nothing.
    EXPECT_EQ((std::vector<std::string>{"c", "c", "b"}), Sequence("deactivate"));
    for (const Event& event : EventsNamed("deactivate"))
        EXPECT_EQ(Orvex::kDeactivateDestroyHierarchy, event.value);
    // Deactivate clears b's own flag too, not just the computed state.
    EXPECT_FALSE(b->IsSelfActive());
}

TEST_F(ActivationTest, AssetsAndGameObjectsWithoutTransform)
{
    GameObject* prefab = NewGameObject("prefab");
    GameObject* prefabChild = NewGameObject("child", &TransformOf(*prefab));
    // Switched off while still a scene object and back on once persistent. The flags end up on,
    // but a persistent object reports inactive; IsActiveIgnoreImplicitPrefab leaves persistence
    // out and answers from the flags.
    prefab->SetSelfActive(false);
    prefab->SetIsPersistent(true);
    prefabChild->SetIsPersistent(true);
    prefab->SetSelfActive(true);
    EXPECT_FALSE(prefab->IsActive());
    EXPECT_FALSE(prefabChild->IsActive());
    EXPECT_TRUE(prefabChild->IsActiveIgnoreImplicitPrefab());

    // Has no transform and so no parent to consult: it is inactive after Reset and becomes active
    // through Activate alone.
    GameObject* bare = NewObject<GameObject>();
    bare->Reset();
    EXPECT_FALSE(bare->IsActive());
    bare->Activate();
    EXPECT_TRUE(bare->IsActive());
    EXPECT_TRUE(bare->IsActiveIgnoreImplicitPrefab());
}

TEST_F(ActivationTest, ParentChangeReevaluatesOnlyOnceComputed)
{
    GameObject* inactiveParent = NewGameObject("inactive");
    inactiveParent->SetSelfActive(false);

    // Never asked: moving it does not run a pass.
    GameObject* fresh = NewObject<GameObject>();
    // Put together by hand, so that no step asks for the active state before the parent change is
    // announced.
    fresh->Reset();
    fresh->SetName("fresh");
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    GameObject::AddComponentInternal(*fresh, *transform);
    GameObject::AddComponentInternal(*fresh, *NewObject<Recorder>());
    gEvents.clear();
    fresh->TransformParentHasChanged();
    EXPECT_TRUE(gEvents.empty());

    // Asked once: moving under an inactive parent deactivates its components.
    GameObject* moved = NewGameObject("moved");
    AddNew<Recorder>(*moved);
    gEvents.clear();
    // An assertion, because the checks below mean nothing if the move is refused.
    ASSERT_TRUE(TransformOf(*moved).SetParent(&TransformOf(*inactiveParent)));
    EXPECT_EQ((std::vector<std::string>{"moved"}), Sequence("deactivate"));
    EXPECT_FALSE(moved->IsActive());
    EXPECT_TRUE(moved->IsSelfActive());
}

TEST_F(ActivationTest, ReentryIsRefusedWithTheMessage)
{
    MakeTree();
    Recorder* recorder = AddNew<Recorder>(*b);
    // Runs in the middle of b's own deactivation, which makes this SetSelfActive a nested call.
    recorder->onDeactivate = [&] { b->SetSelfActive(true); };
    b->SetSelfActive(false);
    // Stops the test unless there is exactly one error, so that gErrors[0] below exists. The
    // refused call has no effect on the outcome: b and c both end inactive.
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_EQ("GameObject is already being activated or deactivated.", gErrors[0]);
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(c->IsActive());
}

TEST_F(ActivationTest, ActiveListsFollowActivationAndTags)
{
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    Orvex::GameObjectManager& manager = Orvex::GetGameObjectManager();
    EXPECT_EQ((std::vector<GameObject*>{first, second}), List(manager.m_UntaggedActive));

    first->SetSelfActive(false);
    first->SetSelfActive(true);
    // Deactivation unlinks an object and activation appends it at the end, so first now follows
    // second.
    EXPECT_EQ((std::vector<GameObject*>{second, first}), List(manager.m_UntaggedActive));

    // Tagging an active object moves it from one list to the other without a deactivation.
    second->SetTag(5);
    EXPECT_EQ((std::vector<GameObject*>{first}), List(manager.m_UntaggedActive));
    EXPECT_EQ((std::vector<GameObject*>{second}), List(manager.m_TaggedActive));

    // The recursive setter: flags first, then one pass.
    GameObject* child = NewGameObject("child", &TransformOf(*first));
    // Clears the child's own flag as well, unlike SetSelfActive. The call with true therefore has
    // to set both flags again before the child can be active.
    first->SetActiveRecursivelyDeprecated(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_EQ((std::vector<GameObject*>{}), List(manager.m_UntaggedActive));
    first->SetActiveRecursivelyDeprecated(true);
    EXPECT_TRUE(child->IsActive());
}

namespace
{
struct QueueRow
{
    int classID;
    int baseClassID;
    const char* name;
    int list; // expected list
};
// Rows are registered from top to bottom, so a base has to stand above its derived classes, as 9,
// 6, 5 do. A class can share its base's list (58 takes 3 like 53) or have a list of its own (156
// gets 7 although its base 130 gets 1).
const QueueRow kQueueRows[] = {
    {18, 0, "EditorExtension", 1},  {1, 18, "GameObject", 5},     {2, 18, "Component", 5},
    {4, 2, "Transform", 5},         {8, 2, "Behaviour", 5},       {9, 0, "GameManager", 0},
    {6, 9, "GlobalGameManager", 0}, {5, 6, "TimeManager", 0},     {130, 18, "NamedObject", 1},
    {43, 130, "Mesh", 1},           {156, 130, "TerrainData", 7}, {54, 2, "Rigidbody", 2},
    {50, 2, "Rigidbody2D", 2},      {53, 8, "Collider2D", 3},     {58, 53, "CircleCollider2D", 3},
    {223, 8, "Canvas", 4},          {95, 8, "Animator", 6},       {114, 8, "VudiDoverezor", 8},
    {20, 8, "Camera", 5},
};

void RegisterQueueRows()
{
    Object::RegisterClass();
    // No factory and marked abstract: the test asks about class IDs and creates no instances.
    for (const QueueRow& row : kQueueRows)
        Object::RegisterClass(row.classID, row.baseClassID, row.name, 16, nullptr, true, false);
}
} // namespace

TEST(AwakeFromLoadQueueTest, ListOfEachClass)
{
    // Destroying first gives an empty registry, whatever an earlier test registered.
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    // Defers the registration: the rows are entered when InitializeAllClasses runs the callback,
    // so they can be queried only after that call.
    RegisterInitializeClassCallback(18, RegisterQueueRows, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    for (const QueueRow& row : kQueueRows)
        EXPECT_EQ(row.list, AwakeFromLoadQueue::DetermineQueueIndex(row.classID)) << row.name;
    Object::CleanupAllClasses();
    BaseObjectManager::StaticDestroy();
}
} // namespace TransformTest
