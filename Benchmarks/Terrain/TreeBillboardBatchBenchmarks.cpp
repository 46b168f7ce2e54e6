// TreeBillboardBatch: 10,000 far legacy trees in 20 leaves of the spatial tree (20 columns of 500
// trees), every leaf's batch mesh made and its back-to-front indices built for a camera outside
// them, off both axes (the batches of the iteration before destroyed first), beside a plain loop writing the
// same 10,000 quads in the same 32-byte vertex format and the same index pattern from positions, sizes and
// colours prepared outside the timing. Goal: at most 1.3 times the plain loop.
// TreeBillboardBatch/PlainSortedBatch is that loop plus what the batch asks of every tree beyond it,
// done plainly: each leaf's back-to-front order (a key per tree and std::sort of key and slot
// pairs, the indices written in that order) and the mesh bounds of the trees' boxes. It shows how
// much of the gap is the work itself.
// TreeBillboardBatch/PlainOrderedBatch is the fair peer: all the work the batch does, written
// plainly. It reads the stored tree records through a per-prototype table (made each run from the
// prototypes and the atlas areas) and walks a flat copy of the spatial tree (boxes, split planes,
// tree lists) in the batch's order: each leaf's distance and frustum test and camera cell, its
// quads with the blended colours, its mesh bounds, its keys and a bucket sort of them, and its
// back-to-front indices, into buffers it keeps. The set-up checks it against Orvex for the timed
// view and for real frusta that cull by distance and by plane with the camera in each of the nine
// cells: the same leaves in the same order, with vertices, indices and bounds equal byte for byte.
// Goal: at most 1.3 times it.
#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void InstallMeshClass();

namespace
{
const Vector3f kSize(1000.0f, 100.0f, 1000.0f);
const int kColumns = 20;
const int kTreesPerColumn = 500;

struct Quad
{
    Vector3f position;
    UInt8 color[4];
    float u, halfSize;
    float offsetX, offsetY;
};

struct Fixture
{
    TerrainData* data = nullptr;
    TreeRenderer* renderer = nullptr;
    // The peer's inputs and output.
    std::vector<Vector3f> positions, stored;
    std::vector<float> widths, heights;
    std::vector<ColorRGBA32> colors;
    std::vector<Quad> vertices;
    std::vector<UInt16> indices;
};

const Plane kEverything[6] = {Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                              Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                              Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1)};
// Outside every leaf, off both axes, so that each leaf sorts its trees.
const Vector3f kCamera(-2000.0f, 0.0f, -2000.0f);

Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    // The rendering engine, for the imposter atlas's render texture and camera.
    StartTerrainRenderingBenchmarkEngine();
    TerrainData& data = NewBenchmarkTerrainData();
    fixture->data = &data;
    data.GetHeightmap().SetResolution(33);
    data.GetHeightmap().SetSize(kSize);
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetTreePrototypes().resize(1);
    TreeDatabase::Prototype record;
    record.treeType = TreeDatabase::kLegacyTree;
    record.bounds = AABB(Vector3f(0, 4, 0), Vector3f(2, 4, 2));
    record.SetSizesFromBounds();
    trees.GetPrototypes().assign(1, record);
    // Columns 49 m apart, 500 trees each at one x over 20 m of z: a split plane through a column
    // sends all of it back, so every column is one leaf.
    unsigned seed = 11;
    for (int c = 0; c < kColumns; ++c)
        for (int k = 0; k < kTreesPerColumn; ++k)
        {
            seed = seed * 1103515245u + 12345u;
            TreeInstance tree;
            tree.position =
                Vector3f(0.025f + 0.049f * c, 0.0f, 0.49f + 0.02f * (float)((seed >> 16) & 1023) / 1023.0f);
            tree.widthScale = 0.8f + 0.4f * (float)((seed >> 4) & 15) / 15.0f;
            tree.heightScale = tree.widthScale;
            // Varied colours, so that the ordered peer's check sees the blend's rounding.
            tree.color =
                ColorRGBA32((UInt8)(160 + ((seed >> 8) & 63)), (UInt8)(64 + ((seed >> 20) & 127)), 180, 255);
            tree.lightmapColor = ColorRGBA32(255, 241, 230, 255);
            trees.GetInstances().push_back(tree);
        }
    fixture->renderer = new TreeRenderer(trees, Vector3f(0, 0, 0));
    fixture->renderer->SetSquaredDistances(1e12f, 0.0f);
    std::vector<TreeBinaryTree*> leaves;
    std::vector<TreeBinaryTree*> stack{fixture->renderer->GetSpatialTree()};
    while (!stack.empty())
    {
        TreeBinaryTree* node = stack.back();
        stack.pop_back();
        if (node->IsLeaf())
            leaves.push_back(node);
        else
        {
            stack.push_back(node->front.get());
            stack.push_back(node->back.get());
        }
    }
    if (leaves.size() != (size_t)kColumns)
    {
        fprintf(stderr, "TreeBillboardBatch: %zu leaves, not %d\n", leaves.size(), kColumns);
        abort();
    }
    // Without an atlas area every u is 0 on both sides and a wrong u would go unseen.
    const ImposterRenderTexture* atlas = fixture->renderer->GetImposterRenderTexture();
    if (atlas == nullptr || atlas->GetAreas().empty() || !(atlas->GetAreas()[0].width > 0.0f))
    {
        fprintf(stderr, "TreeBillboardBatch: the imposter atlas has no area for the prototype\n");
        abort();
    }
    for (const TreeInstance& tree : trees.GetInstances())
    {
        fixture->positions.push_back(fixture->renderer->GetTreePosition(tree));
        fixture->stored.push_back(tree.position);
        fixture->widths.push_back(tree.widthScale);
        fixture->heights.push_back(tree.heightScale);
        fixture->colors.push_back(tree.color);
    }
    fixture->vertices.resize(trees.GetInstances().size() * 4);
    fixture->indices.resize(trees.GetInstances().size() * 6);
    return *fixture;
}

