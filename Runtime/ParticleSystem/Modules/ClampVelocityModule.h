#pragma once

// Limit velocity over lifetime: the total velocity (own plus animated) pulled towards a speed
// limit, or each component towards its own limit, by the fraction dampen of the excess. Only the
// particle's own velocity is written, so the total comes out at the limited value.

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ClampVelocityModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ClampVelocityModule)
    ClampVelocityModule()
        : ParticleSystemModule(false)
        , m_InWorldSpace(false)
        , m_SeparateAxis(false)
        , m_Dampen(1.0f)
    {
    }
    virtual ~ClampVelocityModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;

    MinMaxCurve& GetXCurve() { return m_X; }
    MinMaxCurve& GetYCurve() { return m_Y; }
    MinMaxCurve& GetZCurve() { return m_Z; }
    MinMaxCurve& GetMagnitude() { return m_Magnitude; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }
    bool GetSeparateAxis() const { return m_SeparateAxis; }
    void SetSeparateAxis(bool value) { m_SeparateAxis = value; }
    float GetDampen() const { return m_Dampen; }
    void SetDampen(float value) { m_Dampen = value; }

    // Limits of at least 0 (with their polynomials refitted), dampen in [0, 1].
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_Magnitude, "magnitude");
        transfer.Transfer(m_SeparateAxis, "separateAxis");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(m_Dampen, "dampen");
    }

  private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_Magnitude;
    bool m_InWorldSpace;
    bool m_SeparateAxis;
    float m_Dampen;
};
