#pragma once

// The 2D world as engine start leaves it: classes registered, the module's manager installed,
// then the world created by the settings class, a Physics2DSettings in slot 16 and a time manager
// with a 0.02 s fixed step.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

void InitializeModule_Physics2D();
void CleanupModule_Physics2D();

class Physics2DFixture : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        // The module initialises before the classes do: the world then captures the manager.
        // Transform messages reach the rigid bodies.
        InitializeModule_Physics2D();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        RegisterTestMessages();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Settings = static_cast<Physics2DSettings*>(ProduceNew(Physics2DSettings::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_Settings);
        m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // Objects go while the world exists, then the world, then the manager.
        TimeManagerFixture::TearDown();
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }

    // Handlers a test adds before the message matrix is built.
    virtual void RegisterTestMessages() {}

    // A game object with a Rigidbody2D at (x, y).
    Rigidbody2D& MakeBody(const char* name, float x, float y)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(x, y, 0.0f));
        AddComponent(go, "Rigidbody2D", nullptr);
        return *go.QueryComponent<Rigidbody2D>();
    }
    static Transform& TransformOf(Rigidbody2D& body)
    {
        return *body.GetGameObject().QueryComponentTransform();
    }
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetPhysicsManager2D()->FixedUpdate();
    }

    Physics2DSettings* m_Settings = nullptr;
};
