#pragma once

#include <stdint.h>
#include <vector>

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// (k + step) % n for k < n and step <= n, without the division: carving walks the corners of every
// piece and outline with it.
inline size_t WrapIndex(size_t k, size_t step, size_t n)
{
    const size_t r = k + step;
    return r >= n ? r - n : r;
}

// The editable set of convex polygons (at most six vertices) over one welded vertex list in which
// tile carving rebuilds a tile. Vertices snap to a grid of step m_Quantization so that pieces cut
// from neighbouring polygons share their corners exactly. Planar tests use x and z; polygons are
// wound so that T(a, b, c) = (b.z - a.z)(c.x - a.x) - (b.x - a.x)(c.z - a.z) is positive.
// Owned by one thread at a time.
class DynamicMesh
{
  public:
    enum
    {
        kMaxVertsPerPoly = 6,
        // Vertex ids are 16 bits and 0xFFFF ends a weld chain.
        kMaxVertices = 0xFFFF,
        kBucketBits = 12,
        kBucketCount = 1 << kBucketBits
    };

    struct Poly
    {
        uint16_t neighbours[kMaxVertsPerPoly]; // 0, or the index across edge k plus one
        uint16_t vertexIDs[kMaxVertsPerPoly];
        uint8_t vertexCount;
        uint8_t status; // 0 given unchanged, 1 made by clipping or merging
    };

    struct Edge
    {
        uint16_t vertex[2]; // the smaller id first
        uint16_t polygon[2]; // 0xFFFF while there is no second
        uint16_t polygonEdge[2];
    };

    // A hull that may cut only the polygons whose data value is listed.
    struct DetailHull
    {
        dynamic_array<Plane> planes;
        dynamic_array<int> polygonIds;
    };

    typedef dynamic_array<Vector3f> Polygon;

    explicit DynamicMesh(float quantization);

    void Reserve(int vertexCount, int polygonCount);
    void AddVertex(const Vector3f& v);
    int AddVertexChecked(const Vector3f& v);
    void AddPolygon(const unsigned short* vertexIDs, const int data, size_t vertexCount);
    void AddPolygon(const Polygon& vertices, const int data, unsigned int status);
    void AddPolygon(const Polygon& vertices, const int data) { AddPolygon(vertices, data, 0); }
    Poly CreatePolygon(const Polygon& vertices, unsigned int status);
    void RemovePolygonUnordered(size_t index);
    void FromPoly(Polygon& out, const Poly& poly) const;

    void RemoveDegeneratePolygons();
    void RemoveUnusedVertices();
    void BuildEdgeConnections(dynamic_array<Edge>& edges) const;
    void ConnectPolygons();
    void FindNeighbors();

    // Hull clipping. A point is inside a plane when dot(normal, p) + distance <= 0.
    static void InsideSplitPoly(size_t count, const float* distances, Polygon& out, const Polygon& in, const Plane& plane);
    static int SplitPoly(Polygon& out, const Polygon& in, const Plane& plane);
    static void Intersection(Polygon& polygon, const dynamic_array<Plane>& hull, Polygon& scratch);
    int FindFurthest(const Vector3f& a, const Vector3f& b, const Polygon& polygon) const;
    void Subtract(std::vector<Polygon>& result, const Polygon& outer, const Polygon& inner, Polygon& triangle) const;
    bool MergePolygons(Polygon& merged, const Polygon& p, const Polygon& q) const;
    void MergePolygons(std::vector<Polygon>& polygons) const;
    void MergePolygons();
    bool ClipPolys(const std::vector<dynamic_array<Plane>>& hulls);
    bool ClipPolys(const std::vector<DetailHull>& hulls);

    // Twice the fan area is positive and not a sliver against the longest spoke.
    static bool IsValidPolygon(const Vector3f* vertices, size_t count, float quantization);
    Vector3f SnapPosition(const Vector3f& v) const;

    size_t PolyCount() const { return m_Polygons.size(); }
    size_t VertCount() const { return m_Vertices.size(); }
    const Poly& GetPoly(size_t i) const { return m_Polygons[i]; }
    const Vector3f& GetVertex(size_t i) const { return m_Vertices[i]; }
    Vector3f& GetVertex(size_t i) { return m_Vertices[i]; }
    int GetData(size_t i) const { return m_Data[i]; }
    // Set when a vertex was refused because the 16-bit ids ran out; the mesh is then unusable.
    bool HasVertexOverflow() const { return m_VertexOverflow; }

  private:
    // A piece of a cut polygon: a triangle, or a merge of pieces of at most six corners.
    struct Piece
    {
        Vector3f v[kMaxVertsPerPoly];
        size_t count;
    };
    typedef dynamic_array<Piece> PieceList;

    uint32_t SnapAndHash(const Vector3f& v, Vector3f& snapped) const;
    int AppendVertex(const Vector3f& snapped, uint32_t bucket);
    Poly CreatePolygon(const Vector3f* vertices, size_t count, unsigned int status);
    void AddPolygon(const Vector3f* vertices, size_t count, const int data, unsigned int status);
    bool TryAddPiece(PieceList& result, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                     int innerMask) const;
    void Subtract(PieceList& result, const Vector3f* outer, size_t n, const Vector3f* inner, size_t m) const;
    static void MergePieces(PieceList& pieces);
    template<class HullT, class Filter>
    bool ClipPolysImpl(const std::vector<HullT>& hulls, const Filter& filter);
    void ErasePolygon(size_t index);

    dynamic_array<Poly> m_Polygons;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int> m_Data;
    dynamic_array<uint16_t> m_VertexBuckets;
    dynamic_array<uint16_t> m_VertexNext;
    float m_Quantization;
    float m_InverseQuantization; // 1 / m_Quantization, 0 when unsnapped
    bool m_VertexOverflow;
};
