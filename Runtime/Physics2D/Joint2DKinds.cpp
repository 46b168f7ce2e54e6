/*
 * Builds and drives five kinds of joint on top of Box2D's distance, revolute, prismatic and wheel
 * joints. Each Create checks CanCreate, scales the anchors, translates the settings into a
 * definition and ends in FinalizeCreateJoint. Setters store the value first and then either write
 * it into the live joint or rebuild it when Box2D fixes that property at creation. The casts of
 * m_Joint rely on each class creating a single Box2D type. Angles are degrees in the settings and
 * radians in Box2D, so they are converted at that border.
 */
#include "Runtime/Physics2D/Joint2DKinds.h"

#include "Runtime/Physics2D/Physics2DUnits.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_wheel_joint.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace
{
const float kMinimumDistance = 0.005f;
const float kMaximumValue = 1e6f;
const float kTwoPi = 2.0f * 3.1415927f;

// The negated test sends NaN to the minimum along with small and negative values: -3 gives 0.005.
// Infinity ends at the maximum of 1e6.
float ClampDistance(float distance)
{
    if (!(distance >= kMinimumDistance))
        return kMinimumDistance;
    return std::min(distance, kMaximumValue);
}
// Limits a ratio to the range 0 to 1: 1.5 becomes 1, while negative values and NaN become 0.
float ClampUnit(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}
// Finite values reach Box2D; others as 0.
float ForBox2D(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
// The sign of the speed is the direction of the motor, so it takes the signed clamp; the force is
// a magnitude and takes the clamp used for drag.
JointMotor2D ClampMotor(const JointMotor2D& motor)
{
    JointMotor2D clamped;
    clamped.m_MotorSpeed = ClampSigned2D(motor.m_MotorSpeed);
    clamped.m_MaximumMotorForce = ClampDrag2D(motor.m_MaximumMotorForce);
    return clamped;
}

// The one mapping of the 2D distance settings onto Box2D's distance joint: a positive frequency
// is a spring of that length, frequency 0 is rigid (minimum = maximum = length), and
// max-distance-only is a rope (minimum 0, maximum the length, no spring).
struct DistanceShape
{
    // Starts out rigid and lets the two branches loosen it; max-distance-only wins over a
    // frequency. For a distance of 2 the range is 2 to 2 when rigid, 0 to 2 as a rope, and 0 to
    // FLT_MAX as a spring whose rest length is 2. The bodies are read in the spring branch alone.
    DistanceShape(float distance, float frequency, float dampingRatio, bool maxDistanceOnly, b2Body* a, b2Body* b)
        : length(distance)
        , minimum(distance)
        , maximum(distance)
        , stiffness(0.0f)
        , damping(0.0f)
    {
        if (maxDistanceOnly)
            minimum = 0.0f;
        else if (frequency > 0.0f)
        {
            minimum = 0.0f;
            maximum = FLT_MAX;
            // Box2D derives both values from the masses. Two bodies of mass 2 have a reduced mass
            // of 1, so 1 Hz with ratio 0 gives a stiffness of about 39.5 and no damping. A later
            // change of mass is not followed until the shape is applied again.
            b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        }
    }
    void Apply(b2DistanceJointDef& def) const
    {
        def.length = length;
        def.minLength = minimum;
        def.maxLength = maximum;
        def.stiffness = stiffness;
        def.damping = damping;
    }
    void Apply(b2DistanceJoint& joint) const
    {
        // The maximum is set twice because Box2D clamps each bound against the other. Shrinking a
        // rigid 5 to 1, the first call is held at 5 by the old minimum, the minimum then drops to
        // 1, and the last call can reach 1. Growing from 1 to 5 needs the first call, or the
        // minimum would be held at 1.
        joint.SetMaxLength(maximum);
        joint.SetMinLength(minimum);
        joint.SetMaxLength(maximum);
        joint.SetLength(length);
        joint.SetStiffness(stiffness);
        joint.SetDamping(damping);
    }
    float length, minimum, maximum, stiffness, damping;
};

// Box2D's limit state of a joint with limits: 3 when they are equal, 1 at the lower, 2 at the upper.
int LimitState(bool enabled, float value, float lower, float upper, float slop)
{
    if (!enabled)
        return 0;
    // Tested first, so a locked joint reports 3 even while it touches a bound. With a slop of
    // 0.005, limits of 1 and 1.008 count as equal.
    if (std::fabs(upper - lower) < 2.0f * slop)
        return 3;
    // The value and the limits must share a unit: radians for the hinge, lengths for the slider.
    if (value <= lower)
        return 1;
    if (value >= upper)
        return 2;
    return 0;
}
} // namespace

template <class TransferFunction> void JointSuspension2D::Transfer(TransferFunction& transfer)
{
    // Version 1 stored the suspension direction as an axis vector; version 2 stores it as an
    // angle.
    transfer.SetVersion(2);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // A file without the axis leaves the marker in place.
        Vector2f axis(FLT_MAX, FLT_MAX);
        transfer.Transfer(axis, "m_LocalAxis");
        // An exact comparison is right here, since an untouched marker keeps its bits.
        if (axis.x == FLT_MAX && axis.y == FLT_MAX)
            m_Angle = 0.0f;
        else if (!std::isfinite(axis.x) || !std::isfinite(axis.y))
            m_Angle = 90.0f;
        else
            m_Angle = std::atan2(axis.y, axis.x) * 0.5f / 3.1415927f * 360.0f;
        return;
    }
    transfer.Transfer(m_Angle, "m_Angle");
}

