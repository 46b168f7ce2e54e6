#pragma once

// Colour over lifetime and colour by speed: the gradient's colour multiplied into each particle's
// colour in the per-draw arrays, so nothing accumulates from frame to frame.

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// The colour between the two gradient tables at t, from min to max by the random byte.
ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& optimized, float t, UInt32 randomByte);
// One optimized table at t; opaque white with fewer than two keys.
UInt32 EvaluateOptimizedGradient(const OptimizedGradient& gradient, float t);

class ColorModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ColorModule)
    ColorModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~ColorModule() {}

    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t fromIndex,
                size_t toIndex) const;

    MinMaxGradient& GetGradient() { return m_Gradient; }
    const MinMaxGradient& GetGradient() const { return m_Gradient; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
    }

  private:
    MinMaxGradient m_Gradient;
};

class ColorBySpeedModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ColorBySpeedModule)
    ColorBySpeedModule()
        : ParticleSystemModule(false)
        , m_Range(0.0f, 1.0f)
    {
    }
    virtual ~ColorBySpeedModule() {}

    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t fromIndex,
                size_t toIndex) const;

    MinMaxGradient& GetGradient() { return m_Gradient; }
    const MinMaxGradient& GetGradient() const { return m_Gradient; }
    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

    // The range spans at least 0.001, by lowering its start.
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
        transfer.Transfer(m_Range, "range", kParticleVectorMetaFlag);
    }

  private:
    MinMaxGradient m_Gradient;
    Vector2f m_Range;
};
