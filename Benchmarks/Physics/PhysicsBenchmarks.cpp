// The physics layer against Bullet driven directly. PhysicsSettle: N unit boxes (rigid body and box
// collider on game objects) dropped in a grid onto a static floor, 150 fixed steps of the manager
// with write-back and reports, beside the same boxes, floor, margins, friction, damping, sleep
// speeds, solver iterations and broadphase in a btDiscreteDynamicsWorld stepped by hand.
// PhysicsWriteBack: the write-back of 10,000 awake root bodies into their Transforms, beside a loop
// copying the same poses from the kit into an array. PhysicsRaycast: 100,000 rays of 50 m from
// fixed random points against 10,000 static box and sphere colliders through the manager's closest
// hit query (its filter included), beside the same rays and shapes in a btCollisionWorld queried
// with rayTest and a ClosestRayResultCallback; both find the same hits (checked once, untimed).
// PhysicsBatchIntersect: 4,096 segments of 2 m in a 20 m cube of that scene (a particle system's
// world collision) through the raycast service's BatchIntersect, beside the same segments through
// its Raycast one by one.
// VehicleStep: 100 four-wheel cars (1000 kg chassis boxes, wheel colliders driven with 200 N m
// each) on a 257 × 257 height field, 500 fixed steps of the manager, beside the same chassis and
// wheels as btRaycastVehicles (the same engine force at the tire) in a btDiscreteDynamicsWorld over
// the same btHeightfieldTerrainShape.

#include "Benchmarks/Physics/PhysicsPile.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCharacter.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Engine() calls these while it brings up the class system. Rigidbody's registration function is
// called there too but is missing from this list because an included header already declares it.
void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_SphereCollider();
void RegisterClass_WheelCollider();
void RegisterClass_GameObject();
void RegisterClass_Component();
void RegisterClass_Transform();

namespace
{
using namespace physicspile;

// Reads none of its arguments and prints nothing itself; Engine() installs it as the log entry
// handler so that it stands in during setup and the runs.
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

// A plain Bullet peer runs on Bullet's default allocation hooks for its world's whole life, whether
// or not the engine's foundation (which points the process-wide hooks at the engine's allocator)
// exists yet: the repetitions run in random order. Nests.
class PlainBulletAllocation
{
  public:
    // Only the step from depth 0 to 1 switches the hooks. BM_RaycastBullet holds one guard, and
    // the first BulletRays() call inside it makes a second: the depth goes 1, 2, 1, and the hooks
    // stay on Bullet's defaults throughout. Declare the guard before the Bullet objects it covers,
    // so that they are also destroyed while it is still alive and their memory goes back through
    // the hooks it came from.
    PlainBulletAllocation()
    {
        if (s_Depth++ == 0)
            physx::KitUseBulletDefaultAllocation(true);
    }
    // The hooks go back only when the outermost guard ends, so an inner scope closing early can't
    // change the allocator under a world that is still in use.
    ~PlainBulletAllocation()
    {
        if (--s_Depth == 0)
            physx::KitUseBulletDefaultAllocation(false);
    }
    // An implicit copy would skip the increment yet still run the decrement, which would bring the
    // depth to 0 while another guard is alive.
    PlainBulletAllocation(const PlainBulletAllocation&) = delete;
    PlainBulletAllocation& operator=(const PlainBulletAllocation&) = delete;

  private:
    // Shared by the guards of the whole process, as the hooks are. It is a plain int, so guards
    // belong on one thread.
    static int s_Depth;
};
int PlainBulletAllocation::s_Depth = 0;

// Builds the engine on the first call and returns the same manager afterwards; nothing releases
// it. The engine-side benchmarks all come through here, directly or through a stage, so they share
// one manager and one scene. Whatever a benchmark adds to that scene stays there for the following
// ones unless its own code removes it.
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
    // The registrations stand together ahead of the class initialisation calls, which work on the
    // classes registered by then. A component type newly used by a stage needs its registration
    // added to this group.
    RegisterClass_PhysicsManager();
    RegisterClass_PhysicMaterial();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Rigidbody();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_SphereCollider();
    RegisterClass_WheelCollider();
    Object::InitializeAllClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    manager = static_cast<PhysicsManager*>(
        Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    // The context gets the pointer before the manager awakes, so code that looks the manager up
    // there during AwakeFromLoad finds it.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    return *manager;
}

void BM_SettleOrvex(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new pile for each iteration, built with the clock stopped, so that every run settles
        // from the same starting grid and not from the rest pose of the run before.
        std::unique_ptr<EngineStage> stage(new EngineStage(n, true));
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.FixedUpdate();
        state.PauseTiming();
        // Reset by hand while the clock is stopped. Left to the end of the scope, the destructor
        // would run after ResumeTiming and the teardown of n bodies would count as simulation
        // time.
        stage.reset();
        state.ResumeTiming();
    }
    // An item is one body advanced by one step, so the rates at 1,000 and 10,000 bodies can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * (int64_t)n * kSteps);
}
BENCHMARK(BM_SettleOrvex)->Name("PhysicsSettle/Orvex@1000")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SettleOrvex)->Name("PhysicsSettle/Orvex@10000")->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettleBullet(benchmark::State& state)
{
    // Declared ahead of the loop, so it outlives each stage: world, bodies and shapes are
    // allocated and freed under the same hooks.
    PlainBulletAllocation plain;
    const int n = (int)state.range(0);
    // The second benchmark argument chooses between the stage's two shape arrangements: 0 for the
    // plain Bullet entries, 1 for the OwnShapes ones.
    const bool ownShapes = state.range(1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<BulletStage> stage(new BulletStage(n, ownShapes));
        state.ResumeTiming();
        // With a maximum of 0 sub-steps Bullet takes the given time as one step of exactly that
        // length. It neither accumulates time nor interpolates, so kSteps calls are kSteps solver
        // steps, as on the engine side.
        for (int step = 0; step < kSteps; ++step)
            stage->world.stepSimulation(kStep, 0);
        benchmark::DoNotOptimize(stage->bodies[0]->getWorldTransform());
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n * kSteps);
}
BENCHMARK(BM_SettleBullet)
    ->Name("PhysicsSettle/Bullet@1000")
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SettleBullet)
    ->Name("PhysicsSettle/Bullet@10000")
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Each body with its own box shape, as each box collider of the engine has.
BENCHMARK(BM_SettleBullet)
    ->Name("PhysicsSettle/BulletOwnShapes@1000")
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SettleBullet)
    ->Name("PhysicsSettle/BulletOwnShapes@10000")
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const int kWriteBackBodies = 10000;

