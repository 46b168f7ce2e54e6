#include "Tests/Runtime/Graphics/RectTransform/TransformTestWorld.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TransformTestWorld
{
// Non-null from the first line of SetUp to the last of TearDown. The callbacks below test it
// because they have no other route to the fixture.
TransformWorldTest* TransformWorldTest::s_Current = nullptr;

namespace
{
// Keeps error messages only; warnings and plain logs are dropped, so a test can compare errors
// with an exact list.
void CaptureErrors(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError && TransformWorldTest::s_Current != nullptr)
        TransformWorldTest::s_Current->errors.push_back(message);
}

// The receiver must really be a Component, as the cast from void* is unchecked. A message without
// an integer parameter is stored with value 0, so 0 alone does not tell it from an integer message
// carrying 0.
void Record(const char* what, void* receiver, MessageData& data)
{
    if (TransformWorldTest::s_Current == nullptr)
        return;
    const Component* component = static_cast<Component*>(receiver);
    TransformWorldTest::s_Current->deliveries.push_back(Delivery{
        component->GetGameObjectPtr(), what, data.type == kMessageParameterInt ? data.GetData<int>() : 0});
}

void RecordDimensionsChanged(void* receiver, int, MessageData& data)
{
    Record("dimensions", receiver, data);
}
void RecordRemoved(void* receiver, int, MessageData& data)
{
    Record("removed", receiver, data);
}
void RecordTransformChanged(void* receiver, int, MessageData& data)
{
    Record("changed", receiver, data);
}

void RegisterStandIns()
{
    Object::RegisterClass(kRecorder, Component::GetClassIDStatic(), "MeshRenderer", (int)sizeof(Recorder),
                          &Recorder::PRODUCE, false, false);
    Object::RegisterClass(kSpriteRenderer, Component::GetClassIDStatic(), "SpriteRenderer",
                          (int)sizeof(SpriteRenderer), &SpriteRenderer::PRODUCE, false, true);
    Object::RegisterClass(kSprite, 0, "Sprite", (int)sizeof(Sprite), &Sprite::PRODUCE, false, false);
}

int RendererSprite(const Component& renderer)
{
    return static_cast<const SpriteRenderer&>(renderer).spriteInstanceID;
}
Rectf SpriteRect(const Object& sprite)
{
    return static_cast<const Sprite&>(sprite).rect;
}
float SpritePixelsToUnits(const Object& sprite)
{
    return static_cast<const Sprite&>(sprite).pixelsToUnits;
}
AABB SpriteBounds(const Object& sprite, const Vector2f& offset)
{
    const Sprite& s = static_cast<const Sprite&>(sprite);
    // The offset moves the centre and leaves the extent alone: centre (1, 2, 0) with offset (0.5,
    // 0) gives centre (1.5, 2, 0).
    return AABB(s.boundsCenter + Vector3f(offset.x, offset.y, 0.0f), s.boundsExtent);
}
} // namespace

void TransformWorldTest::SetUp()
{
    s_Current = this;
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    ComponentRequirements::StaticInitialize();
    // Installed ahead of the class registration, so an error logged during the rest of SetUp lands
    // in errors too.
    RegisterLogCallback(CaptureErrors, true);

    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    UI::RegisterClass_RectTransform();
    RegisterInitializeClassCallback(kRecorder, RegisterStandIns, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    // The recorder's handlers go in before InitializeMessageHandlers is called. Only
    // kTransformChanged is declared with an integer parameter, the one that ends up in
    // Delivery::value.
    GameObject::RegisterMessageHandler(kRecorder, kOnRectTransformDimensionsChange, RecordDimensionsChanged,
                                       0);
    GameObject::RegisterMessageHandler(kRecorder, kOnRectTransformRemoved, RecordRemoved, 0);
    GameObject::RegisterMessageHandler(kRecorder, kTransformChanged, RecordTransformChanged,
                                       kMessageParameterInt);
    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();

    const UI::SpriteQueries queries = {RendererSprite, SpriteRect, SpritePixelsToUnits, SpriteBounds};
    UI::SetSpriteQueries(&queries);
}

void TransformWorldTest::TearDown()
{
    UI::SetSpriteQueries(nullptr);
    // The objects are gathered into a list first, so unloading does not alter a collection that is
    // still being walked.
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    for (Object* object : alive)
        UnloadObject(object);
    SetPersistentManager(nullptr);
    RegisterLogCallback(nullptr, false);
    Object::CleanupAllClasses();
    ComponentRequirements::StaticDestroy();
    CommonStringTable::StaticCleanup();
    BaseObjectManager::StaticDestroy();
    // Cleared last, so messages and errors raised while the objects unload still have a test to go
    // to.
    s_Current = nullptr;
}

Object* TransformWorldTest::Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
}

GameObject* TransformWorldTest::NewGameObject(const char* name)
{
    GameObject* gameObject = New<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    return gameObject;
}

// classID must name a component class: the cast is unchecked, and kSprite, for one, derives from
// Object directly. Reset comes before the game object takes the component.
Component* TransformWorldTest::Attach(GameObject& gameObject, int classID)
{
    Component* component = static_cast<Component*>(Produce(classID));
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}

RectTransform* TransformWorldTest::NewRectChild(RectTransform& parent, const char* name)
{
    RectTransform* child = NewWith<RectTransform>(name);
    child->SetParent(&parent, kParentKeepLocalValues);
    return child;
}
} // namespace TransformTestWorld
