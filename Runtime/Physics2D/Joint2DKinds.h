#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DClassMacros.h"

// Motor speed in degrees per second (the slider's in the same factor of world units), and the
// maximum torque (hinge, wheel) or force (slider).
struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};
struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};
// Version 2; older data held the axis as "m_LocalAxis".
struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f; // degrees
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The rest angle between the two bodies of a hinge or slider: kept from the live joint across
// rebuilds, measured afresh from the bodies after a final clean-up.
struct SavedReferenceAngle2D
{
    // Before the live joint goes; live: whether one exists, with its reference angle.
    void OnCleanup(bool final, bool live, float liveAngle)
    {
        if (final)
            valid = false;
        else if (live)
        {
            angle = liveAngle;
            valid = true;
        }
    }
    float For(const b2Body* bodyA, const b2Body* bodyB) const;

    float angle = 0.0f; // radians
    bool valid = false;
};

// A distance joint with a spring. Class 231.
class SpringJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D, 231)
    SpringJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~SpringJoint2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    void SetFrequency(float frequency);

  private:
    void ApplyLive();
    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
};

// A rigid distance, or with max-distance-only a rope of that length. Class 232.
class DistanceJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D, 232)
    DistanceJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~DistanceJoint2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    void SetMaxDistanceOnly(bool maxOnly);

  private:
    float m_Distance;
    bool m_MaxDistanceOnly;
};

// A revolute joint. Class 233.
class HingeJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D, 233)
    HingeJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~HingeJoint2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void Cleanup(bool final) override;

    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    void SetLimits(const JointAngleLimits2D& limits);

    // 0 inactive, 1 at the lower limit, 2 at the upper, 3 equal limits.
    int GetLimitState() const;
    float GetReferenceAngle() const; // degrees
    float GetJointAngle() const;     // degrees
    float GetJointSpeed() const;     // degrees per second
    float GetMotorTorque(float timeStep) const;

  private:
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointAngleLimits2D m_AngleLimits;
    SavedReferenceAngle2D m_ReferenceAngle;
};

// A prismatic joint along an axis in body A's frame. Class 234, version 2 (older axes turn 90).
class SliderJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D, 234)
    SliderJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~SliderJoint2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void Cleanup(bool final) override;

    float GetAngle() const { return m_Angle; }
    void SetAngle(float degrees);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);

    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorForce(float timeStep) const;

  private:
    float m_Angle;
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointTranslationLimits2D m_TranslationLimits;
    SavedReferenceAngle2D m_ReferenceAngle;
};

// A wheel on a suspension; always between two rigidbodies. Class 235.
class WheelJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D, 235)
    WheelJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~WheelJoint2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    // Both stored as given; only the consistency check clamps them.
    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    void SetSuspension(const JointSuspension2D& suspension);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);

    float GetJointTranslation() const;
    float GetJointSpeed() const; // degrees per second
    float GetMotorTorque(float timeStep) const;

  private:
    JointSuspension2D m_Suspension;
    bool m_UseMotor;
    JointMotor2D m_Motor;
};

void RegisterClass_SpringJoint2D();
void RegisterClass_DistanceJoint2D();
void RegisterClass_HingeJoint2D();
void RegisterClass_SliderJoint2D();
void RegisterClass_WheelJoint2D();