// A saved angle wins, so a rebuilt joint measures from the same zero as before. Otherwise the
// present pose becomes zero: bodies at 0.2 and 0.5 radians give 0.3. With a body missing, the
// stored angle is returned whether valid or not.
float SavedReferenceAngle2D::For(const b2Body* bodyA, const b2Body* bodyB) const
{
    return valid || bodyA == nullptr || bodyB == nullptr ? angle : bodyB->GetAngle() - bodyA->GetAngle();
}

// Spring.

SpringJoint2D::SpringJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Distance(1.0f)
    , m_DampingRatio(0.0f)
    , m_Frequency(1.0f)
{
}

SpringJoint2D::~SpringJoint2D() {}

template <class TransferFunction> void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The spring's own fields hold no references, so a remap pass ends with the base.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(SpringJoint2D)

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data did not pass through the setters, so it gets the same clamps as they apply.
    m_Distance = ClampDistance(m_Distance);
    m_DampingRatio = ClampUnit(m_DampingRatio);
    m_Frequency = ClampDrag2D(m_Frequency);
}

void SpringJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef def;
    Vector2f anchorA, anchorB;
    ScaledAnchors(anchorA, anchorB);
    def.localAnchorA = ToBox2D(anchorA);
    def.localAnchorB = ToBox2D(anchorB);
    // The bodies are needed this early because the stiffness depends on their masses.
    // FinalizeCreateJoint fetches them again for the definition.
    DistanceShape(m_Distance, m_Frequency, m_DampingRatio, false, FetchBodyA(), FetchBodyB()).Apply(def);
    FinalizeCreateJoint(&def);
}

// Writes the whole shape even when one setting changed, since stiffness and damping each mix
// several inputs. Without a live joint the stored settings wait for the next Create.
void SpringJoint2D::ApplyLive()
{
    if (m_Joint == nullptr)
        return;
    DistanceShape(m_Distance, m_Frequency, m_DampingRatio, false, m_Joint->GetBodyA(), m_Joint->GetBodyB())
        .Apply(*static_cast<b2DistanceJoint*>(m_Joint));
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = ClampDistance(distance);
    ApplyLive();
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampUnit(ratio);
    ApplyLive();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    // Moving between 0 and a positive frequency changes the length range as well as the stiffness,
    // which is why the full shape is applied: a spring of length 2 set to 0 becomes a rod held at
    // 2.
    m_Frequency = ClampDrag2D(frequency);
    ApplyLive();
}

// Distance.

DistanceJoint2D::DistanceJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Distance(1.0f)
    , m_MaxDistanceOnly(false)
{
}

DistanceJoint2D::~DistanceJoint2D() {}

template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    // Pads the single-byte flag, so data that follows starts aligned.
    transfer.Align();
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(DistanceJoint2D)

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampDistance(m_Distance);
}

void DistanceJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef def;
    Vector2f anchorA, anchorB;
    ScaledAnchors(anchorA, anchorB);
    def.localAnchorA = ToBox2D(anchorA);
    def.localAnchorB = ToBox2D(anchorB);
    // Frequency 0 keeps out of the spring branch, so the damping ratio of 1 is not used and the
    // bodies may be null.
    DistanceShape(m_Distance, 0.0f, 1.0f, m_MaxDistanceOnly, nullptr, nullptr).Apply(def);
    FinalizeCreateJoint(&def);
}

