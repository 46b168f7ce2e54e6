#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/Transform/Transform.h"

namespace ObjectModelTest
{
// Shared by all tests and cleared in SetUp. The object pointers can outlive their objects, as a
// "freed" event does by nature, so compare them but do not dereference them unless the object is
// known to be alive.
std::vector<Event> gEvents;
std::vector<std::string> gErrors;

namespace
{
// Keeps messages of the error type and drops all others, so a warning does not show up in gErrors.
void CaptureErrors(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        gErrors.push_back(message);
}

// The cast is valid only if the receiver was passed as an Object pointer. The tag names the
// handler's registration, not the receiver's class.
void Record(const char* tag, void* receiver, int messageID, MessageData& data)
{
    gEvents.push_back(Event{static_cast<Object*>(receiver), tag, messageID, data.type, data.data});
}

struct Row
{
    int classID;
    int baseClassID;
    const char* name;
    ObjectFactory* factory;
    bool isAbstract;
};
// The ID becomes a template argument and so must be a compile-time constant. Each row thereby gets
// its own class, whose factory makes objects that report that ID.
#define COMPONENT_ROW(id, base, name, abstract)                                                              \
    {                                                                                                        \
        id, base, name, &StandIn<id>::PRODUCE, abstract                                                      \
    }
// The same for assets, which derive from NamedObject and are not components.
#define ASSET_ROW(id, base, name, abstract)                                                                  \
    {                                                                                                        \
        id, base, name, &StandInAsset<id>::PRODUCE, abstract                                                 \
    }
// Bases before the classes derived from them.
const Row kStandInRows[] = {
    COMPONENT_ROW(kBehaviour, 2, "Behaviour", true),
    COMPONENT_ROW(kRenderer, 2, "Renderer", true),
    COMPONENT_ROW(kMeshRenderer, kRenderer, "MeshRenderer", false),
    COMPONENT_ROW(kTrailRenderer, kRenderer, "TrailRenderer", false),
    COMPONENT_ROW(kSkinnedMeshRenderer, kRenderer, "SkinnedMeshRenderer", false),
    COMPONENT_ROW(kParticleSystemRenderer, kRenderer, "ParticleSystemRenderer", false),
    COMPONENT_ROW(kMeshFilter, 2, "MeshFilter", false),
    COMPONENT_ROW(kRigidbody, 2, "Rigidbody", false),
    COMPONENT_ROW(kCollider, 2, "Collider", true),
    COMPONENT_ROW(kBoxCollider, kCollider, "BoxCollider", false),
    COMPONENT_ROW(kRigidbody2D, 2, "Rigidbody2D", false),
    COMPONENT_ROW(kCollider2D, kBehaviour, "Collider2D", true),
    COMPONENT_ROW(kCircleCollider2D, kCollider2D, "CircleCollider2D", false),
    COMPONENT_ROW(kBoxCollider2D, kCollider2D, "BoxCollider2D", false),
    COMPONENT_ROW(kJoint2D, kBehaviour, "Joint2D", true),
    COMPONENT_ROW(kAnchoredJoint2D, kJoint2D, "AnchoredJoint2D", true),
    COMPONENT_ROW(kHingeJoint2D, kAnchoredJoint2D, "HingeJoint2D", false),
    COMPONENT_ROW(kEffector2D, kBehaviour, "Effector2D", true),
    COMPONENT_ROW(kAreaEffector2D, kEffector2D, "AreaEffector2D", false),
    COMPONENT_ROW(kPointEffector2D, kEffector2D, "PointEffector2D", false),
    COMPONENT_ROW(kTextMesh, 2, "TextMesh", false),
    COMPONENT_ROW(kCloth, kBehaviour, "Cloth", false),
    COMPONENT_ROW(kScriptComponent, kBehaviour, "VudiDoverezor", false),
    COMPONENT_ROW(kPlainComponent, 2, "PlainComponent", false),
    ASSET_ROW(kMesh, 130, "Mesh", false),
    ASSET_ROW(kRuntimeAnimatorController, 130, "RuntimeAnimatorController", true),
    ASSET_ROW(kAnimatorController, kRuntimeAnimatorController, "AnimatorController", false),
};
#undef COMPONENT_ROW
#undef ASSET_ROW

void RegisterStandInClasses()
{
    // The asset rows use class 130 as their base, so NamedObject has to be registered before them,
    // but not a second time if that has already happened.
    if (Object::ClassIDToRTTI(NamedObject::GetClassIDStatic()) == nullptr)
        NamedObject::RegisterClass();
    for (const Row& row : kStandInRows)
        Object::RegisterClass(row.classID, row.baseClassID, row.name, (int)sizeof(TestComponent), row.factory,
                              row.isAbstract, false);
}
} // namespace

// Records the mode and does not call the base version. The same holds for the next two callbacks.
void TestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    gEvents.push_back(Event{this, "awake", (int)mode, 0, 0});
}

void TestComponent::SupportedMessagesDidChange(int mask)
{
    gEvents.push_back(Event{this, "mask", mask, 0, 0});
}

