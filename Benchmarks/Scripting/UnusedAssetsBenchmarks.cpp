// One unused-asset collection over the world the scripting benchmarks set up (10,000 game objects
// with a script each): with the managed roots (the statics of every class the runtime has set up,
// the scripts' fields), beside the native mark of the same objects alone.
#include "Runtime/Serialize/GarbageCollectorThreadState.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_CollectWithManagedRoots(benchmark::State& state)
{
    for (auto _ : state)
        GarbageCollectSharedAssets(true);
}
BENCHMARK(BM_CollectWithManagedRoots)->Name("UnusedAssetsSample/Orvex")->Unit(benchmark::kMicrosecond);

void BM_CollectNativeMark(benchmark::State& state)
{
    for (auto _ : state)
        GarbageCollectSharedAssets(false);
}
BENCHMARK(BM_CollectNativeMark)->Name("UnusedAssetsSample/NativeMark")->Unit(benchmark::kMicrosecond);
} // namespace
