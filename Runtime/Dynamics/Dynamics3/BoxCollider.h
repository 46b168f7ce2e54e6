#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Math/Vector3.h"

// A box collider (class 65): a kit box of the size and centre in the transform's local space,
// scaled by the transform's lossy world scale.
class BoxCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65)
    BoxCollider(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // Version 2: the collider, aligned, "m_Size", "m_Center"; version 1 held half the size in
    // "m_Extents".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    // The kit's half extents: per axis |lossy × scale × size / 2|, at least 1.1920929e-7.
    Vector3f GetGlobalExtents(const Vector3f& scale) const;
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

  private:
    Vector3f m_Center;
    Vector3f m_Size;
};

void RegisterClass_BoxCollider();
