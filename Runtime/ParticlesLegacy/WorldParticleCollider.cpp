/*
 * Casts each particle along its last step and bounces, drains or removes those that hit something.
 * UpdateParticleCollider reads the settings that Reset defaults and Transfer loads or stores. The
 * cast starts one step behind the present position, so particles must already have been advanced
 * by the same deltaTime. Particles not simulated in world space are converted for the cast and
 * back afterwards.
 */
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

WorldParticleCollider::WorldParticleCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    Reset();
}

WorldParticleCollider::~WorldParticleCollider() {}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    // The bool above is narrower than the float that follows, so the stream is padded between
    // them.
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

// Pairs each override with an explicit instantiation of Transfer, whose body is visible only in
// this source file.
#define ORVEX_COLLIDER_REDIRECT(TransferType)                                                                \
    void WorldParticleCollider::VirtualRedirectTransfer(TransferType& transfer)                              \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void WorldParticleCollider::Transfer<TransferType>(TransferType&);
ORVEX_COLLIDER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_COLLIDER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_COLLIDER_REDIRECT(RemapPPtrTransfer)
ORVEX_COLLIDER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_COLLIDER_REDIRECT(SafeBinaryRead)
ORVEX_COLLIDER_REDIRECT(ProxyTransfer)
#undef ORVEX_COLLIDER_REDIRECT

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info,
                                                   float deltaTime)
{
    if (particles.empty())
        return;
    IRaycast* raycast = GetRaycastInterface();
    // Squared once so the speed test needs no root. At the default of 0 no particle dies for being
    // slow.
    const float killSpeedSquared = m_MinKillVelocity * m_MinKillVelocity;
    Matrix4x4f toWorld, toLocal;
    toWorld.SetIdentity();
    toLocal.SetIdentity();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    const bool local = !info.worldSpace && transform != nullptr;
    if (local)
    {
        // Scale is left out so that step length, particle size and speed mean the same in both
        // spaces.
        toWorld = transform->GetLocalToWorldMatrixNoScale();
        toLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        Vector3f step = p.velocity * deltaTime;
        Vector3f position = p.position;
        if (local)
        {
            step = toWorld.MultiplyVector3(step);
            position = toWorld.MultiplyPoint3(position);
        }
        const float length = Magnitude(step);
        RaycastHit hit;
        // A step near zero is caught first because it has no direction to divide out. Particles
        // without a hit keep their state and don't touch the bounds.
        if (length < Vector3f::epsilon || raycast == nullptr ||
            !raycast->Raycast(Ray(position - step, step / length), length + p.size * 0.5f, (int)m_CollidesWith.m_Bits,
                              hit))
        {
            ++i;
            continue;
        }
        Vector3f velocity = (local ? toWorld.MultiplyVector3(p.velocity) : p.velocity) * m_BounceFactor;
        // Mirrors the already damped velocity. With factor 0.5, (3, -4, 0) becomes (1.5, -2, 0),
        // and against the normal (0, 1, 0) it leaves as (1.5, 2, 0).
        velocity = velocity - hit.normal * (2.0f * Dot(velocity, hit.normal));
        // Half the size plus a small margin keeps the particle clear of the surface: size 1 rests
        // 0.51 from it.
        const Vector3f placed = hit.point + hit.normal * (0.51f * p.size);
        p.position = local ? toLocal.MultiplyPoint3(placed) : placed;
        p.velocity = local ? toLocal.MultiplyVector3(velocity) : velocity;
        // Sent before the energy test, so a particle that dies of this hit still reports it.
        if (m_SendCollisionMessage && GetGameObjectPtr() != nullptr)
        {
            if (Orvex::GameObject* otherObject = raycast->GetGameObjectForRaycastHit(hit))
            {
                MessageData toSelf;
                toSelf.SetData(static_cast<Object*>(otherObject), 1);
                GetGameObject().SendMessageAny(kParticleCollisionEvent, toSelf);
                MessageData toOther;
                toOther.SetData(static_cast<Object*>(GetGameObjectPtr()), 1);
                otherObject->SendMessageAny(kParticleCollisionEvent, toOther);
            }
        }
        p.energy -= m_CollisionEnergyLoss;
        if (p.energy <= 0.0f || SqrMagnitude(velocity) < killSpeedSquared)
        {
            // The last particle fills the gap and i stays put, so the moved one is tested next.
            // This changes the particle order, and p must not be used after the pop.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        info.bounds.Encapsulate(p.position);
        ++i;
    }
}

ORVEX_IMPLEMENT_OBJECT_CLASS(WorldParticleCollider, "WorldParticleCollider", false)
