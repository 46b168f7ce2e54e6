/*
 * Pushes the sibling Rigidbody2D with the stored forces and torque each time FixedUpdate runs. The
 * abstract base owns the list node that enters the component into the fixed behaviour manager and
 * takes it out again, while the derived class holds the values and does the work. Loaded values
 * come in through Transfer, and CheckConsistency zeroes the non-finite ones. FixedUpdate tests
 * them again because the setters store whatever they are given.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Physics2D/Physics2DUnits.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cmath>
#include <type_traits>

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(PhysicsUpdateBehaviour2D, "PhysicsUpdateBehaviour2D")
ORVEX_IMPLEMENT_OBJECT_CLASS(ConstantForce2D, "ConstantForce2D", true)

void RegisterClass_PhysicsUpdateBehaviour2D()
{
    RegisterInitializeClassCallback(PhysicsUpdateBehaviour2D::GetClassIDStatic(),
                                    PhysicsUpdateBehaviour2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_ConstantForce2D()
{
    RegisterInitializeClassCallback(ConstantForce2D::GetClassIDStatic(), ConstantForce2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_FixedUpdateNode(this)
{
}

PhysicsUpdateBehaviour2D::~PhysicsUpdateBehaviour2D() {}

void PhysicsUpdateBehaviour2D::AddToManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedUpdateNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    // With no manager the node unlinks itself, so no list is left pointing at this component.
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedUpdateNode);
    else
        m_FixedUpdateNode.RemoveFromList();
}

ConstantForce2D::ConstantForce2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Force(0.0f, 0.0f)
    , m_RelativeForce(0.0f, 0.0f)
    , m_Torque(0.0f)
{
}

ConstantForce2D::~ConstantForce2D() {}

template <class TransferFunction> void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The remap pass has nothing to do with these plain numbers, so it ends after the base's
    // fields.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(ConstantForce2D)

void ConstantForce2D::Reset()
{
    m_Force = Vector2f(0.0f, 0.0f);
    m_RelativeForce = Vector2f(0.0f, 0.0f);
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A vector is dropped whole: (NaN, 5) becomes (0, 0), not (0, 5).
    if (!IsFinite2D(m_Force))
        m_Force = Vector2f(0.0f, 0.0f);
    if (!IsFinite2D(m_RelativeForce))
        m_RelativeForce = Vector2f(0.0f, 0.0f);
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

void ConstantForce2D::FixedUpdate()
{
    // Looked up on every step, so no pointer to a body is kept between steps.
    Rigidbody2D* body = GetGameObject().QueryComponent<Rigidbody2D>();
    if (body == nullptr)
        return;
    // A non-finite value would make the body's state non-finite.
    if (IsFinite2D(m_Force))
        body->AddForce(m_Force, kForceMode2DForce);
    // Each value is tested on its own, so a bad world force does not stop the other two.
    if (IsFinite2D(m_RelativeForce))
        body->AddRelativeForce(m_RelativeForce, kForceMode2DForce);
    // Stored in degrees, applied in radians: 90 gives about 1.5708.
    if (std::isfinite(m_Torque))
        body->AddTorque(m_Torque * kDegreesToRadians2D, kForceMode2DForce);
}
