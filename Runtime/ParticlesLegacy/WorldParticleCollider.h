/*
 * Declares the component's settings with plain accessors and the update that applies them. Setters
 * store the value unclamped and do nothing else, so a change takes effect at the next
 * UpdateParticleCollider.
 */
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"
#include "Runtime/Utilities/BitField.h"

// Bounces the particles of the legacy emitter on its game object off the physics world (class 76).
class WorldParticleCollider final : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(WorldParticleCollider, Orvex::Component, 76)
    WorldParticleCollider(MemLabelId label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void Reset() override;
    using Orvex::Component::VirtualRedirectTransfer;
    // One override per transfer type; each forwards to the Transfer template, so a new field is
    // added there only.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Edits the array in place: it may come back shorter and in another order, so indices into it
    // don't survive the call. An empty array returns at once.
    void UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    float GetBounceFactor() const { return m_BounceFactor; }
    void SetBounceFactor(float value) { m_BounceFactor = value; }
    float GetCollisionEnergyLoss() const { return m_CollisionEnergyLoss; }
    void SetCollisionEnergyLoss(float value) { m_CollisionEnergyLoss = value; }
    UInt32 GetCollidesWith() const { return m_CollidesWith.m_Bits; }
    void SetCollidesWith(UInt32 value) { m_CollidesWith.m_Bits = value; }
    bool GetSendCollisionMessage() const { return m_SendCollisionMessage; }
    void SetSendCollisionMessage(bool value) { m_SendCollisionMessage = value; }
    float GetMinKillVelocity() const { return m_MinKillVelocity; }
    void SetMinKillVelocity(float value) { m_MinKillVelocity = value; }

  private:
    // Scales the whole velocity at a hit, the part along the surface included.
    float m_BounceFactor;
    // Subtracted from the particle's energy at each hit; 0 costs nothing.
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
    float m_MinKillVelocity;
};
