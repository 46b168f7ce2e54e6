/*
 * Limits particle speed by rewriting each particle's own velocity, never its animated one. Update
 * sums the two, limits the sum and subtracts the animated part again, so a later reader that adds
 * them gets the limited total. One path shortens the whole vector; the other limits x, y and z
 * apart, if need be in another space. CheckConsistency brings the settings into the ranges that
 * the arithmetic relies on.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <cmath>

namespace
{
// m (at least 0) pulled towards L by the fraction d of the excess, only when above it.
inline float Pull(float m, float limit, float d)
{
    // With m 10, limit 4 and d 0.5 this gives 10 * 0.5 + 4 * 0.5 = 7.
    return m > limit ? m * (1.0f - d) + limit * d : m;
}

inline float PullSigned(float w, float limit, float d)
{
    // Limits bound the size of a component, so a negative one is mirrored, pulled and mirrored
    // back: -10 with limit 4 and d 0.5 becomes -7.
    return w < 0.0f ? -Pull(-w, limit, d) : Pull(w, limit, d);
}

void ClampCurve(MinMaxCurve& curve)
{
    if (curve.scalar < 0.0f)
        curve.SetScalar(0.0f);
    else
        curve.RebuildPolynomials();
}
} // namespace

void ClampVelocityModule::CheckConsistency()
{
    // Within 0 to 1 the result of Pull stays between the limit and the old speed; above 1 it would
    // overshoot below the limit.
    m_Dampen = m_Dampen < 0.0f ? 0.0f : (m_Dampen > 1.0f ? 1.0f : m_Dampen);
    ClampCurve(m_X);
    ClampCurve(m_Y);
    ClampCurve(m_Z);
    ClampCurve(m_Magnitude);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& settings,
                                 const ParticleSystemState& state, ParticleSystemParticles& particles,
                                 size_t fromIndex, size_t toIndex) const
{
    const float d = m_Dampen;
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* animated = particles.animatedVelocity.data();
    if (!m_SeparateAxis)
    {
        CurveLoop(m_Magnitude, particles, fromIndex, toIndex, kParticleRandomClampVelocity,
                  NormalizedAgeParameter{particles},
                  [&](size_t i, float limit)
                  {
                      const Vector3f total = velocity[i] + animated[i];
                      const float s = Magnitude(total);
                      // A total of almost no length has no usable direction; zero avoids the
                      // division and leaves the total at rest.
                      const Vector3f direction = s > 1e-5f ? total / s : Vector3f::zero;
                      velocity[i] = direction * Pull(s, limit, d) - animated[i];
                  });
        return;
    }
    Matrix4x4f valuesToSimulation, simulationToValues;
    const bool transform =
        GetTransformationMatrices(valuesToSimulation, simulationToValues, !settings.moveWithTransform,
                                  m_InWorldSpace, state.localToWorld);
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float t = NormalizedAge(particles, i);
        Rand random = ParticleRandom(particles.randomSeed[i], kParticleRandomClampVelocity);
        // Separate declarators fix the order of the draws, so each axis keeps its own random
        // number.
        const float rx = random.GetFloat(), ry = random.GetFloat(), rz = random.GetFloat();
        // Limited in the limits' own space, then the total taken back to the simulation's.
        Vector3f w = velocity[i] + animated[i];
        if (transform)
            w = simulationToValues.MultiplyVector3(w);
        const Vector3f limited(PullSigned(w.x, Evaluate(m_X, t, rx), d),
                               PullSigned(w.y, Evaluate(m_Y, t, ry), d),
                               PullSigned(w.z, Evaluate(m_Z, t, rz), d));
        velocity[i] = (transform ? valuesToSimulation.MultiplyVector3(limited) : limited) - animated[i];
    }
}
