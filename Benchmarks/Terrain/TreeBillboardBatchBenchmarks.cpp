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
// plainly from the same inputs (the trees' stored records, one prototype, the atlas rectangle and
// the leaves' tree lists and boxes): each leaf's distance and frustum test and camera cell, its
// quads with the blended colours, its mesh bounds, its keys and a bucket sort of them, and its
// back-to-front indices, into buffers it keeps. The set-up checks its vertices, indices and bounds
// equal, byte for byte, to the batch meshes of one Orvex traversal. Goal: at most 1.3 times it.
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
    // The leaves as the spatial tree holds them, for the ordered peer.
    std::vector<const TreeBinaryTree*> leaves;
    std::vector<std::vector<UInt32>> leafTrees;
    std::vector<AABB> leafBounds;
    Rectf area = Rectf(0, 0, 0, 0);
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
    StartTerrainBenchmarkEngine();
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
    for (const TreeBinaryTree* leaf : leaves)
    {
        fixture->leaves.push_back(leaf);
        fixture->leafTrees.emplace_back(leaf->instances.begin(), leaf->instances.end());
        fixture->leafBounds.push_back(leaf->bounds);
    }
    if (const ImposterRenderTexture* atlas = fixture->renderer->GetImposterRenderTexture())
        if (!atlas->GetAreas().empty())
            fixture->area = atlas->GetAreas()[0];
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
// The ordered peer's inputs, in records of its own: what it reads of each tree, of the one
// prototype and of each leaf.
struct OrderedTree
{
    float x, y, z; // stored position, 0 to 1 across the terrain
    float width, height;
    UInt8 color[4], light[4];
};

struct OrderedBox
{
    float centre[3], extent[3];
};

struct OrderedInput
{
    std::vector<OrderedTree> trees;
    float treeWidth = 0, treeHeight = 0, visibleHeight = 0;
    float u0 = 0, u1 = 0;
    float size[3] = {0, 0, 0}, origin[3] = {0, 0, 0};
    std::vector<std::vector<UInt32>> leaves;
    std::vector<OrderedBox> leafBoxes;
    float planes[6][4];
    float camera[3] = {0, 0, 0};
    float sqrTreeDistance = 0, sqrMeshDistance = 0;
};

// Each leaf's run starts at first[leaf] trees into vertices (4 a tree) and indices (6 a tree).
struct OrderedOutput
{
    std::vector<size_t> first;
    std::vector<Quad> vertices;
    std::vector<UInt16> indices;
    std::vector<OrderedBox> bounds;
    std::vector<UInt8> drawn;
    std::vector<UInt32> keys;
    std::vector<UInt64> entries, scratch;
};

inline UInt32 SortableBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Entries (key - lo) << 16 | slot sorted, so by key with equal keys in slot order: one counting
// pass deals them into buckets by the top bits of their spread (about half as many buckets as
// entries), then each bucket is finished by insertion, or by std::sort when crowded. This beat an
// LSD radix sort (three passes of 7 bits here). Returns the buffer that holds the result.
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

