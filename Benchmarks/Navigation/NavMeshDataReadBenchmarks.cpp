// Reading a navigation mesh asset of 2,000 tiles of 4 KiB with the streamed reader from a memory
// file, beside copying the same bytes into blobs allocated beforehand: each blob goes as one run.
#include "Runtime/NavMesh/NavMeshData.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// These sizes fix the stream layout that the copy benchmark walks by hand. With 4,096 a multiple
// of four, a blob ends on a four-byte boundary and the next count follows without padding.
const int kTiles = 2000;
const int kTileBytes = 4096;

// Both benchmarks share one instance: source is filled once and serialized into bytes, and target
// receives each timed read.
struct Asset
{
    Asset()
    {
        BaseObjectManager::StaticInitialize();
        NavMeshData::RegisterClass();
        source = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        target = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        source->m_NavMeshTiles.resize(kTiles);
        for (int t = 0; t < kTiles; ++t)
        {
            dynamic_array<UInt8, 16>& blob = source->m_NavMeshTiles[(size_t)t].m_MeshData;
            blob.resize_initialized(kTileBytes);
            // Byte i of tile t is (t * 31 + i) modulo 256, so neighbouring tiles differ. Tile 7
            // starts at 217 and wraps to 0 at i = 39, and a blob read into a neighbour's place
            // would fail the comparison.
            for (int i = 0; i < kTileBytes; ++i)
                blob[(size_t)i] = (UInt8)(t * 31 + i);
        }
        source->m_NavMeshParams = {16, 2, 0.5f, 0.4f, 0.25f};
        bytes = WriteStreamed<false>(*source);
    }
    NavMeshData* source;
    NavMeshData* target;
    dynamic_array<UInt8> bytes;
};

Asset& GetAsset()
{
    static Asset asset;
    return asset;
}

void BM_NavMeshDataReadOrvex(benchmark::State& state)
{
    Asset& asset = GetAsset();
    for (auto _ : state)
    {
        // The same target is read into on each pass, so after the first one it already holds its
        // tiles.
        const StreamedReadResult result = ReadStreamed<false>(*asset.target, asset.bytes);
        benchmark::DoNotOptimize(result.end);
    }
    // The check runs after the timed loop and samples tile 7 only. The size test comes first so
    // that a short read never indexes a missing tile.
    if (asset.target->m_NavMeshTiles.size() != (size_t)kTiles ||
        memcmp(asset.target->m_NavMeshTiles[7].m_MeshData.data(), asset.source->m_NavMeshTiles[7].m_MeshData.data(),
               kTileBytes) != 0)
        state.SkipWithError("the asset did not read back");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)asset.bytes.size());
}

void BM_NavMeshDataReadMemcpy(benchmark::State& state)
{
    Asset& asset = GetAsset();
    std::vector<dynamic_array<UInt8, 16>> blobs((size_t)kTiles);
    for (dynamic_array<UInt8, 16>& blob : blobs)
        blob.resize_initialized(kTileBytes);
    for (auto _ : state)
    {
        // The same bytes from the same positions of the memory file: name, count, then each
        // blob after its own count.
        const UInt8* p = asset.bytes.data() + 8;
        for (dynamic_array<UInt8, 16>& blob : blobs)
        {
            // p stands on a blob's four-byte count. Tile 0 has its count at offset 8 and its bytes
            // at 12; tile 1 has them at 4108 and 4112.
            memcpy(blob.data(), p + 4, kTileBytes);
            p += 4 + kTileBytes;
        }
        benchmark::DoNotOptimize(blobs[0][0]);
    }
    // Counts the whole stream, as the reader's benchmark does, so the two rates compare directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)asset.bytes.size());
}
} // namespace

BENCHMARK(BM_NavMeshDataReadOrvex)->Name("NavMeshDataRead/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshDataReadMemcpy)->Name("NavMeshDataRead/Memcpy")->Unit(benchmark::kMicrosecond);
