/*
 * Cuts obstacle shapes out of one navigation mesh tile and writes what is left as a new tile
 * block. CarveNavMeshTile drives the work: it unpacks the tile's detail triangles, turns the
 * shapes into convex hulls of planes, fits those hulls to the surface they touch, clips the
 * polygons in a DynamicMesh, then rebuilds heights, links and detail triangles. Geometry is
 * handled relative to the tile's centre and moved back to world positions only on output. The
 * stages must run in that order, because the later ones look up source data through the polygon
 * index that DynamicMesh carries along. CalculateHullWireMesh uses the same hull builders on its
 * own to produce line segments.
 */
#include "Runtime/NavMesh/NavMeshTileCarving.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/NavMesh/DynamicMesh.h"
#include "Runtime/NavMesh/HullAvoidance.h"
#include "Runtime/NavMesh/NavMeshCarveData.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"

#include <algorithm>
#include <float.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <math.h>
#include <string.h>
#include <vector>

namespace
{
// Lengths at or below this count as zero, so no direction is ever divided by a vanishing length.
const float kEpsilon = 1e-5f;

inline float Dot3(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vertical plane facing out of the edge a -> b of a clockwise outline (or a polygon wound with T > 0).
Plane EdgePlane(float ax, float az, float bx, float bz)
{
    // The normal is the edge direction turned a quarter: an edge from (0,0) to (1,0) in x and z
    // gets the normal (0,0,1). Walking the outline the other way round would turn every plane
    // inwards. An edge too short to have a direction gives a zero normal and a zero distance.
    const float dx = bx - ax, dz = bz - az;
    const float len = sqrtf(dx * dx + dz * dz);
    Vector3f n(0, 0, 0);
    if (len > kEpsilon)
        n = Vector3f(-dz / len, 0.0f, dx / len);
    return Plane(n, -(n.x * ax + n.z * az));
}

Vector2f NormalizeOrZero(const Vector2f& v)
{
    const float len = Magnitude(v);
    return len > kEpsilon ? v / len : Vector2f(0, 0);
}

} // namespace

// ---- Carve hulls ----

void SimplifyPolyline(dynamic_array<Vector2f>& outline, float tolerance)
{
    // With fewer than three corners there is no middle point to test against its neighbours.
    if (outline.size() < 3)
        return;
    const float tol2 = tolerance * tolerance;
    size_t i = 0;
    while (outline.size() > 2 && i < outline.size())
    {
        const size_t n = outline.size();
        // b is the candidate for removal, tested against the segment between its neighbours a and
        // c. The references point into the outline, so they must not be used once the erase has
        // shifted the elements.
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[WrapIndex(i, 1, n)];
        const Vector2f& c = outline[WrapIndex(i, 2, n)];
        const Vector2f ac = c - a;
        const float len2 = SqrMagnitude(ac);
        float d2;
        if (len2 == 0.0f)
            d2 = SqrMagnitude(b - a);
        else
        {
            // The parameter is clamped to the segment, so a spike that runs past a or c is
            // measured to that end point and not to the endless line, which would make it look
            // flat.
            const float t = std::min(std::max(Dot(b - a, ac) / len2, 0.0f), 1.0f);
            d2 = SqrMagnitude(b - (a + ac * t));
        }
        // Points on the segment go even at tolerance 0: repeated corners would make zero-length edges.
        if (d2 < tol2 || d2 == 0.0f)
        {
            // i stays where it is, so the same a is tested against its new successor. With
            // tolerance 0.1 the outline (0,0), (1,0.01), (2,0), (1,-3) loses its second corner,
            // and the loop then stops at the minimum of three... no further corner can go.
            outline.erase(outline.begin() + WrapIndex(i, 1, n));
            continue;
        }
        if (i + 1 >= n)
            break;
        ++i;
    }
}

// Moves each corner outwards, taking "outwards" as the same side as EdgePlane does, so the outline
// must be clockwise. The result has one or two points per input corner and is empty for an empty
// outline. result and outline must be different arrays, since result is cleared first.
void OffsetPolygon(dynamic_array<Vector2f>& result, const dynamic_array<Vector2f>& outline, float distance)
{
    result.clear();
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k)
    {
        const Vector2f& a = outline[WrapIndex(k, n - 1, n)];
        const Vector2f& p = outline[k];
        const Vector2f& b = outline[WrapIndex(k, 1, n)];
        const Vector2f d0 = NormalizeOrZero(p - a), d1 = NormalizeOrZero(b - p);
        const float dot = Dot(d0, d1);
        // A negative dot product means the outline turns by more than a right angle. A single
        // mitred point would shoot far out there, so the corner is bevelled with two points.
        if (dot < -1e-4f)
        {
            // The push along the incoming edge grows with the sharpness of the turn, from a
            // quarter of the distance just past a right angle to the whole distance at a reversal.
            // With d0 = (1,0), d1 close to (-1,0) and distance 1, the two points land near p +
            // (1,1) and p + (1,-1), which closes the tip with a flat end.
            const float w = 0.75f * fabsf(dot) + 0.25f;
            const Vector2f q = p + d0 * (w * distance);
            result.push_back(q + Vector2f(-d0.y, d0.x) * distance);
            result.push_back(q + Vector2f(-d1.y, d1.x) * distance);
        }
        else
        {
            // Dividing the turned average by its squared length gives the mitre, the point that
            // lies at the full distance from both edges. For d0 = (1,0) and d1 = (0,-1), mid is
            // (0.5,-0.5), its squared length 0.5 and v = (1,1). As sharper turns went to the
            // bevel, v is never much longer than 1.42.
            const Vector2f mid = (d0 + d1) * 0.5f;
            Vector2f v(-mid.y, mid.x);
            const float len2 = SqrMagnitude(mid);
            if (len2 > 0.0f)
                v = v / len2;
            result.push_back(p + v * distance);
        }
    }
}

// CalculateHullWireMesh reads the return value this way: 1 means nothing of the polygon is left, 0
// means result holds the remaining piece, and any other value means the polygon stays as it was.
int SplitPolyByPlane(dynamic_array<Vector3f>& result, const dynamic_array<Vector3f>& polygon, const Plane& plane)
{
    return DynamicMesh::SplitPoly(result, polygon, plane);
}

// Clips the polygon in place against all the planes and leaves it empty when nothing lies inside.
// scratch is working space that callers pass in so it can be reused from one triangle to the next.
void HullPolygonIntersection(dynamic_array<Vector3f>& polygon, const dynamic_array<Plane>& hull,
                             dynamic_array<Vector3f>& scratch)
{
    DynamicMesh::Intersection(polygon, hull, scratch);
}