void BM_TreeBillboardBatchOrvex(benchmark::State& state)
{
    Fixture& f = GetFixture();
    dynamic_array<UInt32> billboards(kMemTempAlloc);
    for (auto _ : state)
    {
        f.renderer->CleanupBillboardMeshes();
        f.renderer->TraverseSpatialTree(kEverything, kCamera, billboards);
        if (f.renderer->GetRenderedBatches().size() != (size_t)kColumns)
            abort();
    }
    f.renderer->CleanupBillboardMeshes();
}
BENCHMARK(BM_TreeBillboardBatchOrvex)->Name("TreeBillboardBatch/Orvex")->Unit(benchmark::kMillisecond);

// Tree k's four corners as the plain loops write them; its half width.
// The two triangles of a quad whose corners start at base, in the batch's winding.
inline void WritePlainQuadIndices(UInt16* at, UInt16 base)
{
    at[0] = base;
    at[1] = (UInt16)(base + 1);
    at[2] = (UInt16)(base + 2);
    at[3] = (UInt16)(base + 2);
    at[4] = (UInt16)(base + 1);
    at[5] = (UInt16)(base + 3);
}

inline float WritePlainQuad(Fixture& f, const TreeDatabase::Prototype& record, float s, float pad, size_t k)
{
    const float w = f.widths[k], h = f.heights[k];
    const float halfWidth = 0.5f * w * record.treeWidth;
    const float bottom = -(record.treeHeight - record.treeVisibleHeight + pad) * h;
    const float top = (record.treeVisibleHeight + pad) * h;
    const float ox[4] = {-halfWidth, halfWidth, -halfWidth, halfWidth};
    const float oy[4] = {bottom, bottom, top, top};
    for (int v = 0; v < 4; ++v)
    {
        Quad& quad = f.vertices[k * 4 + v];
        quad.position = f.positions[k];
        std::memcpy(quad.color, &f.colors[k], 4);
        quad.u = (v & 1) != 0 ? 0.5f : 0.0f;
        quad.halfSize = (v < 2 ? -0.5f : 0.5f) * w * s;
        quad.offsetX = ox[v];
        quad.offsetY = oy[v];
    }
    return halfWidth;
}

void BM_TreeBillboardBatchPlainBatch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const TreeDatabase::Prototype& record = f.data->GetTreeDatabase().GetPrototypes()[0];
    const float s = std::max(record.treeWidth, record.treeHeight);
    const float pad = (s - record.treeHeight) * 0.5f;
    for (auto _ : state)
    {
        const size_t count = f.positions.size();
        for (size_t k = 0; k < count; ++k)
        {
            WritePlainQuad(f, record, s, pad, k);
            const UInt16 base = (UInt16)((k % 500) * 4);
            WritePlainQuadIndices(&f.indices[k * 6], base);
        }
        benchmark::DoNotOptimize(f.vertices.data());
        benchmark::DoNotOptimize(f.indices.data());
    }
}
BENCHMARK(BM_TreeBillboardBatchPlainBatch)
    ->Name("TreeBillboardBatch/PlainBatch")
    ->Unit(benchmark::kMillisecond);

