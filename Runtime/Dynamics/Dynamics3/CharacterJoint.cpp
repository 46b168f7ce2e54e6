/*
 * Drives a six-axis kit joint as a ball joint: the three linear axes are locked, and twist and two
 * swings are limited. Limits are kept in degrees, ordered and clamped here, and converted to
 * radians only when sent. The kit holds one limit pair for twist and one cone for both swings, so
 * a setter reads the current one, changes its part and writes it back. Create builds the joint and
 * then runs the same setters, so load and script changes share one path.
 */
#include "Runtime/Dynamics/Dynamics3/CharacterJoint.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// Keeps the angles sent to the kit just short of a half turn, though the fields may hold a full
// 180.
const float kCharacterLimitBound = 179.999985f;

float ClampTo(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion of almost no length has no direction to keep, and dividing by that length would
    // blow up.
    if (length < 1e-5f)
        return Quaternionf::identity();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

PxD6Joint* D6Of(PxJoint* joint)
{
    // The cast is unchecked; it holds because Create makes the joint with PxD6JointCreate.
    return static_cast<PxD6Joint*>(joint);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(CharacterJoint, "CharacterJoint", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(CharacterJoint)

CharacterJoint::CharacterJoint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_TargetRotation(Quaternionf::identity())
    , m_TargetAngularVelocity(0, 0, 0)
    , m_ConfigurationSpace(Quaternionf::identity())
    , m_SwingAxis(0, 1, 0)
    , m_RotationDrive{0, 50, 5, 20}
    , m_LowTwistLimit{0, 0, 0, 0, 0.05f}
    , m_HighTwistLimit{0, 0, 0, 0, 0.05f}
    , m_Swing1Limit{0, 0, 0, 0, 0.05f}
    , m_Swing2Limit{0, 0, 0, 0, 0.05f}
{
}

template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    // The base joint's fields lie on both sides of this class's own, so the pre and post calls
    // must keep their places. The rotation drive and the targets are not passed here.
    JointTransferPre(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    JointTransferPost(transfer);
}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_RotationDrive = JointDrive{0, 50, 5, 20};
    m_LowTwistLimit = SoftJointLimit{-20, 0, 0, 0, 0.05f};
    m_HighTwistLimit = SoftJointLimit{70, 0, 0, 0, 0.05f};
    m_Swing1Limit = SoftJointLimit{40, 0, 0, 0, 0.05f};
    m_Swing2Limit = SoftJointLimit{40, 0, 0, 0, 0.05f};
}

void CharacterJoint::ClampLimits()
{
    m_LowTwistLimit.limit = ClampTo(m_LowTwistLimit.limit, -180, 180);
    m_HighTwistLimit.limit = ClampTo(m_HighTwistLimit.limit, -180, 180);
    // Only the angles trade places; spring, damper and bounce stay with their end. Low 50 and high
    // 30 become 30 and 50.
    if (m_LowTwistLimit.limit > m_HighTwistLimit.limit)
        std::swap(m_LowTwistLimit.limit, m_HighTwistLimit.limit);
    m_Swing1Limit.limit = ClampTo(m_Swing1Limit.limit, 0, 180);
    m_Swing2Limit.limit = ClampTo(m_Swing2Limit.limit, 0, 180);
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampLimits();
}

void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    CalculateFrameWithSecondaryAxis(m_SwingAxis, false, anchor, axis, normal);
    const Transform& own = *GetGameObject().QueryComponentTransform();
    Matrix3x3f basis;
    basis.SetBasisTransposed(axis, normal, Cross(axis, normal));
    Quaternionf q;
    MatrixToQuaternion(basis, q);
    // A side effect of this const method: UpdateTargetRotation needs this rotation to express its
    // target in joint space, so the frame must be computed before that result means anything.
    m_ConfigurationSpace = q * Conjugate(own.GetRotation());
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // The axis is stored in any case, but a live joint is set up again only while its object is
    // active.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(1);
}

void CharacterJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}

void CharacterJoint::SendTwist(const SoftJointLimit& passed)
{
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = D6Of(m_Joint);
    // Starting from the joint's own pair keeps whatever is not overwritten below. The pair has a
    // single bounce, spring and damper for both ends, so the limit sent last decides them.
    PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.restitution = passed.bounciness;
    pair.stiffness = passed.spring;
    pair.damping = passed.damper;
    // Both ends from the stored pair: clamping or ordering may have moved the other one.
    pair.lower = Deg2Rad(std::max(m_LowTwistLimit.limit, -kCharacterLimitBound));
    pair.upper = Deg2Rad(std::min(m_HighTwistLimit.limit, kCharacterLimitBound));
    const float cd = Deg2Rad(passed.contactDistance);
    // Contact distance may not exceed the width of the range: with limits -20 and 70, a distance
    // of 100 degrees is cut to 90. A negative one becomes 0.
    pair.contactDistance = cd < 0 ? 0.0f : std::min(pair.upper - pair.lower, cd);
    // Set on each call, since an earlier one may have locked the axis.
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setTwistLimit(pair);
    // A range without width leaves no freedom, so the axis is locked instead, as with both limits
    // at 0.
    if (pair.upper == pair.lower)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    // Must come before sending, because SendTwist takes both angles from the fields. Setting low
    // to 90 while high is 70 ends as low 70 and high 90.
    ClampLimits();
    SendTwist(limit);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    ClampLimits();
    SendTwist(limit);
}