void RunOrderedPeer(const OrderedInput& in, OrderedOutput& out)
{
    const float side = std::max(in.treeWidth, in.treeHeight);
    const float pad = (side - in.treeHeight) * 0.5f;
    const float halfSize = 0.5f * side, halfWidth = 0.5f * in.treeWidth;
    const float bottom = -(in.treeHeight - in.visibleHeight + pad), top = in.visibleHeight + pad;
    const float halfHeight = 0.5f * in.treeHeight, lift = in.visibleHeight - 0.5f * in.treeHeight;
    const float* p = in.camera;
    for (size_t leaf = 0; leaf < in.leaves.size(); ++leaf)
    {
        const OrderedBox& box = in.leafBoxes[leaf];
        out.drawn[leaf] = 0;
        const float dx = std::max(std::fabs(p[0] - box.centre[0]) - box.extent[0], 0.0f);
        const float dz = std::max(std::fabs(p[2] - box.centre[2]) - box.extent[2], 0.0f);
        const float d = dx * dx + dz * dz;
        // Beyond the tree range nothing; within the mesh range the trees are drawn one by one.
        if (d > in.sqrTreeDistance || d <= in.sqrMeshDistance)
            continue;
        bool inside = true;
        for (int i = 0; i < 6 && inside; ++i)
        {
            const float* n = in.planes[i];
            const float dist = n[0] * box.centre[0] + n[1] * box.centre[1] + n[2] * box.centre[2] + n[3];
            const float radius = std::fabs(n[0]) * box.extent[0] + std::fabs(n[1]) * box.extent[1] +
                                 std::fabs(n[2]) * box.extent[2];
            inside = dist + radius >= 0.0f;
        }
        if (!inside)
            continue;
        out.drawn[leaf] = 1;
        const int cellX = p[0] > box.centre[0] + box.extent[0]   ? 2
                          : p[0] > box.centre[0] - box.extent[0] ? 1
                                                                 : 0;
        const int cellZ = p[2] > box.centre[2] + box.extent[2]   ? 0
                          : p[2] > box.centre[2] - box.extent[2] ? 3
                                                                 : 6;
        const int cell = cellX + cellZ;

        const std::vector<UInt32>& list = in.leaves[leaf];
        const size_t count = list.size();
        const float* dir = kOrderedDirections[cell];
        Quad* quads = &out.vertices[out.first[leaf] * 4];
        UInt32* keys = out.keys.data();
        UInt32 keyLo = 0xFFFFFFFFu, keyHi = 0;
        float loX = FLT_MAX, loY = FLT_MAX, loZ = FLT_MAX, hiX = -FLT_MAX, hiY = -FLT_MAX, hiZ = -FLT_MAX;
        OrderedBox first{{0, 0, 0}, {0, 0, 0}};
        for (size_t k = 0; k < count; ++k)
        {
            const OrderedTree& t = in.trees[list[k]];
            const float q[3] = {t.x * in.size[0] + in.origin[0], t.y * in.size[1] + in.origin[1],
                                t.z * in.size[2] + in.origin[2]};
            UInt8 rgba[4];
            for (int c = 0; c < 4; ++c)
                rgba[c] = (UInt8)((t.color[c] * t.light[c] + 127) / 255);
            const float hs = t.width * halfSize, hw = t.width * halfWidth;
            const float b = t.height * bottom, tp = t.height * top;
            const float corner[4][4] = {
                {in.u0, -hs, -hw, b}, {in.u1, -hs, hw, b}, {in.u0, hs, -hw, tp}, {in.u1, hs, hw, tp}};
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
            const float centreY = q[1] + t.height * lift, extentY = t.height * halfHeight;
            if (k == 0)
                first = OrderedBox{{q[0], centreY, q[2]}, {hw, extentY, hw}};
            loX = std::min(loX, q[0] - hw);
            loY = std::min(loY, centreY - extentY);
            loZ = std::min(loZ, q[2] - hw);
            hiX = std::max(hiX, q[0] + hw);
            hiY = std::max(hiY, centreY + extentY);
            hiZ = std::max(hiZ, q[2] + hw);
            // The back-to-front key: the stored position along the direction to the camera.
            const UInt32 key = SortableBits(t.x * dir[0] + t.y * dir[1] + t.z * dir[2]);
            keys[k] = key;
            keyLo = std::min(keyLo, key);
            keyHi = std::max(keyHi, key);
        }
        // One tree's box as it is (its corners' mean need not give back its centre).
        OrderedBox& bounds = out.bounds[leaf];
        if (count == 1)
            bounds = first;
        else
            bounds = OrderedBox{{(loX + hiX) * 0.5f, (loY + hiY) * 0.5f, (loZ + hiZ) * 0.5f},
                                {(hiX - loX) * 0.5f, (hiY - loY) * 0.5f, (hiZ - loZ) * 0.5f}};

        // The camera over the leaf (cell 4) keeps the trees' order.
        UInt16* at = &out.indices[out.first[leaf] * 6];
        const UInt64* order =
            cell != 4 ? BucketSortSlots(keys, count, keyLo, keyHi, out.entries.data(), out.scratch.data())
                      : nullptr;
        for (size_t k = 0; k < count; ++k, at += 6)
        {
            const UInt16 base = (UInt16)((order != nullptr ? (size_t)(order[k] & 0xFFFF) : k) * 4);
            WritePlainQuadIndices(at, base);
        }
    }
}

OrderedInput MakeOrderedInput(const Fixture& f)
{
    OrderedInput in;
    for (const TreeInstance& tree : f.data->GetTreeDatabase().GetInstances())
    {
        OrderedTree t{
            tree.position.x, tree.position.y, tree.position.z, tree.widthScale, tree.heightScale, {}, {}};
        std::memcpy(t.color, &tree.color, 4);
        std::memcpy(t.light, &tree.lightmapColor, 4);
        in.trees.push_back(t);
    }
    const TreeDatabase::Prototype& record = f.data->GetTreeDatabase().GetPrototypes()[0];
    in.treeWidth = record.treeWidth;
    in.treeHeight = record.treeHeight;
    in.visibleHeight = record.treeVisibleHeight;
    in.u0 = f.area.x;
    in.u1 = f.area.x + f.area.width;
    for (int a = 0; a < 3; ++a)
    {
        in.size[a] = kSize[a];
        in.origin[a] = 0.0f;
    }
    in.leaves = f.leafTrees;
    for (const AABB& box : f.leafBounds)
        in.leafBoxes.push_back(OrderedBox{{box.GetCenter().x, box.GetCenter().y, box.GetCenter().z},
                                          {box.GetExtent().x, box.GetExtent().y, box.GetExtent().z}});
    for (int i = 0; i < 6; ++i)
    {
        in.planes[i][0] = kEverything[i].normal.x;
        in.planes[i][1] = kEverything[i].normal.y;
        in.planes[i][2] = kEverything[i].normal.z;
        in.planes[i][3] = kEverything[i].distance;
    }
    for (int a = 0; a < 3; ++a)
        in.camera[a] = kCamera[a];
    in.sqrTreeDistance = 1e12f;
    in.sqrMeshDistance = 0.0f;
    return in;
}

