// Vertex cache ordering of a 20,000-triangle grid: OptimizeIndexBuffers on a mesh (its triangles
// read and set back included) beside meshoptimizer's FIFO orderer for a 16-entry cache. Both report
// their average cache miss ratio (misses per triangle, ACMR) on the same FIFO-16 model, and ours its
// ratio to the peer's: that ratio is the figure that counts; time is reported.

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshOptimizer.h"

#include <benchmark/benchmark.h>

#if ORVEX_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <memory>
#include <vector>

namespace
{
const unsigned kGridSide = 100; // 100 x 100 quads: 20,000 triangles
const unsigned kGridVertices = (kGridSide + 1) * (kGridSide + 1);

// Row after row, two triangles per quad, as a generator writes a grid.
std::vector<UInt32> GridTriangles()
{
    std::vector<UInt32> list;
    for (unsigned y = 0; y < kGridSide; ++y)
        for (unsigned x = 0; x < kGridSide; ++x)
        {
            const UInt32 v = y * (kGridSide + 1) + x, below = v + kGridSide + 1;
            const UInt32 quad[6] = {v, below, v + 1, v + 1, below, below + 1};
            list.insert(list.end(), quad, quad + 6);
        }
    return list;
}

double CacheMissRatio(const UInt32* indices, size_t count)
{
    std::vector<UInt8> flags(kGridVertices, 0);
    VertexCacheModel<unsigned int, 16> cache(flags.data());
    for (size_t i = 0; i < count; ++i)
        cache.Touch(indices[i]);
    return (double)cache.GetCacheMisses() / (double)(count / 3);
}

#if ORVEX_HAVE_MESHOPTIMIZER
double MeshoptMissRatio(const std::vector<UInt32>& source)
{
    std::vector<UInt32> ordered(source.size());
    meshopt_optimizeVertexCacheFifo(ordered.data(), source.data(), source.size(), kGridVertices, 16);
    return CacheMissRatio(ordered.data(), ordered.size());
}
#endif

struct MeshDeleter
{
    void operator()(Mesh* mesh) const { ORVEX_DELETE(mesh, kMemBaseObject); }
};

void BM_VertexCacheOrderOrvex(benchmark::State& state)
{
    const std::vector<UInt32> source = GridTriangles();
    std::unique_ptr<Mesh, MeshDeleter> mesh(
        ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal));
    std::vector<Vector3f> positions(kGridVertices);
    for (unsigned i = 0; i < kGridVertices; ++i)
        positions[i] = Vector3f((float)(i % (kGridSide + 1)), 0.0f, (float)(i / (kGridSide + 1)));
    mesh->SetVertices(positions.data(), positions.size());
    std::vector<UInt32> ordered;
    for (auto _ : state)
    {
        state.PauseTiming();
        mesh->SetIndices(source.data(), (unsigned)source.size(), 0, kPrimitiveTriangles);
        state.ResumeTiming();
        OptimizeIndexBuffers(*mesh);
        benchmark::ClobberMemory();
    }
    mesh->GetTriangles(ordered, 0);
    const double acmr = CacheMissRatio(ordered.data(), ordered.size());
    state.counters["ACMR"] = acmr;
#if ORVEX_HAVE_MESHOPTIMIZER
    state.counters["ACMROverMeshopt"] = acmr / MeshoptMissRatio(source);
#endif
    state.SetItemsProcessed(state.iterations() * (int64_t)(source.size() / 3));
}
BENCHMARK(BM_VertexCacheOrderOrvex)
    ->Name("VertexCacheOrder/OrvexOptimizeIndexBuffers")
    ->Unit(benchmark::kMillisecond);

#if ORVEX_HAVE_MESHOPTIMIZER
void BM_VertexCacheOrderMeshopt(benchmark::State& state)
{
    const std::vector<UInt32> source = GridTriangles();
    std::vector<UInt32> ordered(source.size());
    for (auto _ : state)
    {
        meshopt_optimizeVertexCacheFifo(ordered.data(), source.data(), source.size(), kGridVertices, 16);
        benchmark::DoNotOptimize(ordered.data());
        benchmark::ClobberMemory();
    }
    state.counters["ACMR"] = CacheMissRatio(ordered.data(), ordered.size());
    state.SetItemsProcessed(state.iterations() * (int64_t)(source.size() / 3));
}
BENCHMARK(BM_VertexCacheOrderMeshopt)->Name("VertexCacheOrder/MeshoptFifo16")->Unit(benchmark::kMillisecond);
#endif
} // namespace
