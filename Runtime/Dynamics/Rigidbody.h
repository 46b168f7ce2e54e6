#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

namespace physx
{
class PxRigidDynamic;
class PxVehicleNoDrive;
struct PxWheelQueryResult;
} // namespace physx

class Rigidbody;
struct RootMotionData;
struct RaycastHit;

// The pose an interpolated body had before the last fixed step; linked into the physics manager's
// interpolation list while the body interpolates or extrapolates.
struct RigidbodyInterpolationInfo
{
    ListNode<RigidbodyInterpolationInfo> node{this};
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Rigidbody* body = nullptr;
    // Set until a fixed step has recorded a pose: the frame leaves the body alone until then.
    int disabled = 1;
};

enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2
};

// The rigid body (class 54): one kit dynamic actor, whose user data is the body, carrying the
// colliders of its game object and of children without a nearer body. It keeps the stored
// settings, pushes them into the actor, enforces the freeze constraints, follows its Transform
// and builds a new actor (copying its state) when it enters or leaves the scene. Main thread.
class Rigidbody : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component, 54)
    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2: "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity", "m_IsKinematic",
    // "m_Interpolate", aligned, "m_Constraints", "m_CollisionDetection". Version 1 held
    // "m_FreezeRotation" in place of the constraints.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    // Rewrites the contact-report bits of every shape on the actor, keeping the layer byte.
    void SupportedMessagesDidChange(int mask) override;

    // Null until created.
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    // Makes sure the actor exists; with inScene it is in the dynamics scene. Switching between in
    // and out builds a new actor carrying the old one's state.
    void Create(bool inScene);
    void FetchPoseFromTransform();
    void TransformChanged(int mask);
    void UpdateMassDistribution();
    // Pins the frozen position axes to the Transform and locks the frozen rotation axes.
    void ApplyConstraints();
    void UpdateInterpolationNode();
    void UpdateSortedBody();

    float GetMass() const;
    void SetMass(float mass);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & 112) == 112; }
    void SetFreezeRotation(bool freeze);
    // 0 discrete, 1 continuous, 2 continuous dynamic.
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& inertia);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Vector3f GetWorldCenterOfMass() const;
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepThreshold() const;
    void SetSleepThreshold(float threshold);
    // Mass from the colliders' total volume at this density (the centre and inertia follow).
    void SetDensity(float density);
    // Kept for scripts; the kit does not cap the body's speeds by them yet.
    float GetMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    void SetMaxAngularVelocity(float velocity) { m_MaxAngularVelocity = velocity; }
    float GetMaxDepenetrationVelocity() const { return m_MaxDepenetrationVelocity; }
    void SetMaxDepenetrationVelocity(float velocity) { m_MaxDepenetrationVelocity = velocity; }
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);

    // Forces and torques; mode 0 force, 1 impulse, 2 velocity change, 5 acceleration, any other
    // value a force. Nothing on a kinematic body or one out of the scene.
    void AddForce(const Vector3f& force, int mode);
    // In the body's frame, at its local origin (an offset centre of mass gives a torque).
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    // Falls off linearly to nothing at radius (no falloff for a radius of 0), pushing away from
    // the centre lowered by upwards, at the point of the body's bounds nearest to it.
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwards, int mode);
    Vector3f GetPointVelocity(const Vector3f& point) const;
    // At the position plus offset in world axes.
    Vector3f GetRelativePointVelocity(const Vector3f& offset) const;
    // Teleports: the pose changes at once (a kinematic body's target with it).
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // A kinematic body moves there in the next step, pushing what is in the way; a dynamic one
    // is placed at once.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Move(const Vector3f& position, const Quaternionf& rotation);
    // The animator's root motion, unless another receiver applied it.
    void ApplyRootMotionBuiltin(RootMotionData* data);
    // The nearest point of the shapes' world boxes (of the centre of mass without shapes).
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    // The body's shapes swept against what its layer collides with.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);

    // False once a script set the centre of mass or the inertia.
    bool ComputesMassFromColliders() const { return m_AutoMassDistribution; }
    bool IsTransformDriven() const { return (m_Flags & kTransformDriven) != 0; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }

    // The vehicle the body's wheel colliders share, null without one; its wheels' query results
    // (new[], the body's, replaced when the vehicle is rebuilt) and its index in the manager's
    // vehicle list (-1 without one; the manager rewrites it when it moves the vehicle).
    physx::PxVehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    void SetVehicle(physx::PxVehicleNoDrive* vehicle) { m_Vehicle = vehicle; }
    physx::PxWheelQueryResult* GetWheelQueryResults() const { return m_WheelQueryResults; }
    void SetWheelQueryResults(physx::PxWheelQueryResult* results);
    int GetVehicleIndex() const { return m_VehicleIndex; }
    void SetVehicleIndex(int index) { m_VehicleIndex = index; }

  private:
    enum
    {
        kTransformDriven = 1
    };
    // Takes the colliders off the actor (rebuilding them elsewhere when asked) and releases it.
    void CleanupInternal(bool recreateColliders);
    void BroadcastForceRecreate();
    // Each collider on the actor builds its shape again with the current detection settings.
    void RebuildColliders();
    // Sets the inertia when every component is above the float epsilon, else logs and keeps it.
    void ApplyInertia(const Vector3f& inertia);
    void ApplyStoredSettings();
    void RemoveInterpolationInfo();
    // The pose with the given parts replaced: at once (teleport), or as a kinematic move.
    void Teleport(const Vector3f* position, const Quaternionf* rotation);
    void MoveTo(const Vector3f* position, const Quaternionf* rotation);

    ListNode<Rigidbody> m_SortedNode;
    physx::PxRigidDynamic* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_ActorInScene;
    bool m_AutoMassDistribution;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    UInt8 m_Interpolate;
    UInt32 m_Flags;
    RigidbodyInterpolationInfo* m_InterpolationInfo;
    // Inertia taken away by frozen rotation axes, given back when the freeze is lifted while the
    // distribution is the caller's.
    Vector3f m_FrozenInertia;
    float m_MaxAngularVelocity;
    float m_MaxDepenetrationVelocity;
    physx::PxVehicleNoDrive* m_Vehicle = nullptr;
    physx::PxWheelQueryResult* m_WheelQueryResults = nullptr;
    int m_VehicleIndex = -1;
};

void RegisterClass_Rigidbody();
