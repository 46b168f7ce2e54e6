/*
 * Drives a hinge through one of two kit joints: a revolute joint, or a D6 joint while the spring
 * is on. Accepted settings are stored in the component and passed on when a kit joint exists, so
 * they can be changed before there is one. Create picks the kind, replaces a joint of the wrong
 * kind, applies limits, motor and spring, and ends with the base's FinalizeCreate, which attaches
 * the bodies and frames. Angle and velocity are computed from the bodies' actors, not asked of the
 * kit joint.
 */
#include "Runtime/Dynamics/Dynamics3/HingeJoint.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// The largest float below 180: the kit's limits stay short of a half turn.
const float kHingeLimitBound = 179.999985f;

// Without an actor the identity stands for the world, so GetAngle and GetVelocity need no separate
// case for an unconnected hinge.
Quaternionf HingeActorRotation(const PxRigidActor* actor)
{
    if (actor == nullptr)
        return Quaternionf::identity();
    const PxQuat q = actor->getGlobalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Static actors and the world count as not turning. The type check comes before the cast because a
// static actor has no angular velocity to read.
Vector3f HingeActorSpin(const PxRigidActor* actor)
{
    const PxRigidDynamic* body =
        actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<const PxRigidDynamic*>(actor) : nullptr;
    if (body == nullptr)
        return Vector3f::zero;
    const PxVec3 w = body->getAngularVelocity();
    return Vector3f(w.x, w.y, w.z);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(HingeJoint, "HingeJoint", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(HingeJoint)

HingeJoint::HingeJoint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Limits{0, 0, 0, 0, 0, 0, 0.05f}
    , m_Spring{0, 0, 0}
    , m_Motor{0, 0, 0}
    , m_UseLimits(false)
    , m_UseMotor(false)
    , m_UseSpring(false)
{
}

// The same body reads and writes, so this order is the stored layout and moving a line breaks
// existing data. Align after each flag puts the record that follows on an aligned offset.
template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    JointTransferPost(transfer);
}

// Gives false for a null joint too, so callers test m_Joint before they take false to mean a
// revolute joint.
bool HingeJoint::IsD6() const
{
    return dynamic_cast<PxD6Joint*>(m_Joint) != nullptr;
}

// No joint counts as appropriate, since there is nothing to replace. A revolute joint with the
// spring on, or a D6 joint with it off, gives false.
bool HingeJoint::IsAppropriateJointType() const
{
    return m_Joint == nullptr || IsD6() == m_UseSpring;
}

// Switches the limit on without giving it values; both callers send the range through SetLimits'
// code afterwards.
void HingeJoint::EnableLimit()
{
    if (m_Joint == nullptr)
        return;
    if (IsD6())
        static_cast<PxD6Joint*>(m_Joint)->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
}

void HingeJoint::Create()
{
    // The setters refuse to turn on one while the other is on, but loaded data can hold both
    // flags. The hinge then has no kit joint at all.
    if (m_UseMotor && m_UseSpring)
    {
        Cleanup();
        return;
    }
    // A kit joint cannot change its kind, so it is released here and the block below makes the
    // other one. A joint of the right kind is kept and only gets its settings again.
    if (!IsAppropriateJointType())
        Cleanup();
    if (m_Joint == nullptr)
    {
        if (m_UseSpring)
        {
            if (!MakeKitJoint(false, PxD6JointCreate))
                return;
            PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
            // The D6 twist is the turn about the frame's x axis, which is where SetupAxes puts
            // m_Axis. Locking the other five directions leaves a hinge.
            d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
            d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
        }
        else if (!MakeKitJoint(false, PxRevoluteJointCreate))
            return;
    }
    if (m_UseLimits)
    {
        // Needed here because SetLimits calls EnableLimit only when m_UseLimits was off, and at
        // this point it is on.
        EnableLimit();
        SetLimits(m_Limits);
    }
    if (m_UseMotor)
    {
        // The cast holds because motor with spring returned above, so the spring is off and the
        // joint is revolute.
        PxRevoluteJoint* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        revolute->setDriveVelocity(Deg2Rad(m_Motor.targetVelocity));
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    }
    if (m_UseSpring)
        SetSpring(m_Spring);
    // Comes last because it attaches the actors and writes the joint frames; false keeps the own
    // body as actor 0.
    FinalizeCreate(false);
}

// The base's axis and anchor setters end up here. SetupAxes uses the joint and the Transform
// unchecked, so both conditions must be met first.
void HingeJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    // Stored as given; the clamping below affects only what the kit receives, so GetLimits returns
    // the caller's numbers.
    m_Limits = limits;
    if (!m_UseLimits)
    {
        m_UseLimits = true;
        EnableLimit();
    }
    if (m_Joint == nullptr)
        return;
    const float maxC = std::min(std::max(m_Limits.max, -kHingeLimitBound), kHingeLimitBound);
    const float minC = std::min(std::max(m_Limits.min, -kHingeLimitBound), kHingeLimitBound);
    // For min -30 and max 60, lower is -0.524 and upper 1.047, and the pair becomes (-1.047,
    // 0.524). A contact distance of 120 degrees is cut to the range of 90.
    const float upper = Deg2Rad(maxC), lower = Deg2Rad(minC);
    const float range = upper - lower;
    const float cd = Deg2Rad(limits.contactDistance);
    const float contact = cd < 0 ? 0.0f : std::min(range, cd);
    // The kit measures the other way round: its pair is the mirror of ours.
    const PxJointAngularLimitPair pair(-upper, -lower, contact);
    if (IsD6())
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        // Set again on each call, because an earlier call with equal limits may have left the
        // twist locked.
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
        d6->setTwistLimit(pair);
        if (m_Limits.min == m_Limits.max)
            d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setLimit(pair);
}

// Giving a motor also turns it on. While the spring is on the call is ignored and the values are
// not stored.
void HingeJoint::SetMotor(const JointMotor& motor)
{
    if (m_UseSpring)
        return;
    if (!m_UseMotor)
    {
        m_UseMotor = true;
        if (m_Joint != nullptr && !IsD6())
            static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    }
    m_Motor = motor;
    if (m_Joint == nullptr || IsD6())
        return;
    PxRevoluteJoint* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
    revolute->setDriveVelocity(Deg2Rad(motor.targetVelocity));
    revolute->setDriveForceLimit(motor.force);
    revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, motor.freeSpin != 0);
}

