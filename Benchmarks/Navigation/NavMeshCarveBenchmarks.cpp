// One carving pass over a 10 x 10-tile mesh under 100 seeded, yawed box obstacles: every tile they
// touch rebuilt from its source block (PrepareCarving, Carve on the job queue, ApplyCarveResults),
// beside the bare polygon difference of the same tiles' polygons minus the same hulls' footprints
// with Clipper on the weld grid's integers (no detail meshes, merging, portals or block writing),
// and beside the measured floor ClipperWithTileWork: a plain pass over the same tiles doing that
// difference per polygon and the rest of a pass's fixed work (see tilework below). The scaling
// family compares eight workers with one. Beside them, the pass's two halves alone: OrvexCutOnly
// the tiles' cuts on the calling thread (what the jobs do), OrvexTileSwapOnly the carved blocks
// taken out of the mesh and put back in (what the main thread does after the jobs, and what no
// worker can share).
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/NavMeshTileCarving.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
const int kTiles = 10;
const int kObstacles = 100;
// The carver's weld grid: a tile's size over 16384.
const double kWeldScale = 16384.0 / 4.0;

// ---- ClipperWithTileWork: the difference with the fixed work a carving pass must do beside it,
// written plainly and without the carving code: each shape's hull from the detail triangles under
// it, each polygon a hull reaches minus those hulls (Clipper), the pieces ear-clipped and merged
// into convex polygons of at most six corners, welded and linked, new corners given their height,
// the cut polygons' detail triangles clipped and welded, the block written and swapped into a mesh
// of its own (remove and add, as the pass's swap does). Lighter than the pass where the pass is
// careful: no growth or simplification of the hulls, one hull a shape rather than one per group of
// joined polygons, no tree over the detail triangles.
namespace tilework
{
typedef ClipperLib::cInt Int;

struct Shape
{
    float planes[6][4];     // outward normal and offset: inside where n.p + d <= 0
    float bmin[2], bmax[2]; // footprint box on x and z
};

struct Tile
{
    int surfaceId, x, y;
    const unsigned char* source;
    int sourceSize;
    std::vector<Shape> shapes;
};

Shape MakeShape(const NavMeshCarveData& s, float height, float radius)
{
    Shape out;
    // The footprint's four sides along the box's level axes, pushed out by the agent radius.
    Vector3f axes[2] = {Vector3f(s.xAxis.x, 0, s.xAxis.z), Vector3f(s.zAxis.x, 0, s.zAxis.z)};
    int p = 0;
    for (Vector3f a : axes)
    {
        a = a / sqrtf(a.x * a.x + a.z * a.z);
        const float reach = fabsf(Dot(s.xAxis, a)) * s.extents.x + fabsf(Dot(s.yAxis, a)) * s.extents.y +
                            fabsf(Dot(s.zAxis, a)) * s.extents.z + radius;
        const float centre = Dot(s.position, a);
        for (float sign : {1.0f, -1.0f})
        {
            float* q = out.planes[p++];
            q[0] = sign * a.x;
            q[1] = 0;
            q[2] = sign * a.z;
            q[3] = -(sign * centre + reach);
        }
    }
    const float bottom[4] = {0, -1, 0, s.bounds.m_Min.y - height}, top[4] = {0, 1, 0, -s.bounds.m_Max.y};
    memcpy(out.planes[4], bottom, sizeof(bottom));
    memcpy(out.planes[5], top, sizeof(top));
    out.bmin[0] = s.bounds.m_Min.x - radius;
    out.bmin[1] = s.bounds.m_Min.z - radius;
    out.bmax[0] = s.bounds.m_Max.x + radius;
    out.bmax[1] = s.bounds.m_Max.z + radius;
    return out;
}

struct V3
{
    float x, y, z;
};

// Keeps the part of the polygon (n corners, room for n + planes) inside every plane.
int ClipByPlanes(V3* poly, int n, const float (*planes)[4], int planeCount, V3* scratch)
{
    for (int i = 0; i < planeCount && n > 0; ++i)
    {
        const float* q = planes[i];
        float d[16];
        for (int k = 0; k < n; ++k)
            d[k] = q[0] * poly[k].x + q[1] * poly[k].y + q[2] * poly[k].z + q[3];
        int m = 0;
        for (int k = 0, j = n - 1; k < n; j = k++)
        {
            if ((d[j] > 0) != (d[k] > 0))
            {
                const float t = d[j] / (d[j] - d[k]);
                scratch[m++] = {poly[j].x + (poly[k].x - poly[j].x) * t,
                                poly[j].y + (poly[k].y - poly[j].y) * t,
                                poly[j].z + (poly[k].z - poly[j].z) * t};
            }
            if (d[k] <= 0)
                scratch[m++] = poly[k];
        }
        memcpy(poly, scratch, sizeof(V3) * m);
        n = m;
    }
    return n;
}

inline Int Cross(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c)
{
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Andrew's monotone chain, counter-clockwise on (x, z), collinear points dropped.
void ConvexHull(std::vector<ClipperLib::IntPoint>& points, ClipperLib::Path& hull)
{
    std::sort(points.begin(), points.end(),
              [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b)
              { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    hull.clear();
    if (points.size() < 3)
        return;
    hull.resize(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
}

struct Piece
{
    int v[6]; // indices into the path, counter-clockwise
    int n;
};

// Ear clipping of a simple counter-clockwise path into triangles.
void Triangulate(const ClipperLib::Path& path, std::vector<Piece>& pieces)
{
    std::vector<int> ring(path.size());
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = (int)i;
    while (ring.size() >= 3)
    {
        const size_t n = ring.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i)
        {
            const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
            if (Cross(path[a], path[b], path[c]) <= 0)
                continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j)
            {
                const int p = ring[j];
                if (p == a || p == b || p == c || path[p] == path[a] || path[p] == path[b] ||
                    path[p] == path[c])
                    continue;
                empty = !(Cross(path[a], path[b], path[p]) >= 0 && Cross(path[b], path[c], path[p]) >= 0 &&
                          Cross(path[c], path[a], path[p]) >= 0);
            }
            if (!empty)
                continue;
            pieces.push_back(Piece{{a, b, c, 0, 0, 0}, 3});
            ring.erase(ring.begin() + i);
            clipped = true;
        }
        if (!clipped)
        {
            // Only flat corners left where no ear is found: drop one.
            bool dropped = false;
            for (size_t i = 0; i < n && !dropped; ++i)
                if (Cross(path[ring[(i + n - 1) % n]], path[ring[i]], path[ring[(i + 1) % n]]) == 0)
                {
                    ring.erase(ring.begin() + i);
                    dropped = true;
                }
            if (!dropped)
                return;
        }
    }
}

// Joins two pieces across a shared edge when the outline stays strictly convex with six corners at most.
bool Merge(const ClipperLib::Path& path, const Piece& a, const Piece& b, Piece& out)
{
    if (a.n + b.n - 2 > 6)
        return false;
    for (int i = 0; i < a.n; ++i)
        for (int j = 0; j < b.n; ++j)
        {
            if (a.v[i] != b.v[(j + 1) % b.n] || a.v[(i + 1) % a.n] != b.v[j])
                continue;
            out.n = 0;
            for (int k = 1; k <= a.n; ++k)
                out.v[out.n++] = a.v[(i + k) % a.n];
            for (int k = 2; k < b.n; ++k)
                out.v[out.n++] = b.v[(j + k) % b.n];
            for (int k = 0; k < out.n; ++k)
                if (Cross(path[out.v[(k + out.n - 1) % out.n]], path[out.v[k]],
                          path[out.v[(k + 1) % out.n]]) <= 0)
                    return false;
            return true;
        }
    return false;
}

void MergeConvex(const ClipperLib::Path& path, std::vector<Piece>& pieces, size_t first)
{
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t a = first; a < pieces.size() && !merged; ++a)
            for (size_t b = a + 1; b < pieces.size() && !merged; ++b)
            {
                Piece m;
                if (Merge(path, pieces[a], pieces[b], m))
                {
                    pieces[a] = m;
                    pieces.erase(pieces.begin() + b);
                    merged = true;
                }
            }
    }
}

struct SourceView
{
    const dtMeshHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtPolyDetail* details;
    const float* detailVerts;
    const unsigned short* detailTris;

