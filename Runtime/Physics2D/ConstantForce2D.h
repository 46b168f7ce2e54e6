#pragma once

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector2.h"

// A behaviour run by the fixed behaviour manager in queue -1, before the scripts' queues, while it
// is enabled on an active game object. Class 246, abstract.
class PhysicsUpdateBehaviour2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour, 246)
    PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsUpdateBehaviour2D() override;

    void AddToManager() override;
    void RemoveFromManager() override;

  private:
    BehaviourListNode m_FixedUpdateNode;
};

// Pushes its game object's Rigidbody2D each fixed step with a world force, a body-space force and
// a torque (in degrees: a torque of 57.29578 is a script torque of 1). Class 247.
class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    ORVEX_DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D, 247)
    ConstantForce2D(MemLabelId label, ObjectCreationMode mode);
    ~ConstantForce2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_Force", "m_RelativeForce", "m_Torque".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    // Stored as given; a non-finite value is kept but never applied.
    const Vector2f& GetForce() const { return m_Force; }
    void SetForce(const Vector2f& force) { m_Force = force; }
    const Vector2f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector2f& force) { m_RelativeForce = force; }
    float GetTorque() const { return m_Torque; }
    void SetTorque(float torque) { m_Torque = torque; }

  private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};

void RegisterClass_PhysicsUpdateBehaviour2D();
void RegisterClass_ConstantForce2D();
