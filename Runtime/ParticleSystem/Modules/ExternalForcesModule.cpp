/*
 * Turns wind zones into velocity changes on particles. AllocateAndCache first drops any earlier
 * cache, then flattens each zone that has a transform into a plain record, with its pulsing
 * strength already worked out for this moment. Update reads only those records and the state,
 * moves each zone into simulation space and hands it to the radial or directional helper. The
 * cache pointer and its count live in the particle system state, and FreeCache resets both
 * together.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Terrain/WindZone.h"

#include <cmath>

// The three cosines sum to at most 3, and 0.333 brings that back to about 1, so the result swings
// around main by roughly the pulse magnitude. At time 0 with main 2 and magnitude 0.5 it is about
// 3.
float CalculateWindStrength(float main, float pulseMagnitude, float pulseFrequency, double time)
{
    const float phase = pulseFrequency * ((float)time * 3.1415927f);
    const float pulse = std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase);
    return (pulse * 0.333f * pulseMagnitude + 1.0f) * main;
}

void ApplyRadialForce(ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const Vector3f& centre,
                      float radius, float force, float dt)
{
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const Vector3f d = centre - particles.position[i];
        const float dist = Magnitude(d);
        // A particle sitting on the centre has no direction to be pulled in; the zero vector
        // avoids dividing by a zero distance.
        const Vector3f direction = dist > Vector3f::epsilon ? d / dist : Vector3f::zero;
        float k = dist / radius;
        // Beyond the radius k is held at 1, which makes the force zero rather than negative.
        // Halfway out, k is 0.5 and the particle gets 0.75 of the force.
        k = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
        particles.velocity[i] += direction * (force * (1.0f - k * k) * dt);
    }
}

void ApplyDirectionalForce(ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const Vector3f&,
                           const Vector3f& direction, float, float force, float dt)
{
    // The push is the same wherever a particle is, so it is computed once for the whole range.
    const Vector3f delta = direction * (force * dt);
    for (size_t i = fromIndex; i < toIndex; ++i)
        particles.velocity[i] += delta;
}

void ExternalForcesModule::AllocateAndCache(const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    // A cache left from an earlier call is released here, since the pointer is overwritten below.
    FreeCache(state);
    const dynamic_array<WindZone*>& zones = WindManager::GetInstance().GetList();
    if (zones.empty())
        return;
    const double time = GetGameTime().timeSinceLevelLoad;
    // Sized for every zone in the list; zones skipped below leave unused room at the end, so
    // readers must go by the count and not by the allocation.
    ParticleSystemExternalCachedForce* cache = static_cast<ParticleSystemExternalCachedForce*>(
        ORVEX_MALLOC_ALIGNED(kMemTempAlloc, zones.size() * sizeof(ParticleSystemExternalCachedForce), 16));
    int count = 0;
    for (WindZone* zone : zones)
    {
        Transform* transform = zone->GetGameObjectPtr() != nullptr ? zone->GetGameObjectPtr()->QueryComponentTransform() : nullptr;
        if (transform == nullptr)
            continue;
        ParticleSystemExternalCachedForce& record = cache[count++];
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        record.position = transform->GetPosition();
        record.direction = matrix.GetAxisZ();
        record.mode = zone->m_Mode;
        record.radius = zone->m_Radius;
        record.strength =
            CalculateWindStrength(zone->m_WindMain, zone->m_WindPulseMagnitude, zone->m_WindPulseFrequency, time);
    }
    state.externalForcesCache = cache;
    state.externalForcesCacheCount = count;
}

void ExternalForcesModule::FreeCache(ParticleSystemState& state)
{
    // Every system comes here every frame: one without a cache is left unwritten.
    if (state.externalForcesCache == nullptr && state.externalForcesCacheCount == 0)
        return;
    if (state.externalForcesCache != nullptr)
        ORVEX_FREE(kMemTempAlloc, state.externalForcesCache);
    // Clearing both fields makes a second call return early instead of freeing the same block
    // again.
    state.externalForcesCache = nullptr;
    state.externalForcesCacheCount = 0;
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex,
                                  float dt) const
{
    const int count = state.externalForcesCacheCount;
    if (count == 0)
        return;
    // Zones are in world space; a local simulation takes them into its own.
    Matrix4x4f toSimulation;
    toSimulation.SetIdentity();
    if (settings.moveWithTransform)
        Matrix4x4f::Invert_Full(state.localToWorld, toSimulation);
    // The box only rejects whole spheres that miss the particles; the falloff in ApplyRadialForce
    // still decides for each particle. Centre and box have to be in the same space for this test.
    const AABB bounds(state.minMaxAABB);
    const ParticleSystemExternalCachedForce* cache =
        static_cast<const ParticleSystemExternalCachedForce*>(state.externalForcesCache);
    for (int z = 0; z < count; ++z)
    {
        const ParticleSystemExternalCachedForce& zone = cache[z];
        const float force = zone.strength * m_Multiplier;
        // A zone whose mode is neither 1 nor 0 has no effect.
        if (zone.mode == 1)
        {
            const Vector3f centre = toSimulation.MultiplyPoint3(zone.position);
            if (IntersectAABBSphere(bounds, Sphere(centre, zone.radius)))
                ApplyRadialForce(particles, fromIndex, toIndex, centre, zone.radius, force, dt);
        }
        else if (zone.mode == 0)
            ApplyDirectionalForce(particles, fromIndex, toIndex, zone.position,
                                  toSimulation.MultiplyVector3(zone.direction), zone.radius, force, dt);
    }
}
