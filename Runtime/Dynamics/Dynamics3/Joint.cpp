/*
 * Keeps the settings common to the joints, builds and maintains the kit joint behind them, and
 * adds the fixed and spring kinds. Loading on an active object, or setting the connected body
 * there, runs the kind's Create: MakeKitJoint makes the joint if there is none, the kind applies
 * its own values, and FinalizeCreate sets break values, actors and frames. Later changes to axis
 * or anchors go through ApplySetupAxesToDesc to SetupAxes, which rewrites the local frames.
 * Cleanup releases the joint and wakes the bodies. m_Joint is null whenever no kit joint exists,
 * and the setters rely on that.
 */
#include "Runtime/Dynamics/Dynamics3/Joint.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/FixedJoint.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/Dynamics3/SpringJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cfloat>
#include <cmath>
#include <limits>

using namespace physx;

namespace
{
// The break values, the collision flag and the motor's force are transferred without this flag.
const int kJointValueFlags = 0x800;

// The rotation whose columns are x, y and x × y, normalised.
PxQuat FrameRotation(const Vector3f& x, const Vector3f& y)
{
    // With x and y at right angles and of unit length, x × y completes a right-handed basis.
    // Callers must pass such a pair, or the matrix is not a rotation.
    const Vector3f z = Cross(x, y);
    Matrix3x3f m;
    m.Get(0, 0) = x.x;
    m.Get(1, 0) = x.y;
    m.Get(2, 0) = x.z;
    m.Get(0, 1) = y.x;
    m.Get(1, 1) = y.y;
    m.Get(2, 1) = y.z;
    m.Get(0, 2) = z.x;
    m.Get(1, 2) = z.y;
    m.Get(2, 2) = z.z;
    Quaternionf q;
    MatrixToQuaternion(m, q);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The kit expects unit quaternions, so rounding left by the matrix conversion is scaled away.
    // A zero length keeps the factor at 1 instead of dividing by zero.
    const float inverse = length > 0 ? 1.0f / length : 1.0f;
    return PxQuat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Neither the GameObject nor its Transform is checked, so callers must know that the component is
// attached.
Transform& TransformOf(const Orvex::Component& component)
{
    return *component.GetGameObject().QueryComponentTransform();
}
} // namespace

// Infinite break values mean a joint that does not break. No kit joint is made here; m_Joint stays
// null until Create runs.
Joint::Joint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_AutoConfigureConnectedAnchor(true)
    , m_Joint(nullptr)
    , m_Anchor(0, 0, 0)
    , m_ConnectedAnchor(0, 0, 0)
    , m_Axis(1, 0, 0)
    , m_DidSetupAxes(false)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
    , m_EnableCollision(false)
{
}

// Releases nothing: the kit joint must already be gone through Cleanup, which Deactivate and
// MainThreadCleanup call.
Joint::~Joint() {}

// First part of a joint's stored layout; the kind's own values follow, then JointTransferPost. A
// kind that stores no axis passes withAxis as false, and the choice must stay the same for that
// kind because it changes the layout.
template <class TransferFunction> void Joint::JointTransferPre(TransferFunction& transfer, bool withAxis)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointValueFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kJointValueFlags);
    if (withAxis)
        transfer.Transfer(m_Axis, "m_Axis", kJointValueFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointValueFlags);
    // The flag before this would otherwise leave the connected anchor at an unaligned offset.
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kJointValueFlags);
}

template <class TransferFunction> void Joint::JointTransferPost(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
}

