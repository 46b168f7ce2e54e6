// TreeBillboardBatch: 10,000 far legacy trees in 20 leaves of the spatial tree (20 columns of 500
// trees), every leaf's batch mesh made and its back-to-front indices built for a camera outside
// them, off both axes (the batches of the iteration before destroyed first), beside a plain loop writing the
// same 10,000 quads in the same 32-byte vertex format and the same index pattern from positions, sizes and
// colours prepared outside the timing. Goal: at most 1.3 times the plain loop.
// TreeBillboardBatch/PlainSortedBatch is that loop plus what the batch asks of every tree beyond it,
// done plainly: each leaf's back-to-front order (a key per tree and std::sort of key and slot
// pairs, the indices written in that order) and the mesh bounds of the trees' boxes. It shows how
// much of the gap is the work itself.
#include "Benchmarks/Terrain/TerrainBenchmarkEngine.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
            tree.color = ColorRGBA32(200, 220, 180, 255);
            tree.lightmapColor = ColorRGBA32(255, 240, 230, 255);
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
} // namespace
