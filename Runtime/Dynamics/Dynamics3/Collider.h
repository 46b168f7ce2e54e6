#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

namespace physx
{
class PxShape;
class PxRigidActor;
class PxGeometry;
class PxMaterial;
struct PxRaycastHit;
} // namespace physx
class PhysicMaterial;
class Rigidbody;
class Ray;
class Transform;
struct RaycastHit;

// The seven redirects every collider class declares.
#define ORVEX_DECLARE_PHYSICS_TRANSFER()                                                                     \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                             \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                              \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                      \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                               \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                         \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                          \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;

// The base of the 3D colliders (class 56). A collider owns at most one kit shape, on the actor of
// the nearest active Rigidbody (its own game object first, then its ancestors) or on a static
// actor of its own. It sets the shape's flags, material, offsets and the two filter records the
// filter shader and the queries read, keeps the shape's pose with the transform and recreates the
// shape when its body changes. The kinds supply the geometry. Main thread, outside the step; the
// filter shader reads the ignore set and the filter words during a step, when nothing changes them.
class Collider : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Orvex::Component, 56)
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // After the component: "m_Material" (when supported), "m_IsTrigger" (when supported),
    // "m_Enabled", aligned.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor holds the shape; null on a static actor or without a shape.
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds() const;
    // Builds the geometry and ends with FinalizeCreate; a kind first cleans up a shape it has.
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreatePhysXObjIfNeeded();
    virtual void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const;
    // Re-creates the shape when a parent change gives it another body.
    virtual void TransformChanged(int mask);
    virtual void FetchPoseFromTransform();

    // A body going away moves its colliders (ignore) to the next body up or a static actor.
    void RecreateCollider(const Rigidbody* ignore);
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;

    PPtr<PhysicMaterial> GetMaterial() const;
    void SetMaterial(PPtr<PhysicMaterial> material);
    physx::PxMaterial* GetPxMaterial() const;

    void SetDisableCollision(bool disable);
    void SetupLayer();
    void RigidbodyMassDistributionChanged();

    // Null while the collider has no shape.
    physx::PxShape* GetShape() const { return m_Shape; }

    // Inserts other into the sorted ignore set or removes it; nothing for the collider itself.
    void IgnoreCollision(Collider& other, bool ignore);
    bool ShouldIgnoreCollision(const Collider& other) const;
    const std::vector<int>& GetIgnoredColliders() const { return m_IgnoredColliders; }

    bool GetRelativePositionAndRotation(const Transform& body, Matrix4x4f& out) const;
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    // The collider's address as two filter words, and back.
    static void SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3);
    static Collider* WordsToPointer(uint32_t word1, uint32_t word3);

    static void InitializeClass();
    static void CleanupClass() {}

    // The kit's shape flags for a collider: trigger, or query-only for a mesh or height field on a
    // moving body, else simulation; the visualization bit kept.
    static uint16_t ShapeFlagsFor(uint16_t flags, bool trigger, int geometryType, bool dynamicActor, bool kinematic);
    // Filter word 0's contact-report bits for a supported-message mask.
    static uint32_t ContactReportBits(int mask);

    // Filter word 2: the actor's kind, continuous detection and the disabled bit.
    enum
    {
        kFilterStaticActor = 1,
        kFilterDynamicActor = 2,
        kFilterContinuous = 4,
        kFilterContinuousDynamic = 8 | 4,
        kFilterCollisionsDisabled = 16,
    };
    // kTransformChanged masks of a collider's own change: alone, and with position and rotation.
    static const int kOwnChange = (int)0x80000000;
    static const int kOwnChangeMoved = (int)0x80000003;

  protected:
    void FinalizeCreate(physx::PxGeometry& geometry, const Rigidbody* ignore);
    void CreateShapeInternal(physx::PxGeometry& geometry, physx::PxRigidActor* actor, int mode, bool disable);
    void GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const;
    void FetchPoseFromTransformUtility(const Vector3f& center);
    Transform& GetTransform() const;
    bool IsActiveAndEnabled() const;
    // The kinds' re-pose on a transform change: re-attachment, the pose (local on a body, global
    // on the own static actor), the scale, then the body's mass distribution.
    void RePoseAfterTransformChange(int mask);
    // Takes this collider out of the ignore sets of the colliders it ignores.
    void LeavePartnersIgnoreSets();

    PPtr<PhysicMaterial> m_Material; // null: the kit's default material
    physx::PxShape* m_Shape; // owned by its actor; null when there is none
    bool m_IsTrigger;
    bool m_Enabled;
    // Instance IDs, ascending: a destroyed collider's address may be reused, its ID is not.
    std::vector<int> m_IgnoredColliders;
};

// The shape's world box: actor pose × local pose, inflated by 1.01.
AABB getShapeWorldBounds(const physx::PxShape& shape);
// Local pose from the matrix's rotation and translation; wakes a simulated dynamic actor in a scene.
void SetShapeLocalPoseAndWakeUpActor(physx::PxShape* shape, physx::PxRigidActor* actor, const Matrix4x4f& matrix);
// A kit hit as the engine's: point, normal, triangle index, distance, texture coordinate, collider.
void PxToRaycastHit(const physx::PxRaycastHit& from, RaycastHit& to);

void RegisterClass_Collider();
