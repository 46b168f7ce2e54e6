/*
 * Backs the transform, activation and update-manager tests with an object model that is built anew
 * for each test and torn down after it. The instrumented components and the message handler append
 * to one shared list, gEvents, while the log callback fills gErrors, so a test acts first and then
 * checks what was recorded and in which order. SetUp registers the engine classes and the test
 * classes, initializes them, and then hooks up the message handlers and the script order function.
 * TearDown unloads the objects while their classes still exist, then removes the hooks and the
 * static tables.
 */
#include "Tests/Runtime/Graphics/Transform/TransformTestFixture.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TransformTest
{
std::vector<Event> gEvents;
std::vector<std::string> gErrors;

namespace
{
// Keeps plain errors only. Messages of other log types are dropped, so a test that expects gErrors
// to be empty says nothing about warnings.
void CaptureErrors(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        gErrors.push_back(message);
}

std::string NameOf(const Component& component)
{
    return component.GetGameObjectPtr() ? component.GetGameObjectPtr()->GetName() : "";
}

void RecordMessage(void* receiver, int messageID, MessageData& data)
{
    // The cast relies on SetUp registering this handler under Listener's class ID and no other.
    Listener* listener = static_cast<Listener*>(receiver);
    const char* name = "";
    // Has to list the same messages as the table in SetUp; a message registered there but absent
    // here would be recorded with an empty name.
    const MessageIdentifier* messages[] = {&kTransformChanged, &kTransformChildrenChanged,
                                           &kTransformParentChanged, &kBeforeTransformParentChanged};
    for (const MessageIdentifier* message : messages)
        if (message->messageID == messageID)
            name = message->messageName;
    // The value is the int parameter, or 0 for a message that carries none. Moving "b" to a new
    // parent with its local values kept records "b", "OnTransformChanged", 43.
    gEvents.push_back(
        Event{NameOf(*listener), name, data.type == kMessageParameterInt ? data.GetData<int>() : 0});
}

// Compares the exact class ID, which is what makes the downcast valid. A ScriptStandIn with
// executionOrder 5 yields 5, but a plain TestBehaviour with the same field yields 0.
int ScriptExecutionOrder(Object& object)
{
    return object.GetClassID() == ScriptStandIn::GetClassIDStatic()
               ? static_cast<ScriptStandIn&>(object).executionOrder
               : 0;
}

void RegisterTestClasses()
{
    Object::RegisterClass(Recorder::GetClassIDStatic(), 2, "Recorder", (int)sizeof(Recorder),
                          &Recorder::PRODUCE, false, false);
    Object::RegisterClass(Listener::GetClassIDStatic(), Recorder::GetClassIDStatic(), "Listener",
                          (int)sizeof(Listener), &Listener::PRODUCE, false, false);
    // Registered beside Recorder, not below it, although the C++ class derives from Recorder.
    // ScriptStandIn likewise goes directly under Behaviour.
    Object::RegisterClass(RigidbodyStandIn::GetClassIDStatic(), 2, "Rigidbody", (int)sizeof(RigidbodyStandIn),
                          &RigidbodyStandIn::PRODUCE, false, true);
    Object::RegisterClass(TestBehaviour::GetClassIDStatic(), Behaviour::GetClassIDStatic(), "TestBehaviour",
                          (int)sizeof(TestBehaviour), &TestBehaviour::PRODUCE, false, false);
    Object::RegisterClass(ScriptStandIn::GetClassIDStatic(), Behaviour::GetClassIDStatic(), "VudiDoverezor",
                          (int)sizeof(ScriptStandIn), &ScriptStandIn::PRODUCE, false, true);
}
} // namespace

// Returns copies in recorded order, so the result stays usable after gEvents is cleared.
std::vector<Event> EventsNamed(const std::string& what)
{
    std::vector<Event> out;
    for (const Event& event : gEvents)
        if (event.what == what)
            out.push_back(event);
    return out;
}

Object* Recorder::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(Recorder, label)(label, mode);
}
Object* Listener::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(Listener, label)(label, mode);
}
Object* RigidbodyStandIn::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(RigidbodyStandIn, label)(label, mode);
}
Object* TestBehaviour::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(TestBehaviour, label)(label, mode);
}
Object* ScriptStandIn::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(ScriptStandIn, label)(label, mode);
}

void Recorder::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    gEvents.push_back(Event{NameOf(*this) + tag, "awake", (int)mode});
}

