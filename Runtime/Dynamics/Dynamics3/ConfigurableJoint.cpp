/*
 * Keeps a joint's motions, limits, drives and targets as plain fields and copies them onto a PhysX
 * D6 joint. Create makes the kit joint, SetupD6 writes the settings and FinalizeCreateD6 sets the
 * frames, in that order. Setters store their value first, so it is kept without a kit joint and
 * picked up by the next Create. Motion, limit, drive and projection setters then rerun SetupD6,
 * target setters touch just the drive pose or velocity, and the world-space and swap setters
 * rebuild the joint. Angles stay in degrees in the fields and become radians on the way to the
 * kit.
 */
#include "Runtime/Dynamics/Dynamics3/ConfigurableJoint.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// Degrees, just under a half turn, so that the converted swing and twist limits stay inside the
// open range the kit accepts.
const float kConfigurableLimitBound = 179.999985f;
// The largest finite float: a drive with this maximum force is in effect unlimited.
const float kLargestForce = 3.40282347e38f;

// Needs low <= high; the upper bound is applied last and would win otherwise.
float ClampLimit(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Stiffness with the position bit, damping with the velocity bit; always a force drive.
PxD6JointDrive KitDrive(const JointDrive& drive)
{
    // Mode 1 passes the spring alone, 2 the damper alone, 3 both, and 0 neither, which leaves the
    // drive without effect whatever its spring and damper hold.
    return PxD6JointDrive((drive.mode & 1) ? drive.positionSpring : 0, (drive.mode & 2) ? drive.positionDamper : 0,
                          drive.maximumForce);
}
} // namespace

// These redirects come before the Transfer template's definition, which is fine as long as both
// stay in this source file, where the template is instantiated.
ORVEX_IMPLEMENT_OBJECT_CLASS(ConfigurableJoint, "ConfigurableJoint", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(ConfigurableJoint)

ConfigurableJoint::ConfigurableJoint(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_XMotion(2)
    , m_YMotion(2)
    , m_ZMotion(2)
    , m_AngularXMotion(2)
    , m_AngularYMotion(2)
    , m_AngularZMotion(2)
    , m_ProjectionMode(0)
    , m_ProjectionDistance(0.1f)
    , m_ProjectionAngle(5)
    , m_RotationDriveMode(0)
    , m_ConfiguredInWorldSpace(false)
    , m_SwapBodies(false)
    , m_TargetPosition(0, 0, 0)
    , m_TargetRotation(Quaternionf::identity())
    , m_TargetVelocity(0, 0, 0)
    , m_TargetAngularVelocity(0, 0, 0)
    , m_SecondaryAxis(0, 0, 0)
{
    // Free motions make these zero limits harmless at first; a linear or swing limit still at 0
    // locks its axis once the motion is set to 1.
    for (SoftJointLimit& limit : m_Limits)
        limit = SoftJointLimit{0, 0, 0, 0, 0.05f};
    // With mode 0 a new joint drives nothing until a mode bit is set.
    for (JointDrive& drive : m_Drives)
        drive = JointDrive{0, 0, 0, kLargestForce};
}

// One function serves reading and writing, so both agree on the layout. In the streamed binary
// forms the order of the calls is the order of the data: moving, adding or dropping a line changes
// what existing data means.
template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_Limits[kLinearLimit], "m_LinearLimit");
    transfer.Transfer(m_Limits[kLowAngularXLimit], "m_LowAngularXLimit");
    transfer.Transfer(m_Limits[kHighAngularXLimit], "m_HighAngularXLimit");
    transfer.Transfer(m_Limits[kAngularYLimit], "m_AngularYLimit");
    transfer.Transfer(m_Limits[kAngularZLimit], "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[kXDrive], "m_XDrive");
    transfer.Transfer(m_Drives[kYDrive], "m_YDrive");
    transfer.Transfer(m_Drives[kZDrive], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_Drives[kAngularXDrive], "m_AngularXDrive");
    transfer.Transfer(m_Drives[kAngularYZDrive], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[kSlerpDrive], "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two bools before this take a byte each; aligning here puts what JointTransferPost
    // handles back on a boundary.
    transfer.Align();
    JointTransferPost(transfer);
}

// Writes the fields alone; a kit joint that already exists takes these values at the next SetupD6
// or Create.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    for (SoftJointLimit& limit : m_Limits)
        limit = SoftJointLimit{0, 0, 0, 0, 0.05f};
    for (JointDrive& drive : m_Drives)
        drive = JointDrive{0, 0, 0, kLargestForce};
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f::zero;
    m_TargetRotation = Quaternionf::identity();
    // Unlike the constructor's zero vector, this gives the frame a usable second direction.
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Corrects the stored fields themselves, so the getters return the corrected values afterwards.
// Runs from CheckConsistency and again inside SetupD6, because SetLimit stores its argument
// unchecked.
void ConfigurableJoint::ClampLimits()
{
    m_Limits[kLinearLimit].limit = std::max(0.0f, m_Limits[kLinearLimit].limit);
    float& low = m_Limits[kLowAngularXLimit].limit;
    float& high = m_Limits[kHighAngularXLimit].limit;
    low = ClampLimit(low, -180, 180);
    high = ClampLimit(high, -180, 180);
    // The references make the swap exchange the stored angles only: low 30 and high -20 become -20
    // and 30, while each side keeps its own spring, damper and contact distance.
    if (low > high)
        std::swap(low, high);
    m_Limits[kAngularYLimit].limit = ClampLimit(m_Limits[kAngularYLimit].limit, 0, 180);
    m_Limits[kAngularZLimit].limit = ClampLimit(m_Limits[kAngularZLimit].limit, 0, 180);
}

void ConfigurableJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampLimits();
}

// Adds this class's secondary axis and world-space choice to the base's frame calculation; all
// three results come back through the reference parameters.
void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    CalculateFrameWithSecondaryAxis(m_SecondaryAxis, m_ConfiguredInWorldSpace, anchor, axis, normal);
}

