/*
 * Checks how messages are numbered, which handler a class ends up with and how a message travels
 * to components, scripts and user lists. Handlers are registered per class while the fixture sets
 * up, which is why the derived fixtures add theirs through RegisterExtraHandlers and not in the
 * test body. A sent message then reaches a handler that logs to gEvents, or for script components
 * the hooks that log to gScript. The later tests change the component list from inside a handler,
 * so they depend on the exact order of nested deliveries.
 */
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

#include "Runtime/BaseClasses/UserList.h"

#include <cstring>

using namespace ObjectModelTest;

namespace
{
// Collects what the two scripting hooks see. handled grows when a message is delivered, asked when
// someone merely inquires, so the two can be checked apart.
struct ScriptLog
{
    std::vector<int> handled; // message IDs the script handler received
    std::vector<int> asked;   // message IDs the predicate was asked about
    // The answer the predicate hook gives; a test changes it to see whether the predicate is
    // consulted.
    bool canHandle = true;
};
// Global because the hooks are plain functions without a context of their own; SetUp replaces it,
// so no test sees another's entries.
ScriptLog gScript;

void ScriptHandleNotifications(void*, int messageID, MessageData&)
{
    gScript.handled.push_back(messageID);
}
bool ScriptCanHandleNotifications(void*, int messageID, MessageData&)
{
    gScript.asked.push_back(messageID);
    return gScript.canHandle;
}

class MessageDispatchTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gScript = ScriptLog();
        const ScriptingMessageHooks hooks = {ScriptHandleNotifications, ScriptCanHandleNotifications};
        SetScriptingMessageHooks(&hooks);
    }
    static int ID(const MessageIdentifier& message) { return message.messageID; }
};
} // namespace

