/*
 * Holds a mesh of small convex polygons over shared, grid-snapped vertices, and carves convex
 * hulls out of it. Vertices are found again through hash buckets with linked chains, so equal
 * snapped positions share an id. ClipPolys intersects each accepted polygon with a hull, subtracts
 * that part as triangles, merges these and appends them in place of the polygon. m_Polygons and
 * m_Data run in parallel and must change together. FindNeighbors belongs after all adding, cutting
 * and merging: it renumbers the vertices without rebuilding the buckets, and its links refer to
 * final polygon positions.
 */
#include "Runtime/NavMesh/DynamicMesh.h"

#include <algorithm>
#include <float.h>
#include <string.h>

namespace
{
// Twice the signed area of a, b, c in x and z; y is ignored. Positive is the winding that valid
// polygons have: (0, 0), (0, 1), (1, 0) as (x, z) gives 1.
inline float TurnValue(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

inline float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline bool Equal(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Floors c / q + 0.5; kept inside int range so that stray far-away input cannot overflow.
inline int SnapComponent(float c, float r)
{
    // The cast truncates towards zero, so a negative sum is first lowered by almost one. At r = 1,
    // -1.3 becomes -0.8, then about -1.8, and ends as -1, where plain truncation would give 0.
    float t = c * r + 0.5f;
    // Branch-free: the sign of a snapped coordinate is not predictable.
    t += t < 0.0f ? -0.99999994f : 0.0f;
    t = std::min(std::max(t, -1.0e9f), 1.0e9f);
    return (int)t;
}

inline float PlaneDistance(const Plane& p, const Vector3f& v)
{
    return p.normal.x * v.x + p.normal.y * v.y + p.normal.z * v.z + p.distance;
}

// Distances of one polygon to one plane: on the stack for the usual sizes, on the heap beyond.
class DistanceBuffer
{
  public:
    explicit DistanceBuffer(size_t n)
        : m_Heap(kMemTempAlloc)
    {
        m_Ptr = m_Stack;
        m_Capacity = kStack;
        Ensure(n);
    }
    // Room for n distances; what the buffer held is not kept.
    void Ensure(size_t n)
    {
        if (n <= m_Capacity)
            return;
        m_Heap.resize_uninitialized(n);
        m_Ptr = m_Heap.begin();
        m_Capacity = n;
    }
    float& operator[](size_t i) { return m_Ptr[i]; }
    const float* get() const { return m_Ptr; }

  private:
    enum
    {
        kStack = 32
    };
    float m_Stack[kStack];
    dynamic_array<float> m_Heap;
    // Points into this object's own m_Stack or into m_Heap, so the buffer must not be copied: the
    // copy would refer to the storage of the original.
    float* m_Ptr;
    size_t m_Capacity;
};

// Small scratch arrays of the cut: on the stack for the usual sizes, on the heap beyond.
template <class T, size_t N> class ScratchArray
{
  public:
    ScratchArray(size_t n, T value)
        : m_Heap(kMemTempAlloc)
    {
        m_Ptr = m_Stack;
        if (n > N)
        {
            m_Heap.resize_initialized(n, value);
            m_Ptr = m_Heap.begin();
        }
        else
            for (size_t i = 0; i < n; ++i)
                m_Stack[i] = value;
    }
    T& operator[](size_t i) { return m_Ptr[i]; }

  private:
    T m_Stack[N];
    dynamic_array<T> m_Heap;
    T* m_Ptr;
};

// Distances of every vertex, returning the minimum and maximum.
void ComputeDistances(DistanceBuffer& d, const DynamicMesh::Polygon& in, const Plane& plane, float& dmin, float& dmax)
{
    // For an empty polygon these starting values remain, and SplitPoly then answers -1 because
    // dmax is below zero.
    dmin = FLT_MAX;
    dmax = -FLT_MAX;
    for (size_t k = 0; k < in.size(); ++k)
    {
        d[k] = PlaneDistance(plane, in[k]);
        dmin = std::min(dmin, d[k]);
        dmax = std::max(dmax, d[k]);
    }
}
} // namespace

// A quantization of zero or less turns snapping off: positions are then stored as given and only
// exact repeats share a vertex.
DynamicMesh::DynamicMesh(float quantization)
    : m_Polygons(kMemTempAlloc)
    , m_Vertices(kMemTempAlloc)
    , m_Data(kMemTempAlloc)
    , m_VertexBuckets(kMemTempAlloc)
    , m_VertexNext(kMemTempAlloc)
    , m_Quantization(quantization)
    , m_InverseQuantization(quantization > 0.0f ? 1.0f / quantization : 0.0f)
    , m_VertexOverflow(false)
{
    // Every link is written when its vertex is appended, before any walk reads it: the chain needs
    // no fill, and grows with the vertices (a carving pass makes one mesh a tile, with a few
    // hundred vertices; a worker's temporary memory is 64 KiB, and all 65,536 links take 128).
    m_VertexNext.resize_uninitialized(256);
    // Every bucket empty (0xFFFF): one byte fill, where the element loop took a few microseconds a tile.
    m_VertexBuckets.resize_uninitialized(kBucketCount);
    memset(m_VertexBuckets.data(), 0xFF, sizeof(uint16_t) * kBucketCount);
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    if (polygonCount > 0)
    {
        m_Polygons.reserve((size_t)polygonCount);
        m_Data.reserve((size_t)polygonCount);
    }
    if (vertexCount > 0)
        m_Vertices.reserve((size_t)vertexCount);
}

// Adds up a fan of triangles from p[0], so area is twice the signed area and a wrong winding
// fails. The polygon must also be wide enough for its longest spoke, compared in squares to avoid
// a root: at quantization 0.1 and a spoke of 10, area must exceed 0.001 * 10 = 0.01.
bool DynamicMesh::IsValidPolygon(const Vector3f* p, size_t n, float quantization)
{
    if (n < 3)
        return false;
    float area = 0.0f;
    for (size_t k = 1; k + 1 < n; ++k)
        area += TurnValue(p[0], p[k], p[k + 1]);
    float spoke = 0.0f;
    for (size_t k = 1; k < n; ++k)
        spoke = std::max(spoke, SqrDistance(p[k], p[0]));
    const float f = 0.01f * quantization;
    return area > 0.0f && f * f * spoke < area * area;
}

uint32_t DynamicMesh::SnapAndHash(const Vector3f& v, Vector3f& snapped) const
{
    int k[3];
    if (m_Quantization > 0.0f)
    {
        const float r = m_InverseQuantization, q = m_Quantization;
        k[0] = SnapComponent(v.x, r);
        k[1] = SnapComponent(v.y, r);
        k[2] = SnapComponent(v.z, r);
        snapped = Vector3f((float)k[0] * q, (float)k[1] * q, (float)k[2] * q);
    }
    else
    {
        // Unsnapped; the bucket comes from the truncated coordinates, enough to find exact repeats.
        snapped = v;
        for (int i = 0; i < 3; ++i)
            k[i] = (int)std::min(std::max(v[i], -1.0e9f), 1.0e9f);
    }
    // Converted to unsigned before multiplying, because these products are meant to wrap around,
    // which signed integers may not do.
    const uint32_t h = (uint32_t)k[0] * 0x8DA6B343u + (uint32_t)k[1] * 0xD8163841u + (uint32_t)k[2] * 0xCB1AB31Fu;
    // The bucket from the top bits: the low bits of h are those of the snapped coordinates, and a
    // tile's grid corners (whole multiples of 4096 steps) would all share bucket 0.
    return (h * 0x9E3779B1u) >> (32 - kBucketBits);
}

Vector3f DynamicMesh::SnapPosition(const Vector3f& v) const
{
    Vector3f s;
    SnapAndHash(v, s);
    return s;
}

// Returns 0 on failure, which is also the id of a real vertex; only m_VertexOverflow tells the two
// apart. bucket must be the one SnapAndHash gave for this snapped position.
int DynamicMesh::AppendVertex(const Vector3f& snapped, uint32_t bucket)
{
    if (m_Vertices.size() >= kMaxVertices)
    {
        m_VertexOverflow = true;
        return 0;
    }
    const uint16_t id = (uint16_t)m_Vertices.size();
    if (id >= m_VertexNext.size())
        m_VertexNext.resize_uninitialized(std::min<size_t>(std::max<size_t>(m_VertexNext.size() * 2, 256), 65536));
    if (id >= m_VertexNext.size() || m_VertexBuckets.size() != kBucketCount)
    {
        // Out of memory: the mesh is as unusable as one out of ids.
        m_VertexOverflow = true;
        return 0;
    }
    // The new vertex becomes the head of its chain. The old head has to be saved first; in the
    // other order the vertex would link to itself and a walk would never end.
    m_VertexNext[id] = m_VertexBuckets[bucket];
    m_VertexBuckets[bucket] = id;
    m_Vertices.push_back(snapped);
    return id;
}

// Appends without looking for an equal vertex, so ids follow the order of the calls as long as
// there is room, and a repeated position gets a second id.
void DynamicMesh::AddVertex(const Vector3f& v)
{
    Vector3f s;
    const uint32_t bucket = SnapAndHash(v, s);
    AppendVertex(s, bucket);
}

// Walks the chain of the bucket and compares full positions, since different positions can share a
// bucket. The comparison is exact, which works because both sides have been snapped.
int DynamicMesh::AddVertexChecked(const Vector3f& v)
{
    Vector3f s;
    const uint32_t bucket = SnapAndHash(v, s);
    for (uint16_t id = m_VertexBuckets[bucket]; id != 0xFFFF; id = m_VertexNext[id])
    {
        if (Equal(m_Vertices[id], s))
            return id;
    }
    return AppendVertex(s, bucket);
}

// Takes the ids as they are, without a check of shape or range. Corners beyond kMaxVertsPerPoly
// are cut off, and the zero fill leaves every edge without a neighbour.
void DynamicMesh::AddPolygon(const unsigned short* vertexIDs, const int data, size_t vertexCount)
{
    Poly p;
    memset(&p, 0, sizeof(p));
    p.vertexCount = (uint8_t)std::min<size_t>(vertexCount, kMaxVertsPerPoly);
    for (size_t k = 0; k < p.vertexCount; ++k)
        p.vertexIDs[k] = vertexIDs[k];
    m_Polygons.push_back(p);
    m_Data.push_back(data);
}

// Adds the corners to the mesh but not the polygon itself; that is left to the caller, who must
// also add the matching m_Data entry.
DynamicMesh::Poly DynamicMesh::CreatePolygon(const Vector3f* vertices, size_t count, unsigned int status)
{
    Poly p;
    memset(&p, 0, sizeof(p));
    p.vertexCount = (uint8_t)std::min<size_t>(count, kMaxVertsPerPoly);
    for (size_t k = 0; k < p.vertexCount; ++k)
        p.vertexIDs[k] = (uint16_t)AddVertexChecked(vertices[k]);
    p.status = (uint8_t)status;
    return p;
}

DynamicMesh::Poly DynamicMesh::CreatePolygon(const Polygon& vertices, unsigned int status)
{
    return CreatePolygon(vertices.begin(), vertices.size(), status);
}

void DynamicMesh::AddPolygon(const Vector3f* vertices, size_t count, const int data, unsigned int status)
{
    // More than six corners cannot be stored; pieces and merges never make them.
    if (count < 3 || count > kMaxVertsPerPoly)
        return;
    // Tests the positions before snapping. Snapping can still flatten a thin polygon afterwards,
    // which RemoveDegeneratePolygons finds from the stored vertices.
    if (!IsValidPolygon(vertices, count, m_Quantization))
        return;
    m_Polygons.push_back(CreatePolygon(vertices, count, status));
    m_Data.push_back(data);
}

void DynamicMesh::AddPolygon(const Polygon& vertices, const int data, unsigned int status)
{
    AddPolygon(vertices.begin(), vertices.size(), data, status);
}

// Fills the gap with the last polygon, so the cost does not depend on the mesh size, but the order
// changes and index now names another polygon.
void DynamicMesh::RemovePolygonUnordered(size_t index)
{
    m_Polygons[index] = m_Polygons.back();
    m_Data[index] = m_Data.back();
    m_Polygons.pop_back();
    m_Data.pop_back();
}

// Keeps the order of the rest. MergePolygons relies on that while it walks downwards: only
// polygons it has already tried move.
void DynamicMesh::ErasePolygon(size_t index)
{
    m_Polygons.erase(m_Polygons.begin() + index);
    m_Data.erase(m_Data.begin() + index);
}

void DynamicMesh::FromPoly(Polygon& out, const Poly& poly) const
{
    out.resize_uninitialized(poly.vertexCount);
    for (size_t k = 0; k < poly.vertexCount; ++k)
        out[k] = m_Vertices[poly.vertexIDs[k]];
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    Vector3f v[kMaxVertsPerPoly];
    for (size_t i = 0; i < m_Polygons.size();)
    {
        const Poly& p = m_Polygons[i];
        for (size_t k = 0; k < p.vertexCount; ++k)
            v[k] = m_Vertices[p.vertexIDs[k]];
        // After a removal i stays put, because the former last polygon now sits there and has not
        // been tested yet.
        if (p.vertexCount < 3 || !IsValidPolygon(v, p.vertexCount, m_Quantization))
            RemovePolygonUnordered(i);
        else
            ++i;
    }
}

// Numbers the vertices anew in the order in which polygons first use them: a first polygon with
// ids 5, 2, 9 becomes 0, 1, 2. remap holds -1 for a vertex not met so far, and those never met are
// not copied.
void DynamicMesh::RemoveUnusedVertices()
{
    dynamic_array<int> remap(m_Vertices.size(), -1, kMemTempAlloc);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    vertices.reserve(m_Vertices.size());
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        Poly& p = m_Polygons[i];
        for (size_t k = 0; k < p.vertexCount; ++k)
        {
            int& id = remap[p.vertexIDs[k]];
            if (id < 0)
            {
                id = (int)vertices.size();
                vertices.push_back(m_Vertices[p.vertexIDs[k]]);
            }
            p.vertexIDs[k] = (uint16_t)id;
        }
    }
    m_Vertices.swap(vertices);
}

// Relies on neighbours having the same winding, so that they run along a shared edge in opposite
// directions. The first pass records edges that go from a lower to a higher id, chained by the
// lower one; the second looks up those going down. If polygon 0 runs 3 to 7 and polygon 1 runs 7
// to 3, polygon 0 makes the record and polygon 1 completes it.
void DynamicMesh::BuildEdgeConnections(dynamic_array<Edge>& edges) const
{
    const uint32_t kNone = 0xFFFFFFFFu;
    edges.resize_uninitialized(m_Polygons.size() * kMaxVertsPerPoly);
    // 32-bit links: six slots per polygon can pass 65535 although the ids stay 16-bit.
    dynamic_array<uint32_t> head(m_Vertices.size(), kNone, kMemTempAlloc);
    // Each link is written as its edge is recorded, before any walk reads it: no fill.
    dynamic_array<uint32_t> next(kMemTempAlloc);
    next.resize_uninitialized(edges.size());
    size_t count = 0;
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Poly& poly = m_Polygons[p];
        for (size_t k = 0; k < poly.vertexCount; ++k)
        {
            // Edge number prev is the one from corner prev to corner k, so the closing edge has
            // the last number.
            const size_t prev = k == 0 ? poly.vertexCount - 1 : k - 1;
            const uint16_t a = poly.vertexIDs[prev], b = poly.vertexIDs[k];
            if (a < b)
            {
                Edge& e = edges[count];
                e.vertex[0] = a;
                e.vertex[1] = b;
                e.polygon[0] = (uint16_t)p;
                e.polygon[1] = 0xFFFF;
                e.polygonEdge[0] = (uint16_t)prev;
                e.polygonEdge[1] = 0xFFFF;
                next[count] = head[a];
                head[a] = (uint32_t)count;
                ++count;
            }
        }
    }
    edges.resize_uninitialized(count);
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Poly& poly = m_Polygons[p];
        for (size_t k = 0; k < poly.vertexCount; ++k)
        {
            const size_t prev = k == 0 ? poly.vertexCount - 1 : k - 1;
            const uint16_t a = poly.vertexIDs[prev], b = poly.vertexIDs[k];
            // An edge between equal ids is skipped in both passes. A downward edge without a
            // partner finds no match and gets no record, so the list does not hold every border
            // edge.
            if (b >= a)
                continue;
            for (uint32_t e = head[b]; e != kNone; e = next[e])
            {
                if (edges[e].vertex[1] == a)
                {
                    edges[e].polygon[1] = (uint16_t)p;
                    edges[e].polygonEdge[1] = (uint16_t)prev;
                    break;
                }
            }
        }
    }
}

