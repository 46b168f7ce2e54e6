#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

ShapeModule::ShapeModule()
    : ParticleSystemModule(true)
    , m_Random(0)
{
}

void ShapeModule::AwakeFromLoad(ParticleSystem*, const ParticleSystemReadOnlyState& settings)
{
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    m_Random.SetSeed(settings.randomSeed);
}

void ShapeModule::Start(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                        ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex, float)
{
    const Vector3f origin = matrix.GetPosition();
    const Vector3f direction = NormalizeSafe(matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
    for (size_t i = fromIndex; i < particles.array_size(); ++i)
    {
        particles.position[i] = origin;
        particles.velocity[i] = direction;
    }
}