void BM_TreeBillboardBatchPlainSortedBatch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const TreeDatabase::Prototype& record = f.data->GetTreeDatabase().GetPrototypes()[0];
    const float s = std::max(record.treeWidth, record.treeHeight);
    const float pad = (s - record.treeHeight) * 0.5f;
    const float lift = record.treeVisibleHeight - 0.5f * record.treeHeight;
    // The camera's cell for every leaf: the trees' direction towards it.
    const Vector3f direction(-1, 0, -1);
    std::vector<std::pair<float, UInt16>> order(kTreesPerColumn);
    for (auto _ : state)
    {
        const size_t count = f.positions.size();
        Vector3f lo(0, 0, 0), hi(0, 0, 0);
        for (size_t k = 0; k < count; ++k)
        {
            const float h = f.heights[k];
            const float halfWidth = WritePlainQuad(f, record, s, pad, k);
            const Vector3f& q = f.positions[k];
            const Vector3f centre(q.x, q.y + lift * h, q.z);
            const Vector3f extent(halfWidth, 0.5f * record.treeHeight * h, halfWidth);
            const Vector3f boxLo = centre - extent, boxHi = centre + extent;
            lo = k == 0 ? boxLo
                        : Vector3f(std::min(lo.x, boxLo.x), std::min(lo.y, boxLo.y), std::min(lo.z, boxLo.z));
            hi = k == 0 ? boxHi
                        : Vector3f(std::max(hi.x, boxHi.x), std::max(hi.y, boxHi.y), std::max(hi.z, boxHi.z));
        }
        for (size_t leaf = 0; leaf < (size_t)kColumns; ++leaf)
        {
            const size_t first = leaf * kTreesPerColumn;
            for (size_t j = 0; j < (size_t)kTreesPerColumn; ++j)
                order[j] = std::make_pair(Dot(f.stored[first + j], direction), (UInt16)j);
            std::sort(order.begin(), order.end());
            UInt16* at = &f.indices[first * 6];
            for (size_t j = 0; j < (size_t)kTreesPerColumn; ++j, at += 6)
            {
                const UInt16 base = (UInt16)(order[j].second * 4);
                WritePlainQuadIndices(at, base);
            }
        }
        benchmark::DoNotOptimize(f.vertices.data());
        benchmark::DoNotOptimize(f.indices.data());
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_TreeBillboardBatchPlainSortedBatch)
    ->Name("TreeBillboardBatch/PlainSortedBatch")
    ->Unit(benchmark::kMillisecond);
// The ordered peer reads the database's stored tree records and prototypes and the atlas areas
// themselves; of the spatial tree it keeps its own flat copy (boxes, split planes, tree lists).
struct OrderedBox
{
    float centre[3], extent[3];
};

// A leaf has no children (front = back = -1) and its trees at lists[first, first + count).
struct OrderedNode
{
    OrderedBox box;
    float plane[4];
    int front, back;
    size_t first, count;
};

struct OrderedView
{
    float planes[6][4];
    float camera[3];
    float sqrTreeDistance, sqrMeshDistance;
};

struct OrderedInput
{
    const std::vector<TreeInstance>* trees = nullptr;
    const std::vector<TreeDatabase::Prototype>* prototypes = nullptr;
    const std::vector<Rectf>* areas = nullptr;
    float size[3] = {0, 0, 0}, origin[3] = {0, 0, 0};
    std::vector<OrderedNode> nodes; // the root first
    std::vector<UInt32> lists;
};

// What every tree of a prototype shares before its own width and height scale it.
struct OrderedKind
{
    float u0, u1, halfSize, halfWidth, bottom, top, halfHeight, lift;
};

// A drawn leaf: its node, camera cell, bounds and where its trees start in vertices (4 a tree)
// and indices (6 a tree). Batches are in drawing order.
struct OrderedBatch
{
    int node, cell;
    size_t first;
    OrderedBox bounds;
};

struct OrderedOutput
{
    std::vector<OrderedBatch> batches;
    std::vector<Quad> vertices;
    std::vector<UInt16> indices;
    std::vector<OrderedKind> kinds;
    std::vector<int> stack;
    std::vector<UInt32> keys;
    std::vector<UInt64> entries, scratch;
    // Leaves passed over: beyond the tree range, within the mesh range, outside the frustum.
    size_t far = 0, near = 0, outside = 0;
};

