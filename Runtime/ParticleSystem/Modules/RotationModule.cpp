/*
 * Turns the rotation curves into angular speed, or directly into an angle. The stepped updates
 * share one helper and differ in random stream and curve parameter, age or speed; they add to what
 * is already stored, so other contributions survive. The procedural form skips the speed and
 * writes the rotation itself.
 */
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"

namespace
{
template <class Parameter>
void AddRotationalSpeed(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t from, size_t to,
                        ParticleRandomStream stream, const Parameter& parameter)
{
    if (!particles.usesRotationalSpeed)
        return;
    float* speed = particles.rotationalSpeed.data();
    CurveLoop(curve, particles, from, to, stream, parameter, [speed](size_t i, float v) { speed[i] += v; });
}
} // namespace

void RotationModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                            ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const
{
    AddRotationalSpeed(m_Curve, particles, fromIndex, toIndex, kParticleRandomRotation,
                       NormalizedAgeParameter{particles});
}

void RotationModule::UpdateProcedural(const ParticleSystemState&, ParticleSystemParticles& particles) const
{
    DualMinMaxPolyCurves integrated;
    integrated.Build(m_Curve, false);
    for (size_t i = 0, n = particles.array_size(); i < n; ++i)
    {
        // The same stream as in Update, so a particle keeps its place between the two curves in
        // either form.
        const float r = ParticleRandomFloat(particles.randomSeed[i], kParticleRandomRotation);
        // The integral runs over normalized age, so the start lifetime scales it to real time: a
        // constant speed of 90 at age 0.5 of a lifetime of 4 gives 45 * 4 = 180.
        particles.rotation[i] +=
            particles.startLifetime[i] * integrated.EvaluateIntegrated(NormalizedAge(particles, i), r);
    }
}

void RotationBySpeedModule::CheckConsistency()
{
    ClampSpeedRangeEnd(m_Range);
}

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                   ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const
{
    AddRotationalSpeed(m_Curve, particles, fromIndex, toIndex, kParticleRandomRotationBySpeed,
                       SpeedParameter(particles, m_Range));
}
