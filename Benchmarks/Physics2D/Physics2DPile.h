#pragma once

// The 2D benchmarks' engine and pile: the engine started as the player starts it (the 2D world, a
// time manager with a 0.02 s step, the 2D settings, every game object a receiver of the six 2D
// messages through a native handler that does nothing), and 1,000 boxes of 0.5 m in 20 columns
// above a static ground box.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <memory>
#include <vector>

void InitializeModule_Physics2D();

namespace Physics2DPile
{
const int kBoxes = 1000;
const int kColumns = 20;
const float kSide = 0.5f;
const int kSettleSteps = 300;

inline Vector2f BoxPosition(int i)
{
    const int column = i % kColumns, row = i / kColumns;
    return Vector2f(((float)column - (kColumns - 1) * 0.5f) * 0.6f, 0.5f + (float)row * 0.6f);
}

inline void IgnoreMessage(void*, int, MessageData&) {}

inline void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    BaseObjectManager::StaticInitialize();
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    InstallPhysics2DModule();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    InitializeModule_Physics2D();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    for (const MessageIdentifier* message : {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D,
                                             &kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D})
        Orvex::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), *message, IgnoreMessage,
                                                  message->parameterClassId);
    Orvex::GameObject::InitializeMessageHandlers();
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
}

inline Orvex::GameObject& MakeBox(const char* name, const Vector2f& position, const Vector2f& size, bool dynamic)
{
    Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.QueryComponentTransform()->SetPosition(Vector3f(position.x, position.y, 0.0f));
    if (dynamic)
        AddComponent(go, Rigidbody2D::GetClassIDStatic(), nullptr, nullptr);
    AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, nullptr);
    go.QueryComponent<BoxCollider2D>()->SetSize(size);
    return go;
}

// The ground and the boxes through the engine, not yet stepped.
inline std::vector<Orvex::GameObject*> MakePile(int boxes = kBoxes)
{
    std::vector<Orvex::GameObject*> objects;
    objects.push_back(&MakeBox("Ground", Vector2f(0.0f, -0.5f), Vector2f(20.0f, 1.0f), false));
    for (int i = 0; i < boxes; ++i)
        objects.push_back(&MakeBox("Box", BoxPosition(i), Vector2f(kSide, kSide), true));
    return objects;
}

// The same ground and boxes made directly in the same Box2D build, with the engine's tuning values
// and iteration counts; each step reads every pose back.
struct Box2DPile
{
    Box2DPile(const Physics2DSettings& settings, int boxes, b2ContactListener* listener)
        : world(new b2World(b2Vec2(settings.GetGravity().x, settings.GetGravity().y)))
        , velocityIterations(settings.GetVelocityIterations())
        , positionIterations(settings.GetPositionIterations())
    {
        world->SetContactListener(listener);
        b2BodyDef groundDef;
        groundDef.position.Set(0.0f, -0.5f);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(10.0f, 0.5f);
        world->CreateBody(&groundDef)->CreateFixture(&groundShape, 0.0f);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(kSide * 0.5f, kSide * 0.5f);
        for (int i = 0; i < boxes; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(BoxPosition(i).x, BoxPosition(i).y);
            b2Body* body = world->CreateBody(&def);
            b2FixtureDef fixture;
            fixture.shape = &boxShape;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
            // The rigid body's mass of 1, as the engine's mass rule gives it.
            b2MassData mass;
            body->GetMassData(&mass);
            mass.I /= mass.mass;
            mass.mass = 1.0f;
            body->SetMassData(&mass);
            bodies.push_back(body);
        }
        poses.resize(bodies.size());
    }
    void Step(float dt)
    {
        world->Step(dt, velocityIterations, positionIterations);
        for (size_t i = 0; i < bodies.size(); ++i)
            poses[i] = bodies[i]->GetTransform();
    }
    std::unique_ptr<b2World> world;
    int velocityIterations, positionIterations;
    std::vector<b2Body*> bodies;
    std::vector<b2Transform> poses;
};
} // namespace Physics2DPile
