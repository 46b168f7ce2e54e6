/*
 * Declares a joint whose settings live in fields and are pushed to a PhysX D6 joint. The integer
 * settings, limits and drives are each reached through an enum index, and the named setters are
 * thin wrappers that forward to SetMotion, SetLimit or SetDrive. Getters read the fields and not
 * the kit, so they work before the kit joint exists. Create builds the joint from the fields;
 * ApplyKeepConfigurationSpace refreshes an existing one.
 */
#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"
#include "Runtime/Math/Quaternion.h"

// The kit's D6 joint almost as it is (class 153): each linear and angular axis locked (0), limited
// (1) or free (2); a linear limit, a twist pair and two swing limits; per-axis or slerp drives with
// targets; projection; the frame given in world space, or the bodies swapped.
class ConfigurableJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153)
    ConfigurableJoint(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Runs the base's check, then brings the limits into range.
    void CheckConsistency() override;
    void Create() override;
    // Sets the frames again for the given flags, on an active game object with a kit joint;
    // otherwise does nothing.
    void ApplySetupAxesToDesc(int flags) override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    virtual void SetSecondaryAxis(const Vector3f& axis);
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Every D6 setting, in order: motions, linear limit, swing cone, twist pair, drives, drive
    // target, drive velocities, projection. Needs the kit joint.
    void SetupD6();
    void ApplyKeepConfigurationSpace();
    void ApplyRebuildConfigurationSpace();

    // Indexes the table in IntSetting, so a new entry needs a pointer at the same place there,
    // before kSettingCount.
    enum Setting
    {
        kXMotion,
        kYMotion,
        kZMotion,
        kAngularXMotion,
        kAngularYMotion,
        kAngularZMotion,
        kRotationDriveMode,
        kProjectionMode,
        kSettingCount
    };
    // Covers the two mode settings as well as the motions; kSettingCount is not a valid argument.
    int GetMotion(Setting which) const { return *IntSetting(which); }
    // Motions, rotation drive mode and projection mode; the kit joint takes them at once.
    void SetMotion(Setting which, int value);

    // Indexes m_Limits, which kLimitCount sizes. The X rotation has a low and a high limit, while
    // Y and Z have one symmetric limit each.
    enum Limit
    {
        kLinearLimit,
        kLowAngularXLimit,
        kHighAngularXLimit,
        kAngularYLimit,
        kAngularZLimit,
        kLimitCount
    };
    // Refers to the stored limit, which may differ from what was set: once clamped, a linear limit
    // of -1 reads 0.
    const SoftJointLimit& GetLimit(Limit which) const { return m_Limits[which]; }
    void SetLimit(Limit which, const SoftJointLimit& limit);

    // Indexes m_Drives. kSlerpDrive is used when the rotation drive mode is not 0, the two angular
    // drives when it is 0.
    enum Drive
    {
        kXDrive,
        kYDrive,
        kZDrive,
        kAngularXDrive,
        kAngularYZDrive,
        kSlerpDrive,
        kDriveCount
    };
    const JointDrive& GetDrive(Drive which) const { return m_Drives[which]; }
    void SetDrive(Drive which, const JointDrive& drive);

    // Each call with a kit joint rewrites all D6 settings, so changing several values repeats that
    // work.
    void SetXMotion(int motion) { SetMotion(kXMotion, motion); }
    void SetYMotion(int motion) { SetMotion(kYMotion, motion); }
    void SetZMotion(int motion) { SetMotion(kZMotion, motion); }
    void SetAngularXMotion(int motion) { SetMotion(kAngularXMotion, motion); }
    void SetAngularYMotion(int motion) { SetMotion(kAngularYMotion, motion); }
    void SetAngularZMotion(int motion) { SetMotion(kAngularZMotion, motion); }
    void SetRotationDriveMode(int mode) { SetMotion(kRotationDriveMode, mode); }
    void SetProjectionMode(int mode) { SetMotion(kProjectionMode, mode); }
    void SetLinearLimit(const SoftJointLimit& limit) { SetLimit(kLinearLimit, limit); }
    void SetLowAngularXLimit(const SoftJointLimit& limit) { SetLimit(kLowAngularXLimit, limit); }
    void SetHighAngularXLimit(const SoftJointLimit& limit) { SetLimit(kHighAngularXLimit, limit); }
    void SetAngularYLimit(const SoftJointLimit& limit) { SetLimit(kAngularYLimit, limit); }
    void SetAngularZLimit(const SoftJointLimit& limit) { SetLimit(kAngularZLimit, limit); }
    void SetXDrive(const JointDrive& drive) { SetDrive(kXDrive, drive); }
    void SetYDrive(const JointDrive& drive) { SetDrive(kYDrive, drive); }
    void SetZDrive(const JointDrive& drive) { SetDrive(kZDrive, drive); }
    void SetAngularXDrive(const JointDrive& drive) { SetDrive(kAngularXDrive, drive); }
    void SetAngularYZDrive(const JointDrive& drive) { SetDrive(kAngularYZDrive, drive); }
    void SetSlerpDrive(const JointDrive& drive) { SetDrive(kSlerpDrive, drive); }

    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float degrees);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    // The four target setters update the kit's drive pose or velocity directly, without a full
    // SetupD6.
    void SetTargetPosition(const Vector3f& position);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // Rebuilds the kit joint on an active game object, as SetSwapBodies does.
    void SetConfiguredInWorldSpace(bool world);
    bool GetSwapBodies() const { return m_SwapBodies; }
    void SetSwapBodies(bool swap);

  protected:
    // Lets the base class ask for the swap, which it cannot read from this class's field.
    bool SwapsBodies() const override { return m_SwapBodies; }

  private:
    // Const so that GetMotion can use it; SetMotion casts the const away to write.
    const int* IntSetting(Setting which) const;
    void ClampLimits();
    // Create's frame steps: the base's finish, then the frames exchanged for swapped bodies.
    void FinalizeCreateD6();

    // 0 locked, 1 limited, 2 free; limits act only on axes set to 1.
    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_Limits[kLimitCount];
    JointDrive m_Drives[kDriveCount];
    // 1 turns projection on; other values leave it off.
    int m_ProjectionMode;
    float m_ProjectionDistance;
    // Degrees, converted in SetupD6: the default 5 becomes about 0.087 radians.
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    // Passed to the kit component by component without normalizing; the kit expects a unit
    // quaternion.
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};
