#pragma once

#include <math.h>
#include <stdint.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct NavMeshCarveData;

// Rebuilding one navigation tile block with obstacles cut out, on any job thread. Everything is
// worked relative to the tile centre and written back in world coordinates.

enum CarveTileStatus
{
    kCarveTileCarved = 0, // rebuilt; the block is null when nothing is left
    kCarveTileUnchanged = 1, // nothing cut: the source tile stands
    kCarveTileInvalid = 2 // no usable source block
};

// Shapes in carving order. The source block is validated as the mesh validates blocks it adds;
// the written block (dtAlloc'ed, owned by the caller) always passes the same checks.
int CarveNavMeshTile(unsigned char** outData, int* outDataSize, const unsigned char* sourceData, int sourceSize,
                     size_t shapeCount, const NavMeshCarveData* shapes, float walkableHeight, float walkableRadius,
                     float tileSize);

// Carving's boxes as centre and half size, the one form all its overlap tests take: boxes that
// only touch do not overlap. The scheduler works each box out once, as it tests every tile against
// every obstacle.
struct CarveBox
{
    float centre[3];
    float extent[3];
};

inline CarveBox ToCarveBox(const MinMaxAABB& a)
{
    CarveBox box;
    for (int i = 0; i < 3; ++i)
    {
        box.centre[i] = (a.m_Min[i] + a.m_Max[i]) * 0.5f;
        box.extent[i] = (a.m_Max[i] - a.m_Min[i]) * 0.5f;
    }
    return box;
}

inline bool CarveBoxesOverlap(const CarveBox& a, const CarveBox& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.extent[i] + b.extent[i] > fabsf(a.centre[i] - b.centre[i])))
            return false;
    return true;
}

// ---- Carve hulls: a prism over the shape's footprint grown by the agent radius, planes facing out.
bool CalculateCapsuleHull(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre,
                          float height, float radius);
bool CalculateBoxHull(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre, float height,
                      float radius);
bool CalculateCarveHullFromPoints(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre,
                                  float height, float radius, const Vector3f* points, int count);
// Hull edges as line pairs in world coordinates, for drawing.
void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& shape, float height, float radius);
void SimplifyPolyline(dynamic_array<Vector2f>& outline, float tolerance);
// Outward for a clockwise outline (x right, z up); sharp corners are bevelled into two points.
void OffsetPolygon(dynamic_array<Vector2f>& result, const dynamic_array<Vector2f>& outline, float distance);
int SplitPolyByPlane(dynamic_array<Vector3f>& result, const dynamic_array<Vector3f>& polygon, const Plane& plane);
void HullPolygonIntersection(dynamic_array<Vector3f>& polygon, const dynamic_array<Plane>& hull,
                             dynamic_array<Vector3f>& scratch);

// Welds points closer than the tolerance, hashed over cells of ten tolerances.
template<int Buckets>
class VertexWelder
{
  public:
    VertexWelder(dynamic_array<Vector3f>& vertices, float tolerance)
        : m_Tolerance(tolerance)
        , m_Vertices(&vertices)
        , m_Next(kMemTempAlloc)
    {
        Clear();
    }
    void Clear()
    {
        for (int i = 0; i < Buckets; ++i)
            m_Buckets[i] = -1;
        for (int i = 0; i < kRecent; ++i)
            m_Recent[i] = -1;
        m_Next.clear();
        m_Vertices->clear();
    }
    int add(const Vector3f& v);

  private:
    enum
    {
        kRecent = 16
    };
    static uint32_t RecentSlot(const Vector3f& v);
    // A cell's bucket: the weighted sum of its coordinates; the search forms it axis by axis.
    static constexpr uint32_t kHashX = 0x8DA6B343u, kHashY = 0xD8163841u, kHashZ = 0xCB1AB31Fu;
    static uint32_t Bucket(int ix, int iy, int iz)
    {
        return ((uint32_t)ix * kHashX + (uint32_t)iy * kHashY + (uint32_t)iz * kHashZ) % Buckets;
    }
    float m_Tolerance;
    dynamic_array<Vector3f>* m_Vertices;
    dynamic_array<int> m_Next;
    int m_Buckets[Buckets];
    // Points kept as given, by a hash of their bits: a repeat of one of them is that point (kept
    // points lie a tolerance apart, so no other is near it), found without the search.
    int m_Recent[kRecent];
};

// ---- The source tile's height detail, per polygon, with small trees over big polygons.
struct DetailMeshPoly
{
    int vertBase, vertCount; // polygon vertices then detail vertices
    int triBase, triCount;
    int nodeBase, nodeCount;
};

// Leaf: the triangle's index within its polygon; inner: minus the nodes below it.
struct DetailMeshBVNode
{
    float bmin[3];
    float bmax[3];
    int i;
};

struct DetailMesh
{
    DetailMesh();
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> triangles; // four per triangle: three local corners and edge flags
    dynamic_array<DetailMeshPoly> polys;
    dynamic_array<DetailMeshBVNode> nodes;
};

// From a validated block, relative to centre.
void BuildDetailMesh(DetailMesh& mesh, const unsigned char* data, const Vector3f& centre);
void Subdivide(dynamic_array<DetailMeshBVNode>& items, dynamic_array<DetailMeshBVNode>& nodes, int imin, int imax);

class QueryDetailBVTreeCallback
{
  public:
    virtual ~QueryDetailBVTreeCallback() {}
    // Triangle indices into mesh.triangles (already offset by triBase), at most 32 a call.
    virtual void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) = 0;
};

// Heights are ignored: only x and z of the box are tested, touching included.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin, const Vector3f& bmax,
                       QueryDetailBVTreeCallback* callback);
