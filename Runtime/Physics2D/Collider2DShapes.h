#pragma once

#include "Runtime/Physics2D/Collider2D.h"

struct b2Vec2;

// A rectangle of m_Size around the offset. Class 61.
class BoxCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, 61)
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2: "m_Size"; version 1 data also carries "m_Center", read into the offset.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);

  private:
    Vector2f m_Size;
};

// A circle of m_Radius, scaled by the largest absolute world axis scale. Class 58.
class CircleCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D, 58)
    CircleCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2: "m_Radius"; version 1 data also carries "m_Center", read into the offset.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

  private:
    float m_Radius;
};

// Whether Box2D can build a valid convex polygon from the points (the checks its polygon setup
// asserts on): 3 to 8 points, not welded below 3, a hull of edges and area above float epsilon.
bool ValidatePolygonShape(const b2Vec2* points, int count);

void RegisterClass_BoxCollider2D();
void RegisterClass_CircleCollider2D();
