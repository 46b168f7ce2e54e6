#pragma once
// The physics benchmarks' pile: unit boxes (rigid body and box collider on game objects) in a
// square grid 1.5 apart above a static floor, and the same boxes, floor, margins, friction,
// damping, sleep speeds and solver iterations in a btDiscreteDynamicsWorld built by hand.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace physicspile
{
const int kSteps = 150;
const float kStep = 0.02f;
const int kSolverIterations = 30; // the kit's scene count
const float kFriction = 0.6f;     // the default material's, averaged with itself
const float kAngularDamping = 0.05f;
const float kSleepSpeed = 0.1f; // the default sleep threshold 0.005 as a speed

template <class T> T& Add(Orvex::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    component->Reset();
    Orvex::GameObject::AddComponentInternal(gameObject, *component);
    component->AwakeFromLoad(kAwakeFromLoadDefault);
    return *component;
}

inline Orvex::GameObject& NewObject(const Vector3f& position)
{
    Orvex::GameObject& gameObject = CreateGameObject("Box", "Transform", nullptr);
    gameObject.QueryComponentTransform()->SetPosition(position);
    return gameObject;
}

// The i-th of n boxes: a square grid 1.5 apart, 2 above the floor.
inline Vector3f GridPosition(int i, int n)
{
    const int side = (int)std::ceil(std::sqrt((double)n));
    return Vector3f((float)(i % side) * 1.5f, 1.0f + (float)((i / side) % 2) * 0.25f, (float)(i / side) * 1.5f);
}

inline float FloorHalfWidth(int n)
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

// Bullet's side, built as a user of Bullet would: the floor a static box, the bodies sharing one
// box shape, or with ownShapes each body with a box shape of its own made with it, as each of the
// engine's box colliders has (its size is its own).
struct BulletStage
{
    explicit BulletStage(int n, bool ownShapes = false)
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
            btBoxShape* shape = &boxShape;
            if (ownShapes)
            {
                shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
                shape = shapes.back().get();
            }
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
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
    std::vector<std::unique_ptr<btBoxShape>> shapes; // with ownShapes; outlive the bodies
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};
} // namespace physicspile