void HingeJoint::SetUseMotor(bool use)
{
    if (use && m_UseSpring)
        return;
    m_UseMotor = use;
    if (m_Joint != nullptr && !IsD6())
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, use);
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    if (m_UseMotor)
        return;
    if (!m_UseSpring)
    {
        m_UseSpring = true;
        // The flag is already set, so Create swaps the revolute joint for a D6 one. It applies the
        // old m_Spring; the new one is stored and sent below.
        if (m_Joint != nullptr && !IsD6())
            Create();
    }
    m_Spring = spring;
    if (m_Joint == nullptr || !IsD6())
        return;
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(spring.spring, spring.damper, 3.40282347e38f));
    // A quaternion holds the half angle: a target of 90 degrees gives h = 0.785 and the rotation
    // (0.707, 0, 0, 0.707) about x.
    const float h = Deg2Rad(spring.targetPosition) * 0.5f;
    d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(h), 0, 0, std::cos(h))));
}

// Changing the flag can make the live joint the wrong kind, and Create then rebuilds it. Without a
// joint the flag just waits for the next Create.
void HingeJoint::SetUseSpring(bool use)
{
    if (use && m_UseMotor)
        return;
    m_UseSpring = use;
    if (m_Joint != nullptr && !IsAppropriateJointType())
        Create();
}

// Turning limits off also frees a twist that SetLimits had locked.
void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint == nullptr)
        return;
    if (IsD6())
        static_cast<PxD6Joint*>(m_Joint)->setMotion(PxD6Axis::eTWIST, use ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, use);
}

// Takes the rotation between the two bodies and signs it by the own axis. With the own body turned
// 90 degrees about its axis and no connected body, r is (0.707, 0, 0, 0.707), length 0.707 and the
// angle 90; the rotation axis agrees with w, so the result is -90.
float HingeJoint::GetAngle() const
{
    if (m_Joint == nullptr)
        return 0;
    PxRigidActor *a0, *a1;
    m_Joint->getActors(a0, a1);
    Rigidbody* own = GetOwnBody();
    Rigidbody* connected = m_ConnectedBody.GetInstanceID() != 0 ? (Rigidbody*)m_ConnectedBody : nullptr;
    const Quaternionf q0 = HingeActorRotation(own != nullptr ? own->GetActor() : nullptr);
    const Quaternionf q1 = HingeActorRotation(connected != nullptr ? connected->GetActor() : nullptr);
    const Vector3f w = RotateVectorByQuat(q0, m_Axis);
    const Quaternionf r = q0 * Conjugate(q1);
    const float sin2 = r.x * r.x + r.y * r.y + r.z * r.z;
    // The vector part is the sine of the half angle; near zero it has no usable direction and the
    // division below would fail.
    if (sin2 < 1e-16f)
        return 0;
    const float length = std::sqrt(sin2);
    const Vector3f axis(r.x / length, r.y / length, r.z / length);
    const float angle = std::fabs(r.w) < 1e-8f ? 3.14159265f : 2 * std::atan2(length, r.w);
    const float degrees = angle * 180.0f / 3.14159265f;
    return Dot(w, axis) > 0 ? -degrees : degrees;
}

// Projects the connected body's spin minus the own spin on the axis, so the sign matches GetAngle:
// an own spin of 1.571 rad/s about the axis, with the other body still, gives -90 degrees per
// second.
float HingeJoint::GetVelocity() const
{
    if (m_Joint == nullptr)
        return 0;
    Rigidbody* own = GetOwnBody();
    Rigidbody* connected = m_ConnectedBody.GetInstanceID() != 0 ? (Rigidbody*)m_ConnectedBody : nullptr;
    const PxRigidActor* a0 = own != nullptr ? own->GetActor() : nullptr;
    const PxRigidActor* a1 = connected != nullptr ? connected->GetActor() : nullptr;
    const Vector3f w = RotateVectorByQuat(HingeActorRotation(a0), m_Axis);
    return Dot(HingeActorSpin(a1) - HingeActorSpin(a0), w) * 0.5f / 3.14159265f * 360.0f;
}
