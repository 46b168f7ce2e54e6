#pragma once

// Size over lifetime and size by speed: the curve's value multiplied into each particle's size in
// the per-draw arrays; a negative value gives size 0.

#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveModules.h"

class SizeModule : public ParticleSystemCurveModule
{
    ORVEX_PARTICLE_MODULE(SizeModule)
    SizeModule() {}
    virtual ~SizeModule() {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                size_t toIndex) const;

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TransferCurve(transfer); }
};

class SizeBySpeedModule : public ParticleSystemSpeedCurveModule
{
    ORVEX_PARTICLE_MODULE(SizeBySpeedModule)
    SizeBySpeedModule() {}
    virtual ~SizeBySpeedModule() {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                size_t toIndex) const;

    // The range spans at least 0.001, by lowering its start.
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferCurveAndRange(transfer);
    }
};
