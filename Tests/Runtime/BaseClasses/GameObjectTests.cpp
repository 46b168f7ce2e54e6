/*
 * Checks how a game object and its components behave as stored data and as a live component list.
 * The first half writes objects to bytes and reads back exact, altered or damaged bytes, comparing
 * sizes, fields and logged errors. The second half drives adding, removing, layer and tag changes,
 * destruction and naming, and reads the outcome from gEvents and gErrors, the logs shared by the
 * fixture. Because those logs accumulate, a test clears them after its set-up and before the step
 * it measures.
 */
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Serialize/RemapRecorder.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>

using namespace ObjectModelTest;

namespace
{
typedef std::vector<UInt8> Bytes;

// The template argument fixes the stored width, so callers name it instead of letting a literal
// decide: Append<UInt16>(b, 3) adds two bytes where a plain 3 would add four. On a little-endian
// host, SInt32 5 becomes 05 00 00 00, and with bigEndian the copy is walked from its last byte,
// giving 00 00 00 05.
template <class T> void Append(Bytes& bytes, T value, bool bigEndian = false)
{
    UInt8 raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.push_back(raw[bigEndian ? sizeof(T) - 1 - i : i]);
}

// Copies the engine array into a std::vector, so results can be compared directly with the vectors
// the tests build by hand. kSwap selects the byte-swapped stream, and flags go unchanged to the
// transfer.
template <bool kSwap> Bytes Write(Object& object, int flags = 0)
{
    const dynamic_array<UInt8> bytes = WriteStreamed<kSwap>(object, flags);
    return Bytes(bytes.begin(), bytes.end());
}

class GameObjectLayoutTest : public GameObjectTest
{
  protected:
    // One component, layer 5, tag 3, active, with the given name.
    GameObject* MakeHero(const char* name, Component** component)
    {
        GameObject* gameObject = NewGameObject(name);
        *component = NewObject<StandIn<kBoxCollider>>();
        GameObject::AddComponentInternal(*gameObject, **component);
        gameObject->SetLayer(5);
        gameObject->SetTag(3);
        // Without this call the stored active flag would be 0, since a new game object starts
        // inactive; the layout test expects a 1 as its last byte.
        gameObject->Activate();
        return gameObject;
    }
};
} // namespace

// The expected stream has 35 bytes. Count is at offset 0, the class ID at 4, the file ID at 8, the
// path ID at 12, the layer at 20, the name length at 24, the name at 28, the tag at 32 and the
// active flag at 34. The damage test further down patches bytes by these offsets, so a change of
// layout has to be carried over to it.
TEST_F(GameObjectLayoutTest, StoredBytesFollowTheLayout)
{
    Component* component = nullptr;
    GameObject* gameObject = MakeHero("Hero", &component);

    Bytes expected;
    Append<SInt32>(expected, 1);                           // m_Component count
    Append<SInt32>(expected, kBoxCollider);                // first
    Append<SInt32>(expected, component->GetInstanceID());  // second.m_FileID: the instance ID itself
    Append<SInt64>(expected, 0);                           // second.m_PathID
    Append<UInt32>(expected, 5);                           // m_Layer
    Append<SInt32>(expected, 4);                           // m_Name length
    expected.insert(expected.end(), {'H', 'e', 'r', 'o'}); // already a multiple of 4
    Append<UInt16>(expected, 3);                           // m_Tag
    expected.push_back(1);                                 // m_IsActive, nothing after it
    EXPECT_EQ(expected, Write<false>(*gameObject));

    // The same fields byte-swapped.
    Bytes swapped;
    Append<SInt32>(swapped, 1, true);
    Append<SInt32>(swapped, kBoxCollider, true);
    Append<SInt32>(swapped, component->GetInstanceID(), true);
    Append<SInt64>(swapped, 0, true);
    Append<UInt32>(swapped, 5, true);
    Append<SInt32>(swapped, 4, true);
    // Single characters have no byte order, so the name reads the same in both streams while the
    // length in front of it turns from 04 00 00 00 into 00 00 00 04. The one-byte active flag is
    // unchanged for the same reason.
    swapped.insert(swapped.end(), {'H', 'e', 'r', 'o'});
    Append<UInt16>(swapped, 3, true);
    swapped.push_back(1);
    EXPECT_EQ(swapped, Write<true>(*gameObject));
}

