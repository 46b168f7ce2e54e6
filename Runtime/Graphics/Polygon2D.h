#pragma once

// A list of closed 2D paths in the owner's local space, as polygon colliders keep their shape. A new
// polygon holds the square from (-1, -1) to (1, 1). Outer paths and holes look alike; the consumer
// decides.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Sprite;

class Polygon2D
{
  public:
    typedef dynamic_array<Vector2f> TPath;

    Polygon2D() { Reset(); }

    // One path: (-1, -1), (-1, 1), (1, 1), (1, -1).
    void Reset();
    void SetPoints(const Vector2f* points, size_t count);
    void SetPathCount(int count);
    // Index 0 on a polygon without paths adds one; another index out of range logs and changes
    // nothing.
    void SetPath(int index, const TPath& points);
    void CopyFrom(const Polygon2D& other) { m_Paths = other.m_Paths; }
    // The sprite's outlines (one pixel of extrude) moved by offset; no paths when it has none.
    void GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, UInt8 alphaTolerance,
                      bool holeDetection);

    int GetPathCount() const { return (int)m_Paths.size(); }
    const TPath& GetPath(int index) const { return m_Paths[(size_t)index]; }
    size_t GetTotalPointCount() const;

    // The first of the nearest points; false, outputs untouched, without points.
    bool GetNearestPoint(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const;
    // The first of the nearest edges (closing edges too when closed); false without an edge.
    bool GetNearestEdge(const Vector2f& point, int& pathIndex, int& edgeStart, int& edgeEnd, float& distance,
                        bool closed) const;

    // Stored as "m_Paths", a vector of point vectors.
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Paths, "m_Paths"); }

  private:
    std::vector<TPath> m_Paths;
};