// Builds the planes from the shape's corner points: vertical sides from the widened footprint,
// then caps across the shape's upward axis. The points must already be relative to the same centre
// that is passed in, because the world bounds are shifted by it at the end. False means there is
// no usable hull, and the content of hull must then be ignored.
bool CalculateCarveHullFromPoints(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre,
                                  float height, float radius, const Vector3f* points, int count)
{
    (void)centre;
    // On the stack for the box's 8 and the capsule's 34 points: the outline has at most one more,
    // and the offset at most two per outline corner. Larger lists grow onto the heap.
    Vector2f flatStorage[34], outlineStorage[35], offsetStorage[70];
    dynamic_array<Vector2f> flat(kMemTempAlloc), outline(kMemTempAlloc), offset(kMemTempAlloc);
    // The arrays work directly in the stack buffers. Those are declared first, so they outlive the
    // arrays.
    flat.assign_external(flatStorage, flatStorage + 34);
    outline.assign_external(outlineStorage, outlineStorage + 35);
    offset.assign_external(offsetStorage, offsetStorage + 70);
    flat.clear();
    outline.clear();
    offset.clear();
    for (int i = 0; i < count; ++i)
        flat.push_back(Vector2f(points[i].x, points[i].z));
    CalculateConvexHull(outline, flat);
    // The tolerance follows the agent's radius: at radius 0.5, corners less than 0.05 off their
    // neighbours' line are dropped, which keeps the number of side planes small.
    SimplifyPolyline(outline, 0.1f * radius);
    // A footprint collapsed to a segment or a point has no inside; offsetting it would bevel its
    // ends into a zero-area outline.
    if (outline.size() < 3)
        return false;
    OffsetPolygon(offset, outline, radius);
    const size_t k = offset.size();
    if (k < 3)
        return false;
    // Room for k sides, two caps across the axis u and two level caps. The last two are cut off
    // again for upright shapes.
    hull.resize_uninitialized(k + 4);
    for (size_t j = 0; j < k; ++j)
    {
        const Vector2f& a = offset[j];
        const Vector2f& b = offset[WrapIndex(j, 1, k)];
        hull[j] = EdgePlane(a.x, a.y, b.x, b.y);
    }
    // Picks the cap direction. Multiplying an axis by its own y makes its share point upwards
    // whichever way the axis runs, and the weight is the larger of the other two extents, the
    // longer half side of the face it crosses. With orthonormal axes and equal weights the sum is
    // straight up. A thin pole with extents (0.1, 2, 0.1) leaning 45 degrees sums to about (0.95,
    // 1.05, 0), so its caps follow the long side instead.
    const Vector3f& e = shape.extents;
    const float wx = std::max(e.y, e.z), wy = std::max(e.x, e.z), wz = std::max(e.x, e.y);
    Vector3f u = shape.xAxis * (wx * shape.xAxis.y) + shape.yAxis * (wy * shape.yAxis.y) + shape.zAxis * (wz * shape.zAxis.y);
    const float ulen = sqrtf(Dot3(u, u));
    u = ulen > kEpsilon ? u / ulen : Vector3f(0, 0, 0);
    // Extents of zero leave no direction at all, and plain up then serves as the axis.
    if (sqrtf(Dot3(u, u)) <= kEpsilon)
        u = Vector3f(0, 1, 0);
    // Finds how far the points reach along u, so that both caps touch the shape exactly before the
    // agent's height is added.
    float m = FLT_MAX, M = -FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        const float d = Dot3(u, points[i]);
        m = std::min(m, d);
        M = std::max(M, d);
    }
    const float u2 = Dot3(u, u);
    // Only the lower cap moves, down by the agent's height, so that ground under an obstacle is
    // cut where an agent would not fit beneath it. For an upright box from y = 1 to y = 3 and a
    // height of 2, the hull spans y = -1 to 3 and a floor at 0 is carved.
    hull[k] = Plane(-u, (m - height) * u2);
    hull[k + 1] = Plane(u, -M * u2);
    // The limit is the cosine of ten degrees. Closer to vertical than that, the two caps along u
    // are practically level, so the extra level caps are dropped.
    if (fabsf(u.y) > 0.9848077f)
    {
        hull.resize_uninitialized(k + 2);
        return true;
    }
    // Tilted shapes: their slanted caps alone would let the hull reach past the bounds.
    hull[k + 2] = Plane(Vector3f(0, -1, 0), shape.bounds.m_Min.y - centre.y - height);
    // The bounds are in world space while the other planes are relative to the centre, hence the
    // subtraction of centre.y.
    hull[k + 3] = Plane(Vector3f(0, 1, 0), -(shape.bounds.m_Max.y - centre.y));
    return true;
}

// Encloses the capsule in 34 points: eight directions around the axis with four rings each, and
// the two tips. The rings sit at the ends of the straight part and halfway round each rounded end.
bool CalculateCapsuleHull(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre,
                          float height, float radius)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, shape.extents.GetPtr());
    const Vector3f c = shape.position - centre;
    // 1.0823922 is 1 / cos(22.5 degrees). It pushes the corners of the eight-sided ring out until
    // its flat sides touch the circle, so a radius of 1 gives corners at 1.082 and sides at 1.0;
    // without it the sides would cut into the capsule. The factor 0.70710677 puts the second ring
    // at 45 degrees on the rounded end.
    const float r1 = r * 1.0823922f, r2 = r * 0.70710677f * 1.0823922f;
    Vector3f points[34];
    for (int i = 0; i < 8; ++i)
    {
        const float a = (float)i * 3.14159265f / 4.0f;
        const Vector3f d = shape.xAxis * cosf(a) + shape.zAxis * sinf(a);
        points[i * 4 + 0] = c + d * r1 - shape.yAxis * h;
        points[i * 4 + 1] = c + d * r1 + shape.yAxis * h;
        points[i * 4 + 2] = c + d * r2 - shape.yAxis * (h + r2);
        points[i * 4 + 3] = c + d * r2 + shape.yAxis * (h + r2);
    }
    points[32] = c - shape.yAxis * (h + r1);
    points[33] = c + shape.yAxis * (h + r1);
    return CalculateCarveHullFromPoints(hull, shape, centre, height, radius, points, 34);
}

bool CalculateBoxHull(dynamic_array<Plane>& hull, const NavMeshCarveData& shape, const Vector3f& centre, float height,
                      float radius)
{
    const Vector3f c = shape.position - centre;
    const Vector3f& e = shape.extents;
    Vector3f points[8];
    // The three low bits of i choose the sign along each axis, so i = 5 is the corner at +x, -y,
    // +z.
    for (int i = 0; i < 8; ++i)
    {
        points[i] = c + shape.xAxis * ((i & 1) ? e.x : -e.x) + shape.yAxis * ((i & 2) ? e.y : -e.y) +
                    shape.zAxis * ((i & 4) ? e.z : -e.z);
    }
    return CalculateCarveHullFromPoints(hull, shape, centre, height, radius, points, 8);
}