TEST_F(GameObjectLayoutTest, CopyingStateSkipsTheLinksBetweenObjects)
{
    Component* component = nullptr;
    GameObject* gameObject = MakeHero("Hero", &component);
    const Bytes bytes = Write<false>(*gameObject, kTransferSkipObjectLinks);
    // Layer, name length, four characters, tag and active flag: 15 bytes. The 20 bytes of the
    // component list (count, class ID and reference) are gone.
    EXPECT_EQ(4u + 4 + 4 + 2 + 1, bytes.size());
    // With the list skipped the layer moves to the front, so the first byte is the low byte of
    // layer 5.
    EXPECT_EQ(5u, bytes[0]);
    // The link to its game object is the one thing this component stores, so skipping links leaves
    // nothing to write.
    EXPECT_TRUE(Write<false>(*component, kTransferSkipObjectLinks).empty());

    // Written without the flag, the same component yields 12 bytes: the game object's instance ID
    // in four and a zero path ID in eight.
    Bytes componentBytes = Write<false>(*component);
    Bytes expected;
    Append<SInt32>(expected, gameObject->GetInstanceID());
    Append<SInt64>(expected, 0);
    EXPECT_EQ(expected, componentBytes);
}

namespace
{
// Maps one instance ID to another and records the meta flags each reference was visited with.
class SwapIDFunctor : public InstanceIDRemapFunctor
{
  public:
    SwapIDFunctor(int from, int to)
        : m_From(from)
        , m_To(to)
    {
    }
    // The flags are recorded before the ID is compared, so a reference that is left alone still
    // counts as visited. An ID other than m_From is returned as it came, which leaves that
    // reference unchanged.
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        flags.push_back((int)metaFlags);
        return oldInstanceID == m_From ? m_To : oldInstanceID;
    }
    // One entry per visited reference, in visiting order; its size is what the tests compare with
    // the expected number of visits.
    std::vector<int> flags;

  private:
    int m_From;
    int m_To;
};
} // namespace

TEST_F(GameObjectLayoutTest, RemappingRewritesComponentLinksOnlyWhenAsked)
{
    struct Case
    {
        // When false, the references are still shown to the functor but its answers are not
        // stored, so a pass can gather IDs without altering the object.
        bool readPPtrs;
        int flags;
        bool rewritten;
        size_t visits; // references the functor is asked about, per object
    };
    // The three rows separate visiting from rewriting: visited but kept, visited and rewritten,
    // and not visited at all because links are skipped.
    const Case cases[] = {
        {false, 0, false, 1},
        {true, 0, true, 1},
        {true, kTransferSkipObjectLinks, false, 0},
    };
    for (const Case& c : cases)
    {
        Component* component = nullptr;
        GameObject* gameObject = MakeHero("Hero", &component);
        GameObject* otherObject = NewGameObject("Other");
        Component* otherComponent = NewObject<StandIn<kBoxCollider>>();
        RemapPPtrTransfer remap(c.flags, c.readPPtrs);

        // Both components have the same class, so the class ID kept beside the reference in the
        // list stays right after the swap. The functor is handed over by address and has to live
        // until the transfer has run.
        SwapIDFunctor toOtherComponent(component->GetInstanceID(), otherComponent->GetInstanceID());
        remap.SetGenerateIDFunctor(&toOtherComponent);
        gameObject->VirtualRedirectTransfer(remap);
        ASSERT_EQ(1, gameObject->GetComponentCount());
        EXPECT_EQ(c.rewritten ? otherComponent : component, gameObject->GetComponentPtrAtIndex(0));
        EXPECT_EQ(kBoxCollider, gameObject->GetComponentClassIDAtIndex(0));
        // The parentheses matter: this builds c.visits copies of one flag value, so it is empty
        // when links are skipped, whereas braces would make a list of two numbers.
        EXPECT_EQ(std::vector<int>(c.visits, 0x10041), toOtherComponent.flags);

        // Second pass, now for the opposite link. The same transfer object is reused with a new
        // functor, so its log starts empty and counts just the component's own reference.
        SwapIDFunctor toOtherObject(gameObject->GetInstanceID(), otherObject->GetInstanceID());
        remap.SetGenerateIDFunctor(&toOtherObject);
        component->VirtualRedirectTransfer(remap);
        // Each side is rewritten by its own transfer. In the rewriting case the game object now
        // lists otherComponent while component points to otherObject; remapping does not bring the
        // two ends into line.
        EXPECT_EQ(c.rewritten ? otherObject : gameObject, component->GetGameObjectPtr());
        EXPECT_EQ(std::vector<int>(c.visits, 0x10041), toOtherObject.flags);
    }
    EXPECT_TRUE(gErrors.empty());
}

