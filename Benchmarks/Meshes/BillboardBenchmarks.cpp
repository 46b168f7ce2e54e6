// The billboard batch writer beside a plain copy of the same vertex and index bytes: every vertex
// is assembled from its shape's outline and its instance's eight words.

#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardBatchManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Times TransformBillboards against memcpy over output buffers of the same size. A fixture
// prepares the quad shapes, the packed instance words, the outputs and the copy's sources before
// any timing starts. Each benchmark builds its own fixture and overwrites the same outputs on
// every pass, so allocation stays outside the timed loops.
const int kBillboardInstances = 20000;
const int kBillboardShapes = 4;

struct BillboardTransformFixture
{
    std::vector<Billboard> shapes;
    const Billboard* shapePointers[kBillboardShapes];
    std::vector<UInt32> words;
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    // The copy's source: bytes of the same size as the written vertices and indices.
    std::vector<UInt8> sourceVertices;
    std::vector<UInt16> sourceIndices;

    BillboardTransformFixture()
    {
        shapes.reserve(kBillboardShapes);
        for (int s = 0; s < kBillboardShapes; ++s)
        {
            shapes.emplace_back(kMemDefault);
            Billboard& shape = shapes.back();
            const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
            shape.vertices.assign(corners, corners + 4);
            const UInt16 quad[6] = {0, 1, 2, 0, 2, 3};
            shape.indices.assign(quad, quad + 6);
        }
        // The addresses are taken only once the vector has its final size, because growth could
        // move the shapes and leave these pointers dangling.
        for (int s = 0; s < kBillboardShapes; ++s)
            shapePointers[s] = &shapes[(size_t)s];
        for (int i = 0; i < kBillboardInstances; ++i)
        {
            const float values[8] = {(float)i, 0.5f, (float)(i % 100), 0, 1.0f, 1.5f, (float)(i % 7), 0};
            UInt32 bits[8];
            // Copying the bytes keeps each float's bit pattern in a UInt32 without breaking
            // aliasing rules.
            memcpy(bits, values, sizeof(bits));
            // Word 3 is an integer, not a float: its top byte holds the shape index. Instance 6
            // uses shape 6 % 4 = 2 and stores 0x02000000.
            bits[3] = (UInt32)(i % kBillboardShapes) << 24;
            words.insert(words.end(), bits, bits + 8);
        }
        // Room for four 40-byte vertices per instance, 3,200,000 bytes in all.
        vertices.assign((size_t)kBillboardInstances * 4 * 40, 0);
        indices.assign((size_t)kBillboardInstances * 6, 0);
        sourceVertices.assign(vertices.size(), 1);
        sourceIndices.assign(indices.size(), 1);
    }
};

void BM_BillboardTransformOrvex(benchmark::State& state)
{
    BillboardTransformFixture f;
    for (auto _ : state)
    {
        int vertexCount = 0, indexCount = 0;
        // The length passed is in words, not instances: 20,000 * 8 = 160,000.
        const int taken = BillboardBatchManager::TransformBillboards(
            f.vertices.data(), f.indices.data(), 0, f.shapePointers, kBillboardShapes,
            reinterpret_cast<const float*>(f.words.data()), (int)f.words.size(), vertexCount, indexCount);
        benchmark::DoNotOptimize(taken);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BillboardTransformOrvex)
    ->Name("BillboardTransform/OrvexTransformBillboards")
    ->Unit(benchmark::kMicrosecond);

void BM_BillboardTransformMemcpy(benchmark::State& state)
{
    BillboardTransformFixture f;
    for (auto _ : state)
    {
        memcpy(f.vertices.data(), f.sourceVertices.data(), f.vertices.size());
        // memcpy counts bytes, so the number of 16-bit indices is doubled.
        memcpy(f.indices.data(), f.sourceIndices.data(), f.indices.size() * 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BillboardTransformMemcpy)->Name("BillboardTransform/Memcpy")->Unit(benchmark::kMicrosecond);
} // namespace