inline UInt32 SortableBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Entries (key - lo) << 16 | slot sorted, so by key with equal keys in slot order: one counting
// pass deals them into buckets by the top bits of their spread (about half as many buckets as
// entries), then each bucket is finished by insertion, or by std::sort when crowded. The whole peer
// took 0.088 to 0.091 ms with it, 0.098 to 0.103 ms with an LSD radix sort (three passes of 6 or 7
// bits) and 0.246 to 0.253 ms with std::sort, in the same processes. Returns the buffer that holds
// the result.
UInt64* BucketSortSlots(const UInt32* keys, size_t count, UInt32 lo, UInt32 hi, UInt64* a, UInt64* b)
{
    int bits = 0;
    while (bits < 32 && ((hi - lo) >> bits) != 0)
        ++bits;
    for (size_t j = 0; j < count; ++j)
        a[j] = ((UInt64)(keys[j] - lo) << 16) | j;
    if (bits == 0)
        return a;
    int width = 1;
    while (width < 11 && ((size_t)2 << width) < count)
        ++width;
    width = std::min(width, bits);
    const int shift = 16 + bits - width;
    const size_t buckets = (size_t)1 << width;
    UInt32 starts[(1 << 11) + 1];
    std::memset(starts, 0, (buckets + 1) * sizeof(UInt32));
    for (size_t j = 0; j < count; ++j)
        ++starts[(a[j] >> shift) + 1];
    for (size_t v = 1; v <= buckets; ++v)
        starts[v] += starts[v - 1];
    // Dealing moves each bucket's start to the next one's.
    for (size_t j = 0; j < count; ++j)
        b[starts[a[j] >> shift]++] = a[j];
    size_t start = 0;
    for (size_t v = 0; v < buckets; ++v)
    {
        const size_t end = starts[v];
        if (end - start > 32)
            std::sort(b + start, b + end);
        else
            for (size_t i = start + 1; i < end; ++i)
            {
                const UInt64 entry = b[i];
                size_t at = i;
                for (; at > start && b[at - 1] > entry; --at)
                    b[at] = b[at - 1];
                b[at] = entry;
            }
        start = end;
    }
    return b;
}

const float kOrderedDirections[9][3] = {{-1, 0, 1}, {0, 0, 1},   {1, 0, 1},  {-1, 0, 0}, {0, 0, 0},
                                        {1, 0, 0},  {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}};

