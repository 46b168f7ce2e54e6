/*
 * Gives new particles their start values and applies gravity to living ones. Start fills slots
 * that already exist, while GenerateProcedural appends the survivors of a recorded emission; both
 * go through StartValues and then StoreParticle. They share the module's random stream, so the
 * order and number of draws decide what every later particle looks like. ResetSeed puts that
 * stream back to its beginning, which repeats the same particles when the settings hold a non-zero
 * seed.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleClearStores.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <cstdint>

namespace
{
// A seed of 0 asks for a fresh one from the global counter each time.
UInt32 SeedFor(const ParticleSystemReadOnlyState& settings)
{
    return settings.randomSeed != 0 ? settings.randomSeed : GetGlobalRandomSeed();
}

// Gravity below this squared step adds nothing.
const float kMinGravityStepSqr = 9.999999e-9f;
} // namespace

InitialModule::InitialModule()
    : ParticleSystemModule(true)
    , m_GravityModifier(0.0f)
    , m_InheritVelocity(0.0f)
    , m_MaxNumParticles(1000)
    , m_Random(0)
{
}

void InitialModule::AwakeFromLoad(ParticleSystem*, const ParticleSystemReadOnlyState& settings)
{
    ResetSeed(settings);
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    m_Random.SetSeed(SeedFor(settings));
}

void InitialModule::StartValues(float normalizedT, ColorRGBA32& color, float& size, float& life,
                                float& rotation)
{
    const UInt32 draw = m_Random.Get();
    const float random = Rand::GetFloatFromInt(draw);
    // The colour's random byte comes from the same draw as the float, so colour varies together
    // with size, life and rotation.
    color = Evaluate(m_Color, normalizedT, RandomByte(draw));
    // One number serves size, life and rotation.
    size = Evaluate(m_Size, normalizedT, random);
    size = size > 0.0f ? size : 0.0f;
    life = Evaluate(m_Lifetime, normalizedT, random);
    life = life > 0.0f ? life : 0.0f;
    rotation = Evaluate(m_Rotation, normalizedT, random);
}

// life is the full span given at birth and lifetime what is left of it. They are equal for a
// particle from Start and differ for a replayed one that has already aged.
void InitialModule::StoreParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& matrix,
                                  ColorRGBA32 color, float size, float life, float lifetime, float rotation)
{
    particles.position[i] = matrix.GetPosition();
    // Only the emitter's z axis, with any scale the matrix carries; the start speed is not applied
    // here.
    particles.velocity[i] = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    particles.animatedVelocity[i] = Vector3f::zero;
    particles.lifetime[i] = lifetime;
    particles.startLifetime[i] = life;
    particles.size[i] = size;
    particles.rotation[i] = rotation;
    // Optional arrays are written only when the store uses them.
    if (particles.usesRotationalSpeed)
        particles.rotationalSpeed[i] = 0.0f;
    particles.color[i] = color;
    // Must stay after the draw in StartValues: swapping the two would change every particle a
    // given seed produces.
    particles.randomSeed[i] = m_Random.Get();
    if (particles.usesAxisOfRotation)
        particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.numEmitAccumulators; ++k)
        particles.emitAccumulator[k][i] = 0.0f;
}

void InitialModule::Start(const ParticleSystemReadOnlyState& settings, const ParticleSystemState&,
                          ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex,
                          float t)
{
    // Every particle of one call reads the curves at the same point of the cycle.
    const float normalizedT = t / settings.lengthInSec;
    const size_t count = particles.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        ColorRGBA32 color;
        float size, life, rotation;
        StartValues(normalizedT, color, size, life, rotation);
        StoreParticle(particles, i, matrix, color, size, life, life, rotation);
    }
}

void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                       ParticleSystemParticles& particles, const ParticleSystemEmitReplay& record)
{
    const float normalizedT = record.t / settings.lengthInSec;
    Matrix4x4f matrix;
    // Particles that move with the emitter are kept in its own space, where it sits at the origin.
    if (settings.moveWithTransform)
        matrix.SetIdentity();
    else
        matrix = state.localToWorld;
    for (int i = 0; i < record.particleCount; ++i)
    {
        ColorRGBA32 color;
        float size, life, rotation;
        StartValues(normalizedT, color, size, life, rotation);
        // Burst particles were all born at the record's time, so only the time since then is taken
        // off.
        float remaining = life - record.aliveTime;
        if (i < record.numContinuous)
            remaining -= ((float)i + record.emissionAccumulator) * record.emissionGap;
        if (remaining < 0.0f)
            continue; // died already: its seed is never drawn
        // The store grows only for survivors, so the index can fall behind i.
        const size_t index = particles.array_size();
        particles.array_resize(index + 1);
        StoreParticle(particles, index, matrix, color, size, life, remaining, rotation);
    }
}

void InitialModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                           ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex,
                           float dt) const
{
    UpdateLeavingAnimatedVelocity(settings, state, particles, fromIndex, toIndex, dt);
    // The velocity and force modules add to these after this step. Most are zero already (no such
    // module ran): a store only where some bit is set leaves those lines clean, so the next
    // thread to run this system reads them instead of fetching lines this one wrote.
    particlestores::ClearWords(particles.animatedVelocity.data(), fromIndex, toIndex);
}

void InitialModule::UpdateLeavingAnimatedVelocity(const ParticleSystemReadOnlyState& settings,
                                                  const ParticleSystemState& state,
                                                  ParticleSystemParticles& particles, size_t fromIndex,
                                                  size_t toIndex, float dt) const
{
    const Vector3f step = GetGravity(settings, state) * dt;
    // The limit matches a velocity change of about 0.0001 in one step, so zero gravity or a zero
    // modifier skips the loop.
    if (SqrMagnitude(step) > kMinGravityStepSqr)
        for (size_t i = fromIndex; i < toIndex; ++i)
            particles.velocity[i] += step;
    if (particles.usesRotationalSpeed)
        particlestores::ClearWords(particles.rotationalSpeed.data(), fromIndex, toIndex);
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& settings,
                                   const ParticleSystemState& state) const
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return Vector3f::zero;
    const Vector3f gravity = physics->GetGravity() * m_GravityModifier;
    // Gravity is transformed as a vector, so the emitter's position has no influence on it.
    return settings.moveWithTransform ? state.worldToLocal.MultiplyVector3(gravity) : gravity;
}

void InitialModule::CheckConsistency()
{
    float& life = m_Lifetime.scalar;
    // Written so that a NaN fails the first comparison and ends up as 0.05; the size below becomes
    // 0 in the same way.
    life = life >= 0.05f ? (life <= 100000.0f ? life : 100000.0f) : 0.05f;
    m_Size.scalar = m_Size.scalar >= 0.0f ? m_Size.scalar : 0.0f;
    // The rebuilds follow the clamps so that they work from the limited scalars.
    m_Lifetime.RebuildPolynomials();
    m_Size.RebuildPolynomials();
    m_MaxNumParticles = m_MaxNumParticles < 0 ? 0 : m_MaxNumParticles;
}