// A stored version below 4 makes a persistent object active whatever the stored flag says. Version
// 3 read into a persistent target gives true; the same bytes give false for a target that is not
// persistent, and for version 4 the flag counts as stored.
TEST_F(GameObjectLayoutTest, OldAssetsReadAsActive)
{
    struct Case
    {
        int storedVersion;
        bool persistent;
        bool expectedActive; // the stored flag is false in every case
    };
    const Case cases[] = {
        {3, true, true},
        {2, true, true},
        {3, false, false},
        {4, true, false},
    };
    // Never activated, so the flag in the stream is false, and a target that ends up active can
    // owe it to the version rule alone.
    GameObject* source = NewGameObject("Old");
    AddNew<kBoxCollider>(*source);
    for (const Case& c : cases)
    {
        const Bytes bytes = Write<false>(*source);
        GameObject* target = NewGameObject();
        // Has to be set before the read, because the outcome of the read depends on it.
        target->SetIsPersistent(c.persistent);
        TypeTree stored;
        BuildTypeTree(*source, stored);
        // Changes nothing but the version in the root node. The remaining nodes still describe the
        // bytes exactly, so a difference in the result comes from the version and not from a
        // mismatch of fields.
        stored.GetNode(0).m_Version = (UInt16)c.storedVersion;
        EXPECT_TRUE(ReadSafe(*target, stored, bytes.data(), bytes.size()));
        EXPECT_EQ(c.expectedActive, target->IsSelfActive()) << c.storedVersion << " " << c.persistent;
    }
}

TEST_F(GameObjectLayoutTest, DamagedDataFailsWithAnError)
{
    Component* component = nullptr;
    GameObject* gameObject = MakeHero("Hero", &component);
    const Bytes good = Write<false>(*gameObject);

    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    Bytes hugeCount = good;
    // Bytes 0 to 3 hold the count, 01 00 00 00. They become ff 00 00 7f, which reads as
    // 0x7f0000ff, a positive count that no data of this size can satisfy.
    hugeCount[0] = 0xff; // count 0x7fffffff-ish
    hugeCount[3] = 0x7f;
    Bytes hugeName = good;
    // Offset 24 is the low byte of the name length: 4 for the count, 4 + 4 + 8 for the one
    // component and 4 for the layer. The length goes from 4 to 240 with 7 bytes left behind it.
    hugeName[24] = 0xf0; // name length far beyond the data
    Bytes negativeCount = good;
    // Sets the sign bit: 01 00 00 80 is -2147483647 as a signed count.
    negativeCount[3] = 0x80;
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1), MemoryStreamCorruptedMessage()},
        {"huge count", hugeCount, MemoryStreamCorruptedMessage()},
        {"negative count", negativeCount, MemoryStreamCorruptedMessage()},
        {"huge name", hugeName, MemoryStreamCorruptedMessage()},
    };
    for (const Case& c : cases)
    {
        gErrors.clear();
        // A new target for each case, so whatever a failed read left behind cannot influence the
        // next one.
        GameObject* target = NewGameObject();
        EXPECT_TRUE(ReadStreamed<false>(*target, c.bytes.data(), c.bytes.size()).failed) << c.what;
        // Exactly one error is wanted: the reader has to stop at the damage instead of reporting
        // again for the fields that follow.
        ASSERT_EQ(1u, gErrors.size()) << c.what;
        EXPECT_EQ(c.error, gErrors[0]) << c.what;
    }
}

