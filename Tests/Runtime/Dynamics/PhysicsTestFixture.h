#pragma once

// The physics classes registered and initialised as engine start leaves them (the kit started, the
// scene made), a physics manager in slot 9, and every log line captured with its file, line and
// mode. Tear-down frees the test's actors, every object left alive, the kit and the registry.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_Collider();

struct CapturedLog
{
    std::string message;
    std::string file;
    int line;
    int mode;
};

// A collider of the tests: its shape is given, not built.
class TestCollider : public Collider
{
  public:
    TestCollider(MemLabelId label, ObjectCreationMode mode)
        : Collider(label, mode)
    {
    }
    void SetShape(physx::PxShape* shape) { m_Shape = shape; }
    void Create(const Rigidbody*) override {}
    void ScaleChanged() override {}
    // The shapes of the tests belong to the tests' actors.
    void Cleanup() override { m_Shape = nullptr; }
};

class PhysicsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        s_Logs.clear();
        RegisterLogPreprocessor(Capture);
        SetLogEntryHandler(Quiet);
        BeforeStartUp();
        InstallPhysicsClasses();
        RegisterClass_PhysicsManager();
        RegisterClass_PhysicMaterial();
        RegisterClass_Collider();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Manager = static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }

    void TearDown() override
    {
        for (physx::PxActor* actor : m_Actors)
            actor->release();
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        std::vector<int> ids;
        for (Object* object : alive)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                delete_object_internal(object);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        Object::CleanupAllClasses();
        AfterShutdown();
        BaseObjectManager::StaticDestroy();
        SetLogEntryHandler(nullptr);
        RegisterLogPreprocessor(nullptr);
    }

    // Runs before the classes start up, and after they shut down.
    virtual void BeforeStartUp() {}
    virtual void AfterShutdown() {}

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
        return *static_cast<TestCollider*>(Object::AllocateAndAssignInstanceID(
            ORVEX_NEW(TestCollider, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal)));
    }

    // An actor in the scene with one shape on layer, carrying collider in its filter words.
    physx::PxRigidActor& AddSphere(bool dynamic, physx::PxVec3 at, int layer, TestCollider* collider = nullptr,
                                   float radius = 0.5f)
    {
        physx::PxPhysics& sdk = *GetDynamicsSDK();
        physx::PxRigidActor* actor = dynamic ? (physx::PxRigidActor*)sdk.createRigidDynamic(physx::PxTransform(at))
                                             : (physx::PxRigidActor*)sdk.createRigidStatic(physx::PxTransform(at));
        physx::PxShape* shape = actor->createShape(physx::PxSphereGeometry(radius), *PhysicsManager::GetDefaultPxMaterial());
        uint32_t word1 = 0, word3 = 0;
        Collider::SelfPointerToWords(collider, word1, word3);
        shape->setSimulationFilterData(physx::PxFilterData((uint32_t)layer, word1, dynamic ? 2u : 1u, word3));
        if (collider != nullptr)
            collider->SetShape(shape);
        GetDynamicsScene()->addActor(*actor);
        m_Actors.push_back(actor);
        return *actor;
    }
    static void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            GetDynamicsScene()->simulate(0.02f);
            GetDynamicsScene()->fetchResults(true);
        }
    }

    static int CountLogsContaining(const std::string& text)
    {
        int count = 0;
        for (const CapturedLog& log : s_Logs)
            count += log.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    PhysicsManager* m_Manager = nullptr;
    std::vector<physx::PxActor*> m_Actors;
    static inline std::vector<CapturedLog> s_Logs;

  private:
    static inline std::mutex s_LogMutex;
    static void Capture(const std::string& message, std::string&, std::string&, int, std::string& file, int* line,
                        int mode, int)
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        s_Logs.push_back({message, file, line != nullptr ? *line : 0, mode});
    }
    static bool Quiet(LogType, const char*, va_list) { return false; }
};