// Appends the hull's edges to lines as pairs of end points, without clearing what is already
// there. For each plane it lays a large square in that plane and clips it by all the others, which
// leaves that plane's face. An edge shared by two faces is appended once for each of them. A shape
// that is neither box nor capsule adds nothing.
void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& shape, float height, float radius)
{
    dynamic_array<Plane> hull(kMemTempAlloc);
    // With a zero centre the hull builders work in world space, so the lines need no shift
    // afterwards.
    const Vector3f origin(0, 0, 0);
    bool ok = false;
    if (shape.shape == kObstacleShapeBox)
        ok = CalculateBoxHull(hull, shape, origin, height, radius);
    else if (shape.shape == kObstacleShapeCapsule)
        ok = CalculateCapsuleHull(hull, shape, origin, height, radius);
    if (!ok)
        return;
    const Vector3f size = shape.bounds.m_Max - shape.bounds.m_Min;
    // The square has to be larger than the face it is cut down to, so its size is taken from the
    // diagonal of the shape's bounds.
    const float s = 4.0f * sqrtf(Dot3(size, size));
    dynamic_array<Vector3f> square(kMemTempAlloc), scratch(kMemTempAlloc);
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const Vector3f n = hull[i].normal;
        // Projects the shape's position onto the plane, so the square is centred near the face and
        // not near the world's origin.
        const Vector3f o = shape.position - n * (Dot3(n, shape.position) + hull[i].distance);
        Vector3f t1 = fabsf(n.y) > fabsf(n.z) ? Cross(n, Vector3f(1, 0, 0)) : Cross(n, Vector3f(0, 0, 1));
        float l1 = sqrtf(Dot3(t1, t1));
        // A plane facing along z has no tangent across z; x serves instead.
        if (l1 <= kEpsilon)
        {
            t1 = Cross(n, Vector3f(1, 0, 0));
            l1 = sqrtf(Dot3(t1, t1));
        }
        // A plane with a zero normal, as EdgePlane gives for a vanishing edge, has no tangents and
        // therefore no face.
        if (l1 <= kEpsilon)
            continue;
        t1 = t1 / l1;
        Vector3f t2 = Cross(n, t1);
        const float l2 = sqrtf(Dot3(t2, t2));
        if (l2 <= kEpsilon)
            continue;
        t2 = t2 / l2;
        square.clear();
        square.push_back(o + t1 * s + t2 * s);
        square.push_back(o - t1 * s + t2 * s);
        square.push_back(o - t1 * s - t2 * s);
        square.push_back(o + t1 * s - t2 * s);
        for (size_t j = 0; j < hull.size() && !square.empty(); ++j)
        {
            // The face's own plane is left out, since the square lies exactly on it and rounding
            // would decide the result.
            if (j == i)
                continue;
            const int r = SplitPolyByPlane(scratch, square, hull[j]);
            if (r == 1)
                square.clear();
            else if (r == 0)
                square.assign(scratch.begin(), scratch.end());
        }
        for (size_t k = 0; k < square.size(); ++k)
        {
            lines.push_back(square[k]);
            lines.push_back(square[(k + 1) % square.size()]);
        }
    }
}

// Hashes the raw bits of the coordinates and keeps the top four. Values that compare equal with
// different bits, such as 0 and -0, may land in different slots; that only costs the shortcut,
// because the full search follows. The mask requires kRecent to be a power of two.
template <int Buckets> uint32_t VertexWelder<Buckets>::RecentSlot(const Vector3f& v)
{
    uint32_t x, y, z;
    memcpy(&x, &v.x, 4);
    memcpy(&y, &v.y, 4);
    memcpy(&z, &v.z, 4);
    const uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ z * 0xC2B2AE3Du;
    return (h >> 28) & (kRecent - 1);
}

template<int Buckets>
int VertexWelder<Buckets>::add(const Vector3f& v)
{
    // Returns the index of a stored point closer than the tolerance, or stores v and returns its
    // new index. The first match found is taken, not the nearest, and points exactly the tolerance
    // apart stay separate.
    dynamic_array<Vector3f>& verts = *m_Vertices;
    const uint32_t slot = RecentSlot(v);
    const int recent = m_Recent[slot];
    // An exact repeat needs no search. Neighbouring triangles share corners, so this is a frequent
    // case.
    if (recent >= 0 && verts[recent].x == v.x && verts[recent].y == v.y && verts[recent].z == v.z)
        return recent;
    // Cells are ten tolerances wide, so the range v - t to v + t touches at most two per axis and
    // usually one. With t = 0.01, x = 0.25 searches only cell 2, while x = 0.205 searches cells 1
    // and 2.
    const float t = m_Tolerance, cell = 10.0f * t;
    const float t2 = t * t;
#if defined(__SSE2__)
    // The same divisions and truncations as the scalar form below, four lanes at a time.
    const __m128 p = _mm_set_ps(0.0f, v.z, v.y, v.x), tt = _mm_set1_ps(t), cc = _mm_set1_ps(cell);
    alignas(16) int lo[4], hi[4];
    _mm_store_si128((__m128i*)lo, _mm_cvttps_epi32(_mm_div_ps(_mm_sub_ps(p, tt), cc)));
    _mm_store_si128((__m128i*)hi, _mm_cvttps_epi32(_mm_div_ps(_mm_add_ps(p, tt), cc)));
    const int x0 = lo[0], x1 = hi[0], y0 = lo[1], y1 = hi[1], z0 = lo[2], z1 = hi[2];
#else
    const int x0 = (int)((v.x - t) / cell), x1 = (int)((v.x + t) / cell);
    const int y0 = (int)((v.y - t) / cell), y1 = (int)((v.y + t) / cell);
    const int z0 = (int)((v.z - t) / cell), z1 = (int)((v.z + t) / cell);
#endif
    for (int ix = x0; ix <= x1; ++ix)
    {
        // The cell numbers may be negative; as unsigned values their products simply wrap round,
        // which is all a hash needs.
        const uint32_t hx = (uint32_t)ix * kHashX;
        for (int iy = y0; iy <= y1; ++iy)
        {
            const uint32_t hxy = hx + (uint32_t)iy * kHashY;
            for (int iz = z0; iz <= z1; ++iz)
            {
                // Each bucket heads a chain of point indices that runs through m_Next and ends at
                // -1. Different cells can share a bucket, so the distance test below is what
                // decides.
                for (int i = m_Buckets[(hxy + (uint32_t)iz * kHashZ) % Buckets]; i != -1; i = m_Next[i])
                {
                    const Vector3f d = verts[i] - v;
                    if (Dot3(d, d) < t2)
                        return i;
                }
            }
        }
    }
    const int index = (int)verts.size();
    verts.push_back(v);
    // The point's own cell lies within the range searched: no division where the range is one cell.
    const int cx = x0 == x1 ? x0 : (int)(v.x / cell);
    const int cy = y0 == y1 ? y0 : (int)(v.y / cell);
    const int cz = z0 == z1 ? z0 : (int)(v.z / cell);
    // Bucket has to give the same number as the hash written out in the loops above, or later
    // searches would miss this point.
    const uint32_t b = Bucket(cx, cy, cz);
    // m_Next holds one entry per vertex in the same order, so points may enter the vertex list
    // only through this method between two clears. The new point becomes the head of its chain.
    m_Next.push_back(m_Buckets[b]);
    m_Buckets[b] = index;
    m_Recent[slot] = index;
    return index;
}

// The members are defined in this source file, so every bucket count in use needs its own
// instantiation here.
template class VertexWelder<64>;

// ---- Detail mesh ----

DetailMesh::DetailMesh()
    : vertices(kMemTempAlloc)
    , triangles(kMemTempAlloc)
    , polys(kMemTempAlloc)
    , nodes(kMemTempAlloc)
{
}

namespace
{
// Typed pointers into a tile block. It owns nothing and is valid only while the block is.
struct TileView
{
    const dtMeshHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtPolyDetail* detailMeshes;
    const float* detailVerts;
    const unsigned short* detailTris;
};

// Walks the sections in the order they are stored: header, vertices, polygons, detail meshes,
// detail vertices, detail triangles. It trusts the counts in the header, so the block must have
// been validated first. CarveNavMeshTile writes its output in the same order.
TileView ViewOf(const unsigned char* data)
{
    TileView t;
    t.header = (const dtMeshHeader*)data;
    const unsigned char* d = data + sizeof(dtMeshHeader);
    t.verts = (const float*)d;
    d += 12 * (size_t)t.header->vertCount;
    t.polys = (const dtPoly*)d;
    d += sizeof(dtPoly) * (size_t)t.header->polyCount;
    t.detailMeshes = (const dtPolyDetail*)d;
    d += sizeof(dtPolyDetail) * (size_t)t.header->detailMeshCount;
    t.detailVerts = (const float*)d;
    d += 12 * (size_t)t.header->detailVertCount;
    t.detailTris = (const unsigned short*)d;
    return t;
}

float Centre(const DetailMeshBVNode& n, int axis) { return (n.bmin[axis] + n.bmax[axis]) * 0.5f; }
} // namespace