void DynamicMesh::ConnectPolygons()
{
    dynamic_array<Edge> edges(kMemTempAlloc);
    BuildEdgeConnections(edges);
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const Edge& e = edges[i];
        if (e.polygon[1] == 0xFFFF)
            continue;
        // Neighbours are stored as index plus one, with 0 for none, in line with the zero fill of
        // new polygons. When polygons 0 and 4 meet, polygon 0 stores 5 and polygon 4 stores 1.
        m_Polygons[e.polygon[0]].neighbours[e.polygonEdge[0]] = (uint16_t)(e.polygon[1] + 1);
        m_Polygons[e.polygon[1]].neighbours[e.polygonEdge[1]] = (uint16_t)(e.polygon[0] + 1);
    }
}

// The order matters. Dropping polygons first frees the vertices that only they used, and it also
// moves polygons around, which would spoil neighbour indices set earlier.
void DynamicMesh::FindNeighbors()
{
    RemoveDegeneratePolygons();
    RemoveUnusedVertices();
    ConnectPolygons();
}

// ---- Hull clipping ----

namespace
{
// The part of in's n corners with d <= 0 into out, which has room for 2n; returns its corner count.
inline size_t SplitInside(const float* d, const Vector3f* in, size_t n, Vector3f* out)
{
    if (n == 0)
        return 0;
    size_t count = 0;
    size_t prev = n - 1;
    for (size_t k = 0; k < n; ++k)
    {
        // Makes a crossing point only when the signs strictly differ; a corner exactly on the
        // plane is kept by the test below and would otherwise appear twice. With d[k] = -1 and
        // d[prev] = 3, s is 0.25, and 0.25 * 3 - 0.75 * 1 = 0 lies on the plane.
        if (d[k] < 0.0f && d[prev] > 0.0f)
        {
            const float s = -d[k] / (d[prev] - d[k]);
            out[count++] = in[prev] * s + in[k] * (1.0f - s);
        }
        else if (d[k] > 0.0f && d[prev] < 0.0f)
        {
            // Again measured from the inside corner to the outside one, so both polygons at a
            // shared edge use the same expression for the new point, whichever way they run along
            // it.
            const float s = -d[prev] / (d[k] - d[prev]);
            out[count++] = in[prev] * (1.0f - s) + in[k] * s;
        }
        if (d[k] <= 0.0f)
            out[count++] = in[k];
        prev = k;
    }
    return count;
}

// Makes room for the inside part of an n-corner polygon; false without memory.
inline bool MakeRoom(DynamicMesh::Polygon& out, size_t n)
{
    out.clear();
    out.resize_uninitialized(2 * n);
    return out.size() == 2 * n;
}
} // namespace