TEST_F(GameObjectLayoutTest, ReferencesToObjectsOfTheWrongClassAreRefused)
{
    Component* component = nullptr;
    GameObject* gameObject = MakeHero("Hero", &component);
    Object* mesh = Object::Produce(kMesh, 0, kMemBaseObject, kObjectCreationNormal);

    // Same 12-byte form as a component's link to its game object, but the ID belongs to a mesh.
    Bytes toMesh;
    Append<SInt32>(toMesh, mesh->GetInstanceID());
    Append<SInt64>(toMesh, 0);
    ReadStreamed<false>(*component, toMesh.data(), toMesh.size());
    // The component pointed to its game object before the read, so null shows that the old link
    // was replaced and the unsuitable one not accepted.
    EXPECT_EQ(nullptr, component->GetGameObjectPtr());
    ASSERT_EQ(1u, gErrors.size());

    // One entry that names kBoxCollider as its class, followed by layer 0, an empty name (length
    // 0, no characters, no padding), tag 0 and an inactive flag. The class ID in the entry is a
    // legal one; the refusal comes from the object its reference leads to.
    Bytes list;
    Append<SInt32>(list, 1);
    Append<SInt32>(list, kBoxCollider);
    Append<SInt32>(list, gameObject->GetInstanceID()); // a game object posing as a component
    Append<SInt64>(list, 0);
    Append<UInt32>(list, 0);
    Append<SInt32>(list, 0);
    Append<UInt16>(list, 0);
    list.push_back(0);
    GameObject* target = NewGameObject();
    ReadStreamed<false>(*target, list.data(), list.size());
    // Dropped from the list, which never holds a null, with its one error.
    EXPECT_EQ(0, target->GetComponentCount());
    // The log was not cleared in between: one error from the mesh reference and one from this
    // list.
    EXPECT_EQ(2u, gErrors.size());
}

// The list is transform, box, circle, square. A query for a base class answers the first listed
// component derived from it, the exact query ignores derivation, and the count covers the whole
// list.
TEST_F(GameObjectTest, QueriesFollowListOrderAndDerivation)
{
    GameObject* gameObject = NewGameObject("Queried");
    Component* transform =
        static_cast<Component*>(Object::Produce(kRectTransform, 0, kMemBaseObject, kObjectCreationNormal));
    gameObject->AddComponentInternal(transform);
    Component* box = AddNew<kBoxCollider>(*gameObject);
    Component* circle = AddNew<kCircleCollider2D>(*gameObject);
    Component* square = AddNew<kBoxCollider2D>(*gameObject);

    struct Case
    {
        int classID;
        Component* derived; // QueryComponentImplementation
        Component* exact;   // QueryComponentExactTypeImplementation
        int count;          // CountDerivedComponents
    };
    // ID 2 covers all four components, yet has no exact match. kBehaviour finds circle first and
    // counts 2, so the two 2D colliders derive from it while the 3D box does not. kRigidbody shows
    // the answer for a class that is absent: null, null and 0.
    const Case cases[] = {
        {2, transform, nullptr, 4},          {kTransform, transform, nullptr, 1},
        {kCollider, box, nullptr, 1},        {kCollider2D, circle, nullptr, 2},
        {kBoxCollider2D, square, square, 1}, {kBehaviour, circle, nullptr, 2},
        {kRigidbody, nullptr, nullptr, 0},   {kRectTransform, transform, transform, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.derived, gameObject->QueryComponentImplementation(c.classID)) << c.classID;
        EXPECT_EQ(c.exact, gameObject->QueryComponentExactTypeImplementation(c.classID)) << c.classID;
        EXPECT_EQ(c.count, gameObject->CountDerivedComponents(c.classID)) << c.classID;
    }
    // The listed component is a RectTransform, so the transform query has to accept derived
    // classes too.
    EXPECT_EQ(transform, gameObject->QueryComponentTransformPtr());
    // Indexes start at 0: transform 0, box 1, circle 2. A component that is not found gives -1.
    EXPECT_EQ(2, gameObject->GetComponentIndex(circle));
    EXPECT_EQ(-1, gameObject->GetComponentIndex(nullptr));
    EXPECT_EQ(nullptr, NewGameObject()->QueryComponentTransformPtr());

    // A 3D collider meets the 2D colliders through Collider2D; the first listed one is answered.
    EXPECT_EQ(circle, gameObject->FindConflictingComponentPtr(kBoxCollider));
    // A 2D joint conflicts with the 3D box, although two 2D colliders are listed as well.
    EXPECT_EQ(box, gameObject->FindConflictingComponentPtr(kHingeJoint2D));
    // A further 2D collider is in conflict with the box alone; circle and square, already in the
    // list, do not stand in its way.
    EXPECT_EQ(box, gameObject->FindConflictingComponentPtr(kCircleCollider2D));
    GameObject* effectors = NewGameObject();
    Component* area = AddNew<kAreaEffector2D>(*effectors);
    // Two different effectors exclude each other, while a mesh filter next to an effector is no
    // conflict.
    EXPECT_EQ(area, effectors->FindConflictingComponentPtr(kPointEffector2D));
    EXPECT_EQ(nullptr, effectors->FindConflictingComponentPtr(kMeshFilter));
}

