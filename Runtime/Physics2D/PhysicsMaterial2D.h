#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

// The surface of 2D colliders. Plain data: fixtures copy the values when their collider builds
// them, so a change reaches a collider at its next rebuild. Class 62.
class PhysicsMaterial2D : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, 62)
    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the named object: "friction", "bounciness".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value);

  private:
    float m_Friction;
    float m_Bounciness;
};

void RegisterClass_PhysicsMaterial2D();
