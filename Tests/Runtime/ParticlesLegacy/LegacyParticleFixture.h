#pragma once

// Legacy particle components on game objects over the registered classes and a time manager whose
// frame delta the test sets; outside play mode unless a test says otherwise. The generators start
// from their seeds in every test.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

class LegacyParticleFixture : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false);
        GlobalCallbacks::Get().didLoadLevel.Invoke();
        SetDeltaTime(1.0f / 60.0f);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        TimeManagerFixture::TearDown();
    }
    void SetDeltaTime(float dt) { m_Time->SetDeltaTimeHack(dt); }

    // A game object with the named emitter class and the other named components.
    template <class Emitter = EllipsoidParticleEmitter>
    Emitter& NewEmitter(const char* second = nullptr, const char* third = nullptr, const char* fourth = nullptr)
    {
        Orvex::GameObject& go =
            CreateGameObject("Legacy", "Transform", Emitter::GetClassStringStatic(), second, third, fourth, nullptr);
        return *static_cast<Emitter*>(go.QueryComponentImplementation(Emitter::GetClassIDStatic()));
    }
    template <class T> static T& Get(ParticleEmitter& emitter)
    {
        return *static_cast<T*>(emitter.GetGameObject().QueryComponentImplementation(T::GetClassIDStatic()));
    }
    static Transform& TransformOf(ParticleEmitter& emitter) { return *emitter.GetGameObject().QueryComponentTransform(); }
    // A still particle at x, size 1, living e seconds.
    static Particle MakeParticle(const Vector3f& position, const Vector3f& velocity = Vector3f::zero, float energy = 1.0f)
    {
        Particle p = {};
        p.position = position;
        p.velocity = velocity;
        p.size = 1.0f;
        p.energy = p.startEnergy = energy;
        p.color = ColorRGBA32(255, 255, 255, 255);
        return p;
    }

    static int CountErrorsContaining(const std::string& text)
    {
        int count = 0;
        for (const std::string& error : s_Errors)
            count += error.find(text) != std::string::npos;
        return count;
    }

    bool m_WasPlaying = false;
};