// One leaf's quads, bounds and back-to-front indices, written at its batch's place.
void WriteOrderedBatch(const OrderedInput& in, const OrderedNode& leaf, OrderedBatch& batch,
                       OrderedOutput& out)
{
    const std::vector<TreeInstance>& trees = *in.trees;
    const OrderedKind* kinds = out.kinds.data();
    const size_t missing = out.kinds.size() - 1;
    const UInt32* list = &in.lists[leaf.first];
    const size_t count = leaf.count;
    const float* dir = kOrderedDirections[batch.cell];
    Quad* quads = &out.vertices[batch.first * 4];
    UInt32* keys = out.keys.data();
    UInt32 keyLo = 0xFFFFFFFFu, keyHi = 0;
    float loX = FLT_MAX, loY = FLT_MAX, loZ = FLT_MAX, hiX = -FLT_MAX, hiY = -FLT_MAX, hiZ = -FLT_MAX;
    OrderedBox first{{0, 0, 0}, {0, 0, 0}};
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance& t = trees[list[k]];
        const OrderedKind& kind = kinds[(size_t)t.index < missing ? (size_t)t.index : missing];
        const float q[3] = {t.position.x * in.size[0] + in.origin[0],
                            t.position.y * in.size[1] + in.origin[1],
                            t.position.z * in.size[2] + in.origin[2]};
        const UInt8 rgba[4] = {(UInt8)((t.color.r * t.lightmapColor.r + 127) / 255),
                               (UInt8)((t.color.g * t.lightmapColor.g + 127) / 255),
                               (UInt8)((t.color.b * t.lightmapColor.b + 127) / 255),
                               (UInt8)((t.color.a * t.lightmapColor.a + 127) / 255)};
        const float w = t.widthScale, h = t.heightScale;
        const float hs = w * kind.halfSize, hw = w * kind.halfWidth;
        const float b = h * kind.bottom, tp = h * kind.top;
        const float corner[4][4] = {
            {kind.u0, -hs, -hw, b}, {kind.u1, -hs, hw, b}, {kind.u0, hs, -hw, tp}, {kind.u1, hs, hw, tp}};
        for (int v = 0; v < 4; ++v)
        {
            Quad& quad = quads[k * 4 + v];
            quad.position = Vector3f(q[0], q[1], q[2]);
            std::memcpy(quad.color, rgba, 4);
            quad.u = corner[v][0];
            quad.halfSize = corner[v][1];
            quad.offsetX = corner[v][2];
            quad.offsetY = corner[v][3];
        }
        const float centreY = q[1] + h * kind.lift, extentY = h * kind.halfHeight;
        if (k == 0)
            first = OrderedBox{{q[0], centreY, q[2]}, {hw, extentY, hw}};
        loX = std::min(loX, q[0] - hw);
        loY = std::min(loY, centreY - extentY);
        loZ = std::min(loZ, q[2] - hw);
        hiX = std::max(hiX, q[0] + hw);
        hiY = std::max(hiY, centreY + extentY);
        hiZ = std::max(hiZ, q[2] + hw);
        // The back-to-front key: the stored position along the direction to the camera.
        const UInt32 key =
            SortableBits(t.position.x * dir[0] + t.position.y * dir[1] + t.position.z * dir[2]);
        keys[k] = key;
        keyLo = std::min(keyLo, key);
        keyHi = std::max(keyHi, key);
    }
    // One tree's box as it is (its corners' mean need not give back its centre).
    if (count == 1)
        batch.bounds = first;
    else
        batch.bounds = OrderedBox{{(loX + hiX) * 0.5f, (loY + hiY) * 0.5f, (loZ + hiZ) * 0.5f},
                                  {(hiX - loX) * 0.5f, (hiY - loY) * 0.5f, (hiZ - loZ) * 0.5f}};

    // The camera over the leaf (cell 4) keeps the trees' order.
    UInt16* at = &out.indices[batch.first * 6];
    const UInt64* order =
        batch.cell != 4 ? BucketSortSlots(keys, count, keyLo, keyHi, out.entries.data(), out.scratch.data())
                        : nullptr;
    for (size_t k = 0; k < count; ++k, at += 6)
    {
        const UInt16 base = (UInt16)((order != nullptr ? (size_t)(order[k] & 0xFFFF) : k) * 4);
        WritePlainQuadIndices(at, base);
    }
}

void RunOrderedPeer(const OrderedInput& in, const OrderedView& view, OrderedOutput& out)
{
    // The per-prototype table, and an all-zero last entry for trees without a prototype.
    const std::vector<TreeDatabase::Prototype>& prototypes = *in.prototypes;
    out.kinds.resize(prototypes.size() + 1);
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const TreeDatabase::Prototype& record = prototypes[i];
        const Rectf r = i < in.areas->size() ? (*in.areas)[i] : Rectf(0, 0, 0, 0);
        const float side = std::max(record.treeWidth, record.treeHeight);
        const float pad = (side - record.treeHeight) * 0.5f;
        out.kinds[i] = OrderedKind{r.x,
                                   r.x + r.width,
                                   0.5f * side,
                                   0.5f * record.treeWidth,
                                   -(record.treeHeight - record.treeVisibleHeight + pad),
                                   record.treeVisibleHeight + pad,
                                   0.5f * record.treeHeight,
                                   record.treeVisibleHeight - 0.5f * record.treeHeight};
    }
    out.kinds.back() = OrderedKind{0, 0, 0, 0, 0, 0, 0, 0};
    out.batches.clear();
    out.far = out.near = out.outside = 0;
    size_t written = 0;
    const float* p = view.camera;
    // Depth first, the camera's side of each split plane's far half first, as the batch draws.
    out.stack.assign(1, 0);
    while (!out.stack.empty())
    {
        const int index = out.stack.back();
        out.stack.pop_back();
        const OrderedNode& node = in.nodes[(size_t)index];
        const OrderedBox& box = node.box;
        const float dx = std::max(std::fabs(p[0] - box.centre[0]) - box.extent[0], 0.0f);
        const float dz = std::max(std::fabs(p[2] - box.centre[2]) - box.extent[2], 0.0f);
        const float d = dx * dx + dz * dz;
        if (d > view.sqrTreeDistance)
        {
            ++out.far;
            continue;
        }
        if (node.front >= 0 || node.back >= 0)
        {
            const float* s = node.plane;
            const bool backFirst = s[0] * p[0] + s[1] * p[1] + s[2] * p[2] + s[3] > 0;
            const int later = backFirst ? node.front : node.back, sooner = backFirst ? node.back : node.front;
            if (later >= 0)
                out.stack.push_back(later);
            if (sooner >= 0)
                out.stack.push_back(sooner);
            continue;
        }
        // Within the mesh range the trees are drawn one by one.
        if (d <= view.sqrMeshDistance)
        {
            ++out.near;
            continue;
        }
        bool inside = true;
        for (int i = 0; i < 6 && inside; ++i)
        {
            const float* n = view.planes[i];
            const float dist = n[0] * box.centre[0] + n[1] * box.centre[1] + n[2] * box.centre[2] + n[3];
            const float radius = std::fabs(n[0]) * box.extent[0] + std::fabs(n[1]) * box.extent[1] +
                                 std::fabs(n[2]) * box.extent[2];
            inside = dist + radius >= 0.0f;
        }
        if (!inside)
        {
            ++out.outside;
            continue;
        }
        const int cellX = p[0] > box.centre[0] + box.extent[0]   ? 2
                          : p[0] > box.centre[0] - box.extent[0] ? 1
                                                                 : 0;
        const int cellZ = p[2] > box.centre[2] + box.extent[2]   ? 0
                          : p[2] > box.centre[2] - box.extent[2] ? 3
                                                                 : 6;
        out.batches.push_back(OrderedBatch{index, cellX + cellZ, written, {}});
        WriteOrderedBatch(in, node, out.batches.back(), out);
        written += node.count;
    }
}