TEST_F(MessageDispatchTest, EveryMessageHasTheIDOfItsPlaceByName)
{
    struct Case
    {
        const MessageIdentifier* identifier;
        const char* name;
        int id;                          // -1: unlisted
        // Holds 0 for none, a class ID such as 43, or a value from 100000 up for types that are
        // not objects, where 100000 is kMessageParameterInt.
        int parameter;                   // parameter class
        const char* scriptParameterName; // null when none
        // Messages with 1 or 5 here reach script components, and those with 0 do not, as the
        // script test below shows.
        int options;
    };
    // IDs follow the sorted message names, not the identifiers' C++ names: kDidDeleteMesh gets 30
    // because it is called "OnDidModifyMeshDelete", between "OnDidModifyMeshBounds" and
    // "OnDidModifyMeshValidity". A new message therefore shifts the ID of every name sorted after
    // it, and the rows here have to move along.
    const Case cases[] = {
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, 0, nullptr, 0},
        {&kAnimatorIK, "OnAnimatorIK", 1, 100000, nullptr, 5},
        {&kAnimatorMove, "OnAnimatorMove", 2, 0, nullptr, 5},
        {&kAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 3, 100006, nullptr, 0},
        {&kPlayerFocus, "OnApplicationFocus", 4, 100001, nullptr, 1},
        {&kPlayerPause, "OnApplicationPause", 5, 100001, nullptr, 1},
        {&kPlayerQuit, "OnApplicationQuit", 6, 0, nullptr, 1},
        {&kBecameInvisible, "OnBecameInvisible", 7, 0, nullptr, 1},
        {&kBecameVisible, "OnBecameVisible", 8, 0, nullptr, 1},
        {&kBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 9, 0, nullptr, 1},
        {&kCanvasGroupChanged, "OnCanvasGroupChanged", 10, 0, nullptr, 1},
        {&kChangeAudioMixerBypassGroupEffects, "OnChangeAudioMixerBypassGroupEffects", 11, 100009, nullptr,
         0},
        {&kChangeAudioMixerBypassSingleEffect, "OnChangeAudioMixerBypassSingleEffect", 12, 100009, nullptr,
         0},
        {&kChangeAudioMixerFloat, "OnChangeAudioMixerFloat", 13, 100008, nullptr, 0},
        {&kChangeAudioMixerMute, "OnChangeAudioMixerMute", 14, 100009, nullptr, 0},
        {&kChangeAudioMixerSolo, "OnChangeAudioMixerSolo", 15, 100009, nullptr, 0},
        {&kEnterContact, "OnCollisionEnter", 16, 100004, nullptr, 1},
        {&kCollisionEnter2D, "OnCollisionEnter2D", 17, 100007, nullptr, 1},
        {&kExitContact, "OnCollisionExit", 18, 100004, nullptr, 1},
        {&kCollisionExit2D, "OnCollisionExit2D", 19, 100007, nullptr, 1},
        {&kStayContact, "OnCollisionStay", 20, 100004, nullptr, 1},
        {&kCollisionStay2D, "OnCollisionStay2D", 21, 100007, nullptr, 1},
        {&kConnectedToServer, "OnConnectedToServer", 22, 0, nullptr, 1},
        {&kControllerColliderHit, "OnControllerColliderHit", 23, 100003, nullptr, 1},
        {&kDidAddComponent, "OnDidAddComponent", 24, 2, nullptr, 0},
        {&kDidModifyAnimatorController, "OnDidModifyAnimatorController", 25, 0, nullptr, 0},
        {&kDidModifyAudioMixer, "OnDidModifyAudioMixer", 26, 0, nullptr, 0},
        {&kDidModifyAvatar, "OnDidModifyAvatar", 27, 0, nullptr, 0},
        {&kDidModifyMesh, "OnDidModifyMesh", 28, 0, nullptr, 0},
        {&kDidModifyBounds, "OnDidModifyMeshBounds", 29, 0, nullptr, 0},
        {&kDidDeleteMesh, "OnDidModifyMeshDelete", 30, 43, nullptr, 0},
        {&kDidModifyValidity, "OnDidModifyMeshValidity", 31, 0, nullptr, 0},
        {&kDidModifyMotion, "OnDidModifyMotion", 32, 0, nullptr, 0},
        {&kDidRemoveComponent, "OnDidRemoveComponent", 33, 2, nullptr, 0},
        {&kDidVelocityChange, "OnDidVelocityChange", 34, 100005, nullptr, 4},
        {&kDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 35, 100000, "NetworkDisconnection",
         1},
        {&kDisconnectedFromServer, "OnDisconnectedFromServer", 36, 100000, "NetworkDisconnection", 1},
        {&kConnectionAttemptFailed, "OnFailedToConnect", 37, 100000, "NetworkConnectionError", 1},
        {&kMasterServerConnectionAttemptFailed, "OnFailedToConnectToMasterServer", 38, 100000,
         "NetworkConnectionError", 1},
        {&kJointBreak, "OnJointBreak", 39, 100002, nullptr, 1},
        {&kLayerChanged, "OnLayersChanged", 40, 0, nullptr, 0},
        {&kLevelWasLoaded, "OnLevelWasLoaded", 41, 100000, nullptr, 1},
        {&kMasterServerEvent, "OnMasterServerEvent", 42, 100000, "MasterServerEvent", 1},
        {&kMovieEvent, "OnMovieEvent", 43, 100000, nullptr, 1},
        {&kParticleCollisionEvent, "OnParticleCollision", 44, 1, nullptr, 1},
        {&kPlayerConnected, "OnPlayerConnected", 45, 100000, "NetworkPlayer", 1},
        {&kPlayerDisconnected, "OnPlayerDisconnected", 46, 100000, "NetworkPlayer", 1},
        {&kPostRender, "OnPostRender", 47, 0, nullptr, 5},
        {&kPreCull, "OnPreCull", 48, 0, nullptr, 5},
        {&kPreRender, "OnPreRender", 49, 0, nullptr, 5},
        {&kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 50, 0, nullptr, 1},
        {&kOnRectTransformRemoved, "OnRectTransformRemoved", 51, 0, nullptr, 1},
        {&kServerInitialized, "OnServerInitialized", 52, 100000, "NetworkPlayer", 1},
        {&kTerrainChanged, "OnTerrainChanged", 53, 100000, "TerrainChangedFlags", 1},
        {&kTransformChanged, "OnTransformChanged", 54, 100000, nullptr, 0},
        {&kTransformChildrenChanged, "OnTransformChildrenChanged", 55, 0, nullptr, 1},
        {&kTransformParentChanged, "OnTransformParentChanged", 56, 0, nullptr, 1},
        {&kEnterTrigger, "OnTriggerEnter", 57, 56, nullptr, 1},
        {&kTriggerEnter2D, "OnTriggerEnter2D", 58, 53, nullptr, 1},
        {&kExitTrigger, "OnTriggerExit", 59, 56, nullptr, 1},
        {&kTriggerExit2D, "OnTriggerExit2D", 60, 53, nullptr, 1},
        {&kStayTrigger, "OnTriggerStay", 61, 56, nullptr, 1},
        {&kTriggerStay2D, "OnTriggerStay2D", 62, 53, nullptr, 1},
        {&kOnWillRenderObject, "OnWillRenderObject", 63, 0, nullptr, 5},
        {&kDestroyedComponentNotification, "OnDestroyedComponent", -1, 0, nullptr, 2},
    };
    const MessageHandler& handler = GameObject::GetMessageHandler();
    // IDs run from 0 to 63. The last row, with ID -1, is registered but not numbered, so it is not
    // in this count.
    EXPECT_EQ(64, handler.GetMessageCount());
    // Each built-in is listed once; identifiers that other tests construct are listed besides.
    int registered = 0;
    for (MessageIdentifier::RegisteredNode* node = MessageIdentifier::GetRegisteredMessages(); node;
         node = node->next)
    {
        for (const Case& c : cases)
            registered += node->identifier == c.identifier ? 1 : 0;
    }
    // The 64 numbered messages plus the unlisted one.
    EXPECT_EQ(65, registered);

    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, c.identifier->messageName);
        EXPECT_EQ(c.id, c.identifier->messageID) << c.name;
        EXPECT_EQ(c.parameter, c.identifier->parameterClassId) << c.name;
        EXPECT_EQ(c.options, c.identifier->options) << c.name;
        if (c.scriptParameterName)
            EXPECT_STREQ(c.scriptParameterName, c.identifier->scriptParameterName) << c.name;
        else
            EXPECT_EQ(nullptr, c.identifier->scriptParameterName) << c.name;
        // This also holds for the unlisted message: its name is not found, and the answer is -1 as
        // well.
        EXPECT_EQ(c.id, handler.MessageNameToID(c.name)) << c.name;
        // The lookups by ID make sense for numbered messages alone; -1 is no valid index.
        if (c.id < 0)
            continue;
        EXPECT_STREQ(c.name, handler.MessageIDToName(c.id));
        EXPECT_EQ(c.parameter, handler.MessageIDToParameter(c.id));
        const MessageIdentifier copy = handler.MessageIDToMessageIdentifier(c.id);
        EXPECT_EQ(c.id, copy.messageID);
        EXPECT_STREQ(c.name, copy.messageName);
    }
    EXPECT_EQ(-1, handler.MessageNameToID("Update"));
    // 64 is one past the last ID and gives null. An invalid ID passed to the lookup below yields
    // an identifier that itself has ID -1.
    EXPECT_EQ(nullptr, handler.MessageIDToName(64));
    EXPECT_EQ(-1, handler.MessageIDToMessageIdentifier(-1).messageID);
}

