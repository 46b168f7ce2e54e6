#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Utilities/Types.h"

class b2Body;
struct RootMotionData;

enum RigidbodyInterpolation2D
{
    kRigidbodyInterpolation2DNone = 0,
    kRigidbodyInterpolation2DInterpolate = 1,
    kRigidbodyInterpolation2DExtrapolate = 2,
};
enum RigidbodySleepMode2D
{
    kRigidbodySleepMode2DNeverSleep = 0,
    kRigidbodySleepMode2DStartAwake = 1,
    kRigidbodySleepMode2DStartAsleep = 2,
};
enum CollisionDetectionMode2D
{
    kCollisionDetectionMode2DDiscrete = 0,
    kCollisionDetectionMode2DContinuous = 1,
};
enum ForceMode2D
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1,
};

// The component that owns one Box2D body in the 2D world and keeps it in step with its fields.
// The body's mass is always m_Mass: colliders only distribute it (ApplyMassData). Angles at this
// interface are degrees. Main thread only.
class Rigidbody2D : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody2D, Orvex::Component, 50)

    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 1, after the Component: the four floats, two bools and three bytes, aligned.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Create();
    void Cleanup(Orvex::DeactivateOperation operation);
    void InformCollidersOfNewBody();
    void TransformChanged(int flags);
    // Moves a kinematic body by the record, or gives a dynamic one the root's velocity and turn for the
    // coming step; nothing when another receiver applied it already.
    void ApplyRootMotionBuiltin(RootMotionData* data);
    void CorrectBodyState();
    void RecreateJoints();
    // The rigidbody a collider on gameObject belongs to: its own or the nearest parent's with an
    // active game object, skipping ignore.
    static Rigidbody2D* FindRigidbody(const Orvex::GameObject* gameObject, const Rigidbody2D* ignore);

    // Mass, centre of mass and inertia by the engine's rule, written with b2Body::SetMassData.
    void ApplyMassData();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_LinearDrag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetFixedAngle(bool fixedAngle);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetInterpolation(RigidbodyInterpolation2D interpolation);
    RigidbodyInterpolation2D GetInterpolation() const { return (RigidbodyInterpolation2D)m_Interpolate; }
    void SetSleepMode(RigidbodySleepMode2D mode);
    RigidbodySleepMode2D GetSleepMode() const { return (RigidbodySleepMode2D)m_SleepingMode; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);
    CollisionDetectionMode2D GetCollisionDetectionMode() const
    {
        return (CollisionDetectionMode2D)m_CollisionDetection;
    }
    void SetSimulated(bool simulated);
    bool GetSimulated() const;
    bool IsSleeping() const;
    void SetSleeping(bool sleeping);

    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& position);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    float GetInertia() const;
    void SetInertia(float inertia);

    void AddForce(const Vector2f& force, ForceMode2D mode);
    void AddRelativeForce(const Vector2f& force, ForceMode2D mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, ForceMode2D mode);
    void AddTorque(float torque, ForceMode2D mode);
    Vector2f GetPoint(const Vector2f& point) const;
    Vector2f GetRelativePoint(const Vector2f& point) const;
    Vector2f GetVector(const Vector2f& vector) const;
    Vector2f GetRelativeVector(const Vector2f& vector) const;
    Vector2f GetPointVelocity(const Vector2f& point) const;
    Vector2f GetRelativePointVelocity(const Vector2f& point) const;

    b2Body* GetBody() const { return m_Body; }
    RigidbodyMovementState2D& GetMovementState() { return m_MovementState; }
    ListNode<Rigidbody2D>& GetUpdateNode() { return m_UpdateNode; }

  private:
    friend struct RigidbodyMovementState2D;
    void ReapplyFields();

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_FixedAngle;
    bool m_IsKinematic;
    UInt8 m_Interpolate;
    UInt8 m_SleepingMode;
    UInt8 m_CollisionDetection;
    // Set by scripts only, not stored.
    bool m_UseCustomCenterOfMass;
    bool m_UseCustomInertia;
    Vector2f m_CustomCenterOfMass;
    float m_CustomInertia;
    b2Body* m_Body;
    ListNode<Rigidbody2D> m_UpdateNode;
    RigidbodyMovementState2D m_MovementState;
};

void RegisterClass_Rigidbody2D();