void Recorder::Deactivate(Orvex::DeactivateOperation operation)
{
    // Recorded before the callback, so whatever the callback triggers comes later in the list. The
    // callback runs from the member itself, without a copy, and so must not destroy this recorder.
    gEvents.push_back(Event{NameOf(*this) + tag, "deactivate", (int)operation});
    if (onDeactivate)
        onDeactivate();
}

// Each manager gets its own node, so one behaviour can be in all three lists at once.
TestBehaviour::TestBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , updateNode(this)
    , fixedUpdateNode(this)
    , lateUpdateNode(this)
{
}

void TestBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Recorded ahead of the base call, so events caused by that call follow the wake-up.
    gEvents.push_back(Event{label.empty() ? NameOf(*this) : label, "awake", (int)mode});
    Behaviour::AwakeFromLoad(mode);
}

void TestBehaviour::Update()
{
    // Must precede the callback, after which label and executionOrder may be gone. Without a label
    // the name stays empty here, with no fallback to the game object.
    gEvents.push_back(Event{label, "Update", executionOrder});
    // A copy: the callback may destroy this behaviour.
    if (std::function<void()> callback = onUpdate)
        callback();
}

void TestBehaviour::FixedUpdate()
{
    gEvents.push_back(Event{label, "FixedUpdate", executionOrder});
}

void TestBehaviour::LateUpdate()
{
    gEvents.push_back(Event{label, "LateUpdate", executionOrder});
}

void TestBehaviour::AddToManager()
{
    ++addCalls;
    // executionOrder is read at this point, so a test sets it before the behaviour is added.
    GetBehaviourManager()->AddBehaviour(updateNode, executionOrder);
    GetFixedBehaviourManager()->AddBehaviour(fixedUpdateNode, executionOrder);
    GetLateBehaviourManager()->AddBehaviour(lateUpdateNode, executionOrder);
}

void TestBehaviour::RemoveFromManager()
{
    ++removeCalls;
    GetBehaviourManager()->RemoveBehaviour(updateNode);
    GetFixedBehaviourManager()->RemoveBehaviour(fixedUpdateNode);
    GetLateBehaviourManager()->RemoveBehaviour(lateUpdateNode);
}

void ObjectModelFixture::SetUp()
{
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    ComponentRequirements::StaticInitialize();
    gEvents.clear();
    gErrors.clear();
    RegisterLogCallback(CaptureErrors, true);

    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    UI::RegisterClass_RectTransform();
    RegisterClass_Behaviour();
    // One callback, filed under Recorder's ID, registers all five test classes.
    RegisterInitializeClassCallback(Recorder::GetClassIDStatic(), RegisterTestClasses, nullptr, nullptr,
                                    nullptr);
    Object::InitializeAllClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();

    const MessageIdentifier* messages[] = {&kTransformChanged, &kTransformChildrenChanged,
                                           &kTransformParentChanged, &kBeforeTransformParentChanged};
    for (const MessageIdentifier* message : messages)
        GameObject::RegisterMessageHandler(Listener::GetClassIDStatic(), *message, RecordMessage,
                                           message->parameterClassId);
    AwakeFromLoadQueue::SetScriptExecutionOrderFunc(ScriptExecutionOrder);

    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();
    // The tests look at what they cause themselves.
    gEvents.clear();
    gErrors.clear();
}

void ObjectModelFixture::TearDown()
{
    // Collected first, so unloading does not disturb the iteration. The loop needs UnloadObject to
    // free just the object it is given, or later pointers would dangle.
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    for (Object* object : alive)
        UnloadObject(object);
    AwakeFromLoadQueue::SetScriptExecutionOrderFunc(nullptr);
    SetPersistentManager(nullptr);
    RegisterLogCallback(nullptr, false);
    Object::CleanupAllClasses();
    ComponentRequirements::StaticDestroy();
    CommonStringTable::StaticCleanup();
    BaseObjectManager::StaticDestroy();
}

// Activation comes last, when the transform and parent are already in place. Components added
// later through AddNew therefore join an active object.
GameObject* ObjectModelFixture::NewGameObject(const char* name, Transform* parent)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    if (parent != nullptr)
        transform->SetParent(parent, kParentKeepLocalValues);
    gameObject->Activate();
    return gameObject;
}

// Requires a game object that already has a transform, since the pointer is dereferenced
// unchecked.
Transform& ObjectModelFixture::TransformOf(GameObject& gameObject)
{
    return *gameObject.QueryComponentTransform();
}
} // namespace TransformTest
