#pragma once

// External forces: the scene's wind zones push the particles. The zones are copied once per frame
// on the main thread into the state (AllocateAndCache), read by the simulation steps, which may run
// on a job (Update), and freed after them (FreeCache); the multiplier scales every zone's force.

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// One wind zone as the steps see it.
struct ParticleSystemExternalCachedForce
{
    Vector3f position;
    Vector3f direction; // the zone's forward axis with its scale, not normalised
    int mode;           // 0 directional, 1 sphere
    float radius;
    float strength; // the pulsing main strength
};

// The zone's pulsing strength at time seconds since the level was loaded.
float CalculateWindStrength(float main, float pulseMagnitude, float pulseFrequency, double time);

// velocity += towards the centre × force × (1 − k²) × dt, k the distance over the radius.
void ApplyRadialForce(ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const Vector3f& centre,
                      float radius, float force, float dt);
// velocity += direction × force × dt; position and radius are not used.
void ApplyDirectionalForce(ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex,
                           const Vector3f& position, const Vector3f& direction, float radius, float force, float dt);

class ExternalForcesModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ExternalForcesModule)
    ExternalForcesModule()
        : ParticleSystemModule(false)
        , m_Multiplier(1.0f)
    {
    }
    virtual ~ExternalForcesModule() {}

    // Main thread, before the steps: the active zones into the state.
    void AllocateAndCache(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state);
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt) const;
    // Main thread, after the steps, every frame.
    static void FreeCache(ParticleSystemState& state);

    float GetMultiplier() const { return m_Multiplier; }
    void SetMultiplier(float value) { m_Multiplier = value; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Multiplier, "multiplier");
    }

  private:
    float m_Multiplier;
};