void TestComponent::WillDestroyComponent()
{
    gEvents.push_back(Event{this, "destroying", 0, 0, 0});
}

void TestComponent::MainThreadCleanup()
{
    // Logged before the base clean-up runs, so the value tells whether the component was still
    // attached to a game object at that moment: 1 for attached, 0 for not. Neither SetUp nor
    // TearDown resets the flag, so a test that sets it has to clear it again.
    if (s_RecordUnload)
        gEvents.push_back(Event{this, "cleanup", GetGameObjectPtr() != nullptr ? 1 : 0, 0, 0});
    Component::MainThreadCleanup();
}

TestComponent::~TestComponent()
{
    if (s_RecordUnload)
        gEvents.push_back(Event{this, "freed", 0, 0, 0});
}

// One function per registration keeps them apart in the log: kTransformChanged is registered for
// kRenderer and for its derived kTrailRenderer, and the tag shows which of the two was called.
void RendererHandler(void* r, int id, MessageData& d)
{
    Record("Renderer", r, id, d);
}
void TrailRendererHandler(void* r, int id, MessageData& d)
{
    Record("TrailRenderer", r, id, d);
}
void MeshFilterHandler(void* r, int id, MessageData& d)
{
    Record("MeshFilter", r, id, d);
}
void Collider2DHandler(void* r, int id, MessageData& d)
{
    Record("Collider2D", r, id, d);
}
void ParticleSystemRendererHandler(void* r, int id, MessageData& d)
{
    Record("ParticleSystemRenderer", r, id, d);
}
void AnimatorControllerHandler(void* r, int id, MessageData& d)
{
    Record("AnimatorController", r, id, d);
}

void GameObjectTest::SetUp()
{
    // Clears whatever a previous test left in the registry before a new one is created.
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    ComponentRequirements::StaticInitialize();
    gEvents.clear();
    gErrors.clear();
    // Installed before any class is registered, so errors raised during set-up are captured as
    // well.
    RegisterLogCallback(CaptureErrors, true);

    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterInitializeClassCallback(kRectTransform, UI::RectTransform::RegisterClass, nullptr, nullptr,
                                    nullptr);
    RegisterInitializeClassCallback(kPlainComponent, RegisterStandInClasses, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();

    // The registrations of the other subsystems' classes.
    GameObject::RegisterMessageHandler(kRenderer, kTransformChanged, RendererHandler, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kRenderer, kLayerChanged, RendererHandler, 0);
    GameObject::RegisterMessageHandler(kTrailRenderer, kTransformChanged, TrailRendererHandler,
                                       kMessageParameterInt);
    GameObject::RegisterMessageHandler(kMeshFilter, kDidAddComponent, MeshFilterHandler, 0);
    GameObject::RegisterMessageHandler(kCollider2D, kTransformChanged, Collider2DHandler,
                                       kMessageParameterInt);
    GameObject::RegisterMessageHandler(kCollider2D, kLayerChanged, Collider2DHandler, 0);
    // The last argument is the type of the message data: 2 is the class ID of Component, and the
    // 43 further down equals kMesh.
    GameObject::RegisterMessageHandler(kCollider2D, kDidAddComponent, Collider2DHandler, 2);
    GameObject::RegisterMessageHandler(kCollider2D, kDidRemoveComponent, Collider2DHandler, 2);
    GameObject::RegisterMessageHandler(kParticleSystemRenderer, kDidDeleteMesh, ParticleSystemRendererHandler,
                                       43);
    GameObject::RegisterMessageHandler(kAnimatorController, kDidModifyMotion, AnimatorControllerHandler, 0);
    RegisterScriptComponentMessageHandlers();
    RegisterExtraHandlers();

    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();
}

void GameObjectTest::TearDown()
{
    // Collects everything first and unloads afterwards, because unloading changes the set of
    // objects being searched.
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    for (Object* object : alive)
        UnloadObject(object);
    SetScriptingMessageHooks(nullptr);
    SetPersistentManager(nullptr);
    // Removed after the unloading, so errors raised there still reach gErrors.
    RegisterLogCallback(nullptr, false);
    Object::CleanupAllClasses();
    ComponentRequirements::StaticDestroy();
    CommonStringTable::StaticCleanup();
    BaseObjectManager::StaticDestroy();
}

// No component is added here, not even a transform; a test that needs one has to attach it.
GameObject* GameObjectTest::NewGameObject(const char* name)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    return gameObject;
}

std::vector<Event> GameObjectTest::Deliveries()
{
    std::vector<Event> deliveries;
    for (const Event& event : gEvents)
    {
        // Works by exclusion: a new kind of callback event has to be added here or it counts as a
        // delivery. "cleanup" and "freed" do pass through while s_RecordUnload is set.
        if (event.what != "awake" && event.what != "mask" && event.what != "destroying")
            deliveries.push_back(event);
    }
    return deliveries;
}
} // namespace ObjectModelTest