TEST_F(MessageDispatchTest, HandlersComeFromTheNearestBaseAndOwnRegistrationsWin)
{
    struct Case
    {
        int classID;
        const MessageIdentifier* message;
        const char* handler; // tag of the registration that delivers it; null: not delivered
    };
    // TrailRenderer has its own registration for the transform message, which wins over that of
    // Renderer, but for the layer message it falls back to the base. MeshRenderer takes both from
    // Renderer. The null rows show that a message nobody up the chain registered is dropped
    // without a delivery.
    const Case cases[] = {
        {kMeshRenderer, &kTransformChanged, "Renderer"},
        {kMeshRenderer, &kLayerChanged, "Renderer"},
        {kTrailRenderer, &kTransformChanged, "TrailRenderer"},
        {kTrailRenderer, &kLayerChanged, "Renderer"},
        {kSkinnedMeshRenderer, &kDidAddComponent, nullptr},
        {kBoxCollider2D, &kDidRemoveComponent, "Collider2D"},
        {kMeshFilter, &kLayerChanged, nullptr},
        {kPlainComponent, &kTransformChanged, nullptr},
    };
    for (const Case& c : cases)
    {
        gEvents.clear();
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kObjectCreationNormal);
        ASSERT_NE(nullptr, object);
        MessageData data;
        // The value 7 has no meaning here; the type is taken from the message, so that the data
        // matches what its handler expects.
        data.SetData(7, c.message->parameterClassId);
        SendMessageDirect(*object, *c.message, data);
        const std::vector<Event> deliveries = Deliveries();
        if (c.handler == nullptr)
        {
            EXPECT_TRUE(deliveries.empty()) << c.classID << " " << c.message->messageName;
            continue;
        }
        ASSERT_EQ(1u, deliveries.size()) << c.classID << " " << c.message->messageName;
        EXPECT_EQ(c.handler, deliveries[0].what);
        EXPECT_EQ(object, deliveries[0].object);
        EXPECT_EQ(c.message->messageID, deliveries[0].value);
    }
}