template <class TransferFunction> void JointDrive::Transfer(TransferFunction& transfer)
{
    // Declares the current version, against which the check for version 1 data below is made.
    transfer.SetVersion(2);
    transfer.Transfer(mode, "mode", kJointValueFlags);
    transfer.Transfer(positionSpring, "positionSpring", kJointValueFlags);
    transfer.Transfer(positionDamper, "positionDamper", kJointValueFlags);
    // Has to be transferred before the upgrade below, which replaces the value for old records
    // whose mode is 1; old records of other modes keep what was read.
    transfer.Transfer(maximumForce, "maximumForce", kJointValueFlags);
    // Position-only drives of version 1 had no force limit.
    if (transfer.IsOldVersion(1) && mode == 1)
        maximumForce = 3.40282347e38f;
}

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kJointValueFlags);
    transfer.Transfer(damper, "damper", kJointValueFlags);
    transfer.Transfer(targetPosition, "targetPosition", kJointValueFlags);
}

template <class TransferFunction> void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", kJointValueFlags);
    transfer.Transfer(bounciness, "bounciness", kJointValueFlags);
    transfer.Transfer(spring, "spring", kJointValueFlags);
    transfer.Transfer(damper, "damper", kJointValueFlags);
    transfer.Transfer(contactDistance, "contactDistance", kJointValueFlags);
}

template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kJointValueFlags);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 0x100);
}

template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kJointValueFlags);
    transfer.Transfer(max, "max", kJointValueFlags);
    transfer.Transfer(minBounce, "minBounce", kJointValueFlags);
    transfer.Transfer(maxBounce, "maxBounce", kJointValueFlags);
    transfer.Transfer(contactDistance, "contactDistance", kJointValueFlags);
}

// The Transfer bodies of these records are defined in this source file, so other files can link to
// them only through explicit instantiations. A new transfer type needs a line here and one in the
// base list at the end.
#define ORVEX_JOINT_RECORD_TRANSFERS(Record)                                                                 \
    template void Record::Transfer(StreamedBinaryWrite<false>&);                                             \
    template void Record::Transfer(StreamedBinaryRead<false>&);                                              \
    template void Record::Transfer(StreamedBinaryRead<true>&);                                               \
    template void Record::Transfer(SafeBinaryRead&);                                                         \
    template void Record::Transfer(ProxyTransfer&);                                                          \
    template void Record::Transfer(StreamedBinaryWrite<true>&);                                              \
    template void Record::Transfer(RemapPPtrTransfer&);
ORVEX_JOINT_RECORD_TRANSFERS(JointDrive)
ORVEX_JOINT_RECORD_TRANSFERS(JointSpring)
ORVEX_JOINT_RECORD_TRANSFERS(SoftJointLimit)
ORVEX_JOINT_RECORD_TRANSFERS(JointMotor)
ORVEX_JOINT_RECORD_TRANSFERS(JointLimits)
#undef ORVEX_JOINT_RECORD_TRANSFERS

float Joint::ToNovodexInfinity(float value)
{
    // The kit takes finite break values, so infinity becomes the largest float. Any other value,
    // such as 5000, passes unchanged.
    return value >= std::numeric_limits<float>::infinity() ? 3.40282347e38f : value;
}

// Looked up on each call and not cached. The result is null when the joint has no GameObject or no
// Rigidbody is found on it, so callers must test it.
Rigidbody* Joint::GetOwnBody() const
{
    return GetGameObjectPtr() != nullptr ? dynamic_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(54))
                                         : nullptr;
}

// Null covers four cases: no connection set, a reference that does not resolve, a body without a
// GameObject, and an inactive one. The frames and actors then treat the joint as tied to the
// world.
Rigidbody* Joint::GetActiveConnectedBody() const
{
    if (m_ConnectedBody.GetInstanceID() == 0)
        return nullptr;
    Rigidbody* body = m_ConnectedBody;
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
        return nullptr;
    return body;
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // Puts the anchor at the top middle of the object's local bounds: a centre at y 0.25 with an
    // extent of 0.5 gives (0, 0.75, 0). Without bounds it falls back to the origin.
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
        m_Anchor = Vector3f(0, bounds.GetCenter().y + bounds.GetExtent().y, 0);
    else
        m_Anchor = Vector3f::zero;
    m_ConnectedAnchor = Vector3f::zero;
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

// Loaded data does not pass through SetConnectedBody, which refuses a link to the own body, so the
// same rule is enforced here by clearing the link.
void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ConnectedBody.GetInstanceID() != 0 && GetOwnBody() != nullptr &&
        m_ConnectedBody.GetInstanceID() == GetOwnBody()->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

// Create also runs when a kit joint already exists, so reloaded values reach it. On an inactive
// object the joint is removed instead.
void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
    else
        Cleanup();
}