// out must not be the same polygon as in, because it is cleared first. It ends up empty when there
// is no memory.
void DynamicMesh::InsideSplitPoly(size_t n, const float* d, Polygon& out, const Polygon& in, const Plane&)
{
    if (!MakeRoom(out, n))
    {
        out.clear();
        return;
    }
    out.resize_uninitialized(SplitInside(d, in.begin(), n, out.begin()));
}

// Returns -1 when the whole polygon is inside, 1 when it is all outside, and 0 when out holds the
// inside part; out is left untouched in the first two cases. A polygon that only touches the plane
// from outside also gives 0, with just the touching corners in out.
int DynamicMesh::SplitPoly(Polygon& out, const Polygon& in, const Plane& plane)
{
    DistanceBuffer d(in.size());
    float dmin, dmax;
    ComputeDistances(d, in, plane, dmin, dmax);
    if (dmax <= 0.0f)
        return -1;
    if (dmin > 0.0f)
        return 1;
    InsideSplitPoly(in.size(), d.get(), out, in, plane);
    return 0;
}

// Cuts the polygon by one plane after another and keeps what is at or below zero for each. It
// comes back empty when it lies outside some plane or memory runs out, and unchanged when no plane
// cuts it, which includes a hull without planes. Mere contact can leave one or two corners.
void DynamicMesh::Intersection(Polygon& polygon, const dynamic_array<Plane>& hull, Polygon& scratch)
{
    // A convex polygon gains at most one corner a cut.
    DistanceBuffer d(polygon.size() + hull.size());
    for (size_t i = 0; i < hull.size() && !polygon.empty(); ++i)
    {
        const size_t n = polygon.size();
        d.Ensure(n);
        const Plane& plane = hull[i];
        // Fetched anew for each plane, as the swap at the end of a cut exchanges the storage.
        const Vector3f* in = polygon.begin();
        float dmin = FLT_MAX, dmax = -FLT_MAX;
        for (size_t k = 0; k < n; ++k)
        {
            const float dk = PlaneDistance(plane, in[k]);
            d[k] = dk;
            dmin = std::min(dmin, dk);
            dmax = std::max(dmax, dk);
        }
        if (dmax <= 0.0f)
            continue;
        if (dmin > 0.0f || !MakeRoom(scratch, n))
        {
            polygon.clear();
            return;
        }
        scratch.resize_uninitialized(SplitInside(d.get(), in, n, scratch.begin()));
        // The cut becomes the polygon; what scratch is left holding is overwritten before use.
        polygon.swap(scratch);
    }
}