void DistanceJoint2D::SetDistance(float distance)
{
    // The length can change on the live joint, so its bodies stay connected without a rebuild.
    m_Distance = ClampDistance(distance);
    if (m_Joint != nullptr)
        DistanceShape(m_Distance, 0.0f, 1.0f, m_MaxDistanceOnly, nullptr, nullptr)
            .Apply(*static_cast<b2DistanceJoint*>(m_Joint));
}

void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    // Spares a needless rebuild when the value is unchanged.
    if (maxOnly == m_MaxDistanceOnly)
        return;
    m_MaxDistanceOnly = maxOnly;
    if (m_Joint != nullptr)
        ReCreate();
}

// Hinge.

HingeJoint2D::HingeJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_UseMotor(false)
    , m_UseLimits(false)
{
}

HingeJoint2D::~HingeJoint2D() {}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // Each flag is padded on its own, as a block of wider fields comes after it. Moving a line
    // here changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(HingeJoint2D)

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor = ClampMotor(m_Motor);
    // The two angles are clamped one by one and keep the order they were given in; Create sorts
    // them.
    m_AngleLimits.m_LowerAngle = ClampSigned2D(m_AngleLimits.m_LowerAngle);
    m_AngleLimits.m_UpperAngle = ClampSigned2D(m_AngleLimits.m_UpperAngle);
}

void HingeJoint2D::Cleanup(bool final)
{
    // The angle has to be read before the base destroys the joint. Without a joint, 0 is passed
    // together with a false flag that marks it as no real reading.
    m_ReferenceAngle.OnCleanup(final, m_Joint != nullptr,
                               m_Joint != nullptr ? static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle() : 0.0f);
    Super::Cleanup(final);
}

void HingeJoint2D::Create()
{
    if (!CanCreate())
        return;
    // Fetched before the definition is complete because the reference angle compares their
    // rotations.
    b2Body* bodyA = FetchBodyA();
    b2Body* bodyB = FetchBodyB();
    b2RevoluteJointDef def;
    Vector2f anchorA, anchorB;
    ScaledAnchors(anchorA, anchorB);
    def.localAnchorA = ToBox2D(anchorA);
    def.localAnchorB = ToBox2D(anchorB);
    def.enableMotor = m_UseMotor;
    // Degrees per second become radians per second, so 180 is about 3.14. The torque beside it has
    // no angle in it and passes unchanged.
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians2D;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.enableLimit = m_UseLimits;
    // Box2D expects lower not above upper. Settings of 90 and -30 give the range -30 to 90, about
    // -0.52 to 1.57 radians.
    def.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D;
    def.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D;
    // Box2D subtracts this from the bodies' relative rotation, so a hinge made for the first time
    // starts at a joint angle of 0 and its limits count from there.
    def.referenceAngle = m_ReferenceAngle.For(bodyA, bodyB);
    FinalizeCreateJoint(&def);
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        static_cast<b2RevoluteJoint*>(m_Joint)->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        static_cast<b2RevoluteJoint*>(m_Joint)->EnableLimit(use);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = ClampMotor(motor);
    // Giving a motor also switches it on, even after SetUseMotor(false); call that afterwards to
    // store settings for a motor at rest.
    m_UseMotor = true;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians2D);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits.m_LowerAngle = ClampSigned2D(limits.m_LowerAngle);
    m_AngleLimits.m_UpperAngle = ClampSigned2D(limits.m_UpperAngle);
    // As with the motor, setting limits turns them on.
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(m_AngleLimits.m_LowerAngle * kDegreesToRadians2D,
                         m_AngleLimits.m_UpperAngle * kDegreesToRadians2D);
    }
}

int HingeJoint2D::GetLimitState() const
{
    const b2RevoluteJoint* joint = static_cast<const b2RevoluteJoint*>(m_Joint);
    // Read from the live joint in Box2D's radians, which is why the angular slop fits. No joint
    // reports 0, the same as a joint between its limits.
    return joint != nullptr ? LimitState(joint->IsLimitEnabled(), joint->GetJointAngle(), joint->GetLowerLimit(),
                                         joint->GetUpperLimit(), b2_angularSlop)
                            : 0;
}

// The relative rotation that counts as joint angle 0, in degrees. A result of 0 may also mean that
// there is no joint.
float HingeJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle() * kRadiansToDegrees2D
                              : 0.0f;
}

