/*
 * Gives newly added particles a start position inside a scaled ball, a velocity and a look.
 * SetupParticles walks the new tail of the array, has SetupParticle fill each entry and grows the
 * emitter's bounds around it. The random values come from a generator that lives outside the
 * emitter and is reseeded on level load, so the order of the draws decides what each particle
 * gets.
 */
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>

namespace
{
// Returns the generator to a fixed seed, so the same draws after a level load give the same
// particles.
void ResetEllipsoidEmitterRand()
{
    GetEllipsoidEmitterRand().SetSeed(3);
}

// Vectors no longer than epsilon give zero, so a spawn point at the centre or on an axis gets no
// push instead of a division by almost zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f::zero;
}
} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Ellipsoid(1, 1, 1)
    , m_MinEmitterRange(0.0f)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter() {}

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x200000);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

// The template body is visible only in this source file, so each transfer type needs its explicit
// instantiation here.
#define ORVEX_ELLIPSOID_REDIRECT(TransferType)                                                               \
    void EllipsoidParticleEmitter::VirtualRedirectTransfer(TransferType& transfer)                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void EllipsoidParticleEmitter::Transfer<TransferType>(TransferType&);
ORVEX_ELLIPSOID_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ELLIPSOID_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ELLIPSOID_REDIRECT(RemapPPtrTransfer)
ORVEX_ELLIPSOID_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ELLIPSOID_REDIRECT(SafeBinaryRead)
ORVEX_ELLIPSOID_REDIRECT(ProxyTransfer)
#undef ORVEX_ELLIPSOID_REDIRECT

void EllipsoidParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadLevel.Register(ResetEllipsoidEmitterRand);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadLevel.Unregister(ResetEllipsoidEmitterRand);
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    const float deltaTime = FrameDeltaTime();
    for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocityOffset, rotation, deltaTime);
        m_Info.bounds.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Particle& particle, const Vector3f& velocityOffset,
                                             const Matrix3x3f& rotation, float deltaTime)
{
    Rand& rand = GetEllipsoidEmitterRand();
    InitParticleEnergy(rand, particle, deltaTime);
    particle.position = SpawnBase(rand, velocityOffset, deltaTime);
    const Vector3f direction = LegacyBallDirection(rand);
    // The draw is a share of the volume and the cube root turns it into a radius, which spreads
    // points evenly instead of crowding the centre. A minimum of 0.125 gives radii from 0.5 to 1.
    const float r = std::cbrt(LegacyRandomBetween(rand, m_MinEmitterRange, 1.0f));
    const Vector3f p = Scale(direction * r, m_Ellipsoid);
    particle.position += rotation.MultiplyVector3(p);
    // Assigned rather than added, so it has to come before the motion terms below.
    particle.velocity = velocityOffset;

    SetupRandomMotion(rand, particle, rotation);
    // Horizontal and at right angles to p: p = (3, 0, 4) gives (4, 0, -3) / 5 = (0.8, 0, -0.6).
    const Vector3f d1 = NormalizedOrZero(Vector3f(p.z, 0.0f, -p.x)) * m_TangentVelocity.x;
    const Vector3f d2 = NormalizedOrZero(Vector3f(p.x, 0.0f, -p.y)) * m_TangentVelocity.y;
    const Vector3f d3 = NormalizedOrZero(p) * m_TangentVelocity.z;
    // The pushes were built from the unrotated p, so they need the same rotation as the position
    // offset.
    particle.velocity += rotation.MultiplyVector3(d1) + rotation.MultiplyVector3(d2) + rotation.MultiplyVector3(d3);
    SetupLook(rand, particle);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter, "EllipsoidParticleEmitter", false)