OrderedInput MakeOrderedInput(const Fixture& f)
{
    OrderedInput in;
    const TreeDatabase& trees = f.data->GetTreeDatabase();
    in.trees = &trees.GetInstances();
    in.prototypes = &trees.GetPrototypes();
    in.areas = &f.renderer->GetImposterRenderTexture()->GetAreas();
    for (int a = 0; a < 3; ++a)
    {
        in.size[a] = kSize[a];
        in.origin[a] = 0.0f;
    }
    // The spatial tree flattened, each node's children after it.
    std::vector<std::pair<const TreeBinaryTree*, int>> pending{{f.renderer->GetSpatialTree(), -1}};
    std::vector<bool> isFront{false};
    while (!pending.empty())
    {
        const TreeBinaryTree* node = pending.back().first;
        const int parent = pending.back().second;
        const bool front = isFront.back();
        pending.pop_back();
        isFront.pop_back();
        const int index = (int)in.nodes.size();
        if (parent >= 0)
            (front ? in.nodes[(size_t)parent].front : in.nodes[(size_t)parent].back) = index;
        const Vector3f c = node->bounds.GetCenter(), e = node->bounds.GetExtent();
        const Plane& s = node->splitPlane;
        in.nodes.push_back(OrderedNode{{{c.x, c.y, c.z}, {e.x, e.y, e.z}},
                                       {s.normal.x, s.normal.y, s.normal.z, s.distance},
                                       -1,
                                       -1,
                                       in.lists.size(),
                                       node->IsLeaf() ? node->instances.size() : 0});
        if (node->IsLeaf())
            in.lists.insert(in.lists.end(), node->instances.begin(), node->instances.end());
        for (const TreeBinaryTree* child : {node->front.get(), node->back.get()})
            if (child != nullptr)
            {
                pending.emplace_back(child, index);
                isFront.push_back(child == node->front.get());
            }
    }
    return in;
}

// The peer's copy of a view: six planes, the camera and the two squared distances.
OrderedView ViewOf(const Plane (&planes)[6], const Vector3f& camera, float sqrTreeDistance,
                   float sqrMeshDistance)
{
    OrderedView view;
    for (int i = 0; i < 6; ++i)
    {
        view.planes[i][0] = planes[i].normal.x;
        view.planes[i][1] = planes[i].normal.y;
        view.planes[i][2] = planes[i].normal.z;
        view.planes[i][3] = planes[i].distance;
    }
    for (int a = 0; a < 3; ++a)
        view.camera[a] = camera[a];
    view.sqrTreeDistance = sqrTreeDistance;
    view.sqrMeshDistance = sqrMeshDistance;
    return view;
}