    explicit SourceView(const unsigned char* data)
    {
        header = (const dtMeshHeader*)data;
        verts = (const float*)(data + sizeof(dtMeshHeader));
        polys = (const dtPoly*)(verts + 3 * header->vertCount);
        details = (const dtPolyDetail*)(polys + header->polyCount);
        detailVerts = (const float*)(details + header->detailMeshCount);
        detailTris = (const unsigned short*)(detailVerts + 3 * header->detailVertCount);
    }
    V3 Corner(int p, int tri, int k) const
    {
        const int i = detailTris[(details[p].triBase + tri) * 4 + k];
        const float* v = i < polys[p].vertCount
                             ? &verts[polys[p].verts[i] * 3]
                             : &detailVerts[(details[p].vertBase + i - polys[p].vertCount) * 3];
        return {v[0], v[1], v[2]};
    }
};

// The height of the source polygon's detail surface at (x, z): the triangle under the point, else
// the nearest corner's.
float HeightAt(const SourceView& s, int p, float x, float z)
{
    float best = FLT_MAX, height = 0;
    for (int t = 0; t < s.details[p].triCount; ++t)
    {
        const V3 a = s.Corner(p, t, 0), b = s.Corner(p, t, 1), c = s.Corner(p, t, 2);
        const float v0x = c.x - a.x, v0z = c.z - a.z, v1x = b.x - a.x, v1z = b.z - a.z, v2x = x - a.x,
                    v2z = z - a.z;
        const float denom = v0x * v1z - v0z * v1x;
        if (fabsf(denom) > 1e-12f)
        {
            const float u = (v2x * v1z - v2z * v1x) / denom, v = (v0x * v2z - v0z * v2x) / denom;
            if (u >= -1e-4f && v >= -1e-4f && u + v <= 1 + 1e-4f)
                return a.y + (c.y - a.y) * u + (b.y - a.y) * v;
        }
        for (const V3& q : {a, b, c})
        {
            const float d = (q.x - x) * (q.x - x) + (q.z - z) * (q.z - z);
            if (d < best)
            {
                best = d;
                height = q.y;
            }
        }
    }
    return height;
}

float SegmentDistanceSqr(float px, float pz, const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2], len = dx * dx + dz * dz;
    float t = len > 0 ? ((px - a[0]) * dx + (pz - a[2]) * dz) / len : 0;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = a[0] + dx * t - px, ez = a[2] + dz * t - pz;
    return ex * ex + ez * ez;
}

