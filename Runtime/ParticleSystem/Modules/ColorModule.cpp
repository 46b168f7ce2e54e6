/*
 * Tints particle colours by multiplying them with a gradient sampled per particle. ColorModule
 * samples by normalised age and ColorBySpeedModule by speed over m_Range; both hand their
 * parameter to the same MultiplyGradient. That function prepares the gradient tables once per call
 * and picks a loop by the gradient's mode. The colours are changed in place, so tints from
 * successive calls accumulate.
 */
#include "Runtime/ParticleSystem/Modules/ColorModule.h"

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"

#include <cmath>

// Fewer than two keys counts as no gradient and gives opaque white, which is neutral when
// multiplied.
UInt32 EvaluateOptimizedGradient(const OptimizedGradient& gradient, float t)
{
    return gradient.count < 2 ? 0xFFFFFFFFu : gradient.Evaluate(t);
}

// Both gradients are sampled at the same t, and randomByte sets how far the result lies between
// min and max.
ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& optimized, float t, UInt32 randomByte)
{
    return LerpColorByByte(ColorRGBA32(EvaluateOptimizedGradient(optimized.min, t)),
                           ColorRGBA32(EvaluateOptimizedGradient(optimized.max, t)), randomByte);
}

namespace
{
// A template argument rather than a runtime value, so the mode is not tested again for every
// particle.
enum GradientLoop
{
    kGradientLoopOptimized = 0,
    kGradientLoopRandomGradients = 1,
    kGradientLoopGeneral = 2
};

template <GradientLoop loop, class Parameter>
void MultiplyGradient(const MinMaxGradient& gradient, const OptimizedMinMaxGradient& optimized,
                      const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to,
                      ParticleRandomStream stream, const Parameter& parameter)
{
    if constexpr (loop == kGradientLoopOptimized)
    {
        // Opaque white (fewer than two keys) leaves every colour as it is. The loop reads its own
        // copy of the table, which the colour stores cannot reach, so it is not read again for
        // every particle.
        if (optimized.max.count < 2)
            return;
        const OptimizedGradient table = optimized.max;
        for (size_t i = from; i < to; ++i)
            colors[i] = MultiplyColor(colors[i], ColorRGBA32(table.Evaluate(parameter(i))));
    }
    else
    {
        const UInt32* seeds = particles.randomSeed.data();
        for (size_t i = from; i < to; ++i)
        {
            const float t = parameter(i);
            // Drawn from the particle's seed and not from a running generator, so a particle keeps
            // its place between the two gradients from call to call and does not flicker.
            const UInt32 h = RandomByte(ParticleRandom(seeds[i], stream).Get());
            const ColorRGBA32 g = loop == kGradientLoopRandomGradients
                                      ? EvaluateRandomGradient(optimized, t, h)
                                      : Evaluate(gradient, t, h);
            colors[i] = MultiplyColor(colors[i], g);
        }
    }
}

template <class Parameter>
void MultiplyGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& particles,
                      ColorRGBA32* colors, size_t from, size_t to, ParticleRandomStream stream,
                      const Parameter& parameter)
{
    // Returns before the tables are built, so an empty range costs nothing.
    if (from >= to)
        return;
    OptimizedMinMaxGradient optimized;
    gradient.InitializeOptimized(optimized);
    switch (gradient.minMaxState)
    {
    case kMMGGradient:
        MultiplyGradient<kGradientLoopOptimized>(gradient, optimized, particles, colors, from, to, stream,
                                                 parameter);
        break;
    case kMMGRandomBetweenTwoGradients:
        MultiplyGradient<kGradientLoopRandomGradients>(gradient, optimized, particles, colors, from, to,
                                                       stream, parameter);
        break;
    // Remaining modes evaluate the gradient itself instead of its tables.
    default:
        MultiplyGradient<kGradientLoopGeneral>(gradient, optimized, particles, colors, from, to, stream,
                                               parameter);
        break;
    }
}
} // namespace

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t fromIndex,
                         size_t toIndex) const
{
    // This stream differs from the one used for colour by speed, so the two modules draw their
    // random bytes separately.
    MultiplyGradient(m_Gradient, particles, colors, fromIndex, toIndex, kParticleRandomColor,
                     NormalizedAgeParameter{particles});
}

void ColorBySpeedModule::CheckConsistency()
{
    ClampSpeedRangeStart(m_Range);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors,
                                size_t fromIndex, size_t toIndex) const
{
    // The range is applied inside the parameter object, so the shared loop sees only a gradient
    // position.
    MultiplyGradient(m_Gradient, particles, colors, fromIndex, toIndex, kParticleRandomColorBySpeed,
                     SpeedParameter(particles, m_Range));
}