const int* ConfigurableJoint::IntSetting(Setting which) const
{
    // The order must follow enum Setting, which indexes this table without a range check:
    // kRotationDriveMode is 6 and finds the seventh entry.
    const int* settings[kSettingCount] = {&m_XMotion,        &m_YMotion,        &m_ZMotion,
                                          &m_AngularXMotion, &m_AngularYMotion, &m_AngularZMotion,
                                          &m_RotationDriveMode, &m_ProjectionMode};
    return settings[which];
}

// Writes through the pointer GetMotion also reads. The cast is valid because this method is not
// const, so the object may be changed.
void ConfigurableJoint::SetMotion(Setting which, int value)
{
    *const_cast<int*>(IntSetting(which)) = value;
    ApplyKeepConfigurationSpace();
}

// Out-of-range values are stored first and corrected by SetupD6 when a kit joint exists; without
// one they stay as given until Create or CheckConsistency.
void ConfigurableJoint::SetLimit(Limit which, const SoftJointLimit& limit)
{
    m_Limits[which] = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetDrive(Drive which, const JointDrive& drive)
{
    m_Drives[which] = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = distance;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = degrees;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    if (m_Joint == nullptr)
        return;
    // The cast relies on Create, which makes the kit joint with PxD6JointCreate.
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    // Position and rotation targets share one kit pose, so it is read back first and only the
    // position replaced; building a new pose here would lose the rotation target.
    PxTransform pose = d6->getDrivePosition();
    pose.p = PxVec3(position.x, position.y, position.z);
    d6->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    // The counterpart of SetTargetPosition: the position part of the pose is kept.
    PxTransform pose = d6->getDrivePosition();
    pose.q = PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
    d6->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    PxVec3 linear, angular;
    // The kit takes both velocities in one call, so the angular one is fetched and handed back
    // unchanged.
    d6->getDriveVelocity(linear, angular);
    d6->setDriveVelocity(PxVec3(velocity.x, velocity.y, velocity.z), angular);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    PxVec3 linear, angular;
    d6->getDriveVelocity(linear, angular);
    d6->setDriveVelocity(linear, PxVec3(velocity.x, velocity.y, velocity.z));
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // The axis affects the frames alone, so the existing joint is kept and its axes are set again.
    // Without a kit joint the stored axis waits for Create.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(1);
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // The flag changes how anchor and axes are interpreted, so the joint is built anew. On an
    // inactive object the value is just stored.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap;
    // Which body comes first is settled while the joint is created, hence a full rebuild.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

// Rewrites all D6 settings on the existing joint, leaving its bodies and frames as they are; does
// nothing without a kit joint.
void ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    if (m_Joint != nullptr)
        SetupD6();
}

// Also builds a joint where there is none yet, unlike ApplyKeepConfigurationSpace.
void ConfigurableJoint::ApplyRebuildConfigurationSpace()
{
    Create();
}

void ConfigurableJoint::ApplySetupAxesToDesc(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Joint != nullptr)
        SetupAxes(flags);
}

