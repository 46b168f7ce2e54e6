#pragma once

// Size over lifetime and size by speed: the curve's value multiplied into each particle's size in
// the per-draw arrays; a negative value gives size 0.

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class SizeModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(SizeModule)
    SizeModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~SizeModule() {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                size_t toIndex) const;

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

class SizeBySpeedModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(SizeBySpeedModule)
    SizeBySpeedModule()
        : ParticleSystemModule(false)
        , m_Range(0.0f, 1.0f)
    {
    }
    virtual ~SizeBySpeedModule() {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                size_t toIndex) const;

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }
    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

    // The range spans at least 0.001, by lowering its start.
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
