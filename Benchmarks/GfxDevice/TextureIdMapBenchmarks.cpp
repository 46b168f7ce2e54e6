// Texture ID map look-ups over 10,000 registered IDs, half hits and half misses, beside
// std::unordered_map<TextureID, intptr_t> with the same contents and keys. The first benchmark
// times both in one run and reports their ratio (goal: at most 1.0).
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
#include <vector>

namespace
{
const int kTextureCount = 10000;
const UInt32 kFirstID = 11; // as the device hands them out

struct TextureIDStdHash
{
    size_t operator()(TextureID id) const { return std::hash<UInt32>()(id.m_ID); }
};
typedef std::unordered_map<TextureID, intptr_t, TextureIDStdHash> StdTextureMap;

struct Fixture
{
    StdTextureMap reference;
    std::vector<TextureID> keys; // hits and misses interleaved

    Fixture()
    {
        TextureIdMap::Initialize();
        for (int i = 0; i < kTextureCount; ++i)
        {
            const TextureID id(kFirstID + (UInt32)i);
            const intptr_t native = 1000 + i;
            TextureIdMap::UpdateTexture(id, native);
            reference[id] = native;
        }
        for (int i = 0; i < kTextureCount; ++i)
        {
            keys.push_back(TextureID(kFirstID + (UInt32)((i * 7919) % kTextureCount)));
            keys.push_back(TextureID(kFirstID + kTextureCount + (UInt32)i * 3));
        }
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

intptr_t LookUpAll(const std::vector<TextureID>& keys)
{
    intptr_t sum = 0;
    for (TextureID key : keys)
        sum += TextureIdMap::QueryNativeTexture(key);
    return sum;
}

intptr_t LookUpAllReference(const StdTextureMap& map, const std::vector<TextureID>& keys)
{
    intptr_t sum = 0;
    for (TextureID key : keys)
    {
        StdTextureMap::const_iterator it = map.find(key);
        sum += it != map.end() ? it->second : 0;
    }
    return sum;
}

// Both in the same iterations (registered first, so the CSV header has its column); "ratio" is the texture ID
// map's time over the reference's.
void BM_TextureIdMapOverUnorderedMap(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    typedef std::chrono::steady_clock Clock;
    Clock::duration ours(0), reference(0);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(LookUpAll(fixture.keys));
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(LookUpAllReference(fixture.reference, fixture.keys));
        reference += Clock::now() - middle;
        ours += middle - start;
    }
    state.counters["ratio"] = reference.count() > 0 ? (double)ours.count() / (double)reference.count() : 0.0;
}
BENCHMARK(BM_TextureIdMapOverUnorderedMap);

void BM_TextureIdMapLookup(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpAll(fixture.keys));
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.keys.size());
}
BENCHMARK(BM_TextureIdMapLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpAllReference(fixture.reference, fixture.keys));
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.keys.size());
}
BENCHMARK(BM_UnorderedMapLookup);

} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