// The two write-back benchmarks share this stage, so both read the same bodies. It is built on
// first use and kept for the life of the process; Engine() has to come first because the stage
// creates game objects.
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
    // Called only to have the bodies in place before the clock starts; the manager finds them
    // without the returned reference.
    WriteBackStage();
    for (auto _ : state)
    {
        // The two switches sit inside the timed loop and are part of the measured cost. The second
        // one restores message delivery before anything else can use the manager.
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
    // The actor pointers are gathered before timing, so the loop measures reading the poses and
    // not the walk from component to actor.
    std::vector<physx::PxRigidDynamic*> actors;
    for (Rigidbody* body : stage.bodies)
        actors.push_back(body->GetActor());
    std::vector<physx::PxTransform> poses(actors.size());
    for (auto _ : state)
    {
        // The sleep test stays in the loop because a write-back concerns awake bodies; the entry
        // of a sleeping body keeps its earlier value.
        for (size_t i = 0; i < actors.size(); ++i)
            if (!actors[i]->isSleeping())
                poses[i] = actors[i]->getGlobalPose();
        // Together these two calls make the compiler treat the array as read after each pass.
        // Without them it could drop the copies, since nothing else uses poses.
        benchmark::DoNotOptimize(poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriteBackBodies);
}
BENCHMARK(BM_WriteBackPlainCopy)->Name("PhysicsWriteBack/PlainCopy")->Unit(benchmark::kMicrosecond);
const int kRayShapes = 10000;
const int kRays = 100000;
const float kRayLength = 50;

// A fixed sequence in [0, 1).
struct Random
{
    float Next()
    {
        // The unsigned arithmetic wraps modulo 2^32. The low 8 bits are dropped because a float
        // holds 24 significant bits: the remaining value is at most 16777215, converts exactly and
        // divides to just below 1. From the seed 12345 the first state is 87628868, which shifts
        // to 342300 and gives about 0.0204.
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 16777216.0f;
    }
    // The fixed seed makes every new Random repeat the same sequence, so scenes are equal from one
    // process to the next.
    uint32_t state = 12345;
};

// Odd shapes are spheres of radius r, even ones boxes of half extent r, in a cube of 100 m a
// kilometre above the other families' bodies (one process may run them all).
struct RayScene
{
    // Shapes and rays come from one generator, the shapes first. Changing kRayShapes, or the
    // number of values drawn for a shape, therefore changes every ray as well, and timings from
    // before and after are no longer of the same scene.
    RayScene()
    {
        Random random;
        for (int i = 0; i < kRayShapes; ++i)
        {
            positions.push_back(Vector3f(random.Next() * 100, 1000 + random.Next() * 100, random.Next() * 100));
            // Sizes lie in [0.5, 2). GrownHit relies on the lower end when it shrinks a shape.
            sizes.push_back(0.5f + random.Next() * 1.5f);
        }
        for (int i = 0; i < kRays; ++i)
        {
            origins.push_back(Vector3f(random.Next() * 100, 1000 + random.Next() * 100, random.Next() * 100));
            Vector3f d(random.Next() * 2 - 1, random.Next() * 2 - 1, random.Next() * 2 - 1);
            const float length = Magnitude(d);
            // A random vector can come out almost zero, and dividing by its length would give a
            // useless direction; such a ray points straight up instead.
            directions.push_back(length > 1e-3f ? d / length : Vector3f(0, 1, 0));
        }
    }
    std::vector<Vector3f> positions;
    std::vector<float> sizes;
    std::vector<Vector3f> origins;
    std::vector<Vector3f> directions;
};

const RayScene& Rays()
{
    static RayScene* scene = new RayScene();
    return *scene;
}

struct EngineRayStage
{
    // Puts the shared scene into the engine as colliders without rigid bodies. Engine() must run
    // first, because NewObject and Add need the classes and the manager in place.
    EngineRayStage()
    {
        Engine();
        const RayScene& scene = Rays();
        for (int i = 0; i < kRayShapes; ++i)
        {
            Orvex::GameObject& gameObject = NewObject(scene.positions[i]);
            if (i % 2)
                Add<SphereCollider>(gameObject).SetRadius(scene.sizes[i]);
            else
                Add<BoxCollider>(gameObject).SetSize(Vector3f(2, 2, 2) * scene.sizes[i]);
            // Pushed in scene order, so a collider's position in this list is its shape's index.
            // EngineRay turns hits into indices through it.
            colliders.push_back(gameObject.QueryComponent<Collider>());
        }
    }
    std::vector<Collider*> colliders;
};

// Kept for the rest of the process, so these colliders stay in the scene that the later engine
// benchmarks simulate.
EngineRayStage& EngineRays()
{
    static EngineRayStage* stage = new EngineRayStage();
    return *stage;
}

struct BulletRayStage
{
    // The dispatcher, broadphase and configuration are declared before the world because its
    // constructor takes their addresses; members are constructed in declaration order, whatever
    // the initialiser list says.
    BulletRayStage()
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &configuration)
    {
        const RayScene& scene = Rays();
        for (int i = 0; i < kRayShapes; ++i)
        {
            const float r = scene.sizes[i];
            shapes.emplace_back(i % 2 ? (btCollisionShape*)new btSphereShape(r)
                                      : (btCollisionShape*)new btBoxShape(btVector3(r, r, r)));
            objects.emplace_back(new btCollisionObject());
            // The object only points at its shape; the shapes vector owns it and has to keep it
            // for as long as the world is queried.
            objects.back()->setCollisionShape(shapes.back().get());
            const Vector3f& p = scene.positions[i];
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Carries the shape's index into the ray result, where BulletRay reads it back; it
            // must match the numbering of EngineRayStage.
            objects.back()->setUserIndex(i);
            // Static objects that collide with everything but static ones: the 10,000 overlapping
            // shapes form no pairs with each other, while rays still meet them.
            world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        world.updateAabbs();
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

// Never released; its persistent arrays (the broadphase's ray stacks) grow in its first queries, so
// every query runs under PlainBulletAllocation too.
BulletRayStage& BulletRays()
{
    // The lambda runs once and limits the guard to the construction; callers that query the world
    // hold their own guard.
    static BulletRayStage* stage = []
    {
        PlainBulletAllocation plain;
        return new BulletRayStage();
    }();
    return *stage;
}

// The index of the shape the i-th ray hits first and its distance; -1 for none.
int EngineRay(int i, float& distance)
{
    const RayScene& scene = Rays();
    RaycastHit hit;
    // On a miss the function returns before writing distance, so the caller's value stays as it
    // was.
    if (!Engine().Raycast(Ray(scene.origins[i], scene.directions[i]), kRayLength, hit, ~0))
        return -1;
    distance = hit.distance;
    const std::vector<Collider*>& colliders = EngineRays().colliders;
    // A linear search gives the index. A collider that isn't in the list would give the list's
    // size, which still counts as a hit for callers that test for 0 or more.
    return (int)(std::find(colliders.begin(), colliders.end(), hit.collider) - colliders.begin());
}

int BulletRay(int i, float& distance)
{
    const RayScene& scene = Rays();
    const Vector3f& o = scene.origins[i];
    // Bullet takes two end points instead of a direction and a length. The directions are of unit
    // length, so this segment covers the same 50 m as the engine's query.
    const Vector3f to = o + scene.directions[i] * kRayLength;
    btCollisionWorld::ClosestRayResultCallback result(btVector3(o.x, o.y, o.z), btVector3(to.x, to.y, to.z));
    // Bullet's exact convex ray test (its default stops after a fixed count of steps and reports a
    // hit when grazing).
    result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    BulletRays().world.rayTest(result.m_rayFromWorld, result.m_rayToWorld, result);
    if (!result.hasHit())
        return -1;
    // The fraction runs from 0 at the start to 1 at the end of the ray: 0.2 means a hit at 10 m.
    distance = result.m_closestHitFraction * kRayLength;
    return result.m_collisionObject->getUserIndex();
}

// The distance at which the i-th ray meets shape j grown by grow; -1 when it does not.
float GrownHit(int i, int j, float grow)
{
    const RayScene& scene = Rays();
    // One number serves as sphere radius and as box half extent. With the smallest size of 0.5 and
    // a grow of -0.15 it is still 0.35, so the geometry keeps a positive size.
    const float r = scene.sizes[j] + grow;
    physx::PxSphereGeometry sphere(r);
    physx::PxBoxGeometry box(r, r, r);
    // The same odd and even rule as in both stages; if the rule changes in one of them it has to
    // change here too.
    const physx::PxGeometry& geometry = j % 2 ? (const physx::PxGeometry&)sphere : (const physx::PxGeometry&)box;
    const Vector3f& o = scene.origins[i];
    const Vector3f& d = scene.directions[i];
    const Vector3f& p = scene.positions[j];
    physx::PxRaycastHit hit;
    if (physx::PxGeometryQuery::raycast(physx::PxVec3(o.x, o.y, o.z), physx::PxVec3(d.x, d.y, d.z), geometry,
                                        physx::PxTransform(physx::PxVec3(p.x, p.y, p.z)), kRayLength, 7, 1, &hit) == 0)
        return -1;
    return hit.distance;
}

// Bullet's convex ray test stops short of a surface by up to its margin (4 cm here) and catches box
// corners the exact test passes by: the two agree when they hit the same shape within 6 cm, or when
// the shape only one of them hit is grazed (hit when grown by kGraze, missed or hit later when
// shrunk by as much).
const float kGraze = 0.15f;
bool Agree(int i, int engine, float a, int bullet, float b)
{
    // A ray starting inside a shape: Bullet stops there, the engine's filter drops such hits.
    if (bullet >= 0 && b == 0)
        return true;
    // The same answer on both sides: either neither hit anything, or both hit the same shape and
    // the distances have to lie within 6 cm.
    if (engine == bullet)
        return engine < 0 || std::fabs(a - b) <= 0.06f;
    // A miss counts as infinitely far, so one comparison tells whose hit comes first. The two
    // indices differ here, hence at most one is -1, and the shape tested below always belongs to
    // the side that did hit.
    const float near = engine < 0 ? FLT_MAX : a;
    const float far = bullet < 0 ? FLT_MAX : b;
    if (far < near)
    {
        // Bullet reports the nearer hit. Say it hits a shape at 12 m and the engine hits nothing:
        // the grown shape must be met between 11.7 and 12.3 m, and the shrunk one must be missed,
        // since no hit within 50 m reaches FLT_MAX. If the engine hit something at 20 m, a shrunk
        // hit at 20 m or beyond would do as well.
        const float grown = GrownHit(i, bullet, kGraze), shrunk = GrownHit(i, bullet, -kGraze);
        return grown >= 0 && std::fabs(grown - b) <= 2 * kGraze && (shrunk < 0 || shrunk >= near);
    }
    // The engine's hit is the nearer one, or both are at the same distance on different shapes.
    // The grown shape has to be met at all, and the shrunk one missed or met no earlier than
    // Bullet's hit.
    const float grown = GrownHit(i, engine, kGraze), shrunk = GrownHit(i, engine, -kGraze);
    return grown >= 0 && (shrunk < 0 || shrunk >= far);
}

bool SameHits()
{
    // Both vectors start zeroed, so a miss keeps a distance of 0. Agree checks the index before it
    // reads a distance of 0 as a start inside a shape.
    std::vector<int> bullets(kRays);
    std::vector<float> bulletDistances(kRays);
    {
        // All Bullet queries run in one pass inside this scope, before the engine's. The caller
        // holds no guard, so the hooks are back to the engine's setting by the time EngineRay
        // runs.
        PlainBulletAllocation plain;
        for (int i = 0; i < kRays; ++i)
            bullets[i] = BulletRay(i, bulletDistances[i]);
    }
    int differences = 0;
    for (int i = 0; i < kRays; ++i)
    {
        float a = 0;
        const int engine = EngineRay(i, a);
        const int bullet = bullets[i];
        const float b = bulletDistances[i];
        if (!Agree(i, engine, a, bullet, b))
        {
            // Setting this environment variable to any value, even an empty one, prints each ray
            // that disagrees; otherwise only the total is printed.
            if (getenv("ORVEX_RAY_DIFFERENCES") != nullptr)
                fprintf(stderr, "ray %d: engine %d at %.4f, Bullet %d at %.4f\n", i, engine, a, bullet, b);
            ++differences;
        }
    }
    // The rest are Bullet's: every one looked at was a sphere its GJK ray test reports hit where
    // the ray passes it by, or a box distance off by more than its margin.
    if (differences != 0)
        fprintf(stderr, "PhysicsRaycast: %d of %d rays differ\n", differences, kRays);
    // One ray in a thousand is tolerated: up to 100 of the 100,000.
    return differences <= kRays / 1000;
}

void BM_RaycastOrvex(benchmark::State& state)
{
    // Both stages are built before the loop so that their first use isn't timed; Bullet's is
    // needed only for the comparison below.
    EngineRays();
    BulletRays();
    // Static, so the comparison of all the rays runs once per process, however often the benchmark
    // is repeated. A failed result is remembered and skips each later run too.
    static const bool same = SameHits();
    if (!same)
        state.SkipWithError("the engine and Bullet disagree on more than one ray in a thousand");
    for (auto _ : state)
    {
        int hits = 0;
        float distance = 0;
        for (int i = 0; i < kRays; ++i)
            hits += EngineRay(i, distance) >= 0 ? 1 : 0;
        // Using the hit count keeps the compiler from discarding the queries as work without
        // effect.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastOrvex)->Name("PhysicsRaycast/Orvex")->Unit(benchmark::kMillisecond);

void BM_RaycastBullet(benchmark::State& state)
{
    PlainBulletAllocation plain;
    BulletRays();
    for (auto _ : state)
    {
        int hits = 0;
        float distance = 0;
        for (int i = 0; i < kRays; ++i)
            hits += BulletRay(i, distance) >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastBullet)->Name("PhysicsRaycast/Bullet")->Unit(benchmark::kMillisecond);

const int kBatchSegments = 4096;
const float kSegmentLength = 2;

const dynamic_array<BatchedRaycast, 16>& BatchSegments()
{
    static dynamic_array<BatchedRaycast, 16>* segments = [] {
        auto* made = new dynamic_array<BatchedRaycast, 16>();
        Random random;
        for (int i = 0; i < kBatchSegments; ++i)
        {
            // The starts fill the middle of the ray scene: 40 to 60 in x and z and 1040 to 1060 in
            // y, inside a cube that runs from 0 to 100 and from 1000 to 1100. An end can lie up to
            // 2 m outside the inner cube and is still well within the shapes.
            const Vector3f from(40 + random.Next() * 20, 1040 + random.Next() * 20, 40 + random.Next() * 20);
            Vector3f d(random.Next() * 2 - 1, random.Next() * 2 - 1, random.Next() * 2 - 1);
            const float length = Magnitude(d);
            d = length > 1e-3f ? d / length : Vector3f(0, 1, 0);
            // The index goes in as the segment's first field, and each end lies exactly
            // kSegmentLength along a unit direction, which the one-by-one benchmark relies on.
            made->push_back({(unsigned)i, from, from + d * kSegmentLength});
        }
        return made;
    }();
    return *segments;
}

void BM_BatchIntersectOrvex(benchmark::State& state)
{
    EngineRays();
    const dynamic_array<BatchedRaycast, 16>& segments = BatchSegments();
    dynamic_array<BatchedRaycastResult, 16> results;
    // One result slot for each segment, allocated before timing. The slots hold no meaningful
    // value until BatchIntersect writes them.
    results.resize_uninitialized(segments.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(GetRaycastInterface()->BatchIntersect(segments, results, ~0u, false));
    state.SetItemsProcessed(state.iterations() * kBatchSegments);
}
BENCHMARK(BM_BatchIntersectOrvex)->Name("PhysicsBatchIntersect/Orvex")->Unit(benchmark::kMicrosecond);

void BM_BatchIntersectPerRay(benchmark::State& state)
{
    EngineRays();
    const dynamic_array<BatchedRaycast, 16>& segments = BatchSegments();
    IRaycast& service = *GetRaycastInterface();
    for (auto _ : state)
    {
        int hits = 0;
        for (const BatchedRaycast& segment : segments)
        {
            RaycastHit hit;
            // Dividing by the common length turns the segment back into a unit direction: a
            // difference of 2 m over 2 gives length 1. A segment of another length would give a
            // wrong direction vector here.
            hits += service.Raycast(Ray(segment.from, (segment.to - segment.from) / kSegmentLength), kSegmentLength,
                                    ~0, hit);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kBatchSegments);
}
BENCHMARK(BM_BatchIntersectPerRay)->Name("PhysicsBatchIntersect/PerRay")->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// 257 samples a side make 256 cells of 1 m. The cars start between 60 and 132 m in x and between
// 40 and 112 m in z, which leaves room on every side.
const int kCars = 100;
const int kVehicleSteps = 500;
const int kFieldSide = 257;
const float kFieldCell = 1.0f;
const float kFieldHeightScale = 0.01f; // gentle swells of up to 0.3 m

// The field's samples: rows along x, columns along z.
std::vector<short> FieldHeights()
{
    // The product of sine and cosine lies in [-1, 1], so a sample lies between 0 and 30, and 30 ×
    // 0.01 gives the 0.3 m maximum. BulletCars passes the same 0 and 0.3 as its height limits;
    // change the formula and those must follow.
    std::vector<short> heights((size_t)kFieldSide * kFieldSide);
    for (int r = 0; r < kFieldSide; ++r)
        for (int c = 0; c < kFieldSide; ++c)
            heights[(size_t)r * kFieldSide + c] =
                (short)(15 + 15 * std::sin((float)r * 0.11f) * std::cos((float)c * 0.07f));
    return heights;
}

// A grid of ten by ten cars, 8 m apart. Car 37 has column 7 and row 3 and stands at x = 60 + 56 =
// 116 and z = 40 + 24 = 64.
Vector3f CarPosition(int i)
{
    return Vector3f(60.0f + (float)(i % 10) * 8.0f, 1.5f, 40.0f + (float)(i / 10) * 8.0f);
}

// Relative to the chassis centre. The chassis is 0.5 m high, so the attachment points lie 0.05 m
// below its underside; a positive z marks the front wheels, which BulletCars tests for.
const Vector3f kWheelCorners[4] = {Vector3f(-1, -0.3f, 1.5f), Vector3f(1, -0.3f, 1.5f), Vector3f(-1, -0.3f, -1.5f),
                                   Vector3f(1, -0.3f, -1.5f)};

struct EngineCars
{
    // Puts the ground straight into the engine's scene through the kit and the cars in as
    // components. Both have to be taken out again by the destructor, because the scene outlives
    // this object.
    EngineCars()
    {
        const std::vector<short> heights = FieldHeights();
        std::vector<physx::PxHeightFieldSample> samples(heights.size());
        for (size_t i = 0; i < heights.size(); ++i)
            samples[i] = {heights[i], 0x80, 0};
        physx::PxHeightFieldDesc desc;
        desc.nbRows = desc.nbColumns = kFieldSide;
        desc.samples.data = samples.data();
        // A sample takes four bytes: 257 × 257 = 66,049 samples make 264,196 bytes.
        desc.samplesByteSize = (physx::PxU32)(samples.size() * 4);
        field = physx::PxCreateHeightField(*GetDynamicsSDK(), desc);
        ground = GetDynamicsSDK()->createRigidStatic(physx::PxTransform());
        ground->createShape(physx::PxHeightFieldGeometry(field, 0, kFieldHeightScale, kFieldCell, kFieldCell),
                            *PhysicsManager::GetDefaultPxMaterial());
        GetDynamicsScene()->addActor(*ground);
        for (int i = 0; i < kCars; ++i)
        {
            Orvex::GameObject& car = NewObject(CarPosition(i));
            Rigidbody& body = Add<Rigidbody>(car);
            // Full edge lengths; the Bullet chassis has the halves (1, 0.25, 2).
            Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
            body.SetMass(1000);
            // Torques after the last wheel: each new slot rebuilds the vehicle with none.
            std::vector<WheelCollider*> wheels;
            for (const Vector3f& corner : kWheelCorners)
            {
                Orvex::GameObject& child = NewObject(Vector3f::zero);
                // Parented first, so that the corner set next is read in the car's space; the
                // wheel collider is added only once the child is in its place under the car.
                child.QueryComponentTransform()->SetParent(car.QueryComponentTransform());
                child.QueryComponentTransform()->SetLocalPosition(corner);
                wheels.push_back(&Add<WheelCollider>(child));
            }
            for (WheelCollider* wheel : wheels)
                wheel->SetMotorTorque(200);
            // The instance ID is kept instead of a pointer, so the destructor can find out whether
            // the object still exists.
            objects.push_back(car.GetInstanceID());
        }
    }
    ~EngineCars()
    {
        // An ID that no longer resolves is skipped, so a car destroyed earlier isn't destroyed
        // twice.
        for (int id : objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        // The ground goes before the height field because its shape uses the field's samples.
        ground->release();
        field->release();
    }
    std::vector<int> objects;
    physx::PxHeightField* field;
    physx::PxRigidStatic* ground;
};

void BM_VehicleStepOrvex(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    for (auto _ : state)
    {
        state.PauseTiming();
        // New cars for every iteration, created and destroyed with the clock stopped, so each run
        // starts from the same positions at rest.
        std::unique_ptr<EngineCars> cars(new EngineCars());
        state.ResumeTiming();
        for (int step = 0; step < kVehicleSteps; ++step)
            manager.FixedUpdateStep(kStep);
        state.PauseTiming();
        cars.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kCars * kVehicleSteps);
}
BENCHMARK(BM_VehicleStepOrvex)->Name("VehicleStep/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

struct BulletCars
{
    // Builds the same scene in a world of its own. The order of the members matters: the world
    // takes pointers to the four before it, the field shape to the heights, the ground to the
    // field shape and the raycaster to the world.
    BulletCars()
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
        , heights(FieldHeights())
        , fieldShape(kFieldSide, kFieldSide, heights.data(), kFieldHeightScale, 0, 0.3f, 1, PHY_SHORT, false)
        , chassisShape(btVector3(1, 0.25f, 2))
        , ground(0, nullptr, &fieldShape)
        , raycaster(&world)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = kSolverIterations;
        // Bullet centres the field on its box; sample (0, 0) goes to the origin as the kit's does.
        fieldShape.setLocalScaling(btVector3(kFieldCell, 1, kFieldCell));
        // Half of 256 cells is 128 m in x and z, and 0.15 is the middle of the height range from 0
        // to 0.3. The shift brings a sample of 0 to height 0.
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                             btVector3(0.5f * (kFieldSide - 1) * kFieldCell, 0.15f,
                                                       0.5f * (kFieldSide - 1) * kFieldCell)));
        // The vehicles' rays stop only at rigid bodies: the ground is a static one.
        world.addRigidBody(&ground);
        btVector3 inertia;
        chassisShape.calculateLocalInertia(1000, inertia);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 35.0f; // per tonne: 35000 N/m
        // Scaled by the chassis mass like the stiffness: 4.5 for 1000 kg acts as 4500 N s/m, here
        // both when the spring compresses and when it extends.
        tuning.m_suspensionDamping = 4.5f;
        tuning.m_suspensionCompression = 4.5f;
        tuning.m_maxSuspensionTravelCm = 30;
        tuning.m_frictionSlip = 1.0f;
        for (int i = 0; i < kCars; ++i)
        {
            const Vector3f p = CarPosition(i);
            // There is no motion state, so the start transform set on the next line decides where
            // the body begins.
            btRigidBody::btRigidBodyConstructionInfo info(1000, nullptr, &chassisShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            info.m_angularDamping = kAngularDamping;
            bodies.emplace_back(new btRigidBody(info));
            // A body that falls asleep would make its steps almost free; this keeps all the
            // chassis simulated for the full 500 steps.
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
            vehicles.emplace_back(new btRaycastVehicle(tuning, bodies.back().get(), &raycaster));
            btRaycastVehicle& vehicle = *vehicles.back();
            // Axis numbers for right, up and forward: x, y and z. The suspension direction and the
            // axle passed to addWheel below have to fit them.
            vehicle.setCoordinateSystem(0, 1, 2);
            for (const Vector3f& corner : kWheelCorners)
                vehicle.addWheel(btVector3(corner.x, corner.y, corner.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f,
                                 0.5f, tuning, corner.z > 0);
            for (int w = 0; w < vehicle.getNumWheels(); ++w)
                vehicle.applyEngineForce(200 / 0.5f, w);
            world.addVehicle(&vehicle);
        }
    }
    // The vectors of vehicles and bodies are declared after the world and so are destroyed before
    // it. Everything is taken out first, or the world would be left with pointers to freed objects
    // while it shuts down.
    ~BulletCars()
    {
        for (auto& vehicle : vehicles)
            world.removeVehicle(vehicle.get());
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(&ground);
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    // The height field shape keeps a pointer to these samples and makes no copy, so the vector
    // must be filled before the shape is built, outlive it and never be resized.
    std::vector<short> heights;
    btHeightfieldTerrainShape fieldShape;
    btBoxShape chassisShape;
    btRigidBody ground;
    btDefaultVehicleRaycaster raycaster;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

void BM_VehicleStepBullet(benchmark::State& state)
{
    PlainBulletAllocation plain;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<BulletCars> cars(new BulletCars());
        state.ResumeTiming();
        for (int step = 0; step < kVehicleSteps; ++step)
            cars->world.stepSimulation(kStep, 0);
        state.PauseTiming();
        cars.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kCars * kVehicleSteps);
}
BENCHMARK(BM_VehicleStepBullet)->Name("VehicleStep/BulletRaycastVehicle")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// The benchmarks below this line run as well: BENCHMARK registers through static objects, which
// are initialised before main starts.
BENCHMARK_MAIN();

// CharacterMove: 200 capsule controllers (radius 0.3, height 2, step 0.3) walking a course of
// 0.2 m stairs then a 30 degree slope, one move of 5 cm forward and 2 cm down each per step for 100
// steps, through the kit's controllers (collide-and-slide over scene sweeps), beside the same
// capsules as btKinematicCharacterControllers over the same static boxes in a Bullet world.
namespace
{
const int kWalkers = 200;
const int kWalkSteps = 100;

struct CourseBox
{
    btVector3 centre, half;
    float degrees;
};

// The floor's top is at y = 0. Stair i begins at x = 2 + 0.5i and its top is at 0.2(i + 1), so the
// first starts at x = 2 with height 0.2 and the eighth at 5.5 with height 1.6. The boxes overlap
// and all stand on the floor, so there are no gaps between the stairs.
std::vector<CourseBox> Course()
{
    std::vector<CourseBox> boxes;
    boxes.push_back({btVector3(0, -0.5f, 0), btVector3(60, 0.5f, 60), 0});
    for (int i = 0; i < 8; ++i)
        boxes.push_back({btVector3(2.25f + 0.5f * i + 2, 0.1f * (i + 1), 0), btVector3(2.25f, 0.1f * (i + 1), 60), 0});
    const float a = 30.0f / 180.0f * 3.14159265f;
    // Half the slope's length is 5 m, so its centre is 5cos30 = 4.33 m on from x = 9 and 5sin30 =
    // 2.5 m up from 1.6. The 0.1 taken off is the half thickness, which puts the lower end of the
    // top face within about 1 cm of the last stair's height.
    boxes.push_back({btVector3(9 + 5 * std::cos(a), 1.6f + 5 * std::sin(a) - 0.1f, 0), btVector3(5, 0.1f, 60), 30});
    return boxes;
}

// Rows of four along x, 50 rows along z at 0.5 m. The capsule's centre is 1 m above its lowest
// point (half of 1.4 plus the radius 0.3), so y = 1.1 starts it 0.1 m above the floor.
btVector3 WalkerStart(int i)
{
    return btVector3(-1.0f - 0.5f * (float)(i % 4), 1.1f, -50.0f + 0.5f * (float)(i / 4));
}

void BM_CharacterMoveOrvex(benchmark::State& state)
{
    Engine();
    physx::PxScene& scene = *GetDynamicsScene();
    physx::PxPhysics& sdk = *GetDynamicsSDK();
    std::vector<physx::PxRigidStatic*> statics;
    for (const CourseBox& box : Course())
    {
        // Bullet's quaternion serves only as arithmetic here, to give both sides the same rotation
        // about z from the same angle.
        const btQuaternion q(btVector3(0, 0, 1), box.degrees / 180.0f * 3.14159265f);
        physx::PxRigidStatic* actor = sdk.createRigidStatic(physx::PxTransform(
            physx::PxVec3(box.centre.x(), box.centre.y(), box.centre.z()), physx::PxQuat(q.x(), q.y(), q.z(), q.w())));
        actor->createShape(physx::PxBoxGeometry(box.half.x(), box.half.y(), box.half.z()),
                           *PhysicsManager::GetDefaultPxMaterial());
        scene.addActor(*actor);
        statics.push_back(actor);
    }
    physx::PxControllerManager* manager = physx::PxCreateControllerManager(scene);
    std::vector<physx::PxController*> walkers;
    for (int i = 0; i < kWalkers; ++i)
    {
        physx::PxCapsuleControllerDesc desc;
        const btVector3 start = WalkerStart(i);
        desc.position = physx::PxExtendedVec3(start.x(), start.y(), start.z());
        desc.radius = 0.3f;
        // The length of the cylinder between the caps: 1.4 + 2 × 0.3 gives the full height of 2.
        desc.height = 1.4f;
        desc.contactOffset = 0.08f;
        desc.stepOffset = 0.3f;
        // The limit is given as the cosine of the steepest angle, about 0.707 for 45 degrees. The
        // 30 degree slope has a cosine of 0.866 and stays walkable.
        desc.slopeLimit = std::cos(45.0f / 180.0f * 3.14159265f);
        desc.climbingMode = physx::PxCapsuleClimbingMode::eCONSTRAINED;
        desc.material = PhysicsManager::GetDefaultPxMaterial();
        walkers.push_back(manager->createController(desc));
    }
    const physx::PxControllerFilters filters;
    float height = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kWalkers; ++i)
        {
            const btVector3 start = WalkerStart(i);
            // The controllers are reused, so each iteration has to bring them back to the start;
            // the clock is stopped meanwhile.
            walkers[i]->setPosition(physx::PxExtendedVec3(start.x(), start.y(), start.z()));
        }
        state.ResumeTiming();
        for (int step = 0; step < kWalkSteps; ++step)
            for (physx::PxController* walker : walkers)
                walker->move(physx::PxVec3(0.05f, -0.02f, 0), 0.001f, kStep, filters);
        height = (float)walkers[0]->getPosition().y;
    }
    // Reports the centre height of the first walker after the last step. The Bullet benchmark
    // reports the same figure, so it shows whether both walked the course alike.
    state.counters["height"] = height;
    state.SetItemsProcessed(state.iterations() * kWalkers * kWalkSteps);
    // This scene is shared with the other engine benchmarks, so the controllers, which go with
    // their manager, and the course have to leave it.
    manager->release();
    for (physx::PxRigidStatic* actor : statics)
        actor->release();
}
BENCHMARK(BM_CharacterMoveOrvex)->Name("CharacterMove/Orvex")->Unit(benchmark::kMillisecond);

void BM_CharacterMoveBullet(benchmark::State& state)
{
    PlainBulletAllocation plain;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    // The ghost objects keep their own list of overlapping pairs, and the broadphase fills it only
    // through this callback. Without it the controllers would see no contacts when they push
    // themselves out of the boxes.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    for (const CourseBox& box : Course())
    {
        shapes.emplace_back(new btBoxShape(box.half));
        statics.emplace_back(new btCollisionObject());
        statics.back()->setCollisionShape(shapes.back().get());
        statics.back()->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 0, 1), box.degrees / 180.0f * 3.14159265f), box.centre));
        world.addCollisionObject(statics.back().get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    // One capsule serves all the ghosts and controllers, since its size is the same and they don't
    // change it. As in the kit, 1.4 leaves out the caps.
    btCapsuleShape capsule(0.3f, 1.4f);
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> walkers;
    for (int i = 0; i < kWalkers; ++i)
    {
        ghosts.emplace_back(new btPairCachingGhostObject());
        ghosts.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), WalkerStart(i)));
        ghosts.back()->setCollisionShape(&capsule);
        ghosts.back()->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        // The mask leaves out the character group, so walkers form no pairs with one another and
        // meet only the course.
        world.addCollisionObject(ghosts.back().get(), btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        walkers.emplace_back(new btKinematicCharacterController(ghosts.back().get(), &capsule, 0.3f));
        walkers.back()->setMaxSlope(45.0f / 180.0f * 3.14159265f);
        walkers.back()->setGravity(btVector3(0, -9.81f, 0));
    }
    float height = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kWalkers; ++i)
        {
            walkers[i]->warp(WalkerStart(i));
            // The walk direction is the distance covered per step, not a speed: 5 cm, as in the
            // engine's move. The downward part is missing because this controller works out its
            // fall from the gravity set above.
            walkers[i]->setWalkDirection(btVector3(0.05f, 0, 0));
        }
        broadphase.calculateOverlappingPairs(&dispatcher);
        state.ResumeTiming();
        for (int step = 0; step < kWalkSteps; ++step)
            for (auto& walker : walkers)
            {
                // preStep takes the current position from the ghost, and playerStep then moves on
                // from it, so the order matters. They are called directly, without stepping the
                // world, so only the controllers' work is timed.
                walker->preStep(&world);
                walker->playerStep(&world, kStep);
            }
        height = ghosts[0]->getWorldTransform().getOrigin().y();
    }
    state.counters["height"] = height;
    state.SetItemsProcessed(state.iterations() * kWalkers * kWalkSteps);
    // The ghosts and boxes are local and are destroyed before the world, which must not be left
    // pointing at them.
    for (auto& ghost : ghosts)
        world.removeCollisionObject(ghost.get());
    for (auto& object : statics)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_CharacterMoveBullet)->Name("CharacterMove/Bullet")->Unit(benchmark::kMillisecond);
} // namespace

// ClothStep: a 32 × 32 sheet of 1 m pinned along one edge swinging down onto 4 capsules, one
// simulated second at 120 steps of one solver iteration (stretch, bending and tethers, the
// capsules' collision), through the kit's cloth scene and the manager's cloth step, beside the
// same sheet as a btSoftBody patch (structural and diagonal links, bending links of distance 2,
// one position iteration) among the same capsules as static rigid bodies.
namespace
{
const int kClothSide = 32;
const int kClothSteps = 120;
const float kClothStep = 1.0f / 120;
const float kClothCapsuleRadius = 0.1f;
const float kClothCapsuleHalfLength = 0.3f;
// The capsules' centres; each lies along x.
const Vector3f kClothCapsules[4] = {Vector3f(0.25f, -0.4f, 0.3f), Vector3f(0.75f, -0.5f, 0.4f),
                                    Vector3f(0.3f, -0.7f, 0.7f), Vector3f(0.7f, -0.8f, 0.8f)};

// Row 0 lies at z = 0 and row 31 at z = 1, with 1/31 m (about 3.2 cm) between neighbours. Both
// sheets take their extent from here.
Vector3f SheetPoint(int row, int column)
{
    return Vector3f((float)column / (kClothSide - 1), 0, (float)row / (kClothSide - 1));
}

struct EngineClothSheet
{
    EngineClothSheet()
    {
        std::vector<physx::PxClothParticle> particles;
        std::vector<physx::PxU16> triangles;
        for (int r = 0; r < kClothSide; ++r)
            for (int c = 0; c < kClothSide; ++c)
            {
                const Vector3f p = SheetPoint(r, c);
                // An inverse weight of 0 means infinite mass: the solver can't move row 0, and the
                // sheet hangs from it.
                particles.push_back(physx::PxClothParticle(physx::PxVec3(p.x, p.y, p.z), r == 0 ? 0.0f : 1.0f));
            }
        for (int r = 0; r + 1 < kClothSide; ++r)
            for (int c = 0; c + 1 < kClothSide; ++c)
            {
                // The corners of one cell. For the first cell a, b, d, e are 0, 1, 32, 33 and the
                // triangles (0, 32, 1) and (1, 32, 33). The 1,024 particles fit 16-bit indices.
                const physx::PxU16 a = (physx::PxU16)(r * kClothSide + c), b = (physx::PxU16)(a + 1),
                                   d = (physx::PxU16)(a + kClothSide), e = (physx::PxU16)(d + 1);
                for (physx::PxU16 i : {a, d, b, b, d, e})
                    triangles.push_back(i);
            }
        physx::PxClothMeshDesc desc;
        // Positions and inverse weights are read out of the same particle array, with the
        // particle's size as stride, so the array must stay as it is until the fabric has been
        // made.
        desc.points.data = &particles[0].pos;
        desc.points.stride = sizeof(physx::PxClothParticle);
        desc.points.count = (physx::PxU32)particles.size();
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(physx::PxClothParticle);
        desc.invMasses.count = (physx::PxU32)particles.size();
        desc.triangles.data = triangles.data();
        // Three 16-bit indices take 6 bytes; this and the index flag below have to change
        // together.
        desc.triangles.stride = 6;
        desc.triangles.count = (physx::PxU32)(triangles.size() / 3);
        desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
        physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*GetDynamicsSDK(), desc, physx::PxVec3(0, -1, 0));
        cloth = GetDynamicsSDK()->createCloth(physx::PxTransform(), *fabric, particles.data(), 0);
        // The cloth holds its own reference to the fabric, so dropping this one leaves the fabric
        // alive until the cloth is released.
        fabric->release();
        std::vector<physx::PxClothCollisionSphere> spheres;
        for (const Vector3f& c : kClothCapsules)
        {
            // Two spheres for each capsule, at the ends of its axis. The first capsule, centred at
            // x = 0.25, gets spheres at -0.05 and 0.55.
            spheres.push_back(physx::PxClothCollisionSphere(physx::PxVec3(c.x - kClothCapsuleHalfLength, c.y, c.z),
                                                            kClothCapsuleRadius));
            spheres.push_back(physx::PxClothCollisionSphere(physx::PxVec3(c.x + kClothCapsuleHalfLength, c.y, c.z),
                                                            kClothCapsuleRadius));
        }
        cloth->setCollisionSpheres(spheres.data(), (physx::PxU32)spheres.size());
        for (physx::PxU32 i = 0; i < 4; ++i)
            cloth->addCollisionCapsule(2 * i, 2 * i + 1);
        cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, physx::PxClothStretchConfig(1));
        cloth->setTetherConfig(physx::PxClothTetherConfig(1, 1));
        cloth->setSolverFrequency(120);
        cloth->setFrictionCoefficient(0.5f);
        Engine().GetClothingScene()->addActor(*cloth);
    }
    ~EngineClothSheet() { cloth->release(); }
    physx::PxCloth* cloth;
};

void BM_ClothStepOrvex(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sheet must start flat in every iteration, so a new one is made untimed; its
        // destructor releases the cloth before the next one is added.
        std::unique_ptr<EngineClothSheet> sheet(new EngineClothSheet());
        state.ResumeTiming();
        for (int step = 0; step < kClothSteps; ++step)
            manager.SimulateClothingSceneStep(manager.GetClothingScene(), kClothStep);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    // An item is one step of the whole sheet, not of one particle.
    state.SetItemsProcessed(state.iterations() * (int64_t)kClothSteps);
}
BENCHMARK(BM_ClothStepOrvex)->Name("ClothStep/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

struct BulletClothSheet
{
    BulletClothSheet()
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
        , capsule(kClothCapsuleRadius, 2 * kClothCapsuleHalfLength)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        info.m_broadphase = &broadphase;
        info.m_dispatcher = &dispatcher;
        // Soft bodies take gravity from this structure and not from the world's setting above, so
        // it has to be given in both places.
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.m_sparsesdf.Initialize();
        for (const Vector3f& c : kClothCapsules)
        {
            statics.emplace_back(new btRigidBody(0, nullptr, &capsule));
            statics.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            statics.back()->setFriction(0.5f);
            world.addRigidBody(statics.back().get());
        }
        const Vector3f far = SheetPoint(kClothSide - 1, kClothSide - 1);
        // The first two corners run along x at z = 0, so nodes 0 to 31 are the row at z = 0, the
        // ones pinned below. The 0 asks the helper to pin no corners itself, and true adds the
        // diagonal links.
        sheet = btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(far.x, 0, 0), btVector3(0, 0, far.z),
                                               btVector3(far.x, 0, far.z), kClothSide, kClothSide, 0, true);
        sheet->generateBendingConstraints(2);
        sheet->m_cfg.piterations = 1;
        sheet->m_cfg.kDF = 0.5f;
        // 1,024 nodes at 0.01 each give 10.24. Set before the pinning, this leaves each free node
        // at 0.01; set afterwards, the same total would be spread over only the 992 free ones.
        sheet->setTotalMass((btScalar)(kClothSide * kClothSide) * 0.01f);
        // The patch's first row (z = 0) is pinned.
        for (int c = 0; c < kClothSide; ++c)
            sheet->setMass(c, 0);
        world.addSoftBody(sheet);
    }
    // The sheet is a raw pointer owned here, so it is removed from the world and then deleted. The
    // capsules' bodies are taken out too, because their vector is destroyed before the world is.
    ~BulletClothSheet()
    {
        world.removeSoftBody(sheet);
        delete sheet;
        for (auto& body : statics)
            world.removeRigidBody(body.get());
    }
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world;
    btCapsuleShapeX capsule;
    std::vector<std::unique_ptr<btRigidBody>> statics;
    btSoftBody* sheet;
};

void BM_ClothStepBulletSoftBody(benchmark::State& state)
{
    PlainBulletAllocation plain;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<BulletClothSheet> sheet(new BulletClothSheet());
        state.ResumeTiming();
        // With no sub-steps allowed each call is one step of exactly 1/120 s, and 120 of them make
        // the simulated second.
        for (int step = 0; step < kClothSteps; ++step)
            sheet->world.stepSimulation(kClothStep, 0, kClothStep);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kClothSteps);
}
BENCHMARK(BM_ClothStepBulletSoftBody)->Name("ClothStep/BulletSoftBody")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
