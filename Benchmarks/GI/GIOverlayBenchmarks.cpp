// The GI overlay's per-frame texture check when nothing changed: the runtime texture hash of the
// highlighted system and kind compared with the cached one, beside XXH3 hashing the same 24 bytes
// (system hash, kind, version) in one call and comparing.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstring>

namespace
{
OverlayManager& Overlays()
{
    static OverlayManager* overlays = nullptr;
    if (overlays != nullptr)
        return *overlays;
    InitializeCameraBenchmarkEngine();
    if (!EnlightenRuntimeManager::IsAvailable())
        EnlightenRuntimeManager::InitializeClass();
    overlays = new OverlayManager;
    overlays->UpdateCachedTexture(); // the hash is cached from here on
    return *overlays;
}

void BM_GIOverlaySteadyOrvex(benchmark::State& state)
{
    OverlayManager& overlays = Overlays();
    for (auto _ : state)
        overlays.UpdateCachedTexture();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GIOverlaySteadyOrvex)->Name("GIOverlaySteady/Orvex");

void BM_GIOverlaySteadyXXH3(benchmark::State& state)
{
    unsigned char bytes[24] = {};
    const int kind = 3;
    std::memcpy(bytes + 16, &kind, sizeof(kind));
    const XXH128_hash_t cached = XXH3_128bits(bytes, sizeof(bytes));
    bool changed = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bytes);
        const XXH128_hash_t hash = XXH3_128bits(bytes, sizeof(bytes));
        changed |= !XXH128_isEqual(hash, cached);
        benchmark::DoNotOptimize(changed);
    }
    if (changed)
        state.SkipWithError("the same bytes hashed differently");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GIOverlaySteadyXXH3)->Name("GIOverlaySteady/XXH3");
} // namespace
