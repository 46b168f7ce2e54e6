#pragma once

// Velocity over lifetime: per-axis curves of the normalized age added to the animated velocity,
// which the initial module clears every step, so the contribution never accumulates.

#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveModules.h"

class MinMaxAABB;

class VelocityModule : public ParticleSystemAxesModule
{
    ORVEX_PARTICLE_MODULE(VelocityModule)
    VelocityModule()
        : ParticleSystemAxesModule()
    {
    }
    virtual ~VelocityModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;
    // Every particle moved by the integral of the curves over its age.
    void UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    // The displacements the curves can give within maxLifetime, in the emitter's space.
    void CalculateProceduralBounds(MinMaxAABB& out, const Matrix4x4f& localToWorld, float maxLifetime) const;

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        transfer.Align();
    }
};
