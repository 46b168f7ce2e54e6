#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"

// Lets its body turn about one axis relative to the connected body or the world (class 59), with
// a motor, a spring toward a target angle, or limits. A kit revolute joint, or a D6 joint with only
// the twist free while the spring is on (the spring is the twist drive); motor and spring exclude
// each other.
class HingeJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59)
    HingeJoint(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The joint base, "m_UseSpring" aligned, "m_Spring", "m_UseMotor" aligned, "m_Motor",
    // "m_UseLimits" aligned, "m_Limits", then the break values and the collision flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseSpring() const { return m_UseSpring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetUseMotor(bool use);
    void SetUseLimits(bool use);
    void SetUseSpring(bool use);
    void SetMotor(const JointMotor& motor);
    void SetSpring(const JointSpring& spring);
    void SetLimits(const JointLimits& limits);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;
    bool IsAppropriateJointType() const;

  private:
    bool IsD6() const;
    void EnableLimit();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

void RegisterClass_HingeJoint();
