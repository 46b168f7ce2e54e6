/*
 * Finds the height of the highest surface strictly below a probe point, and builds the bounding
 * box tree that speeds up the search over triangle meshes. SetPositionHeight lifts the position by
 * the vertical offset, asks the meshes and the terrains separately, and writes back the result
 * nearer to the probe. Meshes are sampled through a square column around the probe, terrains at
 * the probe itself. Registered meshes and heightmaps are held by pointer, so they must stay alive
 * until RemoveHeightData drops their id. BuildBVTree reorders a mesh's indices to match its
 * leaves, so nodes and indices have to be kept together.
 */
#include "Runtime/NavMesh/HeightMeshQuery.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Interfaces/ITerrainManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Stands for "nothing found yet": every finite height beats it, and no finite box top lies below
// it, so the first candidate is never culled.
const float kNegativeInfinity = -std::numeric_limits<float>::infinity();
// A triangle clipped by the column's four planes has at most seven corners.
const int kMaxClipVertices = 7;

// Keeps the part with dot(normal, p) + distance >= 0; out has room for maxOut vertices.
int ClipPoly(const Vector3f* in, int count, Vector3f* out, int maxOut, const Vector3f& normal, float distance)
{
    float d[kMaxClipVertices];
    for (int k = 0; k < count; ++k)
        d[k] = normal.x * in[k].x + normal.y * in[k].y + normal.z * in[k].z + distance;
    int m = 0;
    for (int k = 0, prev = count - 1; k < count; prev = k, ++k)
    {
        // A corner exactly on the plane counts as inside, so a triangle that only touches the
        // column still yields a height.
        const bool inPrev = d[prev] >= 0;
        const bool inCur = d[k] >= 0;
        if (inPrev != inCur && m < maxOut)
        {
            // The two distances lie on different sides of the test, so the divisor cannot be zero.
            // With d[prev] = 2 and d[k] = -6, s is 2 / 8 = 0.25, a quarter of the way from prev to
            // k.
            const float s = d[prev] / (d[prev] - d[k]);
            out[m++] = Vector3f(in[prev].x + (in[k].x - in[prev].x) * s, in[prev].y + (in[k].y - in[prev].y) * s,
                                in[prev].z + (in[k].z - in[prev].z) * s);
        }
        if (inCur && m < maxOut)
            out[m++] = in[k];
    }
    return m;
}

// Cuts the triangle down to the square column of half-width radius around the probe and returns
// the highest y of what remains. The probe's own y is not used here; TestTriangles compares
// against it. When nothing remains the result is false and height is left unwritten.
bool ClosestHeightPointTriangle(const Vector3f& probe, float radius, const Vector3f& a, const Vector3f& b,
                                const Vector3f& c, float& height)
{
    Vector3f bufferA[kMaxClipVertices], bufferB[kMaxClipVertices];
    bufferA[0] = a;
    bufferA[1] = b;
    bufferA[2] = c;
    int n = 3;
    const struct
    {
        Vector3f normal;
        float distance;
    } planes[4] = {
        {Vector3f(1, 0, 0), -(probe.x - radius)},
        {Vector3f(-1, 0, 0), probe.x + radius},
        {Vector3f(0, 0, 1), -(probe.z - radius)},
        {Vector3f(0, 0, -1), probe.z + radius},
    };
    Vector3f* in = bufferA;
    Vector3f* out = bufferB;
    for (const auto& plane : planes)
    {
        n = ClipPoly(in, n, out, kMaxClipVertices, plane.normal, plane.distance);
        if (n < 3)
            return false;
        // The output of one plane is the input of the next, so after the loop the final polygon is
        // in "in", not "out".
        std::swap(in, out);
    }
    // Height varies linearly over a flat polygon, so its maximum is at a corner and the interior
    // needs no sampling.
    float best = in[0].y;
    for (int k = 1; k < n; ++k)
        best = std::max(best, in[k].y);
    height = best;
    return true;
}

void TestTriangles(const HeightMeshData& mesh, int first, int count, const Vector3f& probe, float radius, float& best)
{
    for (int t = first; t < first + count; ++t)
    {
        const Vector3f& a = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3 + 0]];
        const Vector3f& b = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3 + 1]];
        const Vector3f& c = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3 + 2]];
        float h;
        // A triangle whose highest point within the column reaches the probe's height is dropped
        // whole, even if part of it lies lower. Among the others the highest wins, so best only
        // grows.
        if (ClosestHeightPointTriangle(probe, radius, a, b, c, h) && h < probe.y && h > best)
            best = h;
    }
}

struct BuildItem
{
    Vector3f min;
    Vector3f max;
    int i;
};

