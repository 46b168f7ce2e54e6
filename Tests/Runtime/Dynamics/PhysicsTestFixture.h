/*
 * Builds a fresh object system around each physics test and offers helpers that fill it. SetUp
 * goes from the object tables and log hooks through class registration and class initialisation to
 * the manager, since an object can be produced only once its class is known. Helpers then make
 * engine objects through Produce, or bare kit actors through AddSphere, which records them in
 * m_Actors. TearDown undoes this in reverse: objects and actors first, then classes, then tables,
 * with the log hooks last. Captured logs are static, so SetUp clears them for the next test.
 */
#pragma once

// The physics classes registered and initialised as engine start leaves them (the kit started, the
// scene made), a physics manager in slot 9, and every log line captured with its file, line and
// mode. Tear-down frees the test's actors, every object left alive, the kit and the registry.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// SetUp also calls RegisterClass_Rigidbody and InstallPhysicsClasses, which come from the included
// headers. A further class needs its declaration here and its call in SetUp, before
// InitializeAllClasses.
void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_CapsuleCollider();
void RegisterClass_SphereCollider();
void RegisterClass_Joint();
void RegisterClass_FixedJoint();
void RegisterClass_SpringJoint();
void RegisterClass_WheelCollider();
void RegisterClass_CharacterController();
void RegisterClass_HingeJoint();
void RegisterClass_CharacterJoint();
void RegisterClass_ConfigurableJoint();
void RegisterClass_ConstantForce();
void RegisterClass_Behaviour();
void RegisterClass_GameObject();
void RegisterClass_Component();
void RegisterClass_Transform();

struct CapturedLog
{
    std::string message;
    std::string file;
    // 0 when the log call passed no line pointer.
    int line;
    int mode;
};

// A component whose supported-message mask the test sets.
class MessageMaskComponent : public Orvex::Component
{
  public:
    MessageMaskComponent(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return 289; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    // Registered in RegisterMaskClass, so that AddComponent can make this type by its class ID
    // like a built-in one.
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(MessageMaskComponent, label)(label, mode);
    }
    // Gives mask as it stands at the moment of the call; a later change to mask shows only when
    // the messages are calculated again.
    int CalculateSupportedMessages() override { return mask; }
    int mask = 0;
};

// A collider of the tests: its shape is given, not built.
class TestCollider : public Collider
{
  public:
    TestCollider(MemLabelId label, ObjectCreationMode mode)
        : Collider(label, mode)
    {
    }
    // Keeps the pointer without taking ownership. The shape must come from an actor that outlives
    // its use here.
    void SetShape(physx::PxShape* shape) { m_Shape = shape; }
    // Left empty, like ScaleChanged, so that neither call replaces or resizes the shape a test has
    // set.
    void Create(const Rigidbody*) override {}
    void ScaleChanged() override {}
    // The shapes of the tests belong to the tests' actors.
    void Cleanup() override { m_Shape = nullptr; }
};

