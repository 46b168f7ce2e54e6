#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Effector2D;
class PhysicsMaterial2D;
class Rigidbody2D;

// The base of the 2D collider shapes: turns the subclass's shape into Box2D fixtures on the body
// of the nearest Rigidbody2D up the hierarchy (else the ground body), in that body's frame, and
// rebuilds them when that relation changes. Class 53, abstract. Main thread only.
class Collider2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider2D, Behaviour, 53)
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_Material", "m_IsTrigger", "m_UsedByEffector", aligned, "m_Offset".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Builds the shape's fixtures, skipping `ignore` when looking for the owning rigidbody.
    virtual void CreateInternal(Rigidbody2D* ignore) = 0;

    static void InitializeClass();
    static void CleanupClass() {}

    void RecreateCollider(bool keepContacts, Rigidbody2D* ignore);
    void Cleanup(bool keepContacts);
    // The body the fixtures go on and the matrix from collider space to that body's frame.
    void CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore);
    // One fixture per shape of the list, or one from the definition's shape without a list.
    void FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body,
                        const std::vector<b2Shape*>* shapes);
    void TransformChanged(int mask);
    void RecalculateContacts();
    void LayerChanged() { RecalculateContacts(); }

    b2Body* GetBody() const;
    Rigidbody2D* GetRigidbody() const;
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    int GetShapeCount() const { return (int)m_Fixtures.size(); }
    int GetErrorState() const { return m_ErrorState; }

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    // The effector component of the game object, null when it has none or it is gone.
    Effector2D* GetEffector() const;
    void OnAddComponent(Orvex::Component* component);
    void OnRemoveComponent(Orvex::Component* component);
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material) { m_Material = material; }

    AABB GetBounds() const;
    bool OverlapPoint(const Vector2f& point) const;
    bool IsTouching(Collider2D* other) const;
    bool IsTouchingLayers(int layerMask) const;

  protected:
    bool IsActiveGameObject() const;
    // Data of version 1 or older keeps the offset as "m_Center" (non-finite becomes the origin).
    template <class TransferFunction> void TransferOldCenter(TransferFunction& transfer);
    // Stores without rebuilding (loading and smart reset).
    void SetOffsetField(const Vector2f& offset) { m_Offset = offset; }
    // Rebuild after a change of the collider's own fields, keeping the contacts when enabled.
    void RebuildForChange();
    int m_ErrorState;

  private:
    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    // By instance ID: an effector unloaded without its removal message is then simply gone.
    int m_EffectorID;
    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_ColliderTransformation;
    Vector3f m_BodyScale;
};

void RegisterClass_Collider2D();
