#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// A capsule collider (class 136): radius and tip-to-tip height along a local axis (0 X, 1 Y, 2 Z),
// at a centre in the transform's local space. The kit's capsule lies along its own X axis; the
// axis rotation turns it onto the chosen one.
class CapsuleCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136)
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The collider, aligned, "m_Radius", "m_Height", "m_Direction", "m_Center".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    AABB GetBounds() const override;

    // (radius, length between the end spheres' centres), each at least 1e-5.
    Vector2f GetGlobalExtents(const Vector3f& scale) const;
    Quaternionf GetLocalRotation() const;
    Matrix4x4f CalculateTransform() const;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

  private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

void RegisterClass_CapsuleCollider();