// Builds the bounding tree over items imin to imax - 1 and appends it to nodes, each parent ahead
// of its children. The range must not be empty. n items give 2n - 1 nodes, and the items are
// reordered on the way.
void Subdivide(dynamic_array<DetailMeshBVNode>& items, dynamic_array<DetailMeshBVNode>& nodes, int imin, int imax)
{
    // The place is reserved before the children are appended and is filled in by index at the end,
    // because a reference would not survive the list growing.
    const size_t index = nodes.size();
    nodes.push_back(DetailMeshBVNode());
    DetailMeshBVNode node;
    for (int a = 0; a < 3; ++a)
    {
        node.bmin[a] = items[imin].bmin[a];
        node.bmax[a] = items[imin].bmax[a];
    }
    for (int i = imin + 1; i < imax; ++i)
        for (int a = 0; a < 3; ++a)
        {
            node.bmin[a] = std::min(node.bmin[a], items[i].bmin[a]);
            node.bmax[a] = std::max(node.bmax[a], items[i].bmax[a]);
        }
    // A leaf carries its triangle number, zero or above; an inner node carries a negative number.
    // The sign is what tells them apart in a query.
    if (imax - imin == 1)
    {
        node.i = items[imin].i;
        nodes[index] = node;
        return;
    }
    const float ex = node.bmax[0] - node.bmin[0], ey = node.bmax[1] - node.bmin[1], ez = node.bmax[2] - node.bmin[2];
    // Splits along the longest side of the box. On a tie x goes before y, and both go before z.
    int axis = ey > ex ? 1 : 0;
    const float chosen = axis == 1 ? ey : ex;
    if (ez > chosen)
        axis = 2;
    std::sort(items.begin() + imin, items.begin() + imax,
              [axis](const DetailMeshBVNode& a, const DetailMeshBVNode& b) { return Centre(a, axis) < Centre(b, axis); });
    // Splitting by count and not by position keeps both halves non-empty even when all centres
    // coincide, so the recursion always ends.
    const int isplit = imin + (imax - imin) / 2;
    Subdivide(items, nodes, imin, isplit);
    Subdivide(items, nodes, isplit, imax);
    // Stores the number of nodes below this one, negated. Three items give five nodes: the root
    // holds -4, its left child is a leaf, and its right child at index 2 holds -2. The counts are
    // relative, so the tree can be copied elsewhere as it stands.
    node.i = -(int)(nodes.size() - index - 1);
    nodes[index] = node;
}

// Unpacks the tile's detail triangles into lists relative to c. Each polygon's own corners come
// first and its extra detail vertices follow, which is the numbering that the triangles' corner
// indices already use. A corner shared by several polygons is stored once for each of them, so the
// reserved size is only a starting point.
void BuildDetailMesh(DetailMesh& mesh, const unsigned char* data, const Vector3f& c)
{
    const TileView t = ViewOf(data);
    const dtMeshHeader& h = *t.header;
    mesh.vertices.reserve((size_t)h.vertCount + (size_t)h.detailVertCount);
    mesh.triangles.resize_initialized((size_t)h.detailTriCount * 4, 0);
    mesh.polys.resize_uninitialized((size_t)h.detailMeshCount);
    // Four 16-bit values per triangle, three corners and the edge flags, make the eight bytes
    // copied here.
    memcpy(mesh.triangles.begin(), t.detailTris, (size_t)h.detailTriCount * 8);
    for (int p = 0; p < h.polyCount; ++p)
    {
        const dtPoly& poly = t.polys[p];
        const dtPolyDetail& pd = t.detailMeshes[p];
        DetailMeshPoly& dp = mesh.polys[p];
        dp.vertBase = (int)mesh.vertices.size();
        dp.vertCount = poly.vertCount + pd.vertCount;
        for (int k = 0; k < poly.vertCount; ++k)
            mesh.vertices.push_back(Vector3f(&t.verts[poly.verts[k] * 3]) - c);
        for (int k = 0; k < pd.vertCount; ++k)
            mesh.vertices.push_back(Vector3f(&t.detailVerts[(pd.vertBase + k) * 3]) - c);
        dp.triBase = (int)pd.triBase;
        dp.triCount = pd.triCount;
        dp.nodeBase = dp.nodeCount = 0;
    }
    // Detail meshes beyond the last polygon have no polygon to describe and are left empty.
    for (int p = h.polyCount; p < h.detailMeshCount; ++p)
        memset(&mesh.polys[p], 0, sizeof(DetailMeshPoly));
    size_t total = 0;
    // Only polygons with more than six triangles get a tree. For the others nodeCount stays 0,
    // which tells the query to hand over all their triangles.
    for (int p = 0; p < h.polyCount; ++p)
        if (mesh.polys[p].triCount > 6)
            total += (size_t)mesh.polys[p].triCount;
    if (total == 0)
        return;
    // A tree has fewer than two nodes per triangle, so this size covers all of them.
    mesh.nodes.reserve(2 * total);
    dynamic_array<DetailMeshBVNode> items(kMemTempAlloc), tree(kMemTempAlloc);
    for (int p = 0; p < h.polyCount; ++p)
    {
        DetailMeshPoly& dp = mesh.polys[p];
        if (dp.triCount <= 6)
            continue;
        items.resize_uninitialized((size_t)dp.triCount);
        for (int tri = 0; tri < dp.triCount; ++tri)
        {
            const uint16_t* corners = &mesh.triangles[(size_t)(dp.triBase + tri) * 4];
            DetailMeshBVNode& it = items[tri];
            for (int a = 0; a < 3; ++a)
            {
                it.bmin[a] = FLT_MAX;
                it.bmax[a] = -FLT_MAX;
            }
            for (int k = 0; k < 3; ++k)
            {
                // Corner indices count from the polygon's own vertBase, not from the start of the
                // shared list.
                const Vector3f& v = mesh.vertices[dp.vertBase + corners[k]];
                for (int a = 0; a < 3; ++a)
                {
                    it.bmin[a] = std::min(it.bmin[a], v[a]);
                    it.bmax[a] = std::max(it.bmax[a], v[a]);
                }
            }
            // Building the tree sorts the items, so each one has to carry its triangle number with
            // it.
            it.i = tri;
        }
        tree.clear();
        Subdivide(items, tree, 0, dp.triCount);
        dp.nodeBase = (int)mesh.nodes.size();
        dp.nodeCount = (int)tree.size();
        for (size_t i = 0; i < tree.size(); ++i)
            mesh.nodes.push_back(tree[i]);
    }
}

// Passes the polygon's triangles near the box to the callback in batches of at most 32, as indices
// into the tile's whole triangle list. Only x and z are compared, so the heights of bmin and bmax
// have no effect. The triangles are candidates and the callback must still test them; with no
// candidate it is never called.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin, const Vector3f& bmax,
                       QueryDetailBVTreeCallback* callback)
{
    int buffer[32];
    int n = 0;
    auto push = [&](int index) {
        if (n == 32)
        {
            callback->process(mesh, poly, buffer, n);
            n = 0;
        }
        buffer[n++] = index;
    };
    if (poly.nodeCount == 0)
    {
        for (int t = 0; t < poly.triCount; ++t)
            push(poly.triBase + t);
    }
    else
    {
        for (int d = 0; d < poly.nodeCount; ++d)
        {
            const DetailMeshBVNode& node = mesh.nodes[poly.nodeBase + d];
            const bool overlap = node.bmin[0] <= bmax.x && node.bmax[0] >= bmin.x && node.bmin[2] <= bmax.z &&
                                 node.bmax[2] >= bmin.z;
            if (overlap)
            {
                if (node.i >= 0)
                    push(poly.triBase + node.i);
            }
            else if (node.i < 0)
                d += -node.i;
        }
    }
    if (n > 0)
        callback->process(mesh, poly, buffer, n);
}