TEST_F(GameObjectTest, AddingWakesTellsEveryComponentAndRecomputesTheMask)
{
    GameObject* gameObject = NewGameObject("Adding");
    // Set before the component is added, because adding hands the game object's hide flags on to
    // the new component.
    gameObject->SetHideFlags(5);
    StandIn<kMeshFilter>* filter = AddNew<kMeshFilter>(*gameObject);
    EXPECT_EQ(gameObject, filter->GetGameObjectPtr());
    EXPECT_EQ(5, filter->GetHideFlags());

    gameObject->Activate();
    gEvents.clear();
    StandIn<kCircleCollider2D>* circle = NewObject<StandIn<kCircleCollider2D>>();
    // Filled in before the component is added, since adding recomputes the mask from what the
    // components report at that moment.
    circle->supportedMessages = Orvex::kSupportsCollision2D | Orvex::kSupportsTransformChanged;
    gameObject->AddComponentInternal(circle);

    struct Expected
    {
        const Object* object;
        const char* what;
        int value;
    };
    // The order is part of the contract: the new component wakes first, then the added message
    // runs through the list with the newcomer included, and last the new mask goes to every
    // component. 264 is the OR of the circle's two flags; the filter contributes nothing but is
    // told all the same.
    const Expected expected[] = {
        {circle, "awake", kAwakeFromLoadActivated},
        {filter, "MeshFilter", kDidAddComponent.messageID},
        {circle, "Collider2D", kDidAddComponent.messageID},
        {filter, "mask", 264},
        {circle, "mask", 264},
    };
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), gEvents.size());
    for (size_t i = 0; i < gEvents.size(); ++i)
    {
        EXPECT_EQ(expected[i].object, gEvents[i].object) << i;
        EXPECT_EQ(expected[i].what, gEvents[i].what) << i;
        EXPECT_EQ(expected[i].value, gEvents[i].value) << i;
    }
    // Converted to Component* first, because the message carries the component's base pointer, and
    // the address of a derived object need not equal that of its base.
    EXPECT_EQ((uintptr_t)(Component*)circle, gEvents[1].data);
    EXPECT_EQ(264, gameObject->GetSupportedMessages());

    // An inactive game object wakes its new component with mode 0, and the message still goes out.
    GameObject* inactive = NewGameObject("Inactive");
    StandIn<kMeshFilter>* second = AddNew<kMeshFilter>(*inactive);
    (void)second;
    gEvents.clear();
    AddNew<kBoxCollider>(*inactive);
    // Just two events: the box has no handler for the added message, and no mask notification
    // follows here.
    ASSERT_EQ(2u, gEvents.size());
    EXPECT_EQ("awake", gEvents[0].what);
    EXPECT_EQ(kAwakeFromLoadDefault, gEvents[0].value);
    EXPECT_EQ("MeshFilter", gEvents[1].what);
}

