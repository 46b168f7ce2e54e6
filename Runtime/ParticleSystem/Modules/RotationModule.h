#pragma once

// Angular speed over lifetime and by speed, added to the particles' rotational speed (which the
// initial module clears every step); the lifetime form also has a closed form for the procedural
// simulation. A store without rotational speed is left alone by the steps.

#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveModules.h"

class RotationModule : public ParticleSystemCurveModule
{
    ORVEX_PARTICLE_MODULE(RotationModule)
    RotationModule() {}
    virtual ~RotationModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;
    // rotation += startLifetime times the curve's integral over the age, for every particle.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles) const;

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TransferCurve(transfer); }
};

class RotationBySpeedModule : public ParticleSystemSpeedCurveModule
{
    ORVEX_PARTICLE_MODULE(RotationBySpeedModule)
    RotationBySpeedModule() {}
    virtual ~RotationBySpeedModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;

    // The range spans at least 0.001, by raising its end.
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCurveAndRange(transfer);
    }
};
