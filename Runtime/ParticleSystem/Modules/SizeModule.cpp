/*
 * Both updates share one helper that scales the size array in place, so running them one after the
 * other multiplies their factors. They differ in the curve's parameter, normalized age or speed
 * within m_Range, and in the random stream.
 */
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"

namespace
{
template <class Parameter>
void MultiplySize(const MinMaxCurve& curve, const ParticleSystemParticles& particles, float* sizes,
                  size_t from, size_t to, ParticleRandomStream stream, const Parameter& parameter)
{
    // A size of 2 and a curve value of 0.5 give 1. The test is written so that NaN fails it too
    // and gives size 0.
    CurveLoop(curve, particles, from, to, stream, parameter,
              [sizes](size_t i, float v) { sizes[i] *= v > 0.0f ? v : 0.0f; });
}
} // namespace

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                        size_t toIndex) const
{
    MultiplySize(m_Curve, particles, sizes, fromIndex, toIndex, kParticleRandomSize,
                 NormalizedAgeParameter{particles});
}

void SizeBySpeedModule::CheckConsistency()
{
    ClampSpeedRangeStart(m_Range);
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t fromIndex,
                               size_t toIndex) const
{
    MultiplySize(m_Curve, particles, sizes, fromIndex, toIndex, kParticleRandomSizeBySpeed,
                 SpeedParameter(particles, m_Range));
}