// Writes the subtree for items[imin, imax) in depth-first order, each parent before its children.
// The range must not be empty, because the box starts from items[imin]. With 10 triangles and 4
// per leaf, the split gives 5 and 5, then 2 and 3 on each side: 7 nodes, 4 of them leaves.
void Subdivide(BuildItem* items, int imin, int imax, int trianglesPerLeaf, const dynamic_array<int>& source,
               dynamic_array<int>& indices, dynamic_array<HeightMeshBVNode>& nodes)
{
    // The node is addressed by index from here on, since the recursive calls append to nodes and
    // may move its storage.
    const int index = (int)nodes.size();
    HeightMeshBVNode node;
    node.min = items[imin].min;
    node.max = items[imin].max;
    for (int k = imin + 1; k < imax; ++k)
    {
        node.min = Vector3f(std::min(node.min.x, items[k].min.x), std::min(node.min.y, items[k].min.y),
                            std::min(node.min.z, items[k].min.z));
        node.max = Vector3f(std::max(node.max.x, items[k].max.x), std::max(node.max.y, items[k].max.y),
                            std::max(node.max.z, items[k].max.z));
    }
    node.i = 0;
    node.n = 0;
    nodes.push_back(node);
    const int count = imax - imin;
    if (count > trianglesPerLeaf)
    {
        const float ex = node.max.x - node.min.x, ey = node.max.y - node.min.y, ez = node.max.z - node.min.z;
        // Splits along the longest side of the box; x is taken when neither of the others is
        // longer.
        const int axis = (ez > ex && ez > ey) ? 2 : (ey > ex ? 1 : 0);
        auto centre = [axis](const BuildItem& item) {
            return axis == 0 ? (item.min.x + item.max.x) * 0.5f
                             : (axis == 1 ? (item.min.y + item.max.y) * 0.5f : (item.min.z + item.max.z) * 0.5f);
        };
        // Only this range is reordered, so the halves handed to the children hold the lower and
        // the upper box centres. Halving by count keeps the depth logarithmic even when many
        // centres coincide.
        std::sort(items + imin, items + imax,
                  [&centre](const BuildItem& a, const BuildItem& b) { return centre(a) < centre(b); });
        Subdivide(items, imin, imin + count / 2, trianglesPerLeaf, source, indices, nodes);
        Subdivide(items, imin + count / 2, imax, trianglesPerLeaf, source, indices, nodes);
        nodes[(size_t)index].i = (index + 1) - (int)nodes.size();
    }
    else
    {
        // The leaf's first triangle is the number already written: with 6 indices out, it starts
        // at triangle 2. Its triangles follow without gaps, so i and n are enough to find them.
        nodes[(size_t)index].i = (int)(indices.size() / 3);
        nodes[(size_t)index].n = count;
        for (int k = imin; k < imax; ++k)
            for (int c = 0; c < 3; ++c)
                indices.push_back(source[(size_t)items[k].i * 3 + c]);
    }
}
} // namespace

HeightMeshQuery::HeightMeshQuery() : m_VerticalOffset(0), m_SampleRadius(0) {}

HeightMeshQuery::~HeightMeshQuery() {}

void HeightMeshQuery::Init(float verticalOffset, float sampleRadius)
{
    m_VerticalOffset = verticalOffset;
    // Keeps the column from shrinking to a line or turning inside out when the radius is zero or
    // negative.
    m_SampleRadius = sampleRadius > 0.001f ? sampleRadius : 0.001f;
}

void HeightMeshQuery::AddHeightData(int dataId, const NavMeshData::HeightMeshVector* meshes,
                                    const dynamic_array<HeightmapData>* heightmaps)
{
    const bool noMeshes = meshes == nullptr || meshes->empty();
    const bool noHeightmaps = heightmaps == nullptr || heightmaps->empty();
    // An id with nothing to sample gets no entry, which lets the queries return early while the
    // map is empty.
    if (noMeshes && noHeightmaps)
        return;
    HeightData& entry = m_HeightData[dataId];
    entry.heightMeshes = meshes;
    entry.heightmaps = heightmaps;
}

void HeightMeshQuery::RemoveHeightData(int dataId)
{
    m_HeightData.erase(dataId);
}

// Changes only position[1], and only on success; on false the position is as it was.
bool HeightMeshQuery::SetPositionHeight(float* position) const
{
    if (m_HeightData.empty())
        return false;
    const Vector3f probe(position[0], position[1] + m_VerticalOffset, position[2]);
    float g = 0, t = 0;
    const bool hasGeometry = GetGeometryHeight(probe, &g);
    const bool hasTerrain = GetTerrainHeight(probe, &t);
    // Both heights are below the probe, so the nearer one is also the higher. For a probe at 5,
    // terrain at 4.2 and geometry at 4.5, the geometry wins with 0.5 against 0.8; a tie goes to
    // the terrain.
    if (hasGeometry && hasTerrain)
        position[1] = fabsf(probe.y - t) <= fabsf(probe.y - g) ? t : g;
    else if (hasGeometry)
        position[1] = g;
    else if (hasTerrain)
        position[1] = t;
    else
        return false;
    return true;
}