void CharacterJoint::SendSwing(const SoftJointLimit& passed, bool second)
{
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = D6Of(m_Joint);
    const float stored = second ? m_Swing2Limit.limit : m_Swing1Limit.limit;
    // Both swings share this cone, so reading it first preserves the other swing's angle. Bounce,
    // spring, damper and contact distance are shared too, and the last swing sent sets them.
    PxJointLimitCone cone = d6->getSwingLimit();
    cone.restitution = passed.bounciness;
    cone.stiffness = passed.spring;
    cone.damping = passed.damper;
    // The cone needs an angle above 0 and below a half turn: a stored 0 goes out as 1e-5 degrees,
    // and 180 as the bound.
    const float angle = Deg2Rad(ClampTo(stored, 1e-5f, kCharacterLimitBound));
    (second ? cone.zAngle : cone.yAngle) = angle;
    cone.contactDistance = Deg2Rad(std::max(0.0f, passed.contactDistance));
    const PxD6Axis::Enum axis = second ? PxD6Axis::eSWING2 : PxD6Axis::eSWING1;
    d6->setMotion(axis, PxD6Motion::eLIMITED);
    d6->setSwingLimit(cone);
    // Tests the stored angle, because the one sent is never 0 after the clamp.
    if (stored == 0)
        d6->setMotion(axis, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    m_Swing1Limit.limit = ClampTo(limit.limit, 0, 180);
    SendSwing(limit, false);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    m_Swing2Limit.limit = ClampTo(limit.limit, 0, 180);
    SendSwing(limit, true);
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Without a joint the rotation is dropped, not kept for later, unlike the angular velocity
    // below, which is stored first.
    if (m_Joint == nullptr)
        return;
    m_TargetRotation = NormalizedOrIdentity(rotation);
    UpdateTargetRotation();
}

void CharacterJoint::UpdateTargetRotation()
{
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = D6Of(m_Joint);
    // Only the rotation is replaced; the drive position's translation is kept.
    PxTransform pose = d6->getDrivePosition();
    const Quaternionf c = m_ConfigurationSpace;
    // The inverse of the target, carried into joint space by c and its conjugate. An identity
    // target gives identity whatever c is, as long as c has unit length.
    const Quaternionf q = c * Conjugate(m_TargetRotation) * Conjugate(c);
    pose.q = PxQuat(q.x, q.y, q.z, q.w);
    d6->setDrivePosition(pose);
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_Joint == nullptr)
        return;
    PxVec3 linear, angular;
    // The kit sets both velocities in one call, so the linear one is read first and passed back
    // unchanged. The angular one goes from degrees to radians: 180 becomes about 3.14.
    D6Of(m_Joint)->getDriveVelocity(linear, angular);
    D6Of(m_Joint)->setDriveVelocity(linear, PxVec3(Deg2Rad(velocity.x), Deg2Rad(velocity.y), Deg2Rad(velocity.z)));
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    if (m_Joint != nullptr)
        D6Of(m_Joint)->setDrive(PxD6Drive::eSLERP, PxD6JointDrive(0, 0, drive.maximumForce));
}

void CharacterJoint::Create()
{
    // The setters and motions below need a joint, so a failed creation ends here.
    if (!MakeKitJoint(true, PxD6JointCreate))
        return;
    PxD6Joint* d6 = D6Of(m_Joint);
    d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
    // Sending the stored limits back through the setters also clamps them and locks empty ranges.
    // The order matters for shared values: the high twist limit and the second swing limit have
    // the last word on spring, damper and bounce.
    SetLowTwistLimit(m_LowTwistLimit);
    SetHighTwistLimit(m_HighTwistLimit);
    SetSwing1Limit(m_Swing1Limit);
    SetSwing2Limit(m_Swing2Limit);
    d6->setDrive(PxD6Drive::eSLERP, PxD6JointDrive(0, 0, m_RotationDrive.maximumForce));
    PxVec3 linear, angular;
    d6->getDriveVelocity(linear, angular);
    d6->setDriveVelocity(linear, PxVec3(Deg2Rad(m_TargetAngularVelocity.x), Deg2Rad(m_TargetAngularVelocity.y),
                                        Deg2Rad(m_TargetAngularVelocity.z)));
    FinalizeCreate(false);
    // The target starts from the transform's rotation at creation, so one set on an earlier joint
    // does not carry over. The joint is tested again after FinalizeCreate, and
    // UpdateTargetRotation makes its own test.
    if (m_Joint != nullptr)
        m_TargetRotation = NormalizedOrIdentity(GetGameObject().QueryComponentTransform()->GetRotation());
    UpdateTargetRotation();
}