class Cutter
{
  public:
    explicit Cutter(double scale)
        : m_Scale(scale)
    {
    }

    // The carved block (dtAlloc'ed) or null when nothing is left; *cut false when no hull reached the tile.
    unsigned char* Cut(const Tile& tile, int* size, bool* cut);
    size_t holes = 0;

  private:
    struct OutPoly
    {
        int source;
        bool cut;
        int n;
        unsigned short v[6];
        unsigned short neis[6];
    };

    unsigned short Vertex(Int x, Int z, float y)
    {
        const uint64_t key = (uint64_t)(uint32_t)x << 32 | (uint32_t)z;
        auto found = m_VertexIds.emplace(key, (unsigned short)(m_Verts.size() / 3));
        if (found.second)
        {
            m_Verts.push_back((float)(x / m_Scale));
            m_Verts.push_back(y);
            m_Verts.push_back((float)(z / m_Scale));
        }
        return found.first->second;
    }
    ClipperLib::IntPoint Grid(float x, float z) const
    {
        return ClipperLib::IntPoint((Int)llround(x * m_Scale), (Int)llround(z * m_Scale));
    }
    void ClipDetail(const SourceView& s, const OutPoly& poly);

    double m_Scale;
    ClipperLib::Clipper m_Clipper;
    std::vector<ClipperLib::Path> m_Hulls;
    std::vector<ClipperLib::IntPoint> m_Points;
    std::vector<Int> m_HullBounds;   // x min, z min, x max, z max per hull
    std::vector<float> m_PolyBounds; // the same per source polygon
    ClipperLib::Paths m_Left;
    ClipperLib::Path m_Subject;
    std::vector<Piece> m_Pieces;
    std::unordered_map<uint64_t, unsigned short> m_VertexIds;
    std::unordered_map<uint32_t, uint32_t> m_OpenEdges;
    std::vector<float> m_Verts;
    std::vector<OutPoly> m_Polys;
    // Per polygon: its detail vertices and triangles (four shorts each) in the shared lists.
    std::vector<int> m_DetailVertBase, m_DetailTriBase;
    std::vector<float> m_DetailVerts;
    std::vector<unsigned short> m_DetailTris;
};

void Cutter::ClipDetail(const SourceView& s, const OutPoly& poly)
{
    const int n = poly.n, vertBase = (int)m_DetailVerts.size() / 3;
    // Inside every edge of the polygon (wound as the mesh winds them: inside on the right of a -> b).
    float planes[6][4];
    for (int k = 0; k < n; ++k)
    {
        const float* a = &m_Verts[poly.v[k] * 3];
        const float* b = &m_Verts[poly.v[(k + 1) % n] * 3];
        const float nx = -(b[2] - a[2]), nz = b[0] - a[0];
        planes[k][0] = nx;
        planes[k][1] = 0;
        planes[k][2] = nz;
        planes[k][3] = -(nx * a[0] + nz * a[2]);
    }
    for (int t = 0; t < s.details[poly.source].triCount; ++t)
    {
        V3 clipped[12], scratch[12];
        for (int k = 0; k < 3; ++k)
            clipped[k] = s.Corner(poly.source, t, k);
        const int m = ClipByPlanes(clipped, 3, planes, n, scratch);
        int ids[12];
        for (int k = 0; k < m; ++k)
        {
            // Welded within a hundredth.
            const int count = (int)m_DetailVerts.size() / 3 - vertBase;
            ids[k] = -1;
            for (int j = 0; j < count && ids[k] < 0; ++j)
            {
                const float* w = &m_DetailVerts[(vertBase + j) * 3];
                const float dx = w[0] - clipped[k].x, dy = w[1] - clipped[k].y, dz = w[2] - clipped[k].z;
                if (dx * dx + dy * dy + dz * dz < 1e-4f)
                    ids[k] = j;
            }
            if (ids[k] < 0)
            {
                ids[k] = count;
                m_DetailVerts.insert(m_DetailVerts.end(), {clipped[k].x, clipped[k].y, clipped[k].z});
            }
        }
        for (int k = 2; k < m; ++k)
        {
            const int c[3] = {ids[0], ids[k - 1], ids[k]};
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
                continue;
            unsigned short tri[4];
            unsigned int masks[3];
            for (int e = 0; e < 3; ++e)
            {
                tri[e] = (unsigned short)(c[e] + n);
                const float* w = &m_DetailVerts[(vertBase + c[e]) * 3];
                masks[e] = 0;
                for (int f = 0; f < n; ++f)
                    if (SegmentDistanceSqr(w[0], w[2], &m_Verts[poly.v[f] * 3],
                                           &m_Verts[poly.v[(f + 1) % n] * 3]) < 1e-4f)
                        masks[e] |= 1u << f;
            }
            tri[3] = (unsigned short)(((masks[0] & masks[1]) ? 1 : 0) | ((masks[1] & masks[2]) ? 4 : 0) |
                                      ((masks[2] & masks[0]) ? 0x10 : 0));
            m_DetailTris.insert(m_DetailTris.end(), tri, tri + 4);
        }
    }
}