void ConfigurableJoint::SetupD6()
{
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    // The stored ints are cast as they are, so they must be 0, 1 or 2, the kit's own numbering.
    // Writing all six motions first also lifts locks an earlier run put on for zero limits.
    d6->setMotion(PxD6Axis::eX, (PxD6Motion::Enum)m_XMotion);
    d6->setMotion(PxD6Axis::eY, (PxD6Motion::Enum)m_YMotion);
    d6->setMotion(PxD6Axis::eZ, (PxD6Motion::Enum)m_ZMotion);
    // In the kit's joint frame twist turns about X and the two swings about Y and Z.
    d6->setMotion(PxD6Axis::eSWING1, (PxD6Motion::Enum)m_AngularYMotion);
    d6->setMotion(PxD6Axis::eSWING2, (PxD6Motion::Enum)m_AngularZMotion);
    d6->setMotion(PxD6Axis::eTWIST, (PxD6Motion::Enum)m_AngularXMotion);
    ClampLimits();

    // A linear limit of 0 locks the limited axes instead.
    const SoftJointLimit& linear = m_Limits[kLinearLimit];
    // The kit wants a linear limit above zero, so 0 is expressed as a lock. With motions 1, 2, 0
    // and limit 0, X becomes locked, Y stays free and Z was locked already. The stored motions
    // keep their values, so a later positive limit makes X limited again.
    if (linear.limit == 0)
    {
        const int motions[3] = {m_XMotion, m_YMotion, m_ZMotion};
        for (int axis = 0; axis < 3; ++axis)
            if (motions[axis] == 1)
                d6->setMotion((PxD6Axis::Enum)axis, PxD6Motion::eLOCKED);
    }
    else
    {
        // One limit serves all three linear axes, as the distance from the joint's origin.
        PxJointLinearLimit limit(linear.limit, linear.contactDistance);
        limit.restitution = linear.bounciness;
        limit.stiffness = linear.spring;
        limit.damping = linear.damper;
        d6->setLinearLimit(limit);
    }

    const SoftJointLimit& y = m_Limits[kAngularYLimit];
    const SoftJointLimit& z = m_Limits[kAngularZLimit];
    // The cone needs angles strictly between 0 and a half turn, so 0 is raised to 1e-5 degrees and
    // 180 lowered to the bound.
    PxJointLimitCone cone(Deg2Rad(ClampLimit(y.limit, 1e-5f, kConfigurableLimitBound)),
                          Deg2Rad(ClampLimit(z.limit, 1e-5f, kConfigurableLimitBound)),
                          Deg2Rad(std::max(0.0f, y.contactDistance)));
    // A cone has a single set of spring values; they come from the Y limit, and Z contributes its
    // angle only.
    cone.restitution = y.bounciness;
    cone.stiffness = y.spring;
    cone.damping = y.damper;
    d6->setSwingLimit(cone);
    // The tiny angle that stands in for 0 above would still be a limit, so a limited swing of
    // exactly 0 is locked here, after the general motions.
    if (y.limit == 0 && m_AngularYMotion == 1)
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (z.limit == 0 && m_AngularZMotion == 1)
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    const SoftJointLimit& low = m_Limits[kLowAngularXLimit];
    const SoftJointLimit& high = m_Limits[kHighAngularXLimit];
    const float lower = Deg2Rad(std::max(low.limit, -kConfigurableLimitBound));
    const float upper = Deg2Rad(std::min(high.limit, kConfigurableLimitBound));
    const float cd = Deg2Rad(low.contactDistance);
    // The contact distance may not exceed the range: with limits of -30 and 30 degrees, 90 is cut
    // to 60. A negative one becomes 0.
    PxJointAngularLimitPair pair(lower, upper, cd < 0 ? 0.0f : std::min(upper - lower, cd));
    // Bounce, spring and damper, like the contact distance, come from the low limit; the high
    // limit supplies its angle alone.
    pair.restitution = low.bounciness;
    pair.stiffness = low.spring;
    pair.damping = low.damper;
    d6->setTwistLimit(pair);
    // An empty range, such as 20 to 20, leaves no room to turn, so a limited twist is locked.
    if (low.limit == high.limit && m_AngularXMotion == 1)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    d6->setDrive(PxD6Drive::eX, KitDrive(m_Drives[kXDrive]));
    d6->setDrive(PxD6Drive::eY, KitDrive(m_Drives[kYDrive]));
    d6->setDrive(PxD6Drive::eZ, KitDrive(m_Drives[kZDrive]));
    // Slerp drives the whole rotation at once, in place of separate twist and swing drives; the
    // mode picks which stored drives are sent.
    if (m_RotationDriveMode != 0)
        d6->setDrive(PxD6Drive::eSLERP, KitDrive(m_Drives[kSlerpDrive]));
    else
    {
        d6->setDrive(PxD6Drive::eTWIST, KitDrive(m_Drives[kAngularXDrive]));
        d6->setDrive(PxD6Drive::eSWING, KitDrive(m_Drives[kAngularYZDrive]));
    }
    // Sends position and rotation together, which restores targets set while there was no kit
    // joint.
    d6->setDrivePosition(PxTransform(PxVec3(m_TargetPosition.x, m_TargetPosition.y, m_TargetPosition.z),
                                     PxQuat(m_TargetRotation.x, m_TargetRotation.y, m_TargetRotation.z, m_TargetRotation.w)));
    d6->setDriveVelocity(PxVec3(m_TargetVelocity.x, m_TargetVelocity.y, m_TargetVelocity.z),
                         PxVec3(m_TargetAngularVelocity.x, m_TargetAngularVelocity.y, m_TargetAngularVelocity.z));
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Deg2Rad(m_ProjectionAngle));
    // The tolerances are always handed over but matter only while this flag is on; a mode other
    // than 1 turns projection off.
    d6->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

void ConfigurableJoint::FinalizeCreateD6()
{
    FinalizeCreate(m_SwapBodies);
    // The frames follow the bodies whatever order the actors were found in.
    if (m_Joint != nullptr)
        SetupAxes(3);
}

void ConfigurableJoint::Create()
{
    // Without a kit joint there is nothing to configure, and SetupD6 would use a null pointer.
    if (!MakeKitJoint(true, PxD6JointCreate))
        return;
    SetupD6();
    FinalizeCreateD6();
}