// ---- Tile carving ----

namespace
{
const float kWeldTolerance = 0.01f;

void TriangleCorners(const DetailMesh& mesh, const DetailMeshPoly& poly, int tri, dynamic_array<Vector3f>& out)
{
    const uint16_t* corners = &mesh.triangles[(size_t)tri * 4];
    out.resize_uninitialized(3);
    for (int k = 0; k < 3; ++k)
        out[k] = mesh.vertices[poly.vertBase + corners[k]];
}

// Hands each queried detail triangle, clipped by a hull, to Clipped.
class ClippedTriangleCallback : public QueryDetailBVTreeCallback
{
  public:
    // The hull is kept by reference, so its owner may refill it between queries but must keep it
    // alive.
    explicit ClippedTriangleCallback(const dynamic_array<Plane>& hull)
        : m_Hull(hull)
        , m_Polygon(kMemTempAlloc)
        , m_Scratch(kMemTempAlloc)
    {
    }
    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            TriangleCorners(mesh, poly, triangles[i], m_Polygon);
            HullPolygonIntersection(m_Polygon, m_Hull, m_Scratch);
            Clipped(m_Polygon);
        }
    }

  private:
    // Called for each triangle, also when clipping has left nothing, so an override must check the
    // polygon's size.
    virtual void Clipped(const dynamic_array<Vector3f>& polygon) = 0;
    const dynamic_array<Plane>& m_Hull;
    dynamic_array<Vector3f> m_Polygon, m_Scratch;
};

struct BuildDetailHulls
{
    // Welds every point of the detail triangles that lies inside the hull.
    class ClipCallback : public ClippedTriangleCallback
    {
      public:
        ClipCallback(const dynamic_array<Plane>& hull, VertexWelder<64>& welder)
            : ClippedTriangleCallback(hull)
            , m_Welder(welder)
            , hit(false)
        {
        }

      private:
        void Clipped(const dynamic_array<Vector3f>& polygon) override
        {
            for (size_t k = 0; k < polygon.size(); ++k)
                m_Welder.add(polygon[k]);
            // Stays set once a triangle has left a piece inside. The caller resets it before each
            // polygon.
            hit |= !polygon.empty();
        }
        VertexWelder<64>& m_Welder;

      public:
        bool hit;
    };

    // Working lists shared by all the shapes of a tile, so that each shape allocates nothing.
    struct Scratch
    {
        // The welder and the callback refer to the lists above them, so those lists must be
        // declared first, and the object must not be copied.
        Scratch()
            : planes(kMemTempAlloc)
            , marked(kMemTempAlloc)
            , stack(kMemTempAlloc)
            , welded(kMemTempAlloc)
            , points(kMemTempAlloc)
            , outline(kMemTempAlloc)
            , offset(kMemTempAlloc)
            , welder(welded, kWeldTolerance)
            , callback(planes, welder)
        {
        }
        dynamic_array<Plane> planes;
        dynamic_array<uint8_t> marked;
        dynamic_array<int> stack;
        dynamic_array<Vector3f> welded;
        dynamic_array<Vector2f> points, outline, offset;
        VertexWelder<64> welder;
        ClipCallback callback;
    };

    // polyBounds: each polygon's box over its polygon and detail vertices.
    static void Run(std::vector<DynamicMesh::DetailHull>& out, const NavMeshCarveData& shape,
                    const Vector3f& c, const DetailMesh& mesh, const TileView& tile, float height,
                    float radius, const dynamic_array<MinMaxAABB>& polyBounds, Scratch& scratch)
    {
        // The callback clips against this very list, so the shape's planes have to be written here
        // and not into a list of their own.
        dynamic_array<Plane>& planes = scratch.planes;
        bool ok = false;
        if (shape.shape == kObstacleShapeBox)
            ok = CalculateBoxHull(planes, shape, c, height, radius);
        else if (shape.shape == kObstacleShapeCapsule)
            ok = CalculateCapsuleHull(planes, shape, c, height, radius);
        if (!ok)
            return;
        // Follows the hull's own growth: the radius to the sides, the height below, nothing above.
        // A tighter box would leave out polygons that the hull reaches.
        const MinMaxAABB hullBox(shape.bounds.m_Min - c - Vector3f(radius, height, radius),
                                 shape.bounds.m_Max - c + Vector3f(radius, 0, radius));
        const CarveBox hullCarveBox = ToCarveBox(hullBox);
        const int polyCount = tile.header->polyCount;
        dynamic_array<uint8_t>& marked = scratch.marked;
        // Marks run from 0, outside the box, over 1, waiting, to 2, already in a group.
        marked.resize_uninitialized((size_t)polyCount);
        for (int p = 0; p < polyCount; ++p)
            marked[p] = CarveBoxesOverlap(ToCarveBox(polyBounds[p]), hullCarveBox) ? 1 : 0;
        dynamic_array<int>& stack = scratch.stack;
        dynamic_array<Vector3f>& welded = scratch.welded;
        dynamic_array<Vector2f>&points = scratch.points, &outline = scratch.outline, &offset = scratch.offset;
        // Each run from a seed collects the waiting polygons that are connected through shared
        // edges and gives them a hull of their own. The outline is built in x and z only, so
        // floors lying above one another without a connection must not be merged into one outline.
        for (int seed = 0; seed < polyCount; ++seed)
        {
            if (marked[seed] != 1)
                continue;
            out.push_back(DynamicMesh::DetailHull());
            DynamicMesh::DetailHull& hull = out.back();
            hull.planes.set_memory_label(kMemTempAlloc);
            hull.polygonIds.set_memory_label(kMemTempAlloc);
            marked[seed] = 2;
            stack.push_back(seed);
            while (!stack.empty())
            {
                const int p = stack.back();
                stack.pop_back();
                hull.polygonIds.push_back(p);
                const dtPoly& poly = tile.polys[p];
                for (int k = poly.vertCount - 1; k >= 0; --k)
                {
                    // A neighbour is stored as its index plus one; 0 means none, and the external
                    // bit marks a link to another tile. The walk stays inside this tile.
                    const unsigned short nei = poly.neis[k];
                    if (nei == 0 || (nei & DT_EXT_LINK))
                        continue;
                    const int q = nei - 1;
                    if (q < polyCount && marked[q] == 1)
                    {
                        // Marking on push and not on pop keeps a polygon from entering the stack
                        // twice.
                        marked[q] = 2;
                        stack.push_back(q);
                    }
                }
            }

            // welded is read below as the points of this group alone, so the clear has to empty
            // that list along with the buckets.
            scratch.welder.Clear();
            // One callback (and its two scratch polygons) for every polygon of every group.
            ClipCallback& cb = scratch.callback;
            // Drops polygons whose box met the hull's box but whose triangles never enter the
            // hull. The last one takes the freed place and i stays put, so that one is tested
            // next.
            for (size_t i = 0; i < hull.polygonIds.size();)
            {
                cb.hit = false;
                QueryDetailBVTree(mesh, mesh.polys[hull.polygonIds[i]], hullBox.m_Min, hullBox.m_Max, &cb);
                if (cb.hit)
                    ++i;
                else
                {
                    hull.polygonIds[i] = hull.polygonIds.back();
                    hull.polygonIds.pop_back();
                }
            }
            if (welded.empty())
            {
                // The entry stays in the output list, with neither polygons nor planes.
                hull.polygonIds.clear();
                continue;
            }
            points.clear();
            for (size_t k = 0; k < welded.size(); ++k)
                points.push_back(Vector2f(welded[k].x, welded[k].z));
            CalculateConvexHull(outline, points);
            SimplifyPolyline(outline, kWeldTolerance);
            if (outline.size() < 3)
            {
                hull.polygonIds.clear();
                continue;
            }
            // The distance is just above the 0.01 by which a weld or a dropped corner can pull the
            // outline in, so the planes do not cut inside the clipped area.
            OffsetPolygon(offset, outline, 0.011f);
            for (size_t k = 0; k < offset.size(); ++k)
            {
                const Vector2f& a = offset[k];
                const Vector2f& b = offset[WrapIndex(k, 1, offset.size())];
                // Only vertical planes are stored. The height was dealt with when the triangles
                // were clipped, and the polygon list now limits what these planes apply to.
                hull.planes.push_back(EdgePlane(a.x, a.y, b.x, b.y));
            }
        }
    }
};

