/*
 * Runs the legacy emitters. UpdateAllParticleSystems walks a process-wide list holding the
 * emitters of active game objects, and UpdateParticleSystem steps each one. TimedEmit works out
 * how many births are due, Emit appends zeroed records, and the subclass's SetupParticles fills
 * them using the shared helpers here. The animator, collider and renderer then work on that same
 * array. Random numbers come from shared generators, so both the order of emitters and the order
 * of draws inside a helper affect the outcome.
 */
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kDegToRad = 2.0f * 3.14159265358979323846f / 360.0f;
const float kRadToDeg = 360.0f / (2.0f * 3.14159265358979323846f);

// Separate generators, so that draws made from one do not shift the sequence of another.
Rand s_EmitterRand(5);
Rand s_EllipsoidEmitterRand(3);
Rand s_MeshEmitterRand(4);
Rand s_ParticleAnimRand(2);

// Process-wide, updated head to tail; a node's successor is read before its emitter runs.
List<ListNode<ParticleEmitter>>& ActiveEmitters()
{
    // Built on first use, which avoids any dependence on the initialisation order of other
    // statics.
    static List<ListNode<ParticleEmitter>> s_List;
    return s_List;
}

void ResetEmitterRand()
{
    s_EmitterRand.SetSeed(5);
}
} // namespace

Rand& GetEmitterRand()
{
    return s_EmitterRand;
}
Rand& GetEllipsoidEmitterRand()
{
    return s_EllipsoidEmitterRand;
}
Rand& GetMeshEmitterRand()
{
    return s_MeshEmitterRand;
}
Rand& GetParticleAnimRand()
{
    return s_ParticleAnimRand;
}

// The draw weights a, not b: t = 0 returns b. For a = 0.1, b = 0.5 and t = 0.25 the result is 0.4.
// One number is consumed even when a equals b.
float LegacyRandomBetween(Rand& rand, float a, float b)
{
    const float t = rand.GetFloat();
    return a * t + (1.0f - t) * b;
}

// m_NeedsPositionReset starts true so that the first counted Emit gathers the path at the
// emitter's present position instead of streaking from the origin.
ParticleEmitter::ParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Enabled(true)
    , m_Emit(true)
    , m_MinSize(0.1f)
    , m_MaxSize(0.1f)
    , m_MinEnergy(3.0f)
    , m_MaxEnergy(3.0f)
    , m_MinEmission(50.0f)
    , m_MaxEmission(50.0f)
    , m_WorldVelocity(0, 0, 0)
    , m_LocalVelocity(0, 0, 0)
    , m_RndVelocity(0, 0, 0)
    , m_EmitterVelocityScale(0.05f)
    , m_TangentVelocity(0, 0, 0)
    , m_AngularVelocity(0.0f)
    , m_RndAngularVelocity(0.0f)
    , m_RndRotation(false)
    , m_UseWorldSpace(true)
    , m_OneShot(false)
    , m_CurrentEmitterPosition(0, 0, 0)
    , m_PreviousEmitterPosition(0, 0, 0)
    , m_Particles(kMemParticles)
    , m_EmissionRemainder(0.0f)
    , m_NeedsPositionReset(true)
    , m_ListNode(this)
{
}

ParticleEmitter::~ParticleEmitter() {}

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit", 2048);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", 2048);
    transfer.Transfer(m_MaxSize, "maxSize", 2048);
    transfer.Transfer(m_MinEnergy, "minEnergy", 2048);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", 2048);
    transfer.Transfer(m_MinEmission, "minEmission", 2048);
    transfer.Transfer(m_MaxEmission, "maxEmission", 2048);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", 2048);
    transfer.Transfer(m_LocalVelocity, "localVelocity", 2048);
    transfer.Transfer(m_RndVelocity, "rndVelocity", 2048);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // Version 1 data holds the scale 40 times larger: a stored 2 becomes 0.05, today's default.
    // The division has to follow the read of this field directly.
    if (transfer.IsOldVersion(1))
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", 2048);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", 2048);
    transfer.Transfer(m_RndRotation, "rndRotation", 2048);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

#define ORVEX_EMITTER_REDIRECT(TransferType)                                                                 \
    void ParticleEmitter::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleEmitter::Transfer<TransferType>(TransferType&);
ORVEX_EMITTER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_EMITTER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_EMITTER_REDIRECT(RemapPPtrTransfer)
ORVEX_EMITTER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_EMITTER_REDIRECT(SafeBinaryRead)
ORVEX_EMITTER_REDIRECT(ProxyTransfer)
#undef ORVEX_EMITTER_REDIRECT

void ParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadLevel.Register(ResetEmitterRand);
}

void ParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadLevel.Unregister(ResetEmitterRand);
}

Vector3f ParticleEmitter::CurrentPosition() const
{
    // In local space the emitter is its own origin, so the position is zero there, as it is
    // without a transform.
    Orvex::GameObject* go = GetGameObjectPtr();
    if (!m_UseWorldSpace || go == nullptr || go->QueryComponentTransform() == nullptr)
        return Vector3f::zero;
    return go->QueryComponentTransform()->GetPosition();
}

void ParticleEmitter::ResetEmitterPos()
{
    // With both ends equal, the next births have no path to spread along.
    m_CurrentEmitterPosition = CurrentPosition();
    m_PreviousEmitterPosition = m_CurrentEmitterPosition;
}

void ParticleEmitter::ReevaluateMembership()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    // Only the game object's active state decides membership. m_Emit and m_Enabled do not: an
    // emitter that has stopped emitting must stay listed so that its living particles go on
    // moving.
    UpdateManagerState(go != nullptr && go->IsActive());
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    // Makes repeated calls harmless and keeps a node from being pushed twice.
    if (active == m_ListNode.IsInList())
        return;
    if (active)
        ActiveEmitters().push_back(m_ListNode);
    else
        m_ListNode.RemoveFromList();
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        ResetEmitterPos();
    // A one-shot emitter bursts only into an empty array, so leftovers would block its burst.
    if (m_OneShot)
        m_Particles.clear();
    ReevaluateMembership();
}

void ParticleEmitter::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Forgotten so that, after reactivation, autodestruct in state 1 waits until emission has been
    // on again.
    m_Info.emissionEverOn = false;
    UpdateManagerState(false);
}

