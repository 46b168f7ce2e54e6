#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

namespace physx
{
class PxJoint;
}
class Rigidbody;
class Transform;

// The joints' value records, exchanged whole with scripts; their owners set their values.
struct JointSpring
{
    float spring;
    float damper;
    float targetPosition; // degrees for a hinge
    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SoftJointLimit
{
    float limit;
    float bounciness;
    float spring;
    float damper;
    float contactDistance = 0.05f;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Version 2; a version-1 position drive (mode 1) reads with the largest force.
struct JointDrive
{
    int mode; // 1 position, 2 velocity, 3 both
    float positionSpring;
    float positionDamper;
    float maximumForce;
    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A hinge's motor, exchanged whole with scripts: target velocity in degrees per second, the
// drive's force limit, and whether it only ever speeds the hinge up.
struct JointMotor
{
    float targetVelocity;
    float force;
    int freeSpin;
    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A hinge's angle limits in degrees, seven floats as scripts exchange them; the bounces are kept
// but not simulated.
struct JointLimits
{
    float min;
    float minBounce;
    float reservedMin;
    float max;
    float maxBounce;
    float reservedMax;
    float contactDistance = 0.05f;
    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The base of the 3D joints (class 57): ties the Rigidbody of its game object to a connected body
// or to the world through one kit joint, whose two frames it computes from anchor and axis. The
// kinds make the kit joint in Create and end with FinalizeCreate. Main thread, outside the step.
class Joint : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Joint, Orvex::Component, 57)
    Joint(MemLabelId label, ObjectCreationMode mode);
    ~Joint() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool autoConfigure);
    virtual void SetEnableCollision(bool enable);
    // The joint's world frame: anchor, axis and normal.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    virtual void Create() = 0;
    virtual void ApplySetupAxesToDesc(int flags) = 0;

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);

    physx::PxJoint* GetPxJoint() const { return m_Joint; }
    // Flag 1 the frames' orientations, flag 2 their positions.
    void SetupAxes(int flags);
    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    void Cleanup();

    static float ToNovodexInfinity(float value);
    // Degrees to the kit's radians, in single precision as the data expects.
    static float Deg2Rad(float degrees) { return (degrees / 360.0f * 2.0f) * 3.14159265f; }

  protected:
    // Whether the own body is the kit joint's second actor (its frame then at index 1).
    virtual bool SwapsBodies() const { return false; }
    // The frame of the joints with a second axis: X the axis ((1, 0, 0) when too short), Y the
    // secondary axis made perpendicular to it, both in world space when asked, else turned by the
    // transform; the anchor always through the transform.
    void CalculateFrameWithSecondaryAxis(const Vector3f& secondary, bool worldSpace, Vector3f& anchor, Vector3f& axis,
                                         Vector3f& normal) const;
    // "m_ConnectedBody", "m_Anchor", "m_Axis" (with axis), "m_AutoConfigureConnectedAnchor",
    // aligned, "m_ConnectedAnchor"; then the kind's fields; then "m_BreakForce", "m_BreakTorque",
    // "m_EnableCollision".
    template <class TransferFunction> void JointTransferPre(TransferFunction& transfer, bool withAxis = true);
    template <class TransferFunction> void JointTransferPost(TransferFunction& transfer);
    void FinalizeCreate(bool swapBodies);
    // The own body, and the connected one when it resolves and its game object is active.
    Rigidbody* GetOwnBody() const;
    Rigidbody* GetActiveConnectedBody() const;
    // Makes the kit joint through make (the kit's creation function) between the own body's actor
    // and the connected body's (only an active one when asked; else the world), unless one exists.
    // False when there is none after.
    template <class Make> bool MakeKitJoint(bool activeConnectedOnly, Make make);

    bool m_AutoConfigureConnectedAnchor;
    physx::PxJoint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    bool m_DidSetupAxes;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    PPtr<Rigidbody> m_ConnectedBody;
};

void RegisterClass_Joint();
