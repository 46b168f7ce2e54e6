#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Math/Vector3.h"

// A sphere collider (class 135): a kit sphere of the radius and centre in the transform's local
// space. It stays a sphere under any scale, sized by the largest scale component.
class SphereCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135)
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // Version 2: the collider, aligned, "m_Radius", "m_Center".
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

    // max |lossy × scale| per axis × radius, at least 1e-5.
    float GetScaledRadius(const Vector3f& scale = Vector3f::one) const;
    Vector3f GetGlobalCenter() const;
    float GetRadius() const { return m_Radius; }
    // Rewrites the geometry and the body's mass even when the value is the same.
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

  private:
    float m_Radius;
    Vector3f m_Center;
};

void RegisterClass_SphereCollider();