TEST_F(GameObjectTest, RemovingKeepsOrderAndTellsTheRest)
{
    GameObject* gameObject = NewGameObject("Removing");
    Component* a = AddNew<kCircleCollider2D>(*gameObject);
    StandIn<kBoxCollider>* b = AddNew<kBoxCollider>(*gameObject);
    b->supportedMessages = Orvex::kSupportsCollisionStay;
    // The component's support changed after it was added, and the game object does not notice that
    // by itself; this call has the mask worked out again.
    gameObject->SetSupportedMessagesDirty();
    Component* c = AddNew<kBoxCollider2D>(*gameObject);
    gEvents.clear();

    // Removes b from the middle, so c moves from index 2 to index 1 and a stays at 0.
    gameObject->RemoveComponentAtIndex(1);
    ASSERT_EQ(2, gameObject->GetComponentCount());
    EXPECT_EQ(a, gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(c, gameObject->GetComponentPtrAtIndex(1));
    EXPECT_EQ(nullptr, b->GetGameObjectPtr());
    const std::vector<Event> deliveries = Deliveries();
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(a, deliveries[0].object);
    EXPECT_EQ(c, deliveries[1].object);
    EXPECT_EQ(kDidRemoveComponent.messageID, deliveries[0].value);
    // The message carries the removed component, which is already detached but still exists, since
    // removal does not destroy it.
    EXPECT_EQ((uintptr_t)(Component*)b, deliveries[0].data);
    // b was the sole component reporting support, so the mask falls back to 0 with its removal.
    EXPECT_EQ(0, gameObject->GetSupportedMessages());

    GameObject::RemoveComponentFromGameObjectInternal(*a);
    EXPECT_EQ(1, gameObject->GetComponentCount());
    EXPECT_EQ(nullptr, a->GetGameObjectPtr());
    GameObject::RemoveComponentFromGameObjectInternal(*a); // detached: nothing
}

// A component's cleanup may reach its game object and the other components: nothing of the group
// is freed before every cleanup ran.
TEST_F(GameObjectTest, UnloadingAGameObjectWithItsComponentsFreesNothingBeforeEveryCleanup)
{
    GameObject* gameObject = NewGameObject("Unloaded");
    // Kept as plain addresses. After the unload both objects are gone, so the pointers are
    // compared with the recorded ones and not followed.
    const Object* a = AddNew<kCircleCollider2D>(*gameObject);
    const Object* b = AddNew<kBoxCollider>(*gameObject);
    gEvents.clear();
    // Recording is limited to this one call, so that objects freed at other times do not add
    // events to the log.
    TestComponent::s_RecordUnload = true;
    UnloadGameObjectAndComponents(*gameObject);
    TestComponent::s_RecordUnload = false;
    std::vector<std::string> seen;
    for (const Event& event : gEvents)
    {
        // An event from another object becomes "? " and makes the comparison below fail instead of
        // passing unnoticed.
        const char* name = event.object == a ? "a " : event.object == b ? "b " : "? ";
        seen.push_back(name + event.what + (event.what == "cleanup" ? std::to_string(event.value) : ""));
    }
    // Both cleanups precede the first free, and each of the two rounds follows list order.
    EXPECT_EQ((std::vector<std::string>{"a cleanup1", "b cleanup1", "a freed", "b freed"}), seen);
}

TEST_F(GameObjectTest, LayerOutOfRangeIsRefusedAndTagSendsTheLayerMessage)
{
    GameObject* gameObject = NewGameObject("Layered");
    Component* renderer = AddNew<kMeshRenderer>(*gameObject);
    gameObject->SetLayer(7);
    struct Case
    {
        int layer;
        UInt32 expectedLayer;
        bool refused;
    };
    // The refused values come first because they rely on the layer still being 7. Then 31 and 0
    // check both ends of the accepted range.
    const Case cases[] = {{32, 7, true}, {-1, 7, true}, {31, 31, false}, {0, 0, false}};
    for (const Case& c : cases)
    {
        gErrors.clear();
        gEvents.clear();
        gameObject->SetLayer(c.layer);
        EXPECT_EQ(c.expectedLayer, gameObject->GetLayer()) << c.layer;
        if (c.refused)
        {
            ASSERT_EQ(1u, gErrors.size()) << c.layer;
            EXPECT_EQ("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                      gErrors[0]);
            // A refused layer leaves the value alone and sends no message either.
            EXPECT_TRUE(Deliveries().empty());
        }
        else
        {
            EXPECT_TRUE(gErrors.empty());
            ASSERT_EQ(1u, Deliveries().size());
            EXPECT_EQ(kLayerChanged.messageID, Deliveries()[0].value);
        }
    }

    gameObject->SetLayer(3);
    gameObject->Activate();
    Orvex::GameObjectManager& manager = Orvex::GetGameObjectManager();
    // The manager's list is a ring with a head node, so the node after the head is the first
    // entry. The game object is active and has tag 0, which puts it among the untagged ones.
    EXPECT_EQ(gameObject, manager.m_UntaggedActive.m_Next->m_Data);
    gEvents.clear();
    // Changing the tag from 0 to 5 does two things: it sends the layer message, as there is no
    // separate one for tags here, and it moves the game object's node from one ring to the other.
    gameObject->SetTag(5);
    EXPECT_EQ(5u, gameObject->GetTag());
    ASSERT_EQ(1u, Deliveries().size());
    EXPECT_EQ(renderer, Deliveries()[0].object);
    EXPECT_STREQ("OnLayersChanged", kLayerChanged.messageName);
    EXPECT_EQ(kLayerChanged.messageID, Deliveries()[0].value);
    EXPECT_EQ(gameObject, manager.m_TaggedActive.m_Prev->m_Data);
    // A head whose next node is itself means an empty ring, so the node was moved and not copied.
    EXPECT_EQ(&manager.m_UntaggedActive, manager.m_UntaggedActive.m_Next);
}

TEST_F(GameObjectTest, DestructionStopsMaskNotifications)
{
    GameObject* gameObject = NewGameObject("Doomed");
    StandIn<kBoxCollider>* a = AddNew<kBoxCollider>(*gameObject);
    StandIn<kMeshFilter>* b = AddNew<kMeshFilter>(*gameObject);
    a->supportedMessages = 2;
    gameObject->SetSupportedMessagesDirty();
    EXPECT_EQ(2, gameObject->GetSupportedMessages());
    // The recalculated mask has to agree with the cached one read just before.
    EXPECT_EQ(2, gameObject->GetSupportedMessagesRecalculate());
    gEvents.clear();

    gameObject->WillDestroyGameObject();
    ASSERT_EQ(2u, gEvents.size());
    EXPECT_EQ(a, gEvents[0].object);
    EXPECT_EQ(b, gEvents[1].object);
    EXPECT_EQ("destroying", gEvents[1].what);
    gEvents.clear();
    // a still reports 2, but once destruction has begun a recompute gives 0 and no component is
    // told, so components being torn down are not called again.
    gameObject->SetSupportedMessagesDirty();
    EXPECT_EQ(0, gameObject->GetSupportedMessages());
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(GameObjectTest, UnusedAssetCollectionReachesComponentsAndTheirGameObject)
{
    GameObject* gameObject = NewGameObject("Kept");
    StandIn<kBoxCollider>* box = AddNew<kBoxCollider>(*gameObject);
    StandIn<kMeshFilter>* filter = AddNew<kMeshFilter>(*gameObject);
    StandIn<kBoxCollider>* detached = NewObject<StandIn<kBoxCollider>>();

    // Every object a candidate; what the markers reach ends up marked and queued.
    GarbageCollectorState state;
    for (Object* object : std::vector<Object*>{gameObject, box, filter, detached})
        state.entries.push_back(GarbageCollectorEntry{object, (UInt32)object->GetClassID()});
    // The entries have to be complete at this point; the markers start from instance IDs and need
    // the mapping to reach the entries.
    CreateObjectMapping(state);
    // Lists marked IDs in the order of the entries, not in the order of marking, so the
    // expectations below do not depend on how the markers walk.
    auto marked = [&state]() {
        std::vector<int> ids;
        for (const GarbageCollectorEntry& entry : state.entries)
            if (entry.flags & kGCMarked)
                ids.push_back(entry.object->GetInstanceID());
        return ids;
    };

    GarbageCollectorThreadState fromGameObject(state);
    gameObject->MarkGameObjectAndComponentDependencies(fromGameObject);
    // Starting at the game object marks what it refers to, its two components, but not the game
    // object itself.
    EXPECT_EQ(std::vector<int>({box->GetInstanceID(), filter->GetInstanceID()}), marked());
    EXPECT_EQ(2u, fromGameObject.markStack.size());

    // A new thread state brings an empty stack but shares the marks in state, so the two
    // components marked above remain marked.
    GarbageCollectorThreadState fromComponent(state);
    filter->MarkGameObjectAndComponentDependencies(fromComponent);
    detached->MarkGameObjectAndComponentDependencies(fromComponent); // reports 0, which is ignored
    filter->MarkGameObjectAndComponentDependencies(fromComponent);   // marked already: not queued again
    EXPECT_EQ(std::vector<int>({gameObject->GetInstanceID(), box->GetInstanceID(), filter->GetInstanceID()}),
              marked());
    // Three calls queue one object: the game object, reached through filter. The detached
    // component has nothing to reach, and the repeated call finds the mark already set.
    EXPECT_EQ(1u, fromComponent.markStack.size());
}

TEST_F(GameObjectTest, ComponentsBorrowTheGameObjectsName)
{
    // Without a game object a component answers with its class name, and setting a name has
    // nowhere to store it.
    StandIn<kBoxCollider>* detached = NewObject<StandIn<kBoxCollider>>();
    EXPECT_STREQ("BoxCollider", detached->GetName());
    detached->SetName("Ignored");
    EXPECT_STREQ("BoxCollider", detached->GetName());

    GameObject::RegisterSetGONameCallback(
        [](GameObject* g) {
            gEvents.push_back(Event{g, "named", 0, 0, 0});
        });
    GameObject* gameObject = NewGameObject("Owner");
    gameObject->AddComponentInternal(detached);
    detached->SetName("Renamed");
    EXPECT_STREQ("Renamed", gameObject->GetName());
    EXPECT_STREQ("Renamed", detached->GetName());
    // The callback is shared by all game objects, so it is taken out again before the test ends.
    GameObject::RegisterSetGONameCallback(nullptr);
    int namedCount = 0;
    for (const Event& e : gEvents)
        namedCount += e.what == "named" && e.object == gameObject;
    // Once for naming "Owner" on creation and once for "Renamed", which went through the
    // component.
    EXPECT_EQ(2, namedCount);

    // Common names share the buffer; copies keep the layer, tag, flag and name.
    gameObject->SetName("Transform");
    // Compares addresses, not text: the name has to point at the shared literal itself.
    EXPECT_EQ(Orvex::CommonString::gLiteral_Transform, gameObject->GetName());
    gameObject->SetLayer(9);
    gameObject->SetTag(2);
    GameObject* clone = NewGameObject();
    gameObject->CopyProperties(*clone);
    EXPECT_STREQ("Transform", clone->GetName());
    EXPECT_EQ(9u, clone->GetLayer());
    EXPECT_EQ(2u, clone->GetTag());
    // The source was not activated either, so the inactive clone agrees with it.
    EXPECT_FALSE(clone->IsSelfActive());
}

TEST_F(GameObjectTest, NamedObjectsStoreTheirName)
{
    EXPECT_EQ(nullptr, Object::Produce(130, 0, kMemBaseObject, kObjectCreationNormal));
    StandInAsset<kMesh>* mesh = NewObject<StandInAsset<kMesh>>();
    EXPECT_STREQ("", mesh->GetName());
    mesh->SetName("Rock");
    const char* stored = mesh->GetName();
    // The temporary string has the same text at another address. If SetName assigned it anyway,
    // the buffer might move; the unchanged pointer below shows that equal text is recognised by
    // content.
    mesh->SetName(std::string("Rock").c_str());
    EXPECT_EQ(stored, mesh->GetName()); // an equal text leaves the string alone

    Bytes expected;
    Append<SInt32>(expected, 4);
    expected.insert(expected.end(), {'R', 'o', 'c', 'k'});
    EXPECT_EQ(expected, Write<false>(*mesh));

    mesh->SetName("Boulder");
    const Bytes padded = Write<false>(*mesh);
    EXPECT_EQ(12u, padded.size()); // 4 + 7 + 1 padding

    StandInAsset<kMesh>* read = NewObject<StandInAsset<kMesh>>();
    // The end position is 12, so the reader also consumes the padding byte behind "Boulder";
    // stopping at 11 would misplace whatever field came next.
    EXPECT_EQ(padded.size(), ReadStreamed<false>(*read, padded.data(), padded.size()).end);
    EXPECT_STREQ("Boulder", read->GetName());

    // The name holds no reference: remapping visits nothing and keeps it.
    EXPECT_TRUE(Remap(*read, {}, true).empty());
    EXPECT_STREQ("Boulder", read->GetName());
}