void Joint::Deactivate(Orvex::DeactivateOperation operation)
{
    // The joint goes before the base class deactivates, while the bodies can still be looked up
    // and woken.
    Cleanup();
    Super::Deactivate(operation);
}

void Joint::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

// Can be called repeatedly, as a null joint returns at once.
void Joint::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    // The next kit joint starts with placeholder frames, and this makes FinalizeCreate write the
    // real ones.
    m_DidSetupAxes = false;
    // A sleeping body would stay where the joint held it, for instance hanging in the air, so both
    // bodies are woken once the constraint is gone. The reference can be set and still not
    // resolve, hence the second test.
    if (m_ConnectedBody.GetInstanceID() != 0)
        if (Rigidbody* body = m_ConnectedBody)
            body->WakeUp();
    if (Rigidbody* own = GetOwnBody())
        own->WakeUp();
}

// The argument passed on is a set of bits: 1 rewrites the rotation of the joint frames, 2 their
// position, 3 both.
void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ApplySetupAxesToDesc(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplySetupAxesToDesc(2);
}

// Lasts only while auto-configure is off. With it on, the next SetupAxes computes the connected
// anchor again and overwrites this value.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplySetupAxesToDesc(2);
}

// Switching on replaces the stored connected anchor as soon as the frames are rebuilt; switching
// off keeps the last computed one.
void Joint::SetAutoConfigureConnectedAnchor(bool autoConfigure)
{
    m_AutoConfigureConnectedAnchor = autoConfigure;
    ApplySetupAxesToDesc(3);
}

void Joint::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, enable);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit sets force and torque in one call, so the unchanged torque has to be sent along.
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

// A link to the own body is refused with an error and the earlier connection stays.
void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body.GetInstanceID() != m_ConnectedBody.GetInstanceID())
    {
        Rigidbody* own = GetOwnBody();
        if (own != nullptr && body.GetInstanceID() == own->GetInstanceID())
            DebugStringToFile("It is illegal for a joint to connect a rigid body to itself.", 0, "", __LINE__,
                              kLogModeError);
        else
            m_ConnectedBody = body;
    }
    // Runs even if the body did not change. An existing kit joint is kept when its kind allows it,
    // and FinalizeCreate then exchanges its actors.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

// Gives the world-space anchor, the joint axis and a direction at right angles to it. An axis with
// a squared length below 1e-5 has no reliable direction and is replaced by x.
void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < 1e-5f)
        a = Vector3f(1, 0, 0);
    // Axis (1, 0, 0) with anchor (0, 0.5, 0) gives (0, 0, 0.5), which OrthoNormalize brings to
    // unit length.
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(&a, &n);
    const Transform& own = TransformOf(*this);
    anchor = own.TransformPoint(m_Anchor);
    axis = own.TransformDirection(a);
    normal = own.TransformDirection(n);
}

// Like CalculateGlobalHingeSpace, but the caller supplies the second direction. With worldSpace
// set, both directions are taken as world directions already; the anchor is still local to the own
// body and is transformed either way.
void Joint::CalculateFrameWithSecondaryAxis(const Vector3f& secondary, bool worldSpace, Vector3f& anchor,
                                            Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < 1e-5f)
        a = Vector3f(1, 0, 0);
    Vector3f s = secondary;
    // The axis comes first, so it keeps its direction and the secondary one is bent to a right
    // angle with it.
    OrthoNormalize(&a, &s);
    const Transform& own = TransformOf(*this);
    anchor = own.TransformPoint(m_Anchor);
    axis = worldSpace ? a : own.TransformDirection(a);
    normal = worldSpace ? s : own.TransformDirection(s);
}

