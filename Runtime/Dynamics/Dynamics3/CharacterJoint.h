#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"
#include "Runtime/Math/Quaternion.h"

// A ball-and-socket joint for ragdolls (class 144): no translation, a twist about the axis between
// a low and a high limit, and a swing cone with its own limit about the swing axis and about the
// third axis. Always a kit D6 joint; its slerp drive carries a target rotation and velocity.
class CharacterJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(CharacterJoint, Joint, 144)
    CharacterJoint(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The joint base, "m_SwingAxis", "m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit",
    // "m_Swing2Limit", then the break values and the collision flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
    // X the axis, Y the swing axis made perpendicular to it; keeps the frame's rotation against the
    // transform's for the drive's target.
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    // The twist pair is kept within [-180, 180] and ordered; the kit gets the stored pair.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    // Kept within [0, 180]; 0 locks the swing.
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // Only while the kit joint exists; normalised.
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);
    void UpdateTargetRotation();

  private:
    void ClampLimits();
    void SendTwist(const SoftJointLimit& passed);
    void SendSwing(const SoftJointLimit& passed, bool second);

    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    mutable Quaternionf m_ConfigurationSpace;
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

void RegisterClass_CharacterJoint();