// Puts the corners of cut polygons back on the detail surface of the polygon they came from, since
// cutting moves along the flat polygon.
struct PickDetailPolyHeight
{
    class PickHeightCallback : public QueryDetailBVTreeCallback
    {
      public:
        // Starts from the point's own height, which remains the answer when the query yields no
        // triangle.
        PickHeightCallback(const Vector3f& v)
            : m_Point(v)
            , height(v.y)
            , best(FLT_MAX)
        {
        }
        void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
        {
            for (int i = 0; i < count; ++i)
            {
                const uint16_t* corners = &mesh.triangles[(size_t)triangles[i] * 4];
                const Vector3f& a = mesh.vertices[poly.vertBase + corners[0]];
                const Vector3f& b = mesh.vertices[poly.vertBase + corners[1]];
                const Vector3f& c = mesh.vertices[poly.vertBase + corners[2]];
                float h;
                if (dtClosestHeightPointTriangle(m_Point.GetPtr(), a.GetPtr(), b.GetPtr(), c.GetPtr(), h))
                {
                    height = h;
                    // Zero marks a triangle that contains the point in x and z, which beats every
                    // distance to an edge and ends the edge search for the remaining triangles.
                    best = 0.0f;
                    continue;
                }
                if (best <= 0.0f)
                    continue;
                const Vector3f* ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
                // Outside all triangles the height comes from the nearest edge, interpolated
                // between its ends. Distances are squared and measured in x and z.
                float nearest = FLT_MAX, nearestHeight = height;
                for (int e = 0; e < 3; ++e)
                {
                    float t;
                    const float d = dtDistancePtSegSqr2D(m_Point.GetPtr(), ends[e][0]->GetPtr(), ends[e][1]->GetPtr(), t);
                    if (d < nearest)
                    {
                        nearest = d;
                        nearestHeight = ends[e][0]->y + (ends[e][1]->y - ends[e][0]->y) * t;
                    }
                }
                if (nearest < best)
                {
                    best = nearest;
                    height = nearestHeight;
                }
            }
        }

      private:
        Vector3f m_Point;

      public:
        float height;
        float best;
    };

    static void Run(DynamicMesh& mesh, const DetailMesh& detail)
    {
        // Maps each vertex to the source polygon whose surface it is read from. Vertices used by
        // no cut polygon stay at -1 and keep their height; where several cut polygons share a
        // vertex, the last one counts.
        dynamic_array<int> source(mesh.VertCount(), -1, kMemTempAlloc);
        for (size_t i = 0; i < mesh.PolyCount(); ++i)
        {
            const DynamicMesh::Poly& p = mesh.GetPoly(i);
            if (p.status != 1)
                continue;
            for (int k = 0; k < p.vertexCount; ++k)
                source[p.vertexIDs[k]] = mesh.GetData(i);
        }
        for (size_t v = 0; v < source.size(); ++v)
        {
            if (source[v] < 0)
                continue;
            Vector3f& pos = mesh.GetVertex(v);
            PickHeightCallback cb(pos);
            // The margin of 0.1 lets a corner that rounding has put just outside the source
            // polygon still find triangles.
            const Vector3f bmin(pos.x - 0.1f, pos.y, pos.z - 0.1f), bmax(pos.x + 0.1f, pos.y, pos.z + 0.1f);
            QueryDetailBVTree(detail, detail.polys[source[v]], bmin, bmax, &cb);
            pos.y = cb.height;
        }
    }
};

// The clipped detail meshes of a tile's polygons in two shared lists (local corners, world positions).
struct ClippedDetailMeshes
{
    struct Range
    {
        int vertBase, vertCount; // vertCount < 0: the polygon has none
        // indexCount counts single indices, three per triangle, and their values start from the
        // range's own vertBase.
        int indexBase, indexCount;
    };
    ClippedDetailMeshes()
        : ranges(kMemTempAlloc)
        , vertices(kMemTempAlloc)
        , indices(kMemTempAlloc)
    {
    }
    dynamic_array<Range> ranges;
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices;
};

struct ClipDetailMeshes
{
    // Fans each clipped triangle into the clipped mesh over welded corners.
    class ClipCallback : public ClippedTriangleCallback
    {
      public:
        ClipCallback(const dynamic_array<Plane>& planes, dynamic_array<uint16_t>& indices,
                     VertexWelder<64>& welder)
            : ClippedTriangleCallback(planes)
            , m_Indices(indices)
            , m_Welder(welder)
        {
        }

      private:
        void Clipped(const dynamic_array<Vector3f>& polygon) override
        {
            // The first two corners are read without a further check, so anything shorter has to
            // leave here.
            if (polygon.size() < 2)
                return;
            const int w0 = m_Welder.add(polygon[0]);
            int prev = m_Welder.add(polygon[1]);
            for (size_t k = 2; k < polygon.size(); ++k)
            {
                const int w = m_Welder.add(polygon[k]);
                // Welding can merge corners of a narrow piece, and such a triangle has no area. A
                // piece with four distinct corners gives (0,1,2) and (0,2,3); if 1 and 2 merge,
                // only the second is kept.
                if (w0 != prev && prev != w && w != w0)
                {
                    m_Indices.push_back((uint16_t)w0);
                    m_Indices.push_back((uint16_t)prev);
                    m_Indices.push_back((uint16_t)w);
                }
                prev = w;
            }
        }
        dynamic_array<uint16_t>& m_Indices;
        VertexWelder<64>& m_Welder;
    };