// Returns the world position of the connected end. With autoConfigure it also overwrites
// m_ConnectedAnchor, so the call changes the component.
Vector3f Joint::CalculateGlobalConnectedAnchor(bool autoConfigure)
{
    // An inactive connected body counts as none, here as for the actors.
    Rigidbody* connected = GetActiveConnectedBody();
    Transform* c = connected != nullptr ? &TransformOf(*connected) : nullptr;
    if (autoConfigure)
    {
        const Vector3f w = TransformOf(*this).TransformPoint(m_Anchor);
        if (c != nullptr)
        {
            // If the own anchor lies at world (2, 1, 0) and the connected body sits unrotated and
            // unscaled at (5, 0, 0), the stored value is (-3, 1, 0) and the returned point is (2,
            // 1, 0) again.
            m_ConnectedAnchor = c->InverseTransformPoint(w);
            return c->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = w;
        return w;
    }
    // Without a connected body the stored anchor is itself a world position.
    return c != nullptr ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Expresses one world-space frame in the space of each body, so the two local frames meet at the
// bodies' current pose and the joint has nothing to correct there. Only a connected anchor set by
// hand can pull the positions apart. Needs a non-null m_Joint.
void Joint::SetupAxes(int flags)
{
    Vector3f p, x, y;
    CalculateGlobalHingeSpace(p, x, y);
    const Vector3f q = CalculateGlobalConnectedAnchor(m_AutoConfigureConnectedAnchor);
    const Transform& t0 = TransformOf(*this);
    Rigidbody* connected = GetActiveConnectedBody();
    const Transform* t1 = connected != nullptr ? &TransformOf(*connected) : nullptr;

    // With swapped bodies the own frame is the second one, so each frame follows its body.
    const PxJointActorIndex::Enum ownIndex = SwapsBodies() ? PxJointActorIndex::eACTOR1 : PxJointActorIndex::eACTOR0;
    const PxJointActorIndex::Enum otherIndex = SwapsBodies() ? PxJointActorIndex::eACTOR0 : PxJointActorIndex::eACTOR1;
    // Read first so that the half not named in flags goes back unchanged.
    PxTransform pose0 = m_Joint->getLocalPose(ownIndex);
    // Kit actors carry no scale, so the offset is taken in world lengths and only rotated into the
    // body. At scale 2, an anchor of (0, 0.5, 0) becomes (0, 1, 0) here.
    if (flags & 2)
        pose0.p = ToPxVec(t0.InverseTransformDirection(p - t0.GetPosition()));
    if (flags & 1)
        pose0.q = FrameRotation(t0.InverseTransformDirection(x), t0.InverseTransformDirection(y));
    m_Joint->setLocalPose(ownIndex, pose0);

    PxTransform pose1 = m_Joint->getLocalPose(otherIndex);
    if (t1 != nullptr)
    {
        if (flags & 2)
            pose1.p = ToPxVec(t1->InverseTransformDirection(q - t1->GetPosition()));
        if (flags & 1)
            pose1.q = FrameRotation(t1->InverseTransformDirection(x), t1->InverseTransformDirection(y));
    }
    else
    {
        // With no second actor the kit reads this frame in world space, so the world values go in
        // unconverted.
        if (flags & 2)
            pose1.p = ToPxVec(q);
        if (flags & 1)
            pose1.q = FrameRotation(x, y);
    }
    m_Joint->setLocalPose(otherIndex, pose1);
}

// Last step of each kind's Create, for new and reused kit joints alike. It brings the joint in
// line with the stored settings and the bodies that count now.
void Joint::FinalizeCreate(bool swapBodies)
{
    // FixedJoint calls this without testing whether MakeKitJoint succeeded.
    if (m_Joint == nullptr)
        return;
    m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
    // Leads from the kit joint back to its component.
    m_Joint->userData = this;
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    Rigidbody* own = GetOwnBody();
    if (own != nullptr)
    {
        // The body's actor and pose are brought up to date before the actor is compared and the
        // frames are computed below.
        own->Create(true);
        own->FetchPoseFromTransform();
    }
    PxRigidActor* actors[2];
    m_Joint->getActors(actors[0], actors[1]);
    bool changed = false;
    // i is the slot of the own body and j that of the connected one: 0 and 1, or 1 and 0 when the
    // kind swaps them.
    const int i = swapBodies ? 1 : 0;
    const int j = 1 - i;
    PxRigidActor* ownActor = own != nullptr ? own->GetActor() : nullptr;
    if (actors[i] != ownActor)
    {
        actors[i] = ownActor;
        changed = true;
    }
    Rigidbody* connected = GetActiveConnectedBody();
    if (connected != nullptr)
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        if (actors[j] != connected->GetActor())
        {
            actors[j] = connected->GetActor();
            changed = true;
        }
    }
    else if (actors[j] != nullptr)
    {
        // A body linked by reference but inactive lands here and is detached, which ties the joint
        // to the world.
        actors[j] = nullptr;
        changed = true;
    }
    if (changed)
    {
        m_Joint->setActors(actors[0], actors[1]);
        // The frames are relative to the actors, so new actors make both of them stale.
        SetupAxes(3);
    }
    // Covers a new joint whose actors already matched, which would otherwise keep the placeholder
    // frames from MakeKitJoint.
    if (!m_DidSetupAxes)
    {
        SetupAxes(3);
        m_DidSetupAxes = true;
    }
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint, "Joint")

ORVEX_IMPLEMENT_OBJECT_CLASS(FixedJoint, "FixedJoint", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(FixedJoint)

FixedJoint::FixedJoint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

// Skips JointTransferPre and goes directly to the component's part, so neither anchors nor axis
// enter the stored layout. The frames then use whatever values those members hold in memory.
template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Orvex::Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointValueFlags);
    JointTransferPost(transfer);
}