// Six planes of a camera at p looking along the horizontal direction (fx, fz), whose half angles
// are the given horizontal and vertical ones, from 0.3 m to farPlane.
OrderedView MakeOrderedView(const Vector3f& p, float fx, float fz, float halfAcross, float halfUp,
                            float farPlane, float treeDistance, float sqrMeshDistance)
{
    const float length = std::sqrt(fx * fx + fz * fz);
    const Vector3f f(fx / length, 0.0f, fz / length), r(f.z, 0.0f, -f.x), up(0.0f, 1.0f, 0.0f);
    const float sa = std::sin(halfAcross), ca = std::cos(halfAcross);
    const float sb = std::sin(halfUp), cb = std::cos(halfUp);
    Plane planes[6];
    planes[0].SetNormalAndPosition(f * sa + r * ca, p);
    planes[1].SetNormalAndPosition(f * sa - r * ca, p);
    planes[2].SetNormalAndPosition(f * sb + up * cb, p);
    planes[3].SetNormalAndPosition(f * sb - up * cb, p);
    planes[4].SetNormalAndPosition(f, p + f * 0.3f);
    planes[5].SetNormalAndPosition(-f, p + f * farPlane);
    return ViewOf(planes, p, treeDistance * treeDistance, sqrMeshDistance);
}

// The timed view: every plane passes every box, every leaf in range, the camera outside them all.
OrderedView MakeTimedView()
{
    return ViewOf(kEverything, kCamera, 1e12f, 0.0f);
}

OrderedOutput MakeOrderedOutput(const OrderedInput& in)
{
    OrderedOutput out;
    size_t largest = 0;
    for (const OrderedNode& node : in.nodes)
        largest = std::max(largest, node.count);
    out.vertices.resize(in.lists.size() * 4);
    out.indices.resize(in.lists.size() * 6);
    out.keys.resize(largest);
    out.entries.resize(largest);
    out.scratch.resize(largest);
    return out;
}

[[noreturn]] void OrderedMismatch(const char* view, size_t batch, const char* what)
{
    fprintf(stderr, "TreeBillboardBatch/PlainOrderedBatch: %s view, batch %zu: %s differ from Orvex's\n",
            view, batch, what);
    abort();
}

// One Orvex traversal beside one run of the peer for a view: the same leaves drawn in the same
// order, each in the same camera cell and with the same bytes. Returns the cells drawn, a bit each.
unsigned CheckOrderedView(Fixture& f, const OrderedInput& in, OrderedOutput& out, const char* name,
                          const OrderedView& view)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] =
            Plane(Vector3f(view.planes[i][0], view.planes[i][1], view.planes[i][2]), view.planes[i][3]);
    dynamic_array<UInt32> billboards(kMemTempAlloc);
    f.renderer->SetSquaredDistances(view.sqrTreeDistance, view.sqrMeshDistance);
    f.renderer->CleanupBillboardMeshes();
    f.renderer->TraverseSpatialTree(planes, Vector3f(view.camera[0], view.camera[1], view.camera[2]),
                                    billboards);
    RunOrderedPeer(in, view, out);
    // The node each of the peer's nodes copies, in the same flattening.
    std::vector<const TreeBinaryTree*> nodes{f.renderer->GetSpatialTree()};
    for (size_t i = 0; i < in.nodes.size(); ++i)
        for (int child : {in.nodes[i].front, in.nodes[i].back})
            if (child >= 0)
            {
                nodes.resize(std::max(nodes.size(), (size_t)child + 1));
                nodes[(size_t)child] =
                    child == in.nodes[i].front ? nodes[i]->front.get() : nodes[i]->back.get();
            }
    const dynamic_array<TreeBinaryTree*>& batches = f.renderer->GetRenderedBatches();
    if (batches.size() != out.batches.size())
        OrderedMismatch(name, batches.size(), "the number of leaves drawn");
    unsigned cells = 0;
    for (size_t i = 0; i < batches.size(); ++i)
    {
        const OrderedBatch& batch = out.batches[i];
        const TreeBinaryTree* node = batches[i];
        if (node != nodes[(size_t)batch.node] || node->batchMeshes.size() != 1)
            OrderedMismatch(name, i, "the leaves drawn");
        if (node->sortDirection != batch.cell)
            OrderedMismatch(name, i, "the camera cells");
        cells |= 1u << batch.cell;
        const Mesh& mesh = *node->batchMeshes[0];
        const size_t count = in.nodes[(size_t)batch.node].count;
        const VertexData& data = mesh.GetVertexData();
        if (mesh.GetVertexColorsSwizzled() || mesh.GetVertexCount() != count * 4 ||
            data.GetChannelStride(kShaderChannelVertex) != (int)sizeof(Quad) ||
            std::memcmp(data.GetDataPtr(), &out.vertices[batch.first * 4], count * 4 * sizeof(Quad)) != 0)
            OrderedMismatch(name, i, "the vertices");
        if (mesh.GetSubMeshCount() != 1 || mesh.GetSubMesh(0).indexCount != count * 6 ||
            std::memcmp(mesh.GetSubMeshBuffer16(0), &out.indices[batch.first * 6], count * 6 * 2) != 0)
            OrderedMismatch(name, i, "the indices");
        const AABB& bounds = mesh.GetBounds();
        const float theirs[6] = {bounds.GetCenter().x, bounds.GetCenter().y, bounds.GetCenter().z,
                                 bounds.GetExtent().x, bounds.GetExtent().y, bounds.GetExtent().z};
        if (std::memcmp(theirs, batch.bounds.centre, 12) != 0 ||
            std::memcmp(theirs + 3, batch.bounds.extent, 12) != 0)
            OrderedMismatch(name, i, "the bounds");
    }
    f.renderer->CleanupBillboardMeshes();
    return cells;
}

