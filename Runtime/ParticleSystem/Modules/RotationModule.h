#pragma once

// Angular speed over lifetime and by speed, added to the particles' rotational speed (which the
// initial module clears every step); the lifetime form also has a closed form for the procedural
// simulation. A store without rotational speed is left alone by the steps.

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class RotationModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(RotationModule)
    RotationModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~RotationModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;
    // rotation += startLifetime times the curve's integral over the age, for every particle.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles) const;

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "curve");
    }

  private:
    MinMaxCurve m_Curve;
};

class RotationBySpeedModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(RotationBySpeedModule)
    RotationBySpeedModule()
        : ParticleSystemModule(false)
        , m_Range(0.0f, 1.0f)
    {
    }
    virtual ~RotationBySpeedModule() {}

    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const;

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }
    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

    // The range spans at least 0.001, by raising its end.
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_Range, "range", kParticleVectorMetaFlag);
    }

  private:
    MinMaxCurve m_Curve;
    Vector2f m_Range;
};