// Makes the kit joint with the given factory unless there is one already, which counts as success.
// It fails, leaving m_Joint null, when the physics SDK or the own Rigidbody is absent or the
// factory returns null.
template <class Make> bool Joint::MakeKitJoint(bool activeConnectedOnly, Make make)
{
    if (m_Joint != nullptr)
        return true;
    PxPhysics* sdk = GetDynamicsSDK();
    Rigidbody* own = GetOwnBody();
    if (sdk == nullptr || own == nullptr)
        return false;
    // The body must have its actor before GetActor is handed to the factory.
    own->Create(true);
    // With activeConnectedOnly false, an inactive body is attached at first; FinalizeCreate later
    // detaches it.
    Rigidbody* connected = activeConnectedOnly ? GetActiveConnectedBody() : (Rigidbody*)m_ConnectedBody;
    if (connected != nullptr)
        connected->Create(true);
    m_Joint = make(*sdk, own->GetActor(), PxTransform(), connected != nullptr ? connected->GetActor() : nullptr,
                   PxTransform());
    return m_Joint != nullptr;
}

// The weld needs no settings of its own: SetupAxes derives both frames from the current poses, and
// the kit holds them together from then on.
void FixedJoint::Create()
{
    MakeKitJoint(true, PxFixedJointCreate);
    FinalizeCreate(false);
}

void FixedJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}

