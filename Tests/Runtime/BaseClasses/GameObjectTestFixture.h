#pragma once

// The object model as engine start leaves it, for the game-object, message and requirement
// tests: the real GameObject, Component, EditorExtension, NamedObject, Transform and RectTransform,
// and stand-in rows for the classes of other subsystems (class IDs, names and bases as the system
// registers them).

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ScriptingMessageHooks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ObjectModelTest
{
using Orvex::Component;
using Orvex::GameObject;

// What the instrumented components saw, in order.
struct Event
{
    const Object* object;
    std::string what; // "awake", "mask", "destroying", "deactivate" or a handler's tag
    int value;        // awake mode, mask, message ID
    int dataType;     // MessageData type for handlers
    uintptr_t data;
};
extern std::vector<Event> gEvents;
extern std::vector<std::string> gErrors;

// A component of any stand-in class: records its callbacks.
class TestComponent : public Component
{
  public:
    TestComponent(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int CalculateSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(int mask) override;
    void WillDestroyComponent() override;
    // "cleanup" and "freed", while s_RecordUnload is set.
    void MainThreadCleanup() override;
    ~TestComponent() override;

    int supportedMessages = 0;
    static inline bool s_RecordUnload = false;
};

template <int kClassID> class StandIn : public TestComponent
{
  public:
    StandIn(MemLabelId label, ObjectCreationMode mode)
        : TestComponent(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(StandIn, label)(label, mode);
    }
};

template <int kClassID> class StandInAsset : public NamedObject
{
  public:
    StandInAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(StandInAsset, label)(label, mode);
    }
};

enum StandInClassID
{
    kTransform = 4,
    kBehaviour = 8,
    kMeshRenderer = 23,
    kRenderer = 25,
    kMeshFilter = 33,
    kMesh = 43,
    kRigidbody2D = 50,
    kCollider2D = 53,
    kRigidbody = 54,
    kCollider = 56,
    kCircleCollider2D = 58,
    kBoxCollider2D = 61,
    kBoxCollider = 65,
    kAnimatorController = 91,
    kRuntimeAnimatorController = 93,
    kTrailRenderer = 96,
    kTextMesh = 102,
    kScriptComponent = 114,
    kSkinnedMeshRenderer = 137,
    kCloth = 183,
    kParticleSystemRenderer = 199,
    kRectTransform = 224,
    kAnchoredJoint2D = 229,
    kJoint2D = 230,
    kHingeJoint2D = 233,
    kEffector2D = 248,
    kAreaEffector2D = 249,
    kPointEffector2D = 250,
    // A class of no subsystem, registered without rules or handlers.
    kPlainComponent = 280,
};

// Handler tags: which registration delivered a message.
void RendererHandler(void* receiver, int messageID, MessageData& data);
void TrailRendererHandler(void* receiver, int messageID, MessageData& data);
void MeshFilterHandler(void* receiver, int messageID, MessageData& data);
void Collider2DHandler(void* receiver, int messageID, MessageData& data);
void ParticleSystemRendererHandler(void* receiver, int messageID, MessageData& data);
void AnimatorControllerHandler(void* receiver, int messageID, MessageData& data);

// Runtime set-up: class registry, common strings, requirements, message identifiers, the stand-in
// handler registrations, then the handler build. Subclasses add handlers before the build.
class GameObjectTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    virtual void RegisterExtraHandlers() {}

    static GameObject* NewGameObject(const char* name = "");
    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    }
    template <int kClassID> static StandIn<kClassID>* AddNew(GameObject& gameObject)
    {
        StandIn<kClassID>* component = NewObject<StandIn<kClassID>>();
        gameObject.AddComponentInternal(component);
        return component;
    }
    // Handler deliveries only (without callbacks such as "awake").
    static std::vector<Event> Deliveries();
};
} // namespace ObjectModelTest