TEST_F(MessageDispatchTest, ScriptComponentGetsOnlyMessagesForScripts)
{
    GameObject* gameObject = NewGameObject("Scripted");
    AddNew<kScriptComponent>(*gameObject);
    // Drops whatever adding the component may have logged, so the list holds the three messages
    // sent below.
    gScript.handled.clear();

    MessageData none;
    gameObject->SendMessageAny(kEnterContact, none); // option 1
    gameObject->SendMessageAny(kLayerChanged, none); // option 0
    gameObject->SendMessageAny(kAnimatorMove, none); // options 5
    // The layer message is missing: with options 0 it is not meant for scripts. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((std::vector<int>{ID(kEnterContact), ID(kAnimatorMove)}), gScript.handled);

    // Only the all-messages callback covers these, so the predicate decides.
    EXPECT_TRUE(gameObject->WillHandleMessage(kEnterContact));
    gScript.canHandle = false;
    EXPECT_FALSE(gameObject->WillHandleMessage(kEnterContact));
    EXPECT_FALSE(gameObject->WillHandleMessage(kLayerChanged));
    // Three questions to WillHandleMessage but two to the predicate: the layer message is ruled
    // out by its options before the script is asked.
    EXPECT_EQ((std::vector<int>{ID(kEnterContact), ID(kEnterContact)}), gScript.asked);
}

namespace
{
class ParameterMismatchTest : public MessageDispatchTest
{
  protected:
    // Registers a handler that expects an int for a message that carries a mesh. Registration
    // happens during set-up, so its error is already in the log when the test body starts.
    void RegisterExtraHandlers() override
    {
        GameObject::RegisterMessageHandler(kBoxCollider, kDidDeleteMesh, Collider2DHandler,
                                           kMessageParameterInt);
    }
};
} // namespace

