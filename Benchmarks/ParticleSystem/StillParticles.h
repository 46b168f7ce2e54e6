#pragma once
// The particle benchmarks' systems: a system on a game object of its own holding live particles
// that move at a constant velocity with no gravity and never die, emission off; and the plain loop
// doing the manager's arithmetic over one store (position += velocity x dt, lifetime -= dt, the
// kill test, the bounds).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cfloat>

namespace benchsupport
{
// System s of particles live ones, playing.
inline ParticleSystem& MakeStillParticleSystem(int s, int particles)
{
    Orvex::GameObject& go = CreateGameObject("Particles", "Transform", nullptr);
    ParticleSystem& system = *static_cast<ParticleSystem*>(
        Object::Produce(ParticleSystem::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    Orvex::GameObject::AddComponentInternal(go, system);
    system.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    system.SetEnableEmission(false);
    system.SetMaxNumParticles(particles);
    ParticleSystemParticles& p = system.GetParticles();
    p.array_resize(particles);
    for (int i = 0; i < particles; ++i)
    {
        p.position[i] = Vector3f((float)i, (float)s, 0.0f);
        p.velocity[i] = Vector3f(0.1f, 0.2f, 0.3f);
        p.animatedVelocity[i] = Vector3f::zero;
        p.lifetime[i] = p.startLifetime[i] = 1e6f;
        p.size[i] = 1.0f;
    }
    system.Play();
    return system;
}

// The plain loop's arithmetic for one system's store. Without enclosing, the particles are not
// enclosed one by one (as the manager's update predicts these systems' bounds from their settings)
// and the box comes back empty.
inline MinMaxAABB PlainParticleStep(ParticleSystemParticles& p, float dt, bool enclose = true)
{
    size_t count = p.array_size();
    for (size_t i = 0; i < count;)
    {
        p.lifetime[i] -= dt;
        if (p.lifetime[i] < 0.0f)
        {
            p.element_assign(i, --count);
            continue;
        }
        ++i;
    }
    MinMaxAABB box(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), Vector3f(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    if (!enclose)
    {
        for (size_t i = 0; i < count; ++i)
            p.position[i] += (p.velocity[i] + p.animatedVelocity[i]) * dt;
        return box;
    }
    for (size_t i = 0; i < count; ++i)
    {
        p.position[i] += (p.velocity[i] + p.animatedVelocity[i]) * dt;
        box.Encapsulate(p.position[i]);
    }
    return box;
}
} // namespace benchsupport
