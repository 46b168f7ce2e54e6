#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// A drawn word as a float in [0, 1], as the generator's own GetFloat: 23 bits times the float
// nearest 1/8388607.
float RandomWordToFloat(UInt32 word)
{
    return (float)(word & 0x007FFFFFu) * (1.0f / 8388607.0f);
}

// A seed of 0 asks for a fresh one each time.
UInt32 SeedFor(const ParticleSystemReadOnlyState& settings)
{
    static Rand s_Seeds(0x5EED5EEDu);
    return settings.randomSeed != 0 ? settings.randomSeed : s_Seeds.Get();
}
} // namespace

InitialModule::InitialModule()
    : ParticleSystemModule(true)
    , m_GravityModifier(0.0f)
    , m_InheritVelocity(0.0f)
    , m_MaxNumParticles(1000)
    , m_Random(0)
{
    // Particles start upright unless asked otherwise (the curve's own default scalar is 1).
    m_Rotation.SetScalar(0.0f);
}

void InitialModule::AwakeFromLoad(ParticleSystem*, const ParticleSystemReadOnlyState& settings)
{
    ResetSeed(settings);
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    m_Random.SetSeed(SeedFor(settings));
}

void InitialModule::Start(const ParticleSystemReadOnlyState& settings, const ParticleSystemState&,
                          ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex,
                          float t)
{
    const float normalizedT = t / settings.lengthInSec;
    const Vector3f origin = matrix.GetPosition();
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const size_t count = particles.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        const UInt32 word = m_Random.Get();
        const float random = RandomWordToFloat(word);
        particles.color[i] = Evaluate(m_Color, normalizedT, (word >> 15) & 255u);
        const float size = Evaluate(m_Size, normalizedT, random);
        const float life = Evaluate(m_Lifetime, normalizedT, random);
        particles.size[i] = size > 0.0f ? size : 0.0f;
        particles.lifetime[i] = particles.startLifetime[i] = life > 0.0f ? life : 0.0f;
        particles.rotation[i] = Evaluate(m_Rotation, normalizedT, random);
        particles.position[i] = origin;
        particles.velocity[i] = direction;
        particles.animatedVelocity[i] = Vector3f::zero;
        if (particles.usesRotationalSpeed)
            particles.rotationalSpeed[i] = 0.0f;
        particles.randomSeed[i] = m_Random.Get();
        if (particles.usesAxisOfRotation)
            particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
        for (int k = 0; k < particles.numEmitAccumulators; ++k)
            particles.emitAccumulator[k][i] = 0.0f;
    }
}

void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                       ParticleSystemParticles& particles, const ParticleSystemEmitReplay& record)
{
    const size_t first = particles.array_size();
    particles.array_resize(first + (size_t)record.particleCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    Start(settings, state, particles, identity, first, record.t);
}

void InitialModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                           ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex,
                           float dt) const
{
    const Vector3f step = GetGravity(settings, state) * dt;
    if (step == Vector3f::zero)
        return; // no physics, or no pull: nothing to add
    for (size_t i = fromIndex; i < toIndex; ++i)
        particles.velocity[i] += step;
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& settings,
                                   const ParticleSystemState& state) const
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return Vector3f::zero;
    const Vector3f gravity = physics->GetGravity() * m_GravityModifier;
    return settings.moveWithTransform ? state.worldToLocal.MultiplyVector3(gravity) : gravity;
}

void InitialModule::CheckConsistency()
{
    float& life = m_Lifetime.scalar;
    life = life >= 0.05f ? (life <= 100000.0f ? life : 100000.0f) : 0.05f;
    m_Size.scalar = m_Size.scalar >= 0.0f ? m_Size.scalar : 0.0f;
    m_Lifetime.RebuildPolynomials();
    m_Size.RebuildPolynomials();
    m_MaxNumParticles = m_MaxNumParticles < 0 ? 0 : m_MaxNumParticles;
}
