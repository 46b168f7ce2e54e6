/*
 * Applies four stored vectors to the Rigidbody on the same game object at each fixed step.
 * AddToManager links the object's list node into the fixed-update manager and RemoveFromManager
 * unlinks it; between the two, the manager drives FixedUpdate. The body is looked up anew at each
 * step, so no pointer to it can go stale here.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(ConstantForce, "ConstantForce", false)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(ConstantForce)

ConstantForce::ConstantForce(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Force(0, 0, 0)
    , m_RelativeForce(0, 0, 0)
    , m_Torque(0, 0, 0)
    , m_RelativeTorque(0, 0, 0)
    , m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce() {}

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    // The order and the name strings are part of the stored layout; changing either breaks data
    // already saved.
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::AddToManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    // With the manager already gone, the node unlinks itself, so no list keeps pointing into this
    // object.
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedUpdateNode);
    else
        m_FixedUpdateNode.RemoveFromList();
}

void ConstantForce::FixedUpdate()
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(54));
    if (body == nullptr)
    {
        // The message keeps its wording: scripts and tools may match it.
        DebugStringToFile("ConstantForce requires a Rigidbody component, but non is present.", 0, "", __LINE__,
                          kLogModeError, GetInstanceID());
        // Without a body the step applies nothing, and the error is logged again at the next step.
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}
