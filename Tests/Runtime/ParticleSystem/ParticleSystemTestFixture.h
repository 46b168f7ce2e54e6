#pragma once

// Particle systems and renderers on game objects over the registered classes, with the classes'
// message handlers installed as engine start does, outside play mode unless a test says otherwise.
// The manager's list is empty before and after.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

class ParticleSystemFixture : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        RegisteredClassesTest::TearDown();
        EXPECT_TRUE(ParticleSystem::GetActiveEmitters().empty());
    }

    // A game object with a system (and its renderer when asked), under parent when given. The
    // system is added as a loaded one is, without the reset that adds a renderer.
    static ParticleSystem& NewSystem(bool withRenderer, ParticleSystem* parent = nullptr,
                                     const char* name = "Sparks")
    {
        Orvex::GameObject& go =
            CreateGameObject(name, "Transform", withRenderer ? "ParticleSystemRenderer" : nullptr, nullptr);
        ParticleSystem& system =
            *static_cast<ParticleSystem*>(ProduceNew(ParticleSystem::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(go, system);
        // Particles start at the emitter heading along its z axis unless a test turns a shape on.
        system.GetShapeModule().SetEnabled(false);
        system.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        if (parent != nullptr)
            TransformOf(go).SetParent(&TransformOf(parent->GetGameObject()));
        return system;
    }
    static Transform& TransformOf(Orvex::GameObject& go) { return *go.QueryComponentTransform(); }
    static Transform& TransformOf(ParticleSystem& system) { return TransformOf(system.GetGameObject()); }
    // n live particles at the given positions' x (y, z zero), size 1.
    static void AddParticles(ParticleSystem& system, std::initializer_list<float> xs)
    {
        for (float x : xs)
        {
            ParticleSystemParticle p = {};
            p.position = Vector3f(x, 0.0f, 0.0f);
            p.size = 1.0f;
            p.lifetime = p.startLifetime = 1.0f;
            system.GetParticles().AddParticle(&p);
        }
    }

    bool m_WasPlaying = false;
};
