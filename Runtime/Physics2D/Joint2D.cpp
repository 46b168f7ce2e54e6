/*
 * Ties the life of a Box2D joint to that of its component. Loading, activation and the setters
 * lead to ReCreate, which removes the old joint through Cleanup and then calls the kind's Create.
 * That fills a definition and hands it to FinalizeCreateJoint, which adds the bodies and sets
 * m_Joint; Cleanup clears it again. A null m_Joint is therefore a normal state, and the queries
 * test for it. The anchored base adds two local points that are scaled when the joint is built.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DUnits.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace
{
const int kJointWarningMode = 512;
// Bounds the inverse at 10000, so that a tiny step cannot blow up a reported force.
const float kMinimumQueryTimeStep = 1e-4f;

// Bodies already awake are left alone, since SetAwake(true) would also restart their sleep timer.
void WakeBody(b2Body* body)
{
    if (body != nullptr && !body->IsAwake())
        body->SetAwake(true);
}
} // namespace

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint2D, "Joint2D")
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(AnchoredJoint2D, "AnchoredJoint2D")

void RegisterClass_Joint2D()
{
    RegisterInitializeClassCallback(Joint2D::GetClassIDStatic(), Joint2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AnchoredJoint2D()
{
    RegisterInitializeClassCallback(AnchoredJoint2D::GetClassIDStatic(), AnchoredJoint2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

Joint2D::Joint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Joint(nullptr)
    , m_CollideConnected(false)
{
}

// Unloaded without a deactivation (the tear-down of a scene), the joint still goes from the world,
// whose bodies would otherwise lead to this component after it is gone.
Joint2D::~Joint2D()
{
    // The derived part is already gone here, so the overrides of Cleanup in the joint kinds do not
    // run.
    Joint2D::Cleanup(true);
}

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits references alone, so the flag is skipped. For the other passes this
    // order is the stored layout.
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        transfer.Transfer(m_CollideConnected, "m_CollideConnected");
        transfer.Align();
    }
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Joint2D)

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A component added from code registered before its second reset cleaned the joint up.
    if (mode == 0 || (mode & kAwakeFromLoadCreatedFromCode) != 0)
        ReCreate();
}

void Joint2D::Reset()
{
    // Removes the joint before the settings it was built from. Nothing here builds a new one; that
    // waits for the next ReCreate.
    Cleanup(true);
    Super::Reset();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
}

void Joint2D::Deactivate(Orvex::DeactivateOperation operation)
{
    // A plain deactivation passes false, which lets an override keep what it needs for a later
    // rebuild.
    Cleanup(operation == Orvex::kDeactivateDestroyComponent || operation == Orvex::kDeactivateDestroyHierarchy);
    Super::Deactivate(operation);
}

void Joint2D::AddToManager()
{
    ReCreate();
}

void Joint2D::RemoveFromManager()
{
    Cleanup(false);
}

void Joint2D::ReCreate()
{
    // Runs even when no joint may follow, so a disabled or inactive component ends up without one.
    Cleanup(false);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
        Create();
}

// Harmless to repeat. The flag matters to overrides alone. It must run before either body is
// destroyed, because Box2D deletes a body's joints with it and m_Joint would be left pointing at
// freed memory.
void Joint2D::Cleanup(bool)
{
    if (m_Joint == nullptr)
        return;
    // Joints belong to their world, so without one the pointer is simply dropped.
    if (b2World* world = GetPhysicsWorld2D())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::RecreateJoint(const Rigidbody2D*)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
        ReCreate();
    else
        Cleanup(false);
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    m_ConnectedRigidBody = body;
    // Box2D cannot swap the bodies of a joint. The rebuild does not ask for a live joint, so one
    // that could not be made before gets another try.
    ReCreate();
}

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    ReCreate();
}

Rigidbody2D* Joint2D::ConnectedRigidbody() const
{
    return m_ConnectedRigidBody;
}

bool Joint2D::CanCreate() const
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return false;
    Rigidbody2D* connected = ConnectedRigidbody();
    // A connected rigidbody on an inactive object blocks the joint; it does not fall back to the
    // ground.
    return connected == nullptr || (connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive());
}

b2Body* Joint2D::FetchBodyA() const
{
    Rigidbody2D* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody2D>() : nullptr;
    if (own == nullptr)
        return nullptr;
    // The joint may be built before its rigidbody has made a body, so creation comes before the
    // fetch.
    own->Create();
    return own->GetBody();
}

b2Body* Joint2D::FetchBodyB() const
{
    if (Rigidbody2D* connected = ConnectedRigidbody())
    {
        connected->Create();
        return connected->GetBody();
    }
    return GetPhysicsGroundBody2D();
}

// Overwrites m_Joint without destroying what it held, so Create must follow a Cleanup, as in
// ReCreate. The definition is needed during the call alone and may live on the caller's stack.
void Joint2D::FinalizeCreateJoint(b2JointDef* definition)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    b2Body* bodyA = FetchBodyA();
    b2Body* bodyB = FetchBodyB();
    // Loading does not enforce the rigidbody requirement: without one there is no joint.
    if (bodyA == nullptr || bodyB == nullptr)
    {
        char message[512];
        snprintf(message, sizeof(message), "Cannot create 2D joint on '%s' as it has no 2D rigidbody.\n",
                 GetGameObject().GetName());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kJointWarningMode, GetInstanceID());
        return;
    }
    // Happens when the connected rigidbody is the one on this game object. Box2D asserts that the
    // two bodies differ.
    if (bodyA == bodyB)
    {
        char message[512];
        snprintf(message, sizeof(message), "Cannot create 2D joint on '%s' as it connects to itself.\n",
                 GetGameObject().GetName());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kJointWarningMode, GetInstanceID());
        return;
    }
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return;
    definition->bodyA = bodyA;
    definition->bodyB = bodyB;
    definition->collideConnected = m_CollideConnected;
    definition->userData.pointer = (uintptr_t)this;
    // Box2D returns null while the world is locked in a step, which leaves the component without a
    // joint.
    m_Joint = world->CreateJoint(definition);
    // Sleeping bodies are not solved, so the new joint would have no effect until something else
    // woke them.
    WakeBody(bodyA);
    WakeBody(bodyB);
}

bool Joint2D::InverseTimeStep(float timeStep, float& inverse) const
{
    // Written as a negated comparison so that NaN is refused too. A step of 0.02 gives 50; on
    // refusal the output stays unset.
    if (m_Joint == nullptr || !(timeStep >= kMinimumQueryTimeStep))
        return false;
    inverse = 1.0f / timeStep;
    return true;
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    float inverse;
    if (!InverseTimeStep(timeStep, inverse))
        return Vector2f(0.0f, 0.0f);
    // Box2D keeps the impulse of the last step and multiplies it by the inverse: 0.2 over a step
    // of 0.02 reads as 10. The caller should pass the step the simulation used.
    const b2Vec2 force = m_Joint->GetReactionForce(inverse);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    float inverse;
    return InverseTimeStep(timeStep, inverse) ? m_Joint->GetReactionTorque(inverse) : 0.0f;
}

AnchoredJoint2D::AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Anchor(0.0f, 0.0f)
    , m_ConnectedAnchor(0.0f, 0.0f)
{
}

AnchoredJoint2D::~AnchoredJoint2D() {}

template <class TransferFunction> void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(AnchoredJoint2D)

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite2D(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!IsFinite2D(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    // Stored either way, but a joint that does not exist is not brought to life by moving an
    // anchor.
    if (m_Joint != nullptr)
        ReCreate();
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        ReCreate();
}

// Needs a game object, which CanCreate has checked before the kinds call this. An anchor (0.5, 1)
// under a scale of (2, 3, 1) becomes (1, 3), and a negative scale mirrors it. Rotation is left out
// because Box2D takes anchors in the body's own frame.
void AnchoredJoint2D::ScaledAnchors(Vector2f& anchorA, Vector2f& anchorB) const
{
    const Vector3f scaleA = GetGameObject().QueryComponentTransform()->GetWorldScaleLossy();
    Vector3f scaleB(1.0f, 1.0f, 1.0f);
    if (Rigidbody2D* connected = ConnectedRigidbody())
        scaleB = connected->GetGameObject().QueryComponentTransform()->GetWorldScaleLossy();
    // Non-finite anchors from scripts stay stored but never reach Box2D.
    const Vector2f a = IsFinite2D(m_Anchor) ? m_Anchor : Vector2f(0.0f, 0.0f);
    const Vector2f b = IsFinite2D(m_ConnectedAnchor) ? m_ConnectedAnchor : Vector2f(0.0f, 0.0f);
    anchorA = Vector2f(a.x * scaleA.x, a.y * scaleA.y);
    anchorB = Vector2f(b.x * scaleB.x, b.y * scaleB.y);
}
