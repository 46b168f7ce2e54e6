// The physics layer against Bullet driven directly. PhysicsSettle: N unit boxes (rigid body and box
// collider on game objects) dropped in a grid onto a static floor, 150 fixed steps of the manager
// with write-back and reports, beside the same boxes, floor, margins, friction, damping, sleep
// speeds, solver iterations and broadphase in a btDiscreteDynamicsWorld stepped by hand.
// PhysicsWriteBack: the write-back of 10,000 awake root bodies into their Transforms, beside a loop
// copying the same poses from the kit into an array.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_GameObject();
void RegisterClass_Component();
void RegisterClass_Transform();

namespace
{
const int kSteps = 150;
const float kStep = 0.02f;
const int kSolverIterations = 30; // the kit's scene count
const float kFriction = 0.6f;     // the default material's, averaged with itself
const float kAngularDamping = 0.05f;
const float kSleepSpeed = 0.1f; // the default sleep threshold 0.005 as a speed

bool Quiet(LogType, const char*, va_list)
{
    return false;
}

PhysicsManager& Engine()
{
    static PhysicsManager* manager = nullptr;
    if (manager != nullptr)
        return *manager;
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    ComponentRequirements::StaticInitialize();
    SetLogEntryHandler(Quiet);
    InstallPhysicsClasses();
    RegisterClass_PhysicsManager();
    RegisterClass_PhysicMaterial();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Rigidbody();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    Object::InitializeAllClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    manager = static_cast<PhysicsManager*>(
        Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    return *manager;
}

template <class T> T& Add(Orvex::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    component->Reset();
    Orvex::GameObject::AddComponentInternal(gameObject, *component);
    component->AwakeFromLoad(kAwakeFromLoadDefault);
    return *component;
}

Orvex::GameObject& NewObject(const Vector3f& position)
{
    Orvex::GameObject& gameObject = CreateGameObject("Box", "Transform", nullptr);
    gameObject.QueryComponentTransform()->SetPosition(position);
    return gameObject;
}

// The i-th of n boxes: a square grid 1.5 apart, 2 above the floor.
Vector3f GridPosition(int i, int n)
{
    const int side = (int)std::ceil(std::sqrt((double)n));
    return Vector3f((float)(i % side) * 1.5f, 1.0f + (float)((i / side) % 2) * 0.25f, (float)(i / side) * 1.5f);
}

float FloorHalfWidth(int n)
{
    return (float)std::ceil(std::sqrt((double)n)) * 1.5f + 2.0f;
}

// The engine's side: a floor and n boxes; destroyed with their game objects.
struct EngineStage
{
    EngineStage(int n, bool withFloor)
    {
        if (withFloor)
        {
            Orvex::GameObject& floor = NewObject(Vector3f(0, -0.5f, 0));
            const float half = FloorHalfWidth(n);
            Add<BoxCollider>(floor).SetSize(Vector3f(2 * half, 1, 2 * half));
            objects.push_back(floor.GetInstanceID());
        }
        for (int i = 0; i < n; ++i)
        {
            Orvex::GameObject& box = NewObject(GridPosition(i, n));
            bodies.push_back(&Add<Rigidbody>(box));
            Add<BoxCollider>(box);
            objects.push_back(box.GetInstanceID());
        }
    }
    ~EngineStage()
    {
        for (int id : objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
    }
    std::vector<int> objects;
    std::vector<Rigidbody*> bodies;
};

void BM_SettleOrvex(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<EngineStage> stage(new EngineStage(n, true));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.FixedUpdate();
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n * kSteps);
}
BENCHMARK(BM_SettleOrvex)->Name("PhysicsSettle/Orvex@1000")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SettleOrvex)->Name("PhysicsSettle/Orvex@10000")->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bullet's side, built as a user of Bullet would: one box shape per body, the floor a static box.
struct BulletStage
{
    explicit BulletStage(int n)
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
        , floorShape(btVector3(FloorHalfWidth(n), 0.5f, FloorHalfWidth(n)))
        , boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = kSolverIterations;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        // Bullet multiplies the two frictions: each is the root of the combined one.
        floor.setFriction(std::sqrt(kFriction));
        world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < n; ++i)
        {
            const Vector3f p = GridPosition(i, n);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            info.m_friction = std::sqrt(kFriction);
            info.m_angularDamping = kAngularDamping;
            info.m_linearSleepingThreshold = kSleepSpeed;
            info.m_angularSleepingThreshold = kSleepSpeed;
            bodies.emplace_back(new btRigidBody(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletStage()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&floor);
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape;
    btBoxShape boxShape;
    btCollisionObject floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_SettleBullet(benchmark::State& state)
{
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<BulletStage> stage(new BulletStage(n));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            stage->world.stepSimulation(kStep, 0);
        benchmark::DoNotOptimize(stage->bodies[0]->getWorldTransform());
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n * kSteps);
}
BENCHMARK(BM_SettleBullet)->Name("PhysicsSettle/Bullet@1000")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SettleBullet)->Name("PhysicsSettle/Bullet@10000")->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

const int kWriteBackBodies = 10000;

EngineStage& WriteBackStage()
{
    static EngineStage* stage = nullptr;
    if (stage == nullptr)
    {
        Engine();
        stage = new EngineStage(kWriteBackBodies, false);
    }
    return *stage;
}

void BM_WriteBackOrvex(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    WriteBackStage();
    for (auto _ : state)
    {
        manager.SetTransformMessageEnabled(false);
        manager.WriteBackBodies();
        manager.SetTransformMessageEnabled(true);
    }
    state.SetItemsProcessed(state.iterations() * kWriteBackBodies);
}
BENCHMARK(BM_WriteBackOrvex)->Name("PhysicsWriteBack/Orvex")->Unit(benchmark::kMicrosecond);

void BM_WriteBackPlainCopy(benchmark::State& state)
{
    const EngineStage& stage = WriteBackStage();
    std::vector<physx::PxRigidDynamic*> actors;
    for (Rigidbody* body : stage.bodies)
        actors.push_back(body->GetActor());
    std::vector<physx::PxTransform> poses(actors.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < actors.size(); ++i)
            if (!actors[i]->isSleeping())
                poses[i] = actors[i]->getGlobalPose();
        benchmark::DoNotOptimize(poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriteBackBodies);
}
BENCHMARK(BM_WriteBackPlainCopy)->Name("PhysicsWriteBack/PlainCopy")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
