/*
 * Advances legacy particles by one time step: ages them, drops the dead, then recolours,
 * accelerates, moves and grows the rest. The emitter's update calls UpdateAnimator after emission;
 * it deals with an empty array and self-destruction, then hands the loop to UpdateParticles.
 * Results go back through the emitter's PrivateParticleInfo, as the bounds and the grown size
 * limit. The random force draws on one process-wide generator, so the order in which animators run
 * affects their results.
 */
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cmath>

namespace
{
void ResetParticleAnimRand()
{
    // The same seed the generator is constructed with, so every level starts the same random
    // sequence.
    GetParticleAnimRand().SetSeed(2);
}

// c0 + floor((c1 − c0)·w / 256) per byte, which is (c0·(256 − w) + c1·w) >> 8: two channels at a
// time, each lane's sum below 2^16.
UInt32 BlendPacked(UInt32 c0, UInt32 c1, UInt32 w)
{
    // The two weights add up to 256, so a channel's sum is at most 255 · 256 = 65280 and cannot
    // carry into its neighbour. With w = 128, channels 100 and 200 blend to 150.
    const UInt32 v = 256u - w;
    const UInt32 lo = (((c0 & 0x00FF00FFu) * v + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // The upper channels are shifted down before the multiplication, so their results already sit
    // in the high byte of each lane and need only the mask.
    const UInt32 hi = (((c0 >> 8) & 0x00FF00FFu) * v + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return lo | hi;
}
} // namespace

ParticleAnimator::ParticleAnimator(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_DoesAnimateColor(true)
    , m_WorldRotationAxis(0, 0, 0)
    , m_LocalRotationAxis(0, 0, 0)
    , m_SizeGrow(0.0f)
    , m_RndForce(0, 0, 0)
    , m_Force(0, 0, 0)
    , m_Damping(1.0f)
    , m_StopSimulation(false)
    , m_Autodestruct(0)
{
    // In stored order, birth first: white that fades in from alpha 10 to 255 at mid-life and back
    // out to 10.
    const UInt8 alphas[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, alphas[i]);
}

ParticleAnimator::~ParticleAnimator() {}

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeys[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                         "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeys[i], 2048);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", 2048);
    transfer.Transfer(m_RndForce, "rndForce", 2048);
    transfer.Transfer(m_Force, "force", 2048);
    // Clamped on both sides of the transfer: before, so that a write stores a value in range;
    // after, so that a value just read is in range for the pow in UpdateParticles.
    m_Damping = std::min(std::max(m_Damping, 0.0f), 1.0f);
    transfer.Transfer(m_Damping, "damping", 2048);
    m_Damping = std::min(std::max(m_Damping, 0.0f), 1.0f);
    transfer.Transfer(m_StopSimulation, "stopSimulation", 1);
    // Only on or off is serialized. Writing state 2 passes true to SetAutodestruct, which keeps a
    // nonzero state, so saving does not forget that particles were seen.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    SetAutodestruct(autodestruct);
}

// Transfer is a template defined in this source file, so each transfer type needs an explicit
// instantiation besides its virtual override.
#define ORVEX_ANIMATOR_REDIRECT(TransferType)                                                                \
    void ParticleAnimator::VirtualRedirectTransfer(TransferType& transfer)                                   \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleAnimator::Transfer<TransferType>(TransferType&);
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryRead<false>)
ORVEX_ANIMATOR_REDIRECT(RemapPPtrTransfer)
ORVEX_ANIMATOR_REDIRECT(StreamedBinaryRead<true>)
ORVEX_ANIMATOR_REDIRECT(SafeBinaryRead)
ORVEX_ANIMATOR_REDIRECT(ProxyTransfer)
#undef ORVEX_ANIMATOR_REDIRECT

void ParticleAnimator::InitializeClass()
{
    GlobalCallbacks::Get().didLoadLevel.Register(ResetParticleAnimRand);
}

void ParticleAnimator::CleanupClass()
{
    GlobalCallbacks::Get().didLoadLevel.Unregister(ResetParticleAnimRand);
}

// Writes five entries in stored order, birth colour first; out must have room for them.
void ParticleAnimator::GetColorAnimation(ColorRGBAf* out) const
{
    for (int i = 0; i < 5; ++i)
        out[i] = ColorRGBAf(m_ColorAnimation[i].r / 255.0f, m_ColorAnimation[i].g / 255.0f,
                            m_ColorAnimation[i].b / 255.0f, m_ColorAnimation[i].a / 255.0f);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    // Clamps first, so the cast stays within a byte, then rounds to nearest: 0.5 gives 128 and 1.0
    // gives 255.
    const auto channel = [](float c) { return (UInt8)(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f); };
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] =
            ColorRGBA32(channel(colors[i].r), channel(colors[i].g), channel(colors[i].b), channel(colors[i].a));
}

bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    // Once particles have been seen, state 2 is enough. In state 1 emission must have been on and
    // be off again, so an emitter that has not started yet is not destroyed.
    return m_Autodestruct != 0 && IsWorldPlaying() &&
           (m_Autodestruct == 2 || (info.emissionEverOn && !info.emissionOn));
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (WillAutoDestructIfNoParticles(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Placed after the empty check, so state 2 proves that a non-empty array was met. State 0
    // stays off.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    // A stopped simulation does not age particles either, and the bounds keep their last value.
    if (m_StopSimulation)
        return;
    // Emptied first because UpdateParticles only extends the bounds; the old extent would
    // otherwise never shrink.
    info.bounds.Init();
    UpdateParticles(particles, info, deltaTime);
    // The largest birth size grown over the longest life: 0.1 with growth 1 and energy 3 gives 0.1
    // · 2³ = 0.8. Under negative growth the birth size is already the maximum.
    info.grownSizeLimit =
        m_SizeGrow >= 0.0f ? info.emitterSizeLimit * std::pow(1.0f + m_SizeGrow, info.energyLimit) : info.emitterSizeLimit;
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime) const
{
    Vector3f axis;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    // Both axes are brought into the space the particles are simulated in, world or local, before
    // they are added.
    if (info.worldSpace)
        axis = m_WorldRotationAxis +
               (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis) +
               m_LocalRotationAxis;
    axis *= deltaTime;
    // Damping is the share of velocity kept per second, hence the power: 0.5 over half a second
    // keeps about 0.707, and two such steps keep 0.5 whatever the frame rate. Growth below works
    // the same way.
    const float damping = std::pow(m_Damping, deltaTime);
    const float grow = std::pow(1.0f + m_SizeGrow, deltaTime);
    const Vector3f force = m_Force * deltaTime;
    const Vector3f extent = m_RndForce * deltaTime;
    // Key k is the stored key 4 − k: k = 4 the birth colour, k = 0 the death colour.
    UInt32 keys[5];
    for (int k = 0; k < 5; ++k)
        keys[k] = m_ColorAnimation[4 - k].GetUInt32();
    // The generator, the bounds and the colour flag kept in locals for the loop: the particles'
    // stores cannot reach them, so they stay in registers instead of going through memory at
    // every particle.
    Rand rand = GetParticleAnimRand();
    MinMaxAABB bounds = info.bounds;
    const bool animateColor = m_DoesAnimateColor;

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= deltaTime;
        if (p.energy <= 0.0f)
        {
            // The last particle fills the gap and i stays put, so the moved one is still processed
            // this step. Array order is not preserved.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (animateColor)
        {
            // Remaining life scaled to the four spans between keys: energy 3 of 4 gives t = 3,
            // exactly keys[3]. Newborns can hold more energy than startEnergy, and the cap just
            // under 4 keeps k at 3 for them.
            const float t = std::min(4.0f * p.energy / p.startEnergy, 4.0f - 0.00001f);
            const int k = std::max((int)t, 0);
            const UInt32 w = (UInt32)((t - (float)k) * 255.0f + 0.5f);
            p.color.SetUInt32(BlendPacked(keys[k], keys[std::min(k + 1, 4)], w));
        }
        Vector3f v = p.velocity * damping + force;
        // Three draws per surviving particle even with a zero random force, so that setting does
        // not shift the sequence for others.
        v.x += LegacyRandomBetween(rand, -extent.x, extent.x);
        v.y += LegacyRandomBetween(rand, -extent.y, extent.y);
        v.z += LegacyRandomBetween(rand, -extent.z, extent.z);
        // A first-order turn about the axis, which deltaTime has already scaled.
        v = v + Cross(axis, v);
        p.velocity = v;
        // Moves with the velocity just updated, not with the one from the step's start.
        p.position += v * deltaTime;
        p.size *= grow;
        bounds.Encapsulate(p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
    info.bounds = bounds;
    // Without this write-back the next animator would repeat the same random numbers.
    GetParticleAnimRand() = rand;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ParticleAnimator, "ParticleAnimator", false)