float HingeJoint2D::GetJointAngle() const
{
    return m_Joint != nullptr ? static_cast<b2RevoluteJoint*>(m_Joint)->GetJointAngle() * kRadiansToDegrees2D : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? static_cast<b2RevoluteJoint*>(m_Joint)->GetJointSpeed() * kRadiansToDegrees2D : 0.0f;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    float inverse;
    // InverseTimeStep also fails without a joint, so the cast pointer is not null when it is used.
    return InverseTimeStep(timeStep, inverse) ? static_cast<b2RevoluteJoint*>(m_Joint)->GetMotorTorque(inverse)
                                              : 0.0f;
}

// Slider.

SliderJoint2D::SliderJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Angle(0.0f)
    , m_UseMotor(false)
    , m_UseLimits(false)
{
}

SliderJoint2D::~SliderJoint2D() {}

template <class TransferFunction> void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    // Has to come before the version test at the end. An angle of 0 saved by version 1 is read as
    // 90.
    transfer.SetVersion(2);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    // Older data measured the axis a quarter turn further on.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_Angle += 90.0f;
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(SliderJoint2D)

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 0.0f;
    m_UseMotor = m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = ClampSigned2D(m_Angle);
    m_Motor = ClampMotor(m_Motor);
    m_TranslationLimits.m_LowerTranslation = ClampSigned2D(m_TranslationLimits.m_LowerTranslation);
    // A reversed pair is not swapped as in the hinge's Create; the upper bound is raised instead,
    // so 5 and 2 become 5 and 5. The lower bound must be clamped first, as it is the floor here.
    m_TranslationLimits.m_UpperTranslation = std::max(ClampSigned2D(m_TranslationLimits.m_UpperTranslation),
                                                      m_TranslationLimits.m_LowerTranslation);
}

void SliderJoint2D::Cleanup(bool final)
{
    // Taken while the joint still exists, so that a rebuild can keep the bodies' relative
    // rotation.
    m_ReferenceAngle.OnCleanup(final, m_Joint != nullptr,
                               m_Joint != nullptr ? static_cast<b2PrismaticJoint*>(m_Joint)->GetReferenceAngle() : 0.0f);
    Super::Cleanup(final);
}

void SliderJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2Body* bodyA = FetchBodyA();
    b2Body* bodyB = FetchBodyB();
    b2PrismaticJointDef def;
    Vector2f anchorA, anchorB;
    ScaledAnchors(anchorA, anchorB);
    def.localAnchorA = ToBox2D(anchorA);
    def.localAnchorB = ToBox2D(anchorB);
    const float angle = ForBox2D(m_Angle) * kDegreesToRadians2D;
    // A unit vector in body A's frame, so the track turns with that body: 0 degrees gives (1, 0)
    // and 90 gives (0, 1).
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    // A slider lets the bodies move along the axis but not turn against each other; this is the
    // relative rotation it holds.
    def.referenceAngle = m_ReferenceAngle.For(bodyA, bodyB);
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    def.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians2D;
    FinalizeCreateJoint(&def);
}

void SliderJoint2D::SetAngle(float degrees)
{
    m_Angle = ClampSigned2D(degrees);
    // Box2D fixes the axis at creation, so a new angle needs a new joint.
    if (m_Joint != nullptr)
        ReCreate();
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableMotor(use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableLimit(use);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = ClampMotor(motor);
    m_UseMotor = true;
    if (b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians2D);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits.m_LowerTranslation = ClampSigned2D(limits.m_LowerTranslation);
    // Keeps the pair in order before it reaches the live joint, because Box2D asserts that lower
    // is not above upper.
    m_TranslationLimits.m_UpperTranslation =
        std::max(ClampSigned2D(limits.m_UpperTranslation), m_TranslationLimits.m_LowerTranslation);
    m_UseLimits = true;
    if (b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    }
}

int SliderJoint2D::GetLimitState() const
{
    const b2PrismaticJoint* joint = static_cast<const b2PrismaticJoint*>(m_Joint);
    // Works on lengths, so it takes the linear slop where the hinge takes the angular one.
    return joint != nullptr ? LimitState(joint->IsLimitEnabled(), joint->GetJointTranslation(),
                                         joint->GetLowerLimit(), joint->GetUpperLimit(), b2_linearSlop)
                            : 0;
}

float SliderJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? static_cast<b2PrismaticJoint*>(m_Joint)->GetReferenceAngle() * kRadiansToDegrees2D
                              : 0.0f;
}