TEST_F(ParameterMismatchTest, AHandlerExpectingAnotherParameterNeverReceivesTheMessage)
{
    // Only the parameter check's error: other tests' conflicting definitions may be listed too.
    std::vector<std::string> parameterErrors;
    for (const std::string& error : gErrors)
        if (error.compare(0, 13, "The message: ") == 0)
            parameterErrors.push_back(error);
    ASSERT_EQ(1u, parameterErrors.size());
    EXPECT_EQ(
        "The message: OnDidModifyMeshDelete in the class with classID: 65 uses a parameter type that is "
        "different from the message's parameter type: 100000 != 43.",
        parameterErrors[0]);

    Object* collider = Object::Produce(kBoxCollider, 0, kMemBaseObject, kObjectCreationNormal);
    // Serves as the counterpart: its handler expects the right type, so the message itself is
    // shown to work and the collider's silence is due to the refused registration.
    Object* particles = Object::Produce(kParticleSystemRenderer, 0, kMemBaseObject, kObjectCreationNormal);
    Object* mesh = Object::Produce(kMesh, 0, kMemBaseObject, kObjectCreationNormal);
    MessageData data;
    data.SetData(mesh, kMesh);
    EXPECT_TRUE(CheckMessageDataType(ID(kDidDeleteMesh), data));
    SendMessageDirect(*collider, kDidDeleteMesh, data);
    SendMessageDirect(*particles, kDidDeleteMesh, data);
    const std::vector<Event> deliveries = Deliveries();
    // Sent to two objects, delivered once. A handler called with the wrong type would treat the
    // mesh pointer as an int.
    ASSERT_EQ(1u, deliveries.size());
    EXPECT_EQ("ParticleSystemRenderer", deliveries[0].what);
    EXPECT_EQ((uintptr_t)mesh, deliveries[0].data);
    EXPECT_EQ(kMesh, deliveries[0].dataType);
}

TEST_F(MessageDispatchTest, ConflictingDefinitionsKeepTheFirstAndAreLogged)
{
    // Identifiers stay listed for the rest of the process, so the two conflicting ones only
    // conflict while this test runs; later tests see plain copies of the first definition.
    static MessageIdentifier sameParameter("OnDidModifyMesh", MessageIdentifier::kNoOptions);
    static MessageIdentifier otherParameter("OnDidModifyMesh", MessageIdentifier::kNoOptions);
    static MessageIdentifier otherOptions("OnDidModifyMesh", MessageIdentifier::kNoOptions);
    struct ConflictScope
    {
        // The clash is made by changing fields after construction, and the destructor undoes it on
        // every way out of the test. sameParameter stays as it is and shows that an agreeing
        // repetition is accepted without an error.
        ConflictScope()
        {
            otherParameter.parameterClassId = kMessageParameterInt;
            otherOptions.options = MessageIdentifier::kMessageToScripts;
        }
        ~ConflictScope()
        {
            otherParameter.parameterClassId = kMessageParameterNone;
            otherOptions.options = MessageIdentifier::kNoOptions;
        }
    } conflicts;
    gErrors.clear();
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
    // Still 64 although three more identifiers were registered: entries with the same name are
    // merged into one.
    EXPECT_EQ(64u, sorted.size());
    EXPECT_EQ(0, sorted.at("OnDidModifyMesh").parameterClassId);
    EXPECT_EQ(0, sorted.at("OnDidModifyMesh").options);
    EXPECT_EQ(
        (std::vector<std::string>{"There are conflicting definitions of the message: OnDidModifyMesh. The "
                                  "parameter of one message has to be the same across all definitions of "
                                  "that message.",
                                  "There are conflicting options of the message: OnDidModifyMesh"}),
        gErrors);
    // The other half: the single message kept out of the numbering, so 64 and 1 make up the 65
    // distinct built-in ones.
    EXPECT_EQ(1u, MessageIdentifier::GetSortedMessages(true).size());
}

