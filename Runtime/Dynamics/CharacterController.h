#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace physx
{
class PxCapsuleController;
class PxControllerManager;
} // namespace physx
struct RootMotionData;
class ControllerContactFilter;

// Moves a character by explicit displacements (class 143): an upright kit capsule controller that
// slides along what it meets, climbs steps up to the step offset and refuses slopes steeper than
// the slope limit, reports its hits to scripts ("OnControllerColliderHit") and writes the result
// back to the transform. It has no body and ignores the transform's rotation. All controllers share
// one kit controller manager on the dynamics scene, made and replaced by the physics manager.
class CharacterController : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(CharacterController, Collider, 143)
    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // Version 2: the collider, then "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset",
    // "m_SkinWidth", "m_MinMoveDistance", "m_Center". Version 1 kept slopes up to 45 degrees.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // Collision flags of the move: 1 sides, 2 above, 4 below. 0 without a controller.
    uint8_t Move(const Vector3f& motion);
    // Moves at speed (its y unused) under gravity for the frame's delta time; whether grounded.
    bool SimpleMove(const Vector3f& speed);
    void ApplyRootMotionBuiltin(RootMotionData* data);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsGrounded() const { return (m_LastCollisionFlags & 4) != 0; }
    int GetCollisionFlags() const { return m_LastCollisionFlags; }
    physx::PxCapsuleController* GetController() const { return m_PxController; }

    static void InitializeClass();
    static void CleanupClass() {}
    static void CreateControllerManager();
    static void UpdateControllerManager();
    static void CleanupControllerManager();
    static physx::PxControllerManager* GetControllerManager();

  private:
    // The kit's radius and height (between the end spheres' centres) under the lossy scale.
    void ScaledSize(float& radius, float& height) const;
    void Resize();
    Vector3f GlobalCenter() const;

    physx::PxCapsuleController* m_PxController;
    ControllerContactFilter* m_ContactFilter; // owned; holds the controller's own shape
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_LastSimpleMoveVelocity;
    int m_LastCollisionFlags;
    double m_LastMoveTime;
};

void RegisterClass_CharacterController();