namespace
{
// h is the distance from the line a to b times its length, enough for comparing. Only the side
// where TurnValue is positive counts, so the result is -1 when no corner lies strictly beyond the
// line; on a tie the first corner wins.
int FurthestVertex(const Vector3f& a, const Vector3f& b, const Vector3f* polygon, size_t n)
{
    int best = -1;
    float bestH = 0.0f;
    for (size_t k = 0; k < n; ++k)
    {
        const Vector3f& p = polygon[k];
        const float h = (p.x - a.x) * (b.z - a.z) - (p.z - a.z) * (b.x - a.x);
        if (h > bestH)
        {
            bestH = h;
            best = (int)k;
        }
    }
    return best;
}

// Joins p and q across the first edge they share (p's k -> k + 1 running as q's j + 1 -> j) when
// the outline is convex with at most six corners. out holds count corners: the joined outline,
// also when its last check fails, or none when no outline was made.
bool MergeVertices(Vector3f* out, size_t& count, const Vector3f* p, size_t n, const Vector3f* q, size_t m)
{
    count = 0;
    // The two ends of the shared edge are counted in both polygons, hence the minus 2: two quads
    // make six corners and fit, a pentagon and a quad make seven and do not.
    if (n < 3 || m < 3 || n + m - 2 > DynamicMesh::kMaxVertsPerPoly)
        return false;
    size_t si = 0, sj = 0;
    bool found = false;
    for (size_t i = 0; i < n && !found; ++i)
    {
        const Vector3f& pNext = p[WrapIndex(i, 1, n)];
        for (size_t j = 0; j < m; ++j)
        {
            if (Equal(p[i], q[WrapIndex(j, 1, m)]) && Equal(pNext, q[j]))
            {
                si = i;
                sj = j;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    // Only the two ends of the shared edge get a new angle, so they are tested before anything is
    // copied. A straight angle gives 0 and is refused as well.
    if (TurnValue(p[WrapIndex(si, n - 1, n)], p[si], q[WrapIndex(sj, 2, m)]) <= 0.0f)
        return false;
    if (TurnValue(q[WrapIndex(sj, m - 1, m)], p[WrapIndex(si, 1, n)], p[WrapIndex(si, 2, n)]) <= 0.0f)
        return false;
    // p contributes every corner but p[si] and q every corner but q[sj]. Each of these equals a
    // corner the other one contributes, so no position of the shared edge is doubled.
    for (size_t k = 1; k < n; ++k)
        out[count++] = p[WrapIndex(si, k, n)];
    for (size_t k = 1; k < m; ++k)
        out[count++] = q[WrapIndex(sj, k, m)];
    const size_t c = count;
    for (size_t k = 0; k < c; ++k)
    {
        if (TurnValue(out[WrapIndex(k, c - 1, c)], out[k], out[WrapIndex(k, 1, c)]) <= 0.0f)
            return false;
    }
    return true;
}
} // namespace

int DynamicMesh::FindFurthest(const Vector3f& a, const Vector3f& b, const Polygon& polygon) const
{
    return FurthestVertex(a, b, polygon.begin(), polygon.size());
}

// innerMask: bit k set when corner k came from the inner polygon and snaps to the grid.
bool DynamicMesh::TryAddPiece(PieceList& result, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                              int innerMask) const
{
    // Checked both before and after snapping, since moving a corner to the grid can flatten or
    // turn over a thin triangle. A mask of 4 snaps only c, and 3 snaps a and b.
    Vector3f t[3] = {a, b, c};
    if (!IsValidPolygon(t, 3, m_Quantization))
        return false;
    if (m_Quantization > 0.0f)
    {
        for (int k = 0; k < 3; ++k)
            if (innerMask & (1 << k))
                t[k] = SnapPosition(t[k]);
    }
    if (!IsValidPolygon(t, 3, m_Quantization))
        return false;
    Piece* piece = result.emplace_back();
    if (!piece)
        return false;
    piece->v[0] = t[0];
    piece->v[1] = t[1];
    piece->v[2] = t[2];
    piece->count = 3;
    return true;
}

// Covers outer without inner by triangles: first one on each inner edge, reaching to the furthest
// outer corner, then fans around the inner corners for the outer edges between. A square hole well
// inside a square gives four of each kind. Both outlines must be convex with the same winding, and
// result is empty when either has no corners.
void DynamicMesh::Subtract(PieceList& result, const Vector3f* outer, size_t n, const Vector3f* inner,
                           size_t m) const
{
    result.clear();
    if (m == 0 || n == 0)
        return;
    // The overlap is a single point, so the outer polygon is split into a fan around it; outer
    // edges that run through the point give no triangle.
    if (m == 1)
    {
        for (size_t j = 0; j < n; ++j)
            TryAddPiece(result, outer[j], outer[WrapIndex(j, 1, n)], inner[0], 4);
        return;
    }
    ScratchArray<int, 64> first(m, -1), last(m, -1);
    ScratchArray<uint8_t, 64> used(n, 0);
    for (size_t j = 0; j < m; ++j)
    {
        const size_t d = j == 0 ? m - 1 : j - 1;
        // The inner edge is passed backwards, from j to d, which turns the positive side of
        // FurthestVertex outwards. -1 means that no outer corner lies beyond it, as when the edge
        // is part of the outline.
        const int e = FurthestVertex(inner[j], inner[d], outer, n);
        if (e == -1)
            continue;
        // Corner j ends this edge and corner d starts it. For each inner corner, first and last
        // thus enclose the run of outer edges its fan has to cover.
        first[j] = e;
        last[d] = e;
        TryAddPiece(result, inner[j], inner[d], outer[e], 3);
    }
    for (size_t i = 0; i < m; ++i)
    {
        if (first[i] != -1)
        {
            size_t k = (size_t)first[i];
            // Walks forwards from first to last. used marks outer edges that already have a
            // triangle, so none is covered twice, and step ends the walk after one round when last
            // is -1.
            for (size_t step = 0; (int)k != last[i] && step < n; ++step)
            {
                const size_t next = WrapIndex(k, 1, n);
                if (!used[k])
                {
                    if (!TryAddPiece(result, outer[k], outer[next], inner[i], 4))
                        break;
                    used[k] = 1;
                }
                k = next;
            }
        }
        if (last[i] != -1)
        {
            size_t k = (size_t)last[i];
            // Comes from the other end to pick up edges left over when the walk above stopped at a
            // rejected triangle, or did not start because first is -1.
            for (size_t step = 0; (int)k != first[i] && step < n; ++step)
            {
                const size_t prev = k == 0 ? n - 1 : k - 1;
                if (!used[prev])
                {
                    if (!TryAddPiece(result, outer[prev], outer[k], inner[i], 4))
                        break;
                    used[prev] = 1;
                }
                k = prev;
            }
        }
    }
}

void DynamicMesh::Subtract(std::vector<Polygon>& result, const Polygon& outer, const Polygon& inner,
                           Polygon& triangle) const
{
    result.clear();
    triangle.resize_uninitialized(3);
    PieceList pieces(kMemTempAlloc);
    Subtract(pieces, outer.begin(), outer.size(), inner.begin(), inner.size());
    for (size_t k = 0; k < pieces.size(); ++k)
    {
        result.push_back(Polygon(kMemTempAlloc));
        result.back().assign(pieces[k].v, pieces[k].v + pieces[k].count);
    }
}

void DynamicMesh::MergePieces(PieceList& pieces)
{
    Piece work, merged;
    for (size_t a = 0; a < pieces.size(); ++a)
    {
        work = pieces[a];
        // Going downwards makes erasing simple: only pieces already tried move up. work grows with
        // each merge, so the following pieces are tried against the larger outline.
        for (size_t j = pieces.size() - 1; j > a; --j)
        {
            if (MergeVertices(merged.v, merged.count, work.v, work.count, pieces[j].v, pieces[j].count))
            {
                work = merged;
                pieces.erase(pieces.begin() + j);
            }
        }
        pieces[a] = work;
    }
}

bool DynamicMesh::MergePolygons(Polygon& merged, const Polygon& p, const Polygon& q) const
{
    Vector3f out[kMaxVertsPerPoly];
    size_t count = 0;
    const bool joined = MergeVertices(out, count, p.begin(), p.size(), q.begin(), q.size());
    // merged is overwritten even when the join fails, so callers may use it only after a true
    // result.
    merged.assign(out, out + count);
    return joined;
}

void DynamicMesh::MergePolygons(std::vector<Polygon>& polygons) const
{
    Polygon work(kMemTempAlloc), merged(kMemTempAlloc);
    for (size_t a = 0; a < polygons.size(); ++a)
    {
        work.assign(polygons[a].begin(), polygons[a].end());
        for (size_t j = polygons.size() - 1; j > a; --j)
        {
            if (MergePolygons(merged, work, polygons[j]))
            {
                work.swap(merged);
                polygons.erase(polygons.begin() + j);
            }
        }
        polygons[a].assign(work.begin(), work.end());
    }
}

// Joins only polygons with equal data. Each remaining polygon is built anew, which sets its status
// to 1 and clears its neighbours, so this has to come before ConnectPolygons.
void DynamicMesh::MergePolygons()
{
    Polygon work(kMemTempAlloc), other(kMemTempAlloc), merged(kMemTempAlloc);
    for (size_t a = 0; a < m_Polygons.size(); ++a)
    {
        FromPoly(work, m_Polygons[a]);
        for (size_t i = m_Polygons.size() - 1; i > a; --i)
        {
            if (m_Data[i] != m_Data[a])
                continue;
            FromPoly(other, m_Polygons[i]);
            if (MergePolygons(merged, work, other))
            {
                work.swap(merged);
                ErasePolygon(i);
            }
            // Every merge adds at least one corner, as the other polygon has three or more and two
            // are shared, so a full polygon cannot grow any further.
            if (work.size() >= kMaxVertsPerPoly)
                break;
        }
        m_Polygons[a] = CreatePolygon(work, 1);
    }
}

// filter supplies the planes of a hull and decides by data value which polygons it may cut. The
// result is true as soon as one polygon has been replaced, even if no piece of it was left.
template<class HullT, class Filter>
bool DynamicMesh::ClipPolysImpl(const std::vector<HullT>& hulls, const Filter& filter)
{
    PieceList pieces(kMemTempAlloc);
    pieces.reserve(32);
    Polygon inside(kMemTempAlloc), scratch(kMemTempAlloc), outer(kMemTempAlloc);
    inside.reserve(32);
    scratch.reserve(32);
    outer.reserve(kMaxVertsPerPoly);
    bool cut = false;
    for (size_t h = 0; h < hulls.size(); ++h)
    {
        const dynamic_array<Plane>& planes = filter.Planes(hulls[h]);
        // Fixed before the loop, so pieces appended for this hull are not tested against it again,
        // while the next hull does see them.
        const size_t n = m_Polygons.size();
        size_t front = 0;
        for (size_t a = 0; a < n; ++a)
        {
            // Copied now because slot a may be overwritten below, and the pieces still have to
            // inherit the value.
            const int data = m_Data[a];
            if (!filter.Accepts(hulls[h], data))
                continue;
            FromPoly(inside, m_Polygons[a]);
            Intersection(inside, planes, scratch);
            // Has to be skipped here: Subtract returns no pieces for an empty inner polygon, and
            // the untouched polygon would be lost.
            if (inside.empty())
                continue;
            FromPoly(outer, m_Polygons[a]);
            // For a polygon wholly inside the hull, inside equals outer, no corner lies beyond an
            // edge, and with no pieces the polygon simply disappears.
            Subtract(pieces, outer.begin(), outer.size(), inside.begin(), inside.size());
            MergePieces(pieces);
            // Slots below front are dead. The survivor at front moves into the freed slot a, so a
            // single erase at the end removes them all. With four polygons of which 1 and 3 are
            // cut, 0 moves to slot 1 and then to 3, front ends at 2, and 2 and 0 remain ahead of
            // the pieces.
            if (a != front)
            {
                m_Polygons[a] = m_Polygons[front];
                m_Data[a] = m_Data[front];
            }
            ++front;
            cut = true;
            for (size_t k = 0; k < pieces.size(); ++k)
                AddPolygon(pieces[k].v, pieces[k].count, data, 1);
        }
        if (front > 0)
        {
            m_Polygons.erase(m_Polygons.begin(), m_Polygons.begin() + front);
            m_Data.erase(m_Data.begin(), m_Data.begin() + front);
        }
    }
    return cut;
}

namespace
{
// Filter for plain plane lists: the hull is its own list and cuts every polygon it overlaps.
struct AllPolygons
{
    const dynamic_array<Plane>& Planes(const dynamic_array<Plane>& h) const { return h; }
    bool Accepts(const dynamic_array<Plane>&, int) const { return true; }
};

// Filter for hulls that name their targets. polygonIds is matched against the data value and not
// the index in the mesh, so pieces of a listed polygon stay listed for later hulls.
struct ListedPolygons
{
    const dynamic_array<Plane>& Planes(const DynamicMesh::DetailHull& h) const { return h.planes; }
    bool Accepts(const DynamicMesh::DetailHull& h, int data) const
    {
        return std::find(h.polygonIds.begin(), h.polygonIds.end(), data) != h.polygonIds.end();
    }
};
} // namespace

bool DynamicMesh::ClipPolys(const std::vector<dynamic_array<Plane>>& hulls)
{
    return ClipPolysImpl(hulls, AllPolygons());
}

bool DynamicMesh::ClipPolys(const std::vector<DetailHull>& hulls)
{
    return ClipPolysImpl(hulls, ListedPolygons());
}