// The added-component message goes to every component, the new one included; a handler that adds
// a further component does not break the delivery, and the late one is reached too.
namespace
{
// The game object whose list the handlers change. While it is null they just log, so a test can
// build its list undisturbed and set this afterwards.
GameObject* gGrowing = nullptr;
Object* gAddedDuringDelivery = nullptr;
void AddColliderOnce(void* receiver, int messageID, MessageData& data)
{
    gEvents.push_back(Event{static_cast<Object*>(receiver), "Adder", messageID, data.type, data.data});
    if (gAddedDuringDelivery != nullptr || gGrowing == nullptr)
        return;
    Object* collider = Object::Produce(kBoxCollider2D, 0, kMemBaseObject, kObjectCreationNormal);
    // Has to be set before the component is added. Adding sends the same message again, this
    // handler runs nested, and without the pointer in place it would add another collider on each
    // level without end.
    gAddedDuringDelivery = collider;
    gGrowing->AddComponentInternal(static_cast<Component*>(collider));
}
void RemoveLastComponent(void* receiver, int messageID, MessageData& data)
{
    gEvents.push_back(Event{static_cast<Object*>(receiver), "Remover", messageID, data.type, data.data});
    // The count is checked because an empty list would give index -1. The receiver itself may be
    // the last component and so remove itself during its own delivery.
    if (gGrowing != nullptr && gGrowing->GetComponentCount() > 0)
        gGrowing->RemoveComponentAtIndex(gGrowing->GetComponentCount() - 1);
}

class ChangingListTest : public MessageDispatchTest
{
  protected:
    void RegisterExtraHandlers() override
    {
        // An expected parameter of 0 does not clash with the message's own type 2, unlike the int
        // in the mismatch test: the handler is called and finds type 2 in the data.
        GameObject::RegisterMessageHandler(kMeshFilter, kDidAddComponent, AddColliderOnce, 0);
        GameObject::RegisterMessageHandler(kTextMesh, kLayerChanged, RemoveLastComponent, 0);
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that a handler running from there finds no
        // game object to change and the next test starts without stale pointers.
        gGrowing = nullptr;
        gAddedDuringDelivery = nullptr;
        MessageDispatchTest::TearDown();
    }
};
} // namespace

TEST_F(ChangingListTest, AddingDuringADeliveryReachesTheLateComponent)
{
    GameObject* gameObject = NewGameObject("Growing");
    Component* filter = NewObject<StandIn<kMeshFilter>>();
    // The static form links the component without sending the added message, as the list of
    // deliveries below starts with the circle's.
    GameObject::AddComponentInternal(*gameObject, *filter);
    gGrowing = gameObject;

    Component* circle = NewObject<StandIn<kCircleCollider2D>>();
    gameObject->AddComponentInternal(circle);
    ASSERT_NE(nullptr, gAddedDuringDelivery);
    // filter, circle, and the box added by the handler while the circle was still being announced.
    EXPECT_EQ(3, gameObject->GetComponentCount());
    EXPECT_EQ(gAddedDuringDelivery, gameObject->GetComponentPtrAtIndex(2));

    // Outer delivery of "circle added": filter (adds the box, whose own delivery runs nested:
    // filter, circle, box), then circle, then the box that landed behind.
    struct Expected
    {
        const char* handler;
        const Object* receiver;
        const Object* added; // the MessageData value
    };
    const Object* box = gAddedDuringDelivery;
    // Entries two to four are the complete nested delivery for the box, which finishes before the
    // outer one moves on from filter. The last entry is the box hearing about the circle, although
    // it was not in the list when that delivery began.
    const Expected expected[] = {
        {"Adder", filter, circle}, {"Adder", filter, box},         {"Collider2D", circle, box},
        {"Collider2D", box, box},  {"Collider2D", circle, circle}, {"Collider2D", box, circle},
    };
    const std::vector<Event> deliveries = Deliveries();
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), deliveries.size());
    for (size_t i = 0; i < deliveries.size(); ++i)
    {
        EXPECT_EQ(expected[i].handler, deliveries[i].what) << i;
        EXPECT_EQ(expected[i].receiver, deliveries[i].object) << i;
        EXPECT_EQ((uintptr_t)expected[i].added, deliveries[i].data) << i;
        EXPECT_EQ(2, deliveries[i].dataType) << i;
    }
}