namespace Orvex
{
ORVEX_IMPLEMENT_OBJECT_CLASS(SpringJoint, "SpringJoint", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(SpringJoint)

SpringJoint::SpringJoint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_MinDistance(0)
    , m_MaxDistance(0)
    , m_Spring(10)
    , m_Damper(0.2f)
{
}

template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    // A spring acts along the line between two anchors, so no axis is stored.
    JointTransferPre(transfer, false);
    transfer.Transfer(m_Spring, "m_Spring", kJointValueFlags);
    transfer.Transfer(m_Damper, "m_Damper", kJointValueFlags);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kJointValueFlags);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kJointValueFlags);
    JointTransferPost(transfer);
}

// Restores the constructor's values in the component only; the kit joint gets them at the next
// Create.
void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0;
    m_Spring = 10;
    m_Damper = 0.2f;
}

void SpringJoint::Create()
{
    // The connected body counts once it resolves, active or not.
    if (!MakeKitJoint(false, PxDistanceJointCreate))
        return;
    PxDistanceJoint* joint = static_cast<PxDistanceJoint*>(m_Joint);
    joint->setStiffness(m_Spring);
    joint->setDamping(m_Damper);
    ApplyLimits();
    // The existing flags are read and extended, so other flags stay as they were. Without these
    // three bits the kit would ignore the distances and the spring values set above.
    joint->setDistanceJointFlags(joint->getDistanceJointFlags() | PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                 PxDistanceJointFlag::eMIN_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    FinalizeCreate(false);
}

void SpringJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}

void SpringJoint::ApplyLimits()
{
    PxDistanceJoint* joint = static_cast<PxDistanceJoint*>(m_Joint);
    if (m_MaxDistance > joint->getMinDistance())
    {
        joint->setMinDistance(m_MinDistance);
        joint->setMaxDistance(m_MaxDistance);
    }
    else
    {
        joint->setMaxDistance(m_MaxDistance);
        joint->setMinDistance(m_MinDistance);
    }
}

// The value is stored even without a kit joint, and Create sends it when one is made.
void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    if (m_Joint != nullptr)
        static_cast<PxDistanceJoint*>(m_Joint)->setStiffness(spring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    if (m_Joint != nullptr)
        static_cast<PxDistanceJoint*>(m_Joint)->setDamping(damper);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    if (m_Joint != nullptr)
        ApplyLimits();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    if (m_Joint != nullptr)
        ApplyLimits();
}
} // namespace Orvex

// The kinds built in their own files make their kit joints through these.
template bool Joint::MakeKitJoint(bool, PxRevoluteJoint* (*)(PxPhysics&, PxRigidActor*, const PxTransform&, PxRigidActor*,
                                                             const PxTransform&));
// HingeJoint makes its spring form through this one. Its file sees only the template's
// declaration, so without this line it would compile but fail to link.
template bool Joint::MakeKitJoint(bool, PxD6Joint* (*)(PxPhysics&, PxRigidActor*, const PxTransform&, PxRigidActor*,
                                                       const PxTransform&));

// The base's parts of every transfer, for the kinds built in their own files.
#define ORVEX_JOINT_BASE_TRANSFERS(TransferType)                                                             \
    template void Joint::JointTransferPre(TransferType&, bool);                                              \
    template void Joint::JointTransferPost(TransferType&);
// Must cover each transfer type the other joint files use; one left out shows up only as a link
// error there.
ORVEX_JOINT_BASE_TRANSFERS(StreamedBinaryWrite<false>)
ORVEX_JOINT_BASE_TRANSFERS(StreamedBinaryRead<false>)
ORVEX_JOINT_BASE_TRANSFERS(RemapPPtrTransfer)
ORVEX_JOINT_BASE_TRANSFERS(StreamedBinaryRead<true>)
ORVEX_JOINT_BASE_TRANSFERS(SafeBinaryRead)
ORVEX_JOINT_BASE_TRANSFERS(ProxyTransfer)
ORVEX_JOINT_BASE_TRANSFERS(StreamedBinaryWrite<true>)
#undef ORVEX_JOINT_BASE_TRANSFERS