    // A clipped mesh whose corners would not fit the 16-bit indices is dropped for the flat fan.
    static void Run(ClippedDetailMeshes& out, const DynamicMesh& mesh, const DetailMesh& detail,
                    const Vector3f& c)
    {
        // Every polygon starts out without a clipped mesh. Those skipped below keep this value,
        // and the cut ones among them are written as a flat fan.
        const ClippedDetailMeshes::Range none = {0, -1, 0, 0};
        out.ranges.resize_initialized(mesh.PolyCount(), none);
        dynamic_array<Plane> planes(kMemTempAlloc);
        dynamic_array<Vector3f> welded(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        // One welder and one callback (with its scratch polygons) for every polygon.
        VertexWelder<64> welder(welded, kWeldTolerance);
        ClipCallback cb(planes, indices, welder);
        for (size_t i = 0; i < mesh.PolyCount(); ++i)
        {
            const DynamicMesh::Poly& p = mesh.GetPoly(i);
            const DetailMeshPoly& source = detail.polys[mesh.GetData(i)];
            if (p.status != 1 || p.vertexCount == source.vertCount)
                continue;
            planes.clear();
            Vector3f bmin(FLT_MAX, FLT_MAX, FLT_MAX), bmax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (int k = 0; k < p.vertexCount; ++k)
            {
                const Vector3f& a = mesh.GetVertex(p.vertexIDs[k]);
                const Vector3f& b = mesh.GetVertex(p.vertexIDs[WrapIndex((size_t)k, 1, p.vertexCount)]);
                // The planes are the sides of the cut polygon itself, so the source's detail
                // triangles are trimmed to its new outline.
                planes.push_back(EdgePlane(a.x, a.z, b.x, b.z));
                bmin = min(bmin, a);
                bmax = max(bmax, a);
            }
            bmin -= Vector3f(0.01f, 0, 0.01f);
            bmax += Vector3f(0.01f, 0, 0.01f);
            welder.Clear();
            indices.clear();
            QueryDetailBVTree(detail, source, bmin, bmax, &cb);
            // Corner indices are later raised by the polygon's corner count, so it is the sum that
            // must fit into 16 bits. The indices gathered so far may already have wrapped, and
            // leaving the range unset discards them.
            if (welded.size() + p.vertexCount > 0xFFFF)
                continue;
            ClippedDetailMeshes::Range& r = out.ranges[i];
            r.vertBase = (int)out.vertices.size();
            r.vertCount = (int)welded.size();
            r.indexBase = (int)out.indices.size();
            r.indexCount = (int)indices.size();
            // Back to world positions, which is what the edge flags and the output tile work with.
            for (size_t k = 0; k < welded.size(); ++k)
                out.vertices.push_back(welded[k] + c);
            out.indices.insert(out.indices.end(), indices.begin(), indices.end());
        }
    }
};

// Bit e set when the point lies on polygon edge e.
unsigned int GetEdgeFlags(const Vector3f& v, const Vector3f* polyVerts, int count)
{
    // One bit per edge, so count must not exceed 32. The limit is a squared distance and stands
    // for 0.01 in x and z. Two corners with a common bit lie on the same polygon edge.
    unsigned int mask = 0;
    for (int e = 0; e < count; ++e)
    {
        float t;
        if (dtDistancePtSegSqr2D(v.GetPtr(), polyVerts[e].GetPtr(),
                                 polyVerts[WrapIndex((size_t)e, 1, (size_t)count)].GetPtr(), t) < 0.0001f)
            mask |= 1u << e;
    }
    return mask;
}

// Gives the link value for an edge on the tile's border: the external bit plus the side, 0 for max
// x, 2 for max z, 4 for min x and 6 for min z. The edge's direction must fit as well, so that its
// outer side faces the border. With bmax x = 10, an edge from (10,6) to (10,2) in x and z runs
// towards lower z and gives 0x8000. Other edges give 0.
unsigned short BorderEdge(const Vector3f& a, const Vector3f& b, const float* bmin, const float* bmax)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    if (dz < 0 && std::max(fabsf(a.x - bmax[0]), fabsf(b.x - bmax[0])) < 0.01f)
        return 0x8000;
    if (dx > 0 && std::max(fabsf(a.z - bmax[2]), fabsf(b.z - bmax[2])) < 0.01f)
        return 0x8002;
    if (dz > 0 && std::max(fabsf(a.x - bmin[0]), fabsf(b.x - bmin[0])) < 0.01f)
        return 0x8004;
    if (dx < 0 && std::max(fabsf(a.z - bmin[2]), fabsf(b.z - bmin[2])) < 0.01f)
        return 0x8006;
    return 0;
}

} // namespace

