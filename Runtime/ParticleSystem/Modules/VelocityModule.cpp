/*
 * Applies the velocity curves in two ways. The stepped path only adds the current curve velocity
 * to the animated velocity, leaving positions alone, while the procedural path also moves each
 * particle by the whole displacement since its birth. Both choose the matrix the same way and draw
 * from the same random stream; the bounds come from the extremes of the same integrals.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

void VelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex) const
{
    // Used only when the call below returns true; otherwise the curve values are added as they
    // are.
    Matrix4x4f matrix;
    const bool transform =
        GetTransformationMatrix(matrix, !settings.moveWithTransform, m_InWorldSpace, state.localToWorld);
    Vector3f* animated = particles.animatedVelocity.data();
    CurveLoop3(m_X, m_Y, m_Z, particles, fromIndex, toIndex, kParticleRandomVelocity,
               [&](size_t i, const Vector3f& v)
               { animated[i] += transform ? matrix.MultiplyVector3(v) : v; });
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& settings,
                                      const ParticleSystemState& state,
                                      ParticleSystemParticles& particles) const
{
    Matrix4x4f matrix;
    const bool transform =
        GetTransformationMatrix(matrix, !settings.moveWithTransform, m_InWorldSpace, state.localToWorld);
    DualMinMax3DPolyCurves integrated;
    integrated.Build(m_X, m_Y, m_Z, false);
    for (size_t i = 0, n = particles.array_size(); i < n; ++i)
    {
        const float t = NormalizedAge(particles, i);
        Rand random = ParticleRandom(particles.randomSeed[i], kParticleRandomVelocity);
        // The braces fix the order of the draws as x, y, z, which separate function arguments
        // would not. Each axis uses its one draw for both velocity and displacement, so the two
        // follow the same curve between minimum and maximum.
        const float r[3] = {random.GetFloat(), random.GetFloat(), random.GetFloat()};
        Vector3f v(Evaluate(m_X, t, r[0]), Evaluate(m_Y, t, r[1]), Evaluate(m_Z, t, r[2]));
        const float life = particles.startLifetime[i];
        // The integral runs over normalized age, and the lifetime turns it into distance: a
        // constant 2 at t 0.4 integrates to 0.8, and a lifetime of 5 makes that 4, the same as
        // speed 2 for 2 seconds.
        Vector3f d(integrated.EvaluateIntegrated(0, t, r[0]) * life,
                   integrated.EvaluateIntegrated(1, t, r[1]) * life,
                   integrated.EvaluateIntegrated(2, t, r[2]) * life);
        if (transform)
        {
            v = matrix.MultiplyVector3(v);
            d = matrix.MultiplyVector3(d);
        }
        // This displacement covers the full age, not one step, so the position must not contain it
        // yet; a second call on the same positions would count it twice.
        particles.position[i] += d;
        particles.animatedVelocity[i] += v;
    }
}

void VelocityModule::CalculateProceduralBounds(MinMaxAABB& out, const Matrix4x4f& localToWorld,
                                               float maxLifetime) const
{
    const Vector2f x = m_X.FindMinMaxIntegrated(), y = m_Y.FindMinMaxIntegrated(),
                   z = m_Z.FindMinMaxIntegrated();
    // In each pair x is the lowest and y the highest integral. A range of -1 to 3 with a lifetime
    // of 2 spans -2 to 6; a negative lifetime would swap the corners.
    out = MinMaxAABB(Vector3f(x.x, y.x, z.x) * maxLifetime, Vector3f(x.y, y.y, z.y) * maxLifetime);
    // World-space curves give a world-space box, which has to be brought into the emitter's space.
    if (m_InWorldSpace)
        TransformBoundsToLocal(out, localToWorld);
}