// The timed view, then views with real frusta whose distances and planes pass over some leaves and
// whose cameras stand in every cell around the columns (x 25 + 49 c m, z 488 to 512 m): below them
// (cells 6 to 8), above (0 to 2), among them (3 to 5; over column 10 only with no mesh range), and
// off to a side with near leaves in the mesh range and far ones beyond the far plane. The first
// three stand off column 10's centre, within its box, so that a cell formula without the extent fails.
void CheckOrderedPeer(Fixture& f, const OrderedInput& in, OrderedOutput& out)
{
    const float degree = 3.14159265f / 180.0f;
    struct Named
    {
        const char* name;
        OrderedView view;
    };
    const Named views[] = {
        {"timed", MakeTimedView()},
        {"below", MakeOrderedView(Vector3f(516, 4, 300), 0, 1, 60 * degree, 30 * degree, 2000, 250, 0)},
        {"above", MakeOrderedView(Vector3f(516, 4, 700), 0, -1, 60 * degree, 30 * degree, 2000, 250, 0)},
        {"among", MakeOrderedView(Vector3f(516, 4, 500), 0, 1, 80 * degree, 30 * degree, 2000, 300, -1)},
        {"aside",
         MakeOrderedView(Vector3f(300, 4, 300), 1, 1, 50 * degree, 30 * degree, 400, 500, 250 * 250)},
    };
    unsigned cells = 0;
    size_t near = 0, byDistance = 0, byFrustum = 0;
    for (const Named& named : views)
    {
        cells |= CheckOrderedView(f, in, out, named.name, named.view);
        const size_t drawn = out.batches.size();
        near += out.near;
        // What each test culls alone: the leaves drawn without it and not with it.
        OrderedView without = named.view;
        without.sqrTreeDistance = FLT_MAX;
        RunOrderedPeer(in, without, out);
        byDistance += out.batches.size() - drawn;
        without = named.view;
        std::memcpy(without.planes, MakeTimedView().planes, sizeof(without.planes));
        RunOrderedPeer(in, without, out);
        byFrustum += out.batches.size() - drawn;
    }
    // Else the views stopped testing what they are for.
    if (cells != 0x1FFu || near == 0 || byDistance == 0 || byFrustum == 0)
    {
        fprintf(stderr,
                "TreeBillboardBatch/PlainOrderedBatch: the views drew cells %03x; %zu leaves were near, %zu "
                "culled by distance alone and %zu by the frustum alone\n",
                cells, near, byDistance, byFrustum);
        abort();
    }
    f.renderer->SetSquaredDistances(1e12f, 0.0f);
}

void BM_TreeBillboardBatchPlainOrderedBatch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const OrderedInput in = MakeOrderedInput(f);
    OrderedOutput out = MakeOrderedOutput(in);
    CheckOrderedPeer(f, in, out);
    const OrderedView view = MakeTimedView();
    for (auto _ : state)
    {
        RunOrderedPeer(in, view, out);
        benchmark::DoNotOptimize(out.vertices.data());
        benchmark::DoNotOptimize(out.indices.data());
        benchmark::DoNotOptimize(out.batches.data());
    }
}
BENCHMARK(BM_TreeBillboardBatchPlainOrderedBatch)
    ->Name("TreeBillboardBatch/PlainOrderedBatch")
    ->Unit(benchmark::kMillisecond);
} // namespace