TEST_F(ChangingListTest, RemovingDuringADeliveryNeverReadsPastTheEnd)
{
    GameObject* gameObject = NewGameObject("Shrinking");
    Component* texts[3];
    // Taken by reference so that the loop fills the array itself; the pointers are needed below to
    // tell the receivers apart.
    for (Component*& text : texts)
    {
        text = NewObject<StandIn<kTextMesh>>();
        GameObject::AddComponentInternal(*gameObject, *text);
    }
    gGrowing = gameObject;
    gEvents.clear();
    // Setting the layer sends the message. At index 0 the list shrinks from 3 to 2, at index 1
    // from 2 to 1, and index 2 is then past the end. A loop that had saved the count of 3 at the
    // start would read a slot that no longer exists.
    gameObject->SetLayer(2);
    // The first removes the third, the second removes itself; the loop then stops.
    const std::vector<Event> deliveries = Deliveries();
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(texts[0], deliveries[0].object);
    EXPECT_EQ(texts[1], deliveries[1].object);
    EXPECT_EQ(1, gameObject->GetComponentCount());
}

TEST_F(MessageDispatchTest, UserListsCarryMessagesToAssets)
{
    Object* clip = Object::Produce(kMesh, 0, kMemBaseObject, kObjectCreationNormal);
    Object* controller = Object::Produce(kAnimatorController, 0, kMemBaseObject, kObjectCreationNormal);
    Object* other = Object::Produce(kAnimatorController, 0, kMemBaseObject, kObjectCreationNormal);
    // Both kinds of entry can be added to a list: a UserList standing for the controller, which
    // could have users of its own, and a bare node standing for other.
    UserList clipUsers(clip, kMemBaseObject);
    UserList controllerUsers(controller, kMemBaseObject);
    UserListNode otherNode(other);
    clipUsers.AddUser(controllerUsers);
    clipUsers.AddUser(otherNode);
    gEvents.clear();
    clipUsers.SendMessage(kDidModifyMotion);
    const std::vector<Event> deliveries = Deliveries();
    ASSERT_EQ(2u, deliveries.size());
    // The list is walked from its end, so the entry added second is served first.
    EXPECT_EQ(other, deliveries[0].object); // last entry first
    EXPECT_EQ(controller, deliveries[1].object);
    // Sent without data, so the receivers see type 0, the same as in a new MessageData.
    EXPECT_EQ(0, deliveries[0].dataType);
}

TEST(MessageData, CarriesTypedValuesInOnePointerSizedWord)
{
    static_assert(sizeof(MessageData().data) == sizeof(void*), "the value word holds a pointer");
    MessageData data;
    EXPECT_EQ(0, data.type);
    data.SetData(-5, kMessageParameterInt);
    EXPECT_EQ(-5, data.GetData<int>());
    data.SetData(true, kMessageParameterBool);
    EXPECT_TRUE(data.GetData<bool>());
    // 0.25 has an exact binary form, so comparing for equality is sound here.
    data.SetData(0.25f, kMessageParameterFloat);
    EXPECT_EQ(0.25f, data.GetData<float>());
    // The type is that of the latest SetData; the bool and int set earlier leave no trace.
    EXPECT_EQ(kMessageParameterFloat, data.type);
    // A pointer above 4 GiB survives on 64-bit builds.
    int* pointer = reinterpret_cast<int*>((uintptr_t)0x123456789abcdef0ull & ~(uintptr_t)3);
    data.SetData(pointer, kMessageParameterVector3);
    EXPECT_EQ(pointer, data.GetData<int*>());
}
