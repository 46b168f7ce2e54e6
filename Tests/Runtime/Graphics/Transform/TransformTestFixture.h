#pragma once

// The object model with the real Transform and Behaviour, for the hierarchy, activation and
// update-manager tests, plus small instrumented components:
//   Listener (285): hears the transform messages and records them;
//   Recorder (286): records its wake-ups and deactivations;
//   stand-ins with the system's IDs for a rigid body (54) and a script component (114, a
//   behaviour with an execution order);
//   TestBehaviour (287): joins the three update managers under its own key.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TransformTest
{
using Orvex::Component;
using Orvex::GameObject;

struct Event
{
    std::string object; // game-object name
    std::string what;   // message name, "awake", "deactivate", "Update", ...
    int value;          // mask, mode or operation
};
extern std::vector<Event> gEvents;
extern std::vector<std::string> gErrors;

std::vector<Event> EventsNamed(const std::string& what);

class Recorder : public Component
{
  public:
    Recorder(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return 286; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    // Runs inside Deactivate, after recording.
    std::function<void()> onDeactivate;
    std::string tag; // added to the recorded name
};

// Hears the transform messages.
class Listener : public Recorder
{
  public:
    using Recorder::Recorder;
    static int GetClassIDStatic() { return 285; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);
};

class RigidbodyStandIn : public Recorder
{
  public:
    using Recorder::Recorder;
    static int GetClassIDStatic() { return 54; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);
};

class TestBehaviour : public Behaviour
{
  public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode);
    static int GetClassIDStatic() { return 287; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int executionOrder = 0;
    std::string label; // recorded instead of the game-object name when set
    int addCalls = 0;
    int removeCalls = 0;
    // Runs inside Update, after recording.
    std::function<void()> onUpdate;

    BehaviourListNode updateNode;
    BehaviourListNode fixedUpdateNode;
    BehaviourListNode lateUpdateNode;
};

class ScriptStandIn : public TestBehaviour
{
  public:
    using TestBehaviour::TestBehaviour;
    static int GetClassIDStatic() { return 114; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);
};

class ObjectModelFixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    }
    // An active game object with a reset transform, optionally under a parent.
    static GameObject* NewGameObject(const char* name, Transform* parent = nullptr);
    static Transform& TransformOf(GameObject& gameObject);
    template <class T> static T* AddNew(GameObject& gameObject)
    {
        T* component = NewObject<T>();
        gameObject.AddComponentInternal(component);
        return component;
    }
};
} // namespace TransformTest
