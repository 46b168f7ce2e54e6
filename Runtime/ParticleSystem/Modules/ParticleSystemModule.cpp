/*
 * Small shared services for the modules: seeds from a process-wide counter, range mapping,
 * matrices between value space and simulation space, and a particle's world state. Apart from the
 * seed counter nothing here keeps state, so results depend on the arguments alone.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const UInt32 kFirstGlobalRandomSeed = 0x1337;
UInt32 s_GlobalRandomSeed = kFirstGlobalRandomSeed;
} // namespace

UInt32 GetGlobalRandomSeed()
{
    return ++s_GlobalRandomSeed;
}

void ResetGlobalRandomSeed()
{
    s_GlobalRandomSeed = kFirstGlobalRandomSeed;
}

Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range)
{
    // The range must have a gap, since equal ends divide by zero. A range of (2, 6) gives scale
    // 0.25 and offset -0.5, so a speed of 4 maps to 0.5.
    const float scale = 1.0f / (range.y - range.x);
    return Vector2f(scale, -range.x * scale);
}

bool GetTransformationMatrix(Matrix4x4f& out, bool simulatedInWorld, bool valuesInWorld,
                             const Matrix4x4f& localToWorld)
{
    if (simulatedInWorld == valuesInWorld)
    {
        out.SetIdentity();
        return false;
    }
    // The spaces differ here, so a world simulation means local values and needs localToWorld; a
    // local simulation has world values and needs the inverse.
    if (simulatedInWorld)
        out = localToWorld;
    else
        Matrix4x4f::Invert_General3D(localToWorld, out);
    return true;
}

bool GetTransformationMatrices(Matrix4x4f& valuesToSimulation, Matrix4x4f& simulationToValues,
                               bool simulatedInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld)
{
    if (simulatedInWorld == valuesInWorld)
    {
        valuesToSimulation.SetIdentity();
        simulationToValues.SetIdentity();
        return false;
    }
    Matrix4x4f inverse;
    Matrix4x4f::Invert_General3D(localToWorld, inverse);
    valuesToSimulation = simulatedInWorld ? localToWorld : inverse;
    simulationToValues = simulatedInWorld ? inverse : localToWorld;
    return true;
}

void TransformBoundsToLocal(MinMaxAABB& bounds, const Matrix4x4f& localToWorld)
{
    Matrix4x4f worldToLocal;
    Matrix4x4f::Invert_General3D(localToWorld, worldToLocal);
    AABB local;
    TransformAABBSlow(AABB(bounds), worldToLocal, local);
    bounds = MinMaxAABB(local);
}

void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& settings,
                                  const ParticleSystemState& state, const ParticleSystemParticles& particles,
                                  size_t index)
{
    position = particles.position[index];
    velocity = particles.velocity[index] + particles.animatedVelocity[index];
    if (settings.moveWithTransform)
    {
        // Stored values are local when the system moves with its transform. The position takes the
        // translation too, while the velocity, being a direction, must not.
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}