unsigned char* Cutter::Cut(const Tile& tile, int* size, bool* cut)
{
    *size = 0;
    *cut = false;
    // The source block is read only after the checks the mesh makes of a block it adds.
    if (!dtValidateTileData(tile.source, tile.sourceSize))
        return nullptr;
    const SourceView s(tile.source);
    const dtMeshHeader& h = *s.header;

    // Each polygon's box on x and z.
    m_PolyBounds.assign((size_t)h.polyCount * 4, 0.0f);
    for (int p = 0; p < h.polyCount; ++p)
    {
        float* b = &m_PolyBounds[(size_t)p * 4];
        b[0] = b[1] = FLT_MAX;
        b[2] = b[3] = -FLT_MAX;
        for (int k = 0; k < s.polys[p].vertCount; ++k)
        {
            const float* v = &s.verts[s.polys[p].verts[k] * 3];
            b[0] = std::min(b[0], v[0]);
            b[1] = std::min(b[1], v[2]);
            b[2] = std::max(b[2], v[0]);
            b[3] = std::max(b[3], v[2]);
        }
    }

    // Each shape's hull: the corners of the detail triangles inside it, welded on the grid.
    m_Hulls.clear();
    m_HullBounds.clear();
    for (const Shape& shape : tile.shapes)
    {
        m_Points.clear();
        for (int p = 0; p < h.polyCount; ++p)
        {
            const float* b = &m_PolyBounds[(size_t)p * 4];
            if (b[0] > shape.bmax[0] || b[2] < shape.bmin[0] || b[1] > shape.bmax[1] || b[3] < shape.bmin[1])
                continue;
            for (int t = 0; t < s.details[p].triCount; ++t)
            {
                V3 tri[12], scratch[12];
                for (int k = 0; k < 3; ++k)
                    tri[k] = s.Corner(p, t, k);
                const int m = ClipByPlanes(tri, 3, shape.planes, 6, scratch);
                for (int k = 0; k < m; ++k)
                    m_Points.push_back(Grid(tri[k].x, tri[k].z));
            }
        }
        m_Hulls.emplace_back();
        ConvexHull(m_Points, m_Hulls.back());
        if (m_Hulls.back().empty())
        {
            m_Hulls.pop_back();
            continue;
        }
        Int b[4] = {m_Hulls.back()[0].X, m_Hulls.back()[0].Y, m_Hulls.back()[0].X, m_Hulls.back()[0].Y};
        for (const ClipperLib::IntPoint& q : m_Hulls.back())
        {
            b[0] = std::min(b[0], q.X);
            b[1] = std::min(b[1], q.Y);
            b[2] = std::max(b[2], q.X);
            b[3] = std::max(b[3], q.Y);
        }
        m_HullBounds.insert(m_HullBounds.end(), b, b + 4);
    }

    // Each polygon a hull reaches minus the hulls reaching it, in convex pieces.
    m_VertexIds.clear();
    m_Verts.clear();
    m_Polys.clear();
    for (int p = 0; p < h.polyCount; ++p)
    {
        const dtPoly& poly = s.polys[p];
        m_Subject.clear();
        Int b[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const float* v = &s.verts[poly.verts[k] * 3];
            m_Subject.push_back(Grid(v[0], v[2]));
            b[0] = std::min(b[0], m_Subject.back().X);
            b[1] = std::min(b[1], m_Subject.back().Y);
            b[2] = std::max(b[2], m_Subject.back().X);
            b[3] = std::max(b[3], m_Subject.back().Y);
        }
        bool same = true;
        for (size_t i = 0; i < m_Hulls.size(); ++i)
        {
            const Int* hb = &m_HullBounds[i * 4];
            if (hb[0] < b[2] && hb[2] > b[0] && hb[1] < b[3] && hb[3] > b[1])
            {
                if (same)
                {
                    m_Clipper.Clear();
                    m_Clipper.AddPath(m_Subject, ClipperLib::ptSubject, true);
                }
                m_Clipper.AddPath(m_Hulls[i], ClipperLib::ptClip, true);
                same = false;
            }
        }
        if (!same)
        {
            m_Clipper.Execute(ClipperLib::ctDifference, m_Left, ClipperLib::pftNonZero,
                              ClipperLib::pftNonZero);
            same =
                m_Left.size() == 1 && fabs(ClipperLib::Area(m_Left[0])) == fabs(ClipperLib::Area(m_Subject));
        }
        if (same)
        {
            OutPoly out = {p, false, poly.vertCount, {}, {}};
            for (int k = 0; k < poly.vertCount; ++k)
                out.v[k] = Vertex(m_Subject[k].X, m_Subject[k].Y, s.verts[poly.verts[k] * 3 + 1]);
            m_Polys.push_back(out);
            continue;
        }
        *cut = true;
        for (const ClipperLib::Path& left : m_Left)
        {
            if (!ClipperLib::Orientation(left))
            {
                ++holes; // no hull fits inside a polygon here
                continue;
            }
            m_Pieces.clear();
            Triangulate(left, m_Pieces);
            MergeConvex(left, m_Pieces, 0);
            for (const Piece& piece : m_Pieces)
            {
                // Counter-clockwise on (x, z) is the reverse of the mesh's winding.
                OutPoly out = {p, true, piece.n, {}, {}};
                for (int k = 0; k < piece.n; ++k)
                {
                    const ClipperLib::IntPoint& q = left[piece.v[piece.n - 1 - k]];
                    out.v[k] = Vertex(q.X, q.Y, 0.0f);
                }
                m_Polys.push_back(out);
            }
        }
    }
    if (!*cut)
        return nullptr;

    // New corners take the height of their source polygon's detail surface.
    std::vector<bool> heightened(m_Verts.size() / 3, false);
    for (const OutPoly& poly : m_Polys)
        for (int k = 0; poly.cut && k < poly.n; ++k)
            if (!heightened[poly.v[k]])
            {
                float* v = &m_Verts[poly.v[k] * 3];
                v[1] = HeightAt(s, poly.source, v[0], v[2]);
                heightened[poly.v[k]] = true;
            }

    // Links across shared edges; open edges on the tile's border become portals.
    m_OpenEdges.clear();
    for (size_t i = 0; i < m_Polys.size(); ++i)
    {
        OutPoly& poly = m_Polys[i];
        for (int k = 0; k < poly.n; ++k)
        {
            const unsigned short a = poly.v[k], b = poly.v[(k + 1) % poly.n];
            poly.neis[k] = 0;
            auto other = m_OpenEdges.find((uint32_t)b << 16 | a);
            if (other == m_OpenEdges.end())
            {
                m_OpenEdges.emplace((uint32_t)a << 16 | b, (uint32_t)(i << 3 | k));
                continue;
            }
            poly.neis[k] = (unsigned short)(other->second >> 3) + 1;
            m_Polys[other->second >> 3].neis[other->second & 7] = (unsigned short)(i + 1);
            m_OpenEdges.erase(other);
        }
    }
    for (OutPoly& poly : m_Polys)
        for (int k = 0; k < poly.n; ++k)
        {
            if (poly.neis[k])
                continue;
            const float* a = &m_Verts[poly.v[k] * 3];
            const float* b = &m_Verts[poly.v[(k + 1) % poly.n] * 3];
            const float dx = b[0] - a[0], dz = b[2] - a[2];
            auto on = [](float p, float q, float edge)
            { return fabsf(p - edge) < 0.01f && fabsf(q - edge) < 0.01f; };
            if (dz < 0 && on(a[0], b[0], h.bmax[0]))
                poly.neis[k] = 0x8000;
            else if (dx > 0 && on(a[2], b[2], h.bmax[2]))
                poly.neis[k] = 0x8002;
            else if (dz > 0 && on(a[0], b[0], h.bmin[0]))
                poly.neis[k] = 0x8004;
            else if (dx < 0 && on(a[2], b[2], h.bmin[2]))
                poly.neis[k] = 0x8006;
        }

    // Detail: the source's own for whole polygons, clipped for cut ones, a flat fan where the cut
    // polygon has as many corners as its source's detail had points.
    m_DetailVerts.clear();
    m_DetailTris.clear();
    m_DetailVertBase.clear();
    m_DetailTriBase.clear();
    for (const OutPoly& poly : m_Polys)
    {
        m_DetailVertBase.push_back((int)m_DetailVerts.size() / 3);
        m_DetailTriBase.push_back((int)m_DetailTris.size() / 4);
        const dtPolyDetail& d = s.details[poly.source];
        if (!poly.cut)
        {
            m_DetailVerts.insert(m_DetailVerts.end(), &s.detailVerts[d.vertBase * 3],
                                 &s.detailVerts[(d.vertBase + d.vertCount) * 3]);
            m_DetailTris.insert(m_DetailTris.end(), &s.detailTris[d.triBase * 4],
                                &s.detailTris[(d.triBase + d.triCount) * 4]);
        }
        else if (poly.n == s.polys[poly.source].vertCount + d.vertCount)
            for (int k = 0; k + 2 < poly.n; ++k)
            {
                const unsigned short tri[4] = {
                    0, (unsigned short)(k + 1), (unsigned short)(k + 2),
                    (unsigned short)(4 | (k == 0 ? 1 : 0) | (k == poly.n - 3 ? 0x10 : 0))};
                m_DetailTris.insert(m_DetailTris.end(), tri, tri + 4);
            }
        else
            ClipDetail(s, poly);
    }
    if (m_Polys.empty())
        return nullptr;

    // The block: header, vertices, polygons, detail meshes, detail vertices, detail triangles.
    dtMeshHeader header = h;
    header.polyCount = (int)m_Polys.size();
    header.vertCount = (int)m_Verts.size() / 3;
    header.detailMeshCount = header.polyCount;
    header.detailVertCount = (int)m_DetailVerts.size() / 3;
    header.detailTriCount = (int)m_DetailTris.size() / 4;
    header.bvNodeCount = 0;
    *size = (int)dtNavMeshDataSize(&header);
    unsigned char* data = (unsigned char*)dtAlloc(*size);
    memset(data, 0, (size_t)*size);
    memcpy(data, &header, sizeof(header));
    float* verts = (float*)(data + sizeof(header));
    memcpy(verts, m_Verts.data(), m_Verts.size() * sizeof(float));
    dtPoly* polys = (dtPoly*)(verts + m_Verts.size());
    dtPolyDetail* details = (dtPolyDetail*)(polys + m_Polys.size());
    float* detailVerts = (float*)(details + m_Polys.size());
    memcpy(detailVerts, m_DetailVerts.data(), m_DetailVerts.size() * sizeof(float));
    unsigned short* detailTris = (unsigned short*)(detailVerts + m_DetailVerts.size());
    memcpy(detailTris, m_DetailTris.data(), m_DetailTris.size() * sizeof(unsigned short));
    for (size_t i = 0; i < m_Polys.size(); ++i)
    {
        const OutPoly& in = m_Polys[i];
        dtPoly& out = polys[i];
        out.vertCount = (unsigned char)in.n;
        out.area = s.polys[in.source].area;
        out.flags = 1u << out.area;
        memcpy(out.verts, in.v, sizeof(in.v));
        memcpy(out.neis, in.neis, sizeof(in.neis));
        dtPolyDetail& d = details[i];
        d.vertBase = (unsigned int)m_DetailVertBase[i];
        d.triBase = (unsigned int)m_DetailTriBase[i];
        const int nextVert = i + 1 < m_Polys.size() ? m_DetailVertBase[i + 1] : (int)m_DetailVerts.size() / 3;
        const int nextTri = i + 1 < m_Polys.size() ? m_DetailTriBase[i + 1] : (int)m_DetailTris.size() / 4;
        d.vertCount = (unsigned short)(nextVert - m_DetailVertBase[i]);
        d.triCount = (unsigned short)(nextTri - m_DetailTriBase[i]);
    }
    return data;
}
} // namespace tilework

