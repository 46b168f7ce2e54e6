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
inline std::vector<Orvex::GameObject*> MakePile()
{
    std::vector<Orvex::GameObject*> objects;
    objects.push_back(&MakeBox("Ground", Vector2f(0.0f, -0.5f), Vector2f(20.0f, 1.0f), false));
    for (int i = 0; i < kBoxes; ++i)
        objects.push_back(&MakeBox("Box", BoxPosition(i), Vector2f(kSide, kSide), true));
    return objects;
}
} // namespace Physics2DPile
