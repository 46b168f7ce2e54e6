#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"
#include "Runtime/Math/Quaternion.h"

namespace physx
{
class PxVehicleNoDrive;
class PxVehicleWheelsSimData;
struct PxVec3;
} // namespace physx

// A tire's friction against its slip: rising to the extremum, easing to the asymptote.
struct WheelFrictionCurve
{
    float m_ExtremumSlip;
    float m_ExtremumValue;
    float m_AsymptoteSlip;
    float m_AsymptoteValue;
    float m_Stiffness;
    enum CurveType
    {
        kForward = 0,
        kSideways = 1,
    };
    // Forward 0.4, 1, 0.8, 0.5, 1; sideways 0.2, 1, 0.5, 0.75, 1; any other type changes nothing.
    void SetToDefault(int curveType);
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

void SetToDefault(JointSpring& spring);

// What a grounded wheel touches.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};

// A vehicle wheel (class 146): no shape of its own but one slot of the kit vehicle its nearest
// Rigidbody carries (at most 20 per body). It gives the slot its wheel, suspension and tire data
// and its two friction curves, which the tire function reads in place; scripts drive, brake and
// steer the slot and read back the ground hit, pose and spin. Main thread.
class WheelCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146)
    WheelCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The component, the wheel's fields in order, then "m_Enabled" (meta 257), aligned.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset();
    void MainThreadCleanup() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    bool SupportsMaterial() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedRigidbody; }
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CreatePhysXObjIfNeeded() override;
    void TransformChanged(int mask) override;

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    float GetMass() const { return m_Mass; }
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetSuspensionDistance(float distance);
    void SetForceAppPointDistance(float distance);
    void SetMass(float mass);
    void SetWheelDampingRate(float rate);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    // The slot's controls; nothing (and 0) without a vehicle. Degrees at this interface.
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;

    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    // In the body's frame; the world form starts from the origin and identity and needs a body.
    void GetLocalPose(Vector3f* position, Quaternionf* rotation) const;
    void GetWorldPose(Vector3f* position, Quaternionf* rotation) const;
    float GetRpm() const;
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

    // The lengths at the transform's world scale (its y, at least 1e-5); the target unscaled.
    float GetGlobalRadius() const;
    float GetGlobalSuspensionDistance() const;
    float GetGlobalForceAppPointDistance() const;
    float GetGlobalSpringTargetPosition() const { return m_SuspensionSpring.targetPosition; }
    Vector3f GetGlobalCenter() const;

    physx::PxVehicleNoDrive* GetVehicleNoDrive() const;
    // In a slot of a body that has an actor and a vehicle: what every vehicle operation asks.
    bool IsInitialized() const;
    int GetWheelIndex() const { return m_WheelIndex; }
    int CreateWheelIfNeeded();
    bool HasActorRigidBody() const;
    void SetupLayer();

    // Every enabled slot's offsets again, then the sprung masses holding totalMass; a negative
    // solution splits it evenly. The body calls it when its mass or centre changes.
    static void UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody* body, physx::PxVehicleNoDrive* vehicle,
                                                      float totalMass);

  private:
    void AddWheelToRecreatedVehicle(Rigidbody& body);
    void AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, int index);
    // The wheel's centre at rest and its force point, in the actor's centre-of-mass frame.
    void ComputeWheelCentreOfMassOffset(const Rigidbody& body, const physx::PxVec3& direction, float t, float d,
                                        float f, float r, physx::PxVec3& centre, physx::PxVec3& force) const;
    // The slot's centre and force points again after a centre, travel or radius change.
    void UpdateSlotOffsets(physx::PxVehicleNoDrive& vehicle) const;
    // Both force points from the slot's centre, the radius and the force point distance.
    void PlaceForcePoints(physx::PxVehicleWheelsSimData& sim) const;
    // The travel's offsets and limits, and the spring's rates when asked; then a wake.
    void ApplyTravel(bool withSpring);
    void SetControl(void (physx::PxVehicleNoDrive::*set)(uint32_t, float), float value);
    float GetControl(float (physx::PxVehicleNoDrive::*get)(uint32_t) const) const;
    void WakeUp() const;

    Vector3f m_Center;
    float m_Radius;
    JointSpring m_SuspensionSpring;
    float m_SuspensionDistance;
    float m_ForceAppPointDistance;
    float m_Mass;
    float m_WheelDampingRate;
    // The tire function reads both curves from the forward one's address: they stay together.
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    Rigidbody* m_AttachedRigidbody;
    int m_WheelIndex;
};

// The vehicle's tire function over the wheel's two curves (shaderData: the forward one, the
// sideways one right after): each slip's curve value, the longitudinal one signed with its slip
// and the lateral one against it, scaled onto the friction ellipse, times load and stiffness.
void VehicleComputeTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                             float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                             float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                             float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                             float& tireAlignMoment);

void RegisterClass_WheelCollider();