class World
{
  public:
    World()
    {
        BaseObjectManager::StaticInitialize();
        InstallNavigationClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        if (!GetNavMeshManager())
            InitializeNavMeshManager();
        SetIsWorldPlaying(true);

        NavMeshData& asset = *static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        const float tileSize = navtest::TileSize(4); // 4, as kWeldScale takes it
        asset.m_NavMeshParams = NavMeshParams{tileSize, 2.0f, 0.5f, 0.4f, navtest::kCellSize};
        for (int y = 0; y < kTiles; ++y)
            for (int x = 0; x < kTiles; ++x)
            {
                navtest::QuadTile t;
                t.tx = x;
                t.ty = y;
                int size = 0;
                unsigned char* data = navtest::BuildQuadTile(t, &size);
                asset.m_NavMeshTiles.emplace_back();
                asset.m_NavMeshTiles.back().m_MeshData.assign(data, data + size);
                dtFree(data);
            }
        m_Surface = GetNavMeshManager()->LoadData(&asset);

        std::mt19937 random(214);
        std::uniform_real_distribution<float> place(1.0f, kTiles * tileSize - 1.0f), half(0.2f, 0.8f),
            yaw(0.0f, 3.1415927f);
        for (int i = 0; i < kObstacles; ++i)
        {
            Orvex::GameObject& go = CreateGameObject("Obstacle", "Transform", nullptr);
            Transform& transform = *go.QueryComponentTransform();
            transform.SetPosition(Vector3f(place(random), 0.5f, place(random)));
            transform.SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), yaw(random)));
            AddComponent(go, "NavMeshObstacle", nullptr);
            NavMeshObstacle& obstacle = *go.QueryComponent<NavMeshObstacle>();
            obstacle.SetExtents(Vector3f(half(random), 0.5f, half(random)));
            obstacle.SetCarveOnlyStationary(false);
            obstacle.SetCarving(true);
        }
        // Registered and carved once; every pass after this re-cuts the whole layer.
        CreateJobQueue(0);
        GetNavMeshManager()->UpdatePostScript();
        GetNavMeshManager()->Update();
        BuildClipperInput();
        DestroyJobQueue();
        BuildTileWorkInput();
    }

    void Pass()
    {
        NavMeshCarving& carving = *GetNavMeshManager()->GetCarving();
        carving.SetDirtyLayer(m_Surface);
        carving.PrepareCarving();
        carving.Carve();
        carving.ApplyCarveResults();
    }

    // Per affected tile: its source polygons and the footprints of the shapes that reach it.
    struct ClipTile
    {
        ClipperLib::Paths polygons;
        ClipperLib::Paths footprints;
    };
    std::vector<ClipTile> m_ClipTiles;

    // Per affected tile: its shapes in the order the job sorts them, and the carved block.
    struct CutTile
    {
        int surfaceId, x, y;
        std::vector<NavMeshCarveData> shapes;
        std::vector<unsigned char> carved;
    };
    std::vector<CutTile> m_CutTiles;

    void CutOnly() const
    {
        const NavMeshManager& manager = *GetNavMeshManager();
        const NavMeshParams& params = manager.GetNavMeshParams();
        for (const CutTile& tile : m_CutTiles)
        {
            const NavMeshTileData* source = manager.GetSourceTileDataAt(tile.surfaceId, tile.x, tile.y);
            unsigned char* data = nullptr;
            int size = 0;
            CarveNavMeshTile(&data, &size, source->m_MeshData.data(), (int)source->m_MeshData.size(),
                             tile.shapes.size(), tile.shapes.data(), params.walkableHeight,
                             params.walkableRadius, params.tileSize);
            dtFree(data);
        }
    }

    void TileSwapOnly() const
    {
        NavMeshManager& manager = *GetNavMeshManager();
        for (const CutTile& tile : m_CutTiles)
        {
            // The mesh frees what it is given, as it frees a carving job's block.
            unsigned char* data = (unsigned char*)dtAlloc((int)tile.carved.size());
            memcpy(data, tile.carved.data(), tile.carved.size());
            manager.RemoveTileAt(tile.surfaceId, tile.x, tile.y);
            manager.AddTile(data, (int)tile.carved.size(), tile.surfaceId);
        }
    }

    // The floor's pass: every affected tile cut plainly and swapped into the floor's own mesh.
    void TileWorkPass()
    {
        for (const tilework::Tile& tile : m_WorkTiles)
        {
            int size = 0;
            bool cut = false;
            unsigned char* data = m_Cutter.Cut(tile, &size, &cut);
            if (dtTileRef ref = m_WorkMesh->getTileRefAt(tile.surfaceId, tile.x, tile.y))
                m_WorkMesh->removeTile(ref, nullptr, nullptr);
            if (!cut)
                m_WorkMesh->addTile(tile.source, tile.sourceSize, 0, tile.surfaceId, nullptr);
            else if (data && dtStatusFailed(
                                 m_WorkMesh->addTile(data, size, DT_TILE_FREE_DATA, tile.surfaceId, nullptr)))
            {
                dtFree(data);
                ++m_Rejected;
            }
        }
    }

    // Walkable area and polygon count of the affected tiles of a mesh.
    void Measure(const dtNavMesh& mesh, double& area, int& polygons) const
    {
        area = 0;
        polygons = 0;
        for (const CutTile& cut : m_CutTiles)
        {
            const dtMeshTile* tile = mesh.getTileAt(cut.surfaceId, cut.x, cut.y);
            for (int p = 0; tile && p < tile->header->polyCount; ++p)
            {
                const dtPoly& poly = tile->polys[p];
                const float* a = &tile->verts[poly.verts[0] * 3];
                for (int k = 2; k < poly.vertCount; ++k)
                {
                    const float* b = &tile->verts[poly.verts[k - 1] * 3];
                    const float* c = &tile->verts[poly.verts[k] * 3];
                    area += 0.5 * ((b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]));
                }
            }
            polygons += tile ? tile->header->polyCount : 0;
        }
    }

    dtNavMesh* m_WorkMesh = nullptr;
    tilework::Cutter m_Cutter{kWeldScale};
    std::vector<tilework::Tile> m_WorkTiles;
    size_t m_Rejected = 0;

  private:
    // The floor's mesh starts as the source tiles; its tiles and shapes are the pass's.
    void BuildTileWorkInput()
    {
        NavMeshManager& manager = *GetNavMeshManager();
        const NavMeshParams& p = manager.GetNavMeshParams();
        m_WorkMesh = dtAllocNavMesh();
        const dtNavMeshParams params = {p.tileSize, p.walkableHeight, p.walkableRadius, p.walkableClimb,
                                        p.cellSize};
        m_WorkMesh->init(&params);
        for (int y = 0; y < kTiles; ++y)
            for (int x = 0; x < kTiles; ++x)
            {
                const NavMeshTileData* source = manager.GetSourceTileDataAt(m_Surface, x, y);
                m_WorkMesh->addTile(source->m_MeshData.data(), (int)source->m_MeshData.size(), 0, m_Surface,
                                    nullptr);
            }
        for (const CutTile& cut : m_CutTiles)
        {
            const NavMeshTileData* source = manager.GetSourceTileDataAt(cut.surfaceId, cut.x, cut.y);
            tilework::Tile tile;
            tile.surfaceId = cut.surfaceId;
            tile.x = cut.x;
            tile.y = cut.y;
            tile.source = source->m_MeshData.data();
            tile.sourceSize = (int)source->m_MeshData.size();
            for (const NavMeshCarveData& shape : cut.shapes)
                tile.shapes.push_back(tilework::MakeShape(shape, p.walkableHeight, p.walkableRadius));
            m_WorkTiles.push_back(tile);
        }
    }

    static ClipperLib::IntPoint Weld(float x, float z)
    {
        return ClipperLib::IntPoint((ClipperLib::cInt)llround(x * kWeldScale),
                                    (ClipperLib::cInt)llround(z * kWeldScale));
    }

    // The tiles and shapes one pass takes, read back from a pass prepared and then dropped.
    void BuildClipperInput()
    {
        NavMeshManager& manager = *GetNavMeshManager();
        NavMeshCarving& carving = *manager.GetCarving();
        const float radius = manager.GetNavMeshParams().walkableRadius;
        carving.SetDirtyLayer(m_Surface);
        carving.PrepareCarving();
        for (const NavMeshCarving::CarveDataArrays& tile : carving.GetCarveTiles())
        {
            ClipTile out;
            const NavMeshTileData* source =
                manager.GetSourceTileDataAt(tile.surfaceId, tile.tileX, tile.tileY);
            const unsigned char* block = source->m_MeshData.data();
            const dtMeshHeader* header = reinterpret_cast<const dtMeshHeader*>(block);
            const float* verts = reinterpret_cast<const float*>(block + sizeof(dtMeshHeader));
            const dtPoly* polys = reinterpret_cast<const dtPoly*>(verts + 3 * header->vertCount);
            for (int p = 0; p < header->polyCount; ++p)
            {
                ClipperLib::Path path;
                for (int k = 0; k < polys[p].vertCount; ++k)
                {
                    const float* v = &verts[polys[p].verts[k] * 3];
                    path.push_back(Weld(v[0], v[2]));
                }
                out.polygons.push_back(path);
            }
            for (const NavMeshCarveData& shape : tile.carveData)
            {
                // The box's corners on the ground, clockwise, grown by the agent radius as the hull is.
                dynamic_array<Vector2f> outline(kMemTempAlloc), grown(kMemTempAlloc);
                const Vector3f x = shape.xAxis * shape.extents.x, z = shape.zAxis * shape.extents.z;
                const float sx[4] = {-1, -1, 1, 1}, sz[4] = {-1, 1, 1, -1};
                for (int c = 0; c < 4; ++c)
                {
                    const Vector3f p = shape.position + x * sx[c] + z * sz[c];
                    outline.push_back(Vector2f(p.x, p.z));
                }
                const Vector2f e1 = outline[1] - outline[0], e2 = outline[2] - outline[1];
                if (e1.x * e2.y - e1.y * e2.x > 0) // counter-clockwise: turn it round
                    std::swap(outline[1], outline[3]);
                OffsetPolygon(grown, outline, radius);
                ClipperLib::Path path;
                for (const Vector2f& g : grown)
                    path.push_back(Weld(g.x, g.y));
                out.footprints.push_back(path);
            }
            m_ClipTiles.push_back(out);
            CutTile cut;
            cut.surfaceId = tile.surfaceId;
            cut.x = tile.tileX;
            cut.y = tile.tileY;
            cut.shapes.assign(tile.carveData.begin(), tile.carveData.end());
            std::sort(cut.shapes.begin(), cut.shapes.end(), NavMeshCarving::CompareCarveData);
            m_CutTiles.push_back(cut);
        }
        carving.Carve();
        carving.ApplyCarveResults();
        for (CutTile& cut : m_CutTiles)
        {
            const dtMeshTile* carved = manager.GetInternalNavMesh()->getTileAt(cut.surfaceId, cut.x, cut.y);
            cut.carved.assign(carved->data, carved->data + carved->dataSize);
        }
    }

    int m_Surface;
};

