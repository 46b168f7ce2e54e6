#pragma once

// The per-particle loops the curve-driven modules share: one loop per evaluation mode, chosen once
// per call, so that no particle tests the curves' states. The caller supplies the parameter of a
// particle (its normalized age or its mapped speed) and what to do with the value.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

// 0 at birth, 1 at death.
inline float NormalizedAge(const ParticleSystemParticles& particles, size_t i)
{
    return (particles.startLifetime[i] - particles.lifetime[i]) / particles.startLifetime[i];
}

struct NormalizedAgeParameter
{
    const ParticleSystemParticles& particles;
    float operator()(size_t i) const { return NormalizedAge(particles, i); }
};

// The total speed mapped through a range to [0, 1].
struct SpeedParameter
{
    SpeedParameter(const ParticleSystemParticles& p, const Vector2f& range)
        : particles(p)
        , offsetScale(CalculateInverseLerpOffsetScale(range))
    {
    }
    float operator()(size_t i) const
    {
        const float s = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float t = s * offsetScale.x + offsetScale.y;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    const ParticleSystemParticles& particles;
    Vector2f offsetScale;
};

// A speed range keeps a gap of 0.001: the colour and size modules lower its start, the rotation
// module raises its end.
const float kMinSpeedRangeGap = 0.001f;
inline void ClampSpeedRangeStart(Vector2f& range)
{
    const float start = range.y - kMinSpeedRangeGap;
    range.x = range.x < start ? range.x : start;
}
inline void ClampSpeedRangeEnd(Vector2f& range)
{
    const float end = range.x + kMinSpeedRangeGap;
    range.y = range.y > end ? range.y : end;
}

template <ParticleSystemCurveEvalMode mode, class Parameter, class Apply>
inline void CurveLoop(const MinMaxCurve& curve, const ParticleSystemParticles& particles, size_t from,
                      size_t to, ParticleRandomStream stream, const Parameter& parameter, const Apply& apply)
{
    const UInt32* seeds = particles.randomSeed.data();
    for (size_t i = from; i < to; ++i)
    {
        if (mode == kEvalScalar)
        {
            apply(i, curve.scalar);
            continue;
        }
        const float t = parameter(i);
        const float r = mode == kEvalOptimized ? 0.0f : ParticleRandomFloat(seeds[i], stream);
        apply(i, EvaluateInMode<mode>(curve, t, r));
    }
}

template <class Parameter, class Apply>
inline void CurveLoop(const MinMaxCurve& curve, const ParticleSystemParticles& particles, size_t from,
                      size_t to, ParticleRandomStream stream, const Parameter& parameter, const Apply& apply)
{
    switch (GetEvalMode(curve))
    {
    case kEvalScalar:
        CurveLoop<kEvalScalar>(curve, particles, from, to, stream, parameter, apply);
        break;
    case kEvalOptimized:
        CurveLoop<kEvalOptimized>(curve, particles, from, to, stream, parameter, apply);
        break;
    case kEvalOptimizedMinMax:
        CurveLoop<kEvalOptimizedMinMax>(curve, particles, from, to, stream, parameter, apply);
        break;
    default:
        CurveLoop<kEvalSlow>(curve, particles, from, to, stream, parameter, apply);
        break;
    }
}

// Three axes over the normalized age; the axes' draws are the first three of the stream.
template <ParticleSystemCurveEvalMode mode, class Apply>
inline void CurveLoop3(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                       const ParticleSystemParticles& particles, size_t from, size_t to,
                       ParticleRandomStream stream, const Apply& apply)
{
    const UInt32* seeds = particles.randomSeed.data();
    for (size_t i = from; i < to; ++i)
    {
        if (mode == kEvalScalar)
        {
            apply(i, Vector3f(x.scalar, y.scalar, z.scalar));
            continue;
        }
        const float t = NormalizedAge(particles, i);
        float rx = 0.0f, ry = 0.0f, rz = 0.0f;
        if (mode != kEvalOptimized)
        {
            Rand random = ParticleRandom(seeds[i], stream);
            rx = random.GetFloat();
            ry = random.GetFloat();
            rz = random.GetFloat();
        }
        apply(i, Vector3f(EvaluateInMode<mode>(x, t, rx), EvaluateInMode<mode>(y, t, ry),
                          EvaluateInMode<mode>(z, t, rz)));
    }
}

template <class Apply>
inline void CurveLoop3(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                       const ParticleSystemParticles& particles, size_t from, size_t to,
                       ParticleRandomStream stream, const Apply& apply)
{
    switch (GetEvalMode(x, y, z))
    {
    case kEvalScalar:
        CurveLoop3<kEvalScalar>(x, y, z, particles, from, to, stream, apply);
        break;
    case kEvalOptimized:
        CurveLoop3<kEvalOptimized>(x, y, z, particles, from, to, stream, apply);
        break;
    case kEvalOptimizedMinMax:
        CurveLoop3<kEvalOptimizedMinMax>(x, y, z, particles, from, to, stream, apply);
        break;
    default:
        CurveLoop3<kEvalSlow>(x, y, z, particles, from, to, stream, apply);
        break;
    }
}