bool HeightMeshQuery::GetGeometryHeight(const Vector3f& probe, float* height) const
{
    *height = probe.y;
    if (m_HeightData.empty())
        return false;
    const float r = m_SampleRadius;
    float best = kNegativeInfinity;
    for (const auto& entry : m_HeightData)
    {
        if (entry.second.heightMeshes == nullptr)
            continue;
        for (const HeightMeshData& mesh : *entry.second.heightMeshes)
        {
            const Vector3f bmin = mesh.m_Bounds.CalculateMin();
            const Vector3f bmax = mesh.m_Bounds.CalculateMax();
            // Mesh bounds and vertices are compared with the probe untransformed, so they must
            // share its space. A mesh that starts above the probe or ends below the best height so
            // far cannot improve the result.
            if (bmax.x < probe.x - r || bmin.x > probe.x + r || bmax.z < probe.z - r || bmin.z > probe.z + r ||
                bmin.y > probe.y || bmax.y < best)
                continue;
            const int nodeCount = (int)mesh.m_Nodes.size();
            // A mesh without a tree is still usable: all its triangles are tested in turn.
            if (nodeCount == 0)
            {
                TestTriangles(mesh, 0, (int)(mesh.m_Indices.size() / 3), probe, r, best);
                continue;
            }
            int index = 0;
            while (index < nodeCount)
            {
                const HeightMeshBVNode& node = mesh.m_Nodes[(size_t)index];
                const bool overlap = node.min.x <= probe.x + r && node.max.x >= probe.x - r &&
                                     node.min.z <= probe.z + r && node.max.z >= probe.z - r && node.min.y <= probe.y &&
                                     node.max.y >= best;
                // The sign of i tells the node kinds apart: a leaf stores its first triangle,
                // which may be 0, while an inner node stores a negative value.
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                    TestTriangles(mesh, node.i, node.n, probe, r, best);
                if (leaf || overlap)
                    index++;
                else
                    index -= node.i;
            }
        }
    }
    if (best > kNegativeInfinity)
    {
        *height = best;
        return true;
    }
    return false;
}

bool HeightMeshQuery::GetTerrainHeight(const Vector3f& probe, float* height) const
{
    *height = probe.y;
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr || m_HeightData.empty())
        return false;
    float best = kNegativeInfinity;
    for (const auto& entry : m_HeightData)
    {
        if (entry.second.heightmaps == nullptr)
            continue;
        for (const HeightmapData& heightmap : *entry.second.heightmaps)
        {
            // Only a terrain that is loaded: the lookup never loads it.
            const Object* terrainData = Object::IDToPointer(heightmap.terrainData.GetInstanceID());
            float h = 0;
            // The same rule as for triangles: strictly below the probe, and the highest wins
            // across all heightmaps.
            if (terrains->GetInterpolatedHeight(terrainData, heightmap.position, probe, h) && h < probe.y && h > best)
                best = h;
        }
    }
    if (best > kNegativeInfinity)
    {
        *height = best;
        return true;
    }
    return false;
}

// Fewer than three indices leave the node list empty and still count as success; GetGeometryHeight
// then takes its path without a tree. Indices beyond the last full triangle are dropped when the
// list is rewritten.
bool BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices, dynamic_array<HeightMeshBVNode>& nodes,
                 int trianglesPerLeaf)
{
    nodes.clear_dealloc();
    const int triangleCount = (int)(indices.size() / 3);
    if (indices.size() < 3)
        return true;
    dynamic_array<BuildItem> items(kMemDynamicArray);
    items.resize_uninitialized((size_t)triangleCount);
    for (int t = 0; t < triangleCount; ++t)
    {
        const Vector3f& a = vertices[(size_t)indices[(size_t)t * 3 + 0]];
        const Vector3f& b = vertices[(size_t)indices[(size_t)t * 3 + 1]];
        const Vector3f& c = vertices[(size_t)indices[(size_t)t * 3 + 2]];
        items[(size_t)t].min = Vector3f(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}));
        items[(size_t)t].max = Vector3f(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
        items[(size_t)t].i = t;
    }
    // The leaves are filled from this copy, because indices is emptied and rewritten in leaf
    // order.
    dynamic_array<int> source(indices);
    indices.clear();
    // At least one triangle per leaf is required: with 0, a single triangle would split into 0 and
    // 1 again and again, and the recursion would not end.
    Subdivide(items.data(), 0, triangleCount, std::max(trianglesPerLeaf, 1), source, indices, nodes);
    return true;
}
