#pragma once

#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

#include <cstddef>
#include <vector>

struct b2Vec2;
class b2PolygonShape;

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

// An open chain of edges through m_Points. Class 68.
class EdgeCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D, 68)
    EdgeCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // "m_Points".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    // Fewer than 2 points: false and nothing changes.
    bool SetPoints(const Vector2f* points, size_t count);
    // The points plus offset in body space, each closer than the weld distance to the last kept
    // one dropped; returns how many were kept (out holds m_Points.size()).
    int TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const;

  private:
    std::vector<Vector2f> m_Points;
};

// A polygon of one or more closed paths, cut into convex fixtures: the region inside an odd
// number of paths (inner paths are holes). Class 60.
class PolygonCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D, 60)
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // "m_Points" (older data "m_Poly").
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();

    void Reset() override;
    // A pentagon fitted to the local bounds (the unit pentagon without them); no rebuild.
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    // One regular polygon from the top, clockwise.
    void CreatePrimitive(int sides, Vector2f scale, Vector2f offset, bool rebuild);
    void RefreshPoly() { RecreateCollider(true, nullptr); }
    Polygon2D& GetPoly() { return m_Poly; }
    // One path into body space: 0 points for a non-finite or far point, welds dropped.
    static int TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset,
                               b2Vec2* out);
    // Convex pieces of at most 8 vertices in body space; error state 2 for each piece dropped.
    void ExtractConvexShapes(std::vector<b2PolygonShape>& shapes, const Matrix4x4f& matrix);

  private:
    Polygon2D m_Poly;
};

// Whether Box2D can build a valid convex polygon from the points (the checks its polygon setup
// asserts on): 3 to 8 points, not welded below 3, a hull of edges and area above float epsilon.
bool ValidatePolygonShape(const b2Vec2* points, int count);

void RegisterClass_BoxCollider2D();
void RegisterClass_CircleCollider2D();
void RegisterClass_EdgeCollider2D();
void RegisterClass_PolygonCollider2D();