// A derived fixture that overrides SetUp calls this one first, and in TearDown calls this one
// last, as its own code needs the classes and the manager alive.
class PhysicsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Drops whatever object registry is still there, so that the test begins with an empty
        // one.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        CommonStringTable::StaticInitialize();
        ComponentRequirements::StaticInitialize();
        s_Logs.clear();
        // Hooked up before any class is registered, so messages logged during start-up land in
        // s_Logs too.
        RegisterLogPreprocessor(Capture);
        SetLogEntryHandler(Quiet);
        // An override finds the tables and log hooks ready but no class registered yet, so it
        // can't produce objects.
        BeforeStartUp();
        InstallPhysicsClasses();
        RegisterClass_PhysicsManager();
        RegisterClass_PhysicMaterial();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Rigidbody();
        RegisterClass_Collider();
        RegisterClass_BoxCollider();
        RegisterClass_CapsuleCollider();
        RegisterClass_SphereCollider();
        RegisterClass_Joint();
        RegisterClass_FixedJoint();
        RegisterClass_SpringJoint();
        RegisterClass_WheelCollider();
        RegisterClass_CharacterController();
        RegisterClass_HingeJoint();
        RegisterClass_CharacterJoint();
        RegisterClass_ConfigurableJoint();
        RegisterClass_Behaviour();
        RegisterClass_ConstantForce();
        // The three null callbacks mean the class brings no initialise or clean-up step of its
        // own.
        RegisterInitializeClassCallback(MessageMaskComponent::GetClassIDStatic(), RegisterMaskClass, nullptr, nullptr,
                                        nullptr);
        Object::InitializeAllClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Object::CallPostInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Manager = static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
        // Set before the manager wakes, so that a lookup through the context during AwakeFromLoad
        // already finds it.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }

    void TearDown() override
    {
        // Game objects go whole first, so their components deactivate and release their kit objects.
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(Orvex::GameObject::GetClassIDStatic(), &gameObjects);
        std::vector<int> roots;
        for (Object* object : gameObjects)
        {
            Transform* transform = static_cast<Orvex::GameObject*>(object)->QueryComponentTransform();
            // Only the tops of hierarchies are collected, since children go with their parent: a
            // parent with two children adds one ID, not three. An object without a Transform
            // counts as a root.
            if (transform == nullptr || transform->GetParent() == nullptr)
                roots.push_back(object->GetInstanceID());
        }
        // IDs are kept instead of pointers because destroying one object may take others with it;
        // an ID whose object has gone gives null and is skipped.
        for (int id : roots)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        // Must come before the classes are cleaned up, because the kit ends with them. A test must
        // not release an actor made by AddSphere itself, or it would be released twice.
        for (physx::PxActor* actor : m_Actors)
            actor->release();
        std::vector<Object*> alive;
        // Catches what belongs to no game object, such as the manager and materials from
        // NewMaterial.
        Object::FindObjectsOfType(0, &alive);
        std::vector<int> ids;
        for (Object* object : alive)
            ids.push_back(object->GetInstanceID());
        // Looked up by ID again, as deleting one object may remove a later one in the list.
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                delete_object_internal(object);
        // The manager was deleted by the loop above, so its slot is emptied before class clean-up
        // could read it.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        Object::CleanupAllClasses();
        // Runs after class clean-up but before the tables go, so an override can check what the
        // clean-up removed.
        AfterShutdown();
        ComponentRequirements::StaticDestroy();
        CommonStringTable::StaticCleanup();
        BaseObjectManager::StaticDestroy();
        // Unhooked last, so messages logged during shutdown are captured as well.
        SetLogEntryHandler(nullptr);
        RegisterLogPreprocessor(nullptr);
    }

    // Runs before the classes start up, and after they shut down.
    virtual void BeforeStartUp() {}
    virtual void AfterShutdown() {}

    static void RegisterMaskClass()
    {
        Object::RegisterClass(MessageMaskComponent::GetClassIDStatic(), 2, "MessageMaskComponent",
                              (int)sizeof(MessageMaskComponent), MessageMaskComponent::PRODUCE, false, false);
    }

    // An active game object with a Transform at position, under parent.
    static Orvex::GameObject& NewGameObject(const char* name, const Vector3f& position = Vector3f::zero,
                                            Transform* parent = nullptr)
    {
        Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(Produce(Orvex::GameObject::GetClassIDStatic()));
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Produce(Transform::GetClassIDStatic()));
        transform->Reset();
        gameObject->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, kParentKeepLocalValues);
        // Comes after parenting, so the position asked for has the last word over what SetParent
        // left.
        transform->SetPosition(position);
        // Activated last, when the name, the Transform, the parent and the position are all in
        // place.
        gameObject->Activate();
        return *gameObject;
    }
    // A joint of kind T on the body, reset, connected (to the world when null) and woken.
    template <class T> static T& AddJoint(Rigidbody& body, Rigidbody* connected)
    {
        T* joint = static_cast<T*>(Produce(T::GetClassIDStatic()));
        joint->Reset();
        body.GetGameObject().AddComponentInternal(joint);
        // Connected before waking, so the joint wakes with its final pair of bodies. With null the
        // call is left out and the joint keeps what Reset gave it.
        if (connected != nullptr)
            joint->SetConnectedBody(connected);
        joint->AwakeFromLoad(kAwakeFromLoadDefault);
        return *joint;
    }
    // A game object with a body and a unit box.
    static Rigidbody& NewBoxBody(const char* name, const Vector3f& position)
    {
        Orvex::GameObject& gameObject = NewGameObject(name, position);
        // The body goes on before the box, so the collider wakes on an object that already has its
        // Rigidbody.
        Rigidbody& body = AddComponent<Rigidbody>(gameObject);
        AddComponent<BoxCollider>(gameObject);
        return body;
    }
    // A component added to the game object, reset and woken as adding at run time does.
    template <class T> static T& AddComponent(Orvex::GameObject& gameObject)
    {
        // T must be registered in SetUp, and GetClassIDStatic must name T itself, since the cast
        // is unchecked.
        T* component = static_cast<T*>(Produce(T::GetClassIDStatic()));
        component->Reset();
        // Attached before waking, so that AwakeFromLoad can reach the game object and its other
        // components.
        gameObject.AddComponentInternal(component);
        component->AwakeFromLoad(kAwakeFromLoadDefault);
        return *component;
    }
    static Transform& TransformOf(Orvex::GameObject& gameObject) { return *gameObject.QueryComponentTransform(); }

    static Object* Produce(int classID)
    {
        return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    }
    static PhysicMaterial& NewMaterial(const char* name)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Produce(PhysicMaterial::GetClassIDStatic()));
        material->Reset();
        material->SetName(name);
        material->AwakeFromLoad(kAwakeFromLoadDefault);
        return *material;
    }
    static TestCollider& NewCollider()
    {
        // TestCollider registers no class of its own, so it is constructed directly instead of
        // through Produce. It sits on no game object and is neither reset nor woken.
        return *static_cast<TestCollider*>(Object::AllocateAndAssignInstanceID(
            ORVEX_NEW(TestCollider, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal)));
    }

    // An actor in the scene with one shape on layer, carrying collider in its filter words.
    physx::PxRigidActor& AddSphere(bool dynamic, physx::PxVec3 at, int layer, TestCollider* collider = nullptr,
                                   float radius = 0.5f)
    {
        physx::PxPhysics& sdk = *GetDynamicsSDK();
        // The casts give both branches one type: the dynamic and static actor pointers don't
        // convert to each other.
        physx::PxRigidActor* actor = dynamic ? (physx::PxRigidActor*)sdk.createRigidDynamic(physx::PxTransform(at))
                                             : (physx::PxRigidActor*)sdk.createRigidStatic(physx::PxTransform(at));
        physx::PxShape* shape = actor->createShape(physx::PxSphereGeometry(radius), *PhysicsManager::GetDefaultPxMaterial());
        uint32_t word1 = 0, word3 = 0;
        Collider::SelfPointerToWords(collider, word1, word3);
        // The words hold the layer, half of the collider pointer, 2 for dynamic or 1 for static,
        // and the other half. AddSphere(true, at, 8) thus starts with 8 and has 2 in its third
        // word. Only the simulation data is filled; the query filter data keeps its default.
        shape->setSimulationFilterData(physx::PxFilterData((uint32_t)layer, word1, dynamic ? 2u : 1u, word3));
        if (collider != nullptr)
            collider->SetShape(shape);
        // Added once the filter data is set, so the first step already filters the shape by it.
        GetDynamicsScene()->addActor(*actor);
        m_Actors.push_back(actor);
        return *actor;
    }
    // Drives the kit's scene directly, without going through the manager. Each step is 0.02 s, so
    // Step(50) simulates one second.
    static void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            GetDynamicsScene()->simulate(0.02f);
            // Waits for the step to finish; results can't be read, nor the next step begun, before
            // that.
            GetDynamicsScene()->fetchResults(true);
        }
    }

    // Counts messages, not occurrences: a message holding the text twice adds one. Empty text
    // matches every message.
    static int CountLogsContaining(const std::string& text)
    {
        int count = 0;
        for (const CapturedLog& log : s_Logs)
            count += log.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // Not owned through this pointer: the object is deleted with the leftovers in TearDown.
    PhysicsManager* m_Manager = nullptr;
    std::vector<physx::PxActor*> m_Actors;
    // Static because Capture is a plain callback with no fixture instance to write to.
    static inline std::vector<CapturedLog> s_Logs;

  private:
    // Log calls may come from several threads, so Capture adds its entries one at a time.
    static inline std::mutex s_LogMutex;
    static void Capture(const std::string& message, std::string&, std::string&, int, std::string& file, int* line,
                        int mode, int)
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        s_Logs.push_back({message, file, line != nullptr ? *line : 0, mode});
    }
    static bool Quiet(LogType, const char*, va_list) { return false; }
};