OrderedOutput MakeOrderedOutput(const OrderedInput& in)
{
    OrderedOutput out;
    size_t total = 0, largest = 0;
    for (const std::vector<UInt32>& list : in.leaves)
    {
        out.first.push_back(total);
        total += list.size();
        largest = std::max(largest, list.size());
    }
    out.vertices.resize(total * 4);
    out.indices.resize(total * 6);
    out.bounds.resize(in.leaves.size());
    out.drawn.resize(in.leaves.size());
    out.keys.resize(largest);
    out.entries.resize(largest);
    out.scratch.resize(largest);
    return out;
}

[[noreturn]] void OrderedMismatch(size_t leaf, const char* what)
{
    fprintf(stderr, "TreeBillboardBatch/PlainOrderedBatch: leaf %zu: %s differ from Orvex's\n", leaf, what);
    abort();
}

// One Orvex traversal beside one run of the peer: the same leaves drawn, each with the same bytes.
void CheckOrderedPeer(Fixture& f, const OrderedInput& in, OrderedOutput& out)
{
    dynamic_array<UInt32> billboards(kMemTempAlloc);
    f.renderer->CleanupBillboardMeshes();
    f.renderer->TraverseSpatialTree(kEverything, kCamera, billboards);
    RunOrderedPeer(in, out);
    const dynamic_array<TreeBinaryTree*>& batches = f.renderer->GetRenderedBatches();
    size_t drawn = 0;
    for (UInt8 d : out.drawn)
        drawn += d;
    if (drawn != batches.size() || drawn != (size_t)kColumns)
        OrderedMismatch(0, "the leaves drawn");
    for (const TreeBinaryTree* node : batches)
    {
        const size_t leaf = (size_t)(std::find(f.leaves.begin(), f.leaves.end(), node) - f.leaves.begin());
        if (leaf == f.leaves.size() || out.drawn[leaf] == 0 || node->batchMeshes.size() != 1)
            OrderedMismatch(leaf, "the leaves drawn");
        const Mesh& mesh = *node->batchMeshes[0];
        const size_t count = in.leaves[leaf].size();
        const VertexData& data = mesh.GetVertexData();
        if (mesh.GetVertexColorsSwizzled() || mesh.GetVertexCount() != count * 4 ||
            data.GetChannelStride(kShaderChannelVertex) != (int)sizeof(Quad) ||
            std::memcmp(data.GetDataPtr(), &out.vertices[out.first[leaf] * 4], count * 4 * sizeof(Quad)) != 0)
            OrderedMismatch(leaf, "the vertices");
        if (mesh.GetSubMeshCount() != 1 || mesh.GetSubMesh(0).indexCount != count * 6 ||
            std::memcmp(mesh.GetSubMeshBuffer16(0), &out.indices[out.first[leaf] * 6], count * 6 * 2) != 0)
            OrderedMismatch(leaf, "the indices");
        const OrderedBox& box = out.bounds[leaf];
        const AABB& bounds = mesh.GetBounds();
        const float theirs[6] = {bounds.GetCenter().x, bounds.GetCenter().y, bounds.GetCenter().z,
                                 bounds.GetExtent().x, bounds.GetExtent().y, bounds.GetExtent().z};
        if (std::memcmp(theirs, box.centre, 12) != 0 || std::memcmp(theirs + 3, box.extent, 12) != 0)
            OrderedMismatch(leaf, "the bounds");
    }
    f.renderer->CleanupBillboardMeshes();
}

void BM_TreeBillboardBatchPlainOrderedBatch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const OrderedInput in = MakeOrderedInput(f);
    OrderedOutput out = MakeOrderedOutput(in);
    CheckOrderedPeer(f, in, out);
    for (auto _ : state)
    {
        RunOrderedPeer(in, out);
        benchmark::DoNotOptimize(out.vertices.data());
        benchmark::DoNotOptimize(out.indices.data());
        benchmark::DoNotOptimize(out.bounds.data());
    }
}
BENCHMARK(BM_TreeBillboardBatchPlainOrderedBatch)
    ->Name("TreeBillboardBatch/PlainOrderedBatch")
    ->Unit(benchmark::kMillisecond);
} // namespace