float SliderJoint2D::GetJointTranslation() const
{
    // A distance along the axis, which needs no conversion from Box2D.
    return m_Joint != nullptr ? static_cast<b2PrismaticJoint*>(m_Joint)->GetJointTranslation() : 0.0f;
}

float SliderJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? static_cast<b2PrismaticJoint*>(m_Joint)->GetJointSpeed() * kRadiansToDegrees2D
                              : 0.0f;
}

float SliderJoint2D::GetMotorForce(float timeStep) const
{
    float inverse;
    // The force that the motor applied in the last step, or 0 without a joint or for too short a
    // step.
    return InverseTimeStep(timeStep, inverse) ? static_cast<b2PrismaticJoint*>(m_Joint)->GetMotorForce(inverse)
                                              : 0.0f;
}

// Wheel.

WheelJoint2D::WheelJoint2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_UseMotor(false)
{
}

WheelJoint2D::~WheelJoint2D() {}

template <class TransferFunction> void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(WheelJoint2D)

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded suspension and motor values are limited here, whereas the wheel's setters store what
    // they are given.
    m_Suspension.m_DampingRatio = ClampUnit(m_Suspension.m_DampingRatio);
    m_Suspension.m_Frequency = ClampDrag2D(m_Suspension.m_Frequency);
    m_Suspension.m_Angle = ClampSigned2D(m_Suspension.m_Angle);
    m_Motor = ClampMotor(m_Motor);
}

void WheelJoint2D::Create()
{
    // A wheel always joins two rigidbodies.
    if (!CanCreate() || ConnectedRigidbody() == nullptr)
        return;
    b2WheelJointDef def;
    Vector2f anchorA, anchorB;
    ScaledAnchors(anchorA, anchorB);
    def.localAnchorA = ToBox2D(anchorA);
    def.localAnchorB = ToBox2D(anchorB);
    // Degrees to a share of a full turn to radians: 90 is a quarter turn, about 1.57, and points
    // the suspension along body A's local y axis.
    const float angle = ForBox2D(m_Suspension.m_Angle) / 360.0f * kTwoPi;
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    def.enableMotor = m_UseMotor;
    // The setters can leave non-finite numbers in the settings, so each value is filtered on its
    // way into the definition.
    def.maxMotorTorque = ForBox2D(m_Motor.m_MaximumMotorForce);
    def.motorSpeed = ForBox2D(m_Motor.m_MotorSpeed) * kDegreesToRadians2D;
    // The spring is given as frequency and ratio but Box2D wants stiffness and damping, which
    // depend on the masses. A frequency of 0 makes both 0, and the wheel then slides freely along
    // the axis.
    b2LinearStiffness(def.stiffness, def.damping, ForBox2D(m_Suspension.m_Frequency),
                      ForBox2D(m_Suspension.m_DampingRatio), FetchBodyA(), FetchBodyB());
    FinalizeCreateJoint(&def);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    // The suspension includes the axis, which cannot change on a live joint, so the whole joint is
    // rebuilt even if the spring values alone differ.
    if (m_Joint != nullptr)
        ReCreate();
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        static_cast<b2WheelJoint*>(m_Joint)->EnableMotor(use);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    // Kept as given, unlike the hinge and the slider, so the stored motor can differ from what the
    // joint receives: an infinite speed stays stored but is sent as 0.
    m_Motor = motor;
    m_UseMotor = true;
    if (b2WheelJoint* joint = static_cast<b2WheelJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(ForBox2D(m_Motor.m_MotorSpeed) * kDegreesToRadians2D);
        joint->SetMaxMotorTorque(ForBox2D(m_Motor.m_MaximumMotorForce));
    }
}

float WheelJoint2D::GetJointTranslation() const
{
    // How far the suspension has moved along its axis, as a plain length.
    return m_Joint != nullptr ? static_cast<b2WheelJoint*>(m_Joint)->GetJointTranslation() : 0.0f;
}

float WheelJoint2D::GetJointSpeed() const
{
    // The wheel's rate of turn in degrees per second, not its speed along the suspension axis.
    return m_Joint != nullptr ? static_cast<b2WheelJoint*>(m_Joint)->GetJointAngularSpeed() * kRadiansToDegrees2D
                              : 0.0f;
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    float inverse;
    // Reports what the motor applied in the last step, which can be less than the maximum that was
    // set.
    return InverseTimeStep(timeStep, inverse) ? static_cast<b2WheelJoint*>(m_Joint)->GetMotorTorque(inverse) : 0.0f;
}