World& GetWorld()
{
    static World world;
    return world;
}

// kThreads doing the jobs: the calling thread, which runs them while it waits on the fence, and
// kThreads - 1 workers.
template <int kThreads> void BM_NavMeshCarve(benchmark::State& state)
{
    World& world = GetWorld();
    CreateJobQueue(kThreads - 1);
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
        world.Pass();
    state.counters["tiles"] = (double)world.m_ClipTiles.size();
    state.counters["workers"] = GetJobQueueThreadCount() + 1;
    DestroyJobQueue();
}

void BM_NavMeshCarveClipper(benchmark::State& state)
{
    World& world = GetWorld();
    size_t pieces = 0;
    for (auto _ : state)
    {
        pieces = 0;
        for (const World::ClipTile& tile : world.m_ClipTiles)
        {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(tile.polygons, ClipperLib::ptSubject, true);
            clipper.AddPaths(tile.footprints, ClipperLib::ptClip, true);
            ClipperLib::Paths left;
            clipper.Execute(ClipperLib::ctDifference, left, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            pieces += left.size();
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["tiles"] = (double)world.m_ClipTiles.size();
    state.counters["pieces"] = (double)pieces;
}

void BM_NavMeshCarveClipperWithTileWork(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.TileWorkPass();
    // Beside the pass's own result: the same tiles' walkable area and polygons in both meshes.
    double area = 0, orvexArea = 0;
    int polygons = 0, orvexPolygons = 0;
    world.Measure(*world.m_WorkMesh, area, polygons);
    world.Measure(*GetNavMeshManager()->GetInternalNavMesh(), orvexArea, orvexPolygons);
    state.counters["tiles"] = (double)world.m_WorkTiles.size();
    state.counters["area"] = area;
    state.counters["areaOrvex"] = orvexArea;
    state.counters["polygons"] = polygons;
    state.counters["polygonsOrvex"] = orvexPolygons;
    state.counters["holes"] = (double)world.m_Cutter.holes;
    if (world.m_Rejected)
        state.SkipWithError("the mesh refused a block");
}

void BM_NavMeshCarveCutOnly(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.CutOnly();
    state.counters["tiles"] = (double)world.m_CutTiles.size();
}

void BM_NavMeshCarveTileSwapOnly(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.TileSwapOnly();
    state.counters["tiles"] = (double)world.m_CutTiles.size();
}

BENCHMARK(BM_NavMeshCarve<1>)->Name("NavMeshCarve100/Orvex")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveCutOnly)
    ->Name("NavMeshCarve100/OrvexCutOnly")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveClipper)
    ->Name("NavMeshCarve100/Clipper")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveClipperWithTileWork)
    ->Name("NavMeshCarve100/ClipperWithTileWork")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarve<8>)
    ->Name("NavMeshCarve100Scaling/Orvex8Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveTileSwapOnly)
    ->Name("NavMeshCarve100Scaling/OrvexTileSwapOnly")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarve<1>)
    ->Name("NavMeshCarve100Scaling/OneWorker")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace
