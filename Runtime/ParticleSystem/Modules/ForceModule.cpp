/*
 * Applies a per-axis acceleration curve to particles in two ways. Update advances velocity by one
 * time step, while UpdateProcedural adds the velocity and displacement gathered over a particle's
 * whole age from the integrated curves. Both take their matrix from GetTransformationMatrix, and
 * CalculateProceduralBounds uses the same double integral to bound the displacement.
 */
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveLoops.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

float EvaluateDoubleIntegrated(const MinMaxPolyCurves& curves, float t, float r)
{
    return curves.min.EvaluateDoubleIntegrated(t) * (1.0f - r) + curves.max.EvaluateDoubleIntegrated(t) * r;
}

void ForceModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                         ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt)
{
    Matrix4x4f matrix;
    const bool transform =
        GetTransformationMatrix(matrix, !settings.moveWithTransform, m_InWorldSpace, state.localToWorld);
    Vector3f* velocity = particles.velocity.data();
    auto apply = [&](size_t i, const Vector3f& force)
    { velocity[i] += (transform ? matrix.MultiplyVector3(force) : force) * dt; };
    if (m_RandomizePerFrame)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float t = NormalizedAge(particles, i);
            // Separate declarators fix the draw order as x, y, z; draws written as constructor
            // arguments would have no guaranteed order.
            const float rx = m_Random.GetFloat(), ry = m_Random.GetFloat(), rz = m_Random.GetFloat();
            apply(i, Vector3f(Evaluate(m_X, t, rx), Evaluate(m_Y, t, ry), Evaluate(m_Z, t, rz)));
        }
        return;
    }
    CurveLoop3(m_X, m_Y, m_Z, particles, fromIndex, toIndex, kParticleRandomForce, apply);
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& settings,
                                   const ParticleSystemState& state, ParticleSystemParticles& particles) const
{
    Matrix4x4f matrix;
    const bool transform =
        GetTransformationMatrix(matrix, !settings.moveWithTransform, m_InWorldSpace, state.localToWorld);
    DualMinMax3DPolyCurves once, twice;
    once.Build(m_X, m_Y, m_Z, false);
    twice.Build(m_X, m_Y, m_Z, true);
    for (size_t i = 0, n = particles.array_size(); i < n; ++i)
    {
        const float t = NormalizedAge(particles, i);
        const float T = particles.startLifetime[i];
        // Rebuilt from the particle's own seed, so each call gives a particle the same three
        // numbers.
        Rand random = ParticleRandom(particles.randomSeed[i], kParticleRandomForce);
        Vector3f v, p;
        for (int axis = 0; axis < 3; ++axis)
        {
            // One number per axis serves both integrals, keeping velocity and displacement on the
            // same blended curve.
            const float r = random.GetFloat();
            // The curves run over normalized age, so each integration brings in a factor T to get
            // back to seconds. For a constant force of 2, T 3 and t 0.5, the velocity is 3 and the
            // displacement 2.25, as after 1.5 seconds of that acceleration.
            v[axis] = T * once.EvaluateIntegrated(axis, t, r);
            p[axis] = T * T * twice.EvaluateDoubleIntegrated(axis, t, r);
        }
        if (transform)
        {
            v = matrix.MultiplyVector3(v);
            p = matrix.MultiplyVector3(p);
        }
        // Added to the values already there, so a second pass over the same particles would count
        // the force twice.
        particles.position[i] += p;
        particles.velocity[i] += v;
    }
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float T) const
{
    const Vector2f x = m_X.FindMinMaxDoubleIntegrated(), y = m_Y.FindMinMaxDoubleIntegrated(),
                   z = m_Z.FindMinMaxDoubleIntegrated();
    const float T2 = T * T;
    bounds = MinMaxAABB(Vector3f(x.x, y.x, z.x) * T2, Vector3f(x.y, y.y, z.y) * T2);
    if (m_InWorldSpace)
        TransformBoundsToLocal(bounds, localToWorld);
}