float ParticleEmitter::FrameDeltaTime()
{
    return GetGameTime().deltaTime;
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float deltaTime = FrameDeltaTime();
    // A near-zero step, as in a paused game, skips everything: no births, no ageing, no renderer
    // update. It also keeps 1 / deltaTime bounded.
    if (deltaTime < 0.0001f)
        return;
    List<ListNode<ParticleEmitter>>& list = ActiveEmitters();
    for (ListNode<ParticleEmitter>* node = list.begin_node(); node != list.end_node();)
    {
        ListNode<ParticleEmitter>* next = node->GetNext();
        node->GetData()->UpdateParticleSystem(deltaTime);
        node = next;
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    Orvex::GameObject* go = GetGameObjectPtr();
    // A disabled emitter freezes its particles where they are, since the animator is driven from
    // here too.
    if (go == nullptr || !go->IsActive() || !m_Enabled)
        return;
    // Both limits restart from the birth size each frame; the animator may then raise
    // grownSizeLimit.
    m_Info.emitterSizeLimit = m_MaxSize;
    m_Info.grownSizeLimit = m_MaxSize;
    m_Info.energyLimit = std::min(std::max(m_MaxEnergy, 0.0f), 1e20f);
    m_Info.worldSpace = m_UseWorldSpace;
    // The emission flags must be current before WillAutoDestructIfNoParticles reads them below.
    if (m_Emit)
        m_Info.emissionEverOn = true;
    m_Info.emissionOn = m_Emit;

    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(go->QueryComponentImplementation(ParticleAnimator::GetClassIDStatic()));
    // A one-shot emitter would burst again as soon as its array is empty. When the animator is
    // about to destroy the object, the burst is held back, so UpdateAnimator finds the array empty
    // and can act.
    if (m_Emit &&
        !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutoDestructIfNoParticles(m_Info)))
        TimedEmit(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(
            go->QueryComponentImplementation(WorldParticleCollider::GetClassIDStatic())))
        collider->UpdateParticleCollider(m_Particles, m_Info, deltaTime);
    if (ParticleRenderer* renderer =
            static_cast<ParticleRenderer*>(go->QueryComponentImplementation(ParticleRenderer::GetClassIDStatic())))
        renderer->UpdateParticleRenderer();
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // The ceiling in single precision: 50 gives 51, 0 gives 0.
    const float ceiling = m_OneShot ? std::min(16250.0f, m_MaxEmission) + 0.5f
                                    : std::min(16250.0f, m_MaxEmission * m_MaxEnergy) + 0.99999994f;
    // Rate times longest life is the steady population: the defaults give 50 · 3 = 150, and 151
    // are reserved. The sign test comes first because casting a negative float to unsigned is
    // undefined.
    const unsigned maxCount = ceiling > 0.0f ? (unsigned)ceiling : 0u;
    // Never shrinks.
    m_Particles.reserve(maxCount);

    // Drawn at every timed emission, even when a one-shot emitter has no burst due, so the shared
    // sequence still advances.
    float rate = LegacyRandomBetween(s_EmitterRand, m_MinEmission, m_MaxEmission);
    rate = std::min((float)maxCount, rate);
    unsigned count = 0;
    if (m_OneShot)
    {
        const float burst = rate + 0.5f;
        // Rounds to nearest: a rate of 2.6 gives 3 particles, all at once.
        count = m_Particles.empty() && burst > 0.0f ? (unsigned)burst : 0u;
    }
    else
    {
        // The fraction carries over: 50 per second at 0.016 s is 0.8, so no birth and 0.8 kept;
        // the next frame reaches 1.6, giving one birth and 0.6 kept.
        const float f = rate * deltaTime + m_EmissionRemainder;
        count = f > 0.0f ? (unsigned)f : 0u;
        m_EmissionRemainder = f - (float)count;
    }
    // Timed births fill only reserved room and never make the array grow. The remainder was
    // settled before this cut, so births that do not fit are dropped, not postponed.
    const size_t free = m_Particles.capacity() - m_Particles.size();
    count = (unsigned)std::min<size_t>(count, free);

    if (m_UseWorldSpace)
    {
        // The last position becomes the start of this frame's path. This runs even with no birth
        // due, so idle frames do not lengthen the path of the next one.
        m_PreviousEmitterPosition = m_CurrentEmitterPosition;
        m_CurrentEmitterPosition = CurrentPosition();
    }
    else
        m_PreviousEmitterPosition = m_CurrentEmitterPosition = Vector3f::zero;
    if (count > 0)
        Emit(count, deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    if (count == 0)
        return;
    if (m_NeedsPositionReset)
    {
        ResetEmitterPos();
        m_NeedsPositionReset = false;
    }
    const size_t live = m_Particles.size();
    // Held to the overall particle limit; at the limit newSize equals live and nothing is emitted.
    const size_t newSize = std::min<size_t>(live + count, (size_t)kMaxLegacyParticleCount);
    if (newSize <= live)
        return;
    m_Particles.resize_uninitialized(newSize);
    // Filling goes ahead only if the array really reached newSize, since the memset would
    // otherwise run past its end.
    if (m_Particles.size() != newSize)
        return;
    // The resize leaves the new records uninitialised, and SetupRandomMotion adds to the velocity
    // it finds.
    memset(static_cast<void*>(m_Particles.data() + live), 0, (newSize - live) * sizeof(Particle));
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    CalcOffsets(&velocityOffset, &rotation, invDeltaTime);
    SetupParticles(m_Particles, velocityOffset, rotation, (int)live);
}

void ParticleEmitter::CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation, float invDeltaTime)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (m_UseWorldSpace)
    {
        // Part of the emitter's own speed is passed on: moving 0.2 units in 0.1 s is 2 per second,
        // and a scale of 0.05 adds 0.1 along the path.
        m_CurrentEmitterPosition = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
        if (transform != nullptr)
            QuaternionToMatrix(transform->GetRotation(), *rotation);
        else
            rotation->SetIdentity();
        *velocityOffset = rotation->MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                          (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        // Local particles follow the transform by themselves, so local velocity needs no rotation
        // and emitter movement adds nothing; only the world velocity has to be converted.
        rotation->SetIdentity();
        *velocityOffset =
            m_LocalVelocity + (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const
{
    particle.startEnergy = std::min(std::max(LegacyRandomBetween(rand, m_MinEnergy, m_MaxEnergy), 0.0f), 1e20f);
    // The animator ages newborns in the same update. Adding the frame's deltaTime cancels that
    // first step, and the extra 0.001 lets even a particle with zero energy survive it.
    particle.energy = particle.startEnergy + deltaTime + 0.001f;
}

Vector3f ParticleEmitter::SpawnBase(Rand& rand, const Vector3f& velocityOffset, float deltaTime) const
{
    // Births are spread over the frame instead of clumping: a random point on the path, plus up to
    // deltaTime of travel. For a path from x = 0 to 10, a second draw of 0.3 gives x = 3 before
    // travel. The time is drawn before the path fraction.
    Vector3f position = m_PreviousEmitterPosition;
    position += velocityOffset * LegacyRandomBetween(rand, 0.0f, deltaTime);
    position += (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * rand.GetFloat();
    return position;
}

Vector3f LegacyBallDirection(Rand& rand)
{
    // A uniform height z and a uniform angle give directions spread evenly over the sphere. k is
    // the circle's radius at that height, 0.8 for z = 0.6; the max guards the root against a
    // rounding error below zero.
    const float z = 1.0f - 2.0f * rand.GetFloat();
    const float theta = LegacyRandomBetween(rand, 0.0f, 2.0f * 3.14159265358979323846f);
    const float k = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(k * std::cos(theta), k * std::sin(theta), z);
}

void ParticleEmitter::SetupRandomMotion(Rand& rand, Particle& particle, const Matrix3x3f& rotation) const
{
    const Vector3f direction = LegacyBallDirection(rand);
    // The cube root spreads points evenly through the ball's volume: half the radius encloses an
    // eighth of it, and a draw of 0.125 gives 0.5. Scaling by m_RndVelocity then stretches the
    // ball into an ellipsoid.
    const float r = std::cbrt(rand.GetFloat());
    const Vector3f random = Scale(direction * r, m_RndVelocity);
    particle.velocity += rotation.MultiplyVector3(random);
    // The angle is drawn only when random rotation is on, so that switch shifts the later draws.
    particle.rotation = m_RndRotation ? LegacyRandomBetween(rand, 0.0f, 2.0f * 3.14159265358979323846f) : 0.0f;
    // The settings are in degrees per second, the particle holds radians.
    particle.angularVelocity =
        (m_AngularVelocity + LegacyRandomBetween(rand, -m_RndAngularVelocity, m_RndAngularVelocity)) * kDegToRad;
}

void ParticleEmitter::SetupLook(Rand& rand, Particle& particle) const
{
    // A starting value only; an animator that animates colour replaces it in the same update.
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = LegacyRandomBetween(rand, m_MinSize, m_MaxSize);
}

void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                           const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    // At the limit the request is dropped silently. Below it this path may grow the array, unlike
    // timed emission.
    if (m_Particles.size() >= (size_t)kMaxLegacyParticleCount)
        return;
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.rotation = rotationDegrees * kDegToRad;
    particle.angularVelocity = angularVelocityDegrees * kDegToRad;
    particle.energy = energy;
    particle.startEnergy = energy;
    particle.color = color;
    m_Particles.push_back(particle);
    // Extended at once, because the animator rebuilds the bounds only when it runs and is not
    // stopped.
    m_Info.bounds.Encapsulate(position);
    ReevaluateMembership();
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Repeating the current state must not reach ResetEmitterPos, which would cut this frame's
    // path short.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    ReevaluateMembership();
    // No spread across the time emission was off.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ClearParticles()
{
    // An empty array also lets a one-shot emitter burst again at its next update, if it is
    // emitting.
    m_Particles.clear();
    ReevaluateMembership();
}

void ParticleEmitter::ReadParticles(SimpleParticle* out, int first, int count) const
{
    // The sum is taken in 64 bits, so a large first plus count cannot wrap and pass the test. On
    // failure out is left untouched.
    if (first < 0 || count < 0 || (long long)first + (long long)count > (long long)m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[(size_t)(first + i)];
        SimpleParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        // Angles leave in degrees; WriteParticles converts them back to radians.
        s.rotation = p.rotation * kRadToDeg;
        s.angularVelocity = p.angularVelocity * kRadToDeg;
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = ColorRGBAf(p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f);
    }
}

void ParticleEmitter::WriteParticles(const SimpleParticle* in, int count)
{
    if (count > kMaxLegacyParticleCount)
    {
        ErrorString(Format("You are assigning more than %d particles", kMaxLegacyParticleCount).c_str());
        count = kMaxLegacyParticleCount;
    }
    // A negative count acts as zero and so clears the array.
    if (count < 0)
        count = 0;
    m_Info.bounds.Init();
    m_Particles.resize_uninitialized((size_t)count);
    size_t kept = 0;
    for (int i = 0; i < count && kept < m_Particles.size(); ++i)
    {
        const SimpleParticle& s = in[i];
        // Input without energy is squeezed out: kept advances only for living particles, so the
        // next one overwrites a dead slot. Energies 1, 0, 2 end up as two particles in slots 0 and
        // 1.
        Particle& p = m_Particles[kept];
        p.position = s.position;
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = s.rotation * kDegToRad;
        p.angularVelocity = s.angularVelocity * kDegToRad;
        p.energy = s.energy;
        // Raised to at least the current energy, so the animator's ratio of the two does not start
        // above 1.
        p.startEnergy = std::max(s.energy, s.startEnergy);
        const auto channel = [](float c) { return (UInt8)(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f); };
        p.color = ColorRGBA32(channel(s.color.r), channel(s.color.g), channel(s.color.b), channel(s.color.a));
        m_Info.bounds.Encapsulate(s.position);
        if (s.energy > 0.0f)
            ++kept;
    }
    // Cuts off the slots that dead input left unused at the end.
    m_Particles.resize_uninitialized(kept);
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(ParticleEmitter, "ParticleEmitter")
