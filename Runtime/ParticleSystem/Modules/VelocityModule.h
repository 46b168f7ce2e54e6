#pragma once

// Velocity over lifetime: per-axis curves of the normalized age added to the animated velocity,
// which the initial module clears every step, so the contribution never accumulates.

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class MinMaxAABB;

class VelocityModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(VelocityModule)
    VelocityModule()
        : ParticleSystemModule(false)
        , m_InWorldSpace(false)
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

    MinMaxCurve& GetXCurve() { return m_X; }
    MinMaxCurve& GetYCurve() { return m_Y; }
    MinMaxCurve& GetZCurve() { return m_Z; }
    const MinMaxCurve& GetXCurve() const { return m_X; }
    const MinMaxCurve& GetYCurve() const { return m_Y; }
    const MinMaxCurve& GetZCurve() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Align();
    }

  private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace;
};