// Returns Unchanged when the source tile should stay in use and Invalid when the block fails
// validation, both with null output. Carved with a null block is also the answer when no polygon
// is left. Otherwise the new block comes from dtAlloc and passes to the caller. The source block
// is read until the end and is not modified.
int CarveNavMeshTile(unsigned char** outData, int* outDataSize, const unsigned char* sourceData, int sourceSize,
                     size_t shapeCount, const NavMeshCarveData* shapes, float walkableHeight, float walkableRadius,
                     float tileSize)
{
    *outData = nullptr;
    *outDataSize = 0;
    if (shapeCount == 0)
        return kCarveTileUnchanged;
    // The block is checked as the mesh would check it: every index read below stays inside it.
    if (!dtValidateTileData(sourceData, sourceSize))
        return kCarveTileInvalid;
    const TileView tile = ViewOf(sourceData);
    const dtMeshHeader& header = *tile.header;
    const Vector3f c((header.bmin[0] + header.bmax[0]) * 0.5f, (header.bmin[1] + header.bmax[1]) * 0.5f,
                     (header.bmin[2] + header.bmax[2]) * 0.5f);
    DetailMesh detail;
    BuildDetailMesh(detail, sourceData, c);

    dynamic_array<MinMaxAABB> polyBounds((size_t)header.polyCount, kMemTempAlloc);
    for (int p = 0; p < header.polyCount; ++p)
    {
        const DetailMeshPoly& dp = detail.polys[p];
        MinMaxAABB& box = polyBounds[p];
        for (int k = 0; k < dp.vertCount; ++k)
            box.Encapsulate(detail.vertices[dp.vertBase + k]);
    }
    std::vector<DynamicMesh::DetailHull> hulls;
    {
        // The working lists are freed at the end of this scope; the hulls own their planes and
        // polygon lists and do not depend on them.
        BuildDetailHulls::Scratch scratch;
        for (size_t s = 0; s < shapeCount; ++s)
            BuildDetailHulls::Run(hulls, shapes[s], c, detail, tile, walkableHeight, walkableRadius,
                                  polyBounds, scratch);
    }

    // The value grows with the tile: a tile size of 16 gives 16 / 16384, about 0.00098.
    DynamicMesh mesh(tileSize * (1.0f / 16384.0f));
    mesh.Reserve(header.vertCount, header.polyCount);
    // Vertices are added in the tile's order because AddPolygon is given the tile's own vertex
    // indices.
    for (int v = 0; v < header.vertCount; ++v)
        mesh.AddVertex(Vector3f(&tile.verts[v * 3]) - c);
    // The second argument is the source polygon's index. GetData returns it for every piece, which
    // is how area, heights and detail triangles are found again later.
    for (int p = 0; p < header.polyCount; ++p)
        mesh.AddPolygon(tile.polys[p].verts, p, tile.polys[p].vertCount);
    if (!mesh.ClipPolys(hulls))
        return kCarveTileUnchanged;
    // 16-bit vertex ids ran out, or too many polygons for 15-bit links: keep the source tile.
    if (mesh.HasVertexOverflow() || mesh.PolyCount() >= 0x7FFF)
        return kCarveTileUnchanged;
    if (mesh.PolyCount() == 0)
        return kCarveTileCarved;
    // Runs before the detail meshes are clipped and the vertices are written, so both see the
    // final positions.
    PickDetailPolyHeight::Run(mesh, detail);
    // The polygon count is checked again afterwards, so the ranges, which are indexed by polygon,
    // must be built only after this call.
    mesh.FindNeighbors();
    if (mesh.PolyCount() == 0)
        return kCarveTileCarved;

    ClippedDetailMeshes clipped;
    ClipDetailMeshes::Run(clipped, mesh, detail, c);

    // This pass must choose among the same three cases as the writing pass below, since the block
    // is sized from these sums. They are 64-bit so that adding them up cannot overflow an int.
    long long detailVerts = 0, detailTris = 0;
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        const DynamicMesh::Poly& p = mesh.GetPoly(i);
        if (p.status == 0)
        {
            const dtPolyDetail& pd = tile.detailMeshes[mesh.GetData(i)];
            detailVerts += pd.vertCount;
            detailTris += pd.triCount;
        }
        else if (clipped.ranges[i].vertCount >= 0)
        {
            detailVerts += clipped.ranges[i].vertCount;
            detailTris += clipped.ranges[i].indexCount / 3;
        }
        else
            detailTris += p.vertexCount - 2;
    }
    // Starts from the source header so that the bounds and all other settings carry over; only the
    // counts change. The new tile has no bounding tree nodes.
    dtMeshHeader outHeader = header;
    outHeader.polyCount = (int)mesh.PolyCount();
    outHeader.vertCount = (int)mesh.VertCount();
    outHeader.detailMeshCount = outHeader.polyCount;
    outHeader.detailVertCount = (int)detailVerts;
    outHeader.detailTriCount = (int)detailTris;
    outHeader.bvNodeCount = 0;
    const long long size = dtNavMeshDataSize(&outHeader);
    // The counts were narrowed to int for the header, so the wide sums are checked here, before
    // anything is allocated or written.
    if (size <= 0 || size > 0x7FFFFFFF || detailVerts > 0x7FFFFFFF || detailTris > 0x7FFFFFFF)
        return kCarveTileUnchanged;
    unsigned char* data = (unsigned char*)dtAlloc((int)size);
    if (!data)
        return kCarveTileCarved;
    // Zeroing leaves unused corner and neighbour slots, and whatever is not written below, with a
    // defined value.
    memset(data, 0, (size_t)size);
    memcpy(data, &outHeader, sizeof(dtMeshHeader));
    float* verts = (float*)(data + sizeof(dtMeshHeader));
    dtPoly* polys = (dtPoly*)(verts + 3 * outHeader.vertCount);
    dtPolyDetail* details = (dtPolyDetail*)(polys + outHeader.polyCount);
    float* dverts = (float*)(details + outHeader.detailMeshCount);
    unsigned short* dtris = (unsigned short*)(dverts + 3 * outHeader.detailVertCount);

    for (size_t v = 0; v < mesh.VertCount(); ++v)
    {
        // The vertices return from the tile's centre to world positions here.
        const Vector3f w = mesh.GetVertex(v) + c;
        memcpy(&verts[v * 3], &w, 12);
    }
    unsigned int vbase = 0, tbase = 0;
    Vector3f pv[DT_VERTS_PER_POLYGON];
    dynamic_array<unsigned int> masks(kMemTempAlloc);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        const DynamicMesh::Poly& p = mesh.GetPoly(i);
        const int src = mesh.GetData(i);
        dtPoly& out = polys[i];
        out.vertCount = p.vertexCount;
        out.area = tile.polys[src].area;
        // The flags are derived from the area alone, so area 3 gives 8; the source polygon's own
        // flags are not carried over.
        out.flags = 1u << out.area;
        for (int k = 0; k < p.vertexCount; ++k)
        {
            out.verts[k] = p.vertexIDs[k];
            pv[k] = Vector3f(&verts[p.vertexIDs[k] * 3]);
        }
        for (int k = 0; k < p.vertexCount; ++k)
        {
            out.neis[k] = p.neighbours[k];
            // Only edges without a neighbour inside the tile can be links to another tile.
            if (out.neis[k] == 0)
                out.neis[k] =
                    BorderEdge(pv[k], pv[WrapIndex((size_t)k, 1, p.vertexCount)], header.bmin, header.bmax);
        }
        dtPolyDetail& pd = details[i];
        pd.triBase = tbase;
        if (p.status == 0)
        {
            const dtPolyDetail& spd = tile.detailMeshes[src];
            pd.vertBase = vbase;
            pd.vertCount = spd.vertCount;
            pd.triCount = spd.triCount;
            // An untouched polygon keeps its corners, so its detail triangles can be copied as
            // they are, corner indices and edge flags included.
            memcpy(&dverts[vbase * 3], &tile.detailVerts[spd.vertBase * 3], 12 * (size_t)spd.vertCount);
            memcpy(&dtris[tbase * 4], &tile.detailTris[spd.triBase * 4], 8 * (size_t)spd.triCount);
        }
        else if (clipped.ranges[i].vertCount >= 0)
        {
            const ClippedDetailMeshes::Range& r = clipped.ranges[i];
            const Vector3f* cv = clipped.vertices.begin() + r.vertBase;
            const uint16_t* ci = clipped.indices.begin() + r.indexBase;
            pd.vertBase = vbase;
            pd.vertCount = (unsigned short)r.vertCount;
            pd.triCount = (unsigned short)(r.indexCount / 3);
            memcpy(&dverts[vbase * 3], cv, 12 * (size_t)r.vertCount);
            masks.resize_uninitialized((size_t)r.vertCount);
            // Both the clipped vertices and pv are in world space here, as the distance test
            // requires.
            for (int k = 0; k < r.vertCount; ++k)
                masks[k] = GetEdgeFlags(cv[k], pv, p.vertexCount);
            for (int t = 0; t < r.indexCount / 3; ++t)
            {
                const uint16_t a = ci[t * 3], b = ci[t * 3 + 1], d = ci[t * 3 + 2];
                unsigned short* tri = &dtris[(tbase + t) * 4];
                // Indices below the polygon's corner count mean its own corners, so detail
                // vertices are numbered after them: in a polygon with five corners, clipped vertex
                // 2 becomes 7.
                tri[0] = (unsigned short)(a + p.vertexCount);
                tri[1] = (unsigned short)(b + p.vertexCount);
                tri[2] = (unsigned short)(d + p.vertexCount);
                // Two bits are set aside per triangle edge, giving 1, 4 and 0x10 for the three
                // edges. An edge counts as lying on the polygon's border when both its ends lie on
                // the same polygon edge.
                tri[3] = (unsigned short)(((masks[a] & masks[b]) ? 1 : 0) | ((masks[b] & masks[d]) ? 4 : 0) |
                                          ((masks[d] & masks[a]) ? 0x10 : 0));
            }
        }
        else
        {
            pd.vertBase = 0;
            pd.vertCount = 0;
            // The flat fan uses the polygon's corners alone. Five corners give (0,1,2), (0,2,3)
            // and (0,3,4) with flags 5, 4 and 0x14: the outer edge of each triangle is on the
            // border, and the first and last triangle have one more border edge.
            pd.triCount = (unsigned short)(p.vertexCount - 2);
            for (int k = 0; k < p.vertexCount - 2; ++k)
            {
                unsigned short* tri = &dtris[(tbase + k) * 4];
                tri[0] = 0;
                tri[1] = (unsigned short)(k + 1);
                tri[2] = (unsigned short)(k + 2);
                tri[3] = (unsigned short)(4 | (k == 0 ? 1 : 0) | (k == p.vertexCount - 3 ? 0x10 : 0));
            }
        }
        // Both bases advance by what was written, so the next polygon's data follows directly and
        // the totals match the counts in the header.
        vbase += pd.vertCount;
        tbase += pd.triCount;
    }
    *outData = data;
    *outDataSize = (int)size;
    return kCarveTileCarved;
}
