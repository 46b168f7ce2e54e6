// Reading a controller constant of 20 layers of 30 states with 4 transitions each from its stored
// bytes (a chained allocator reserved with the blob's size, then the check of its references),
// beside a memcpy of the same bytes plus the same check over a flat copy of the blob. The least a
// read of the stored layout does is beside them too (ControllerPlainRead.cpp).
#include "Benchmarks/Animator/ControllerLoadFixture.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace controllerload;

void BM_Read(benchmark::State& state)
{
    const Fixture& data = Data();
    for (auto _ : state)
    {
        memory::ChainedAllocator allocator(4096);
        allocator.Reserve(data.stream.size());
        ConstantStream read{&allocator, nullptr};
        MemoryCacheReader source(data.stream);
        StreamedBinaryRead<false> reader;
        reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, data.stream.size());
        read.Transfer(reader);
        reader.GetCachedReader().End();
        const char* error = "";
        benchmark::DoNotOptimize(ControllerConstantIsValid(*read.root, kClips, &error));
    }
    state.counters["bytes"] = (double)data.stream.size();
}

void BM_PlainCopy(benchmark::State& state)
{
    const Fixture& data = Data();
    std::vector<UInt8> bytes(data.stream.size());
    // 16-aligned room for the flat copy.
    std::vector<math::float4> flat(data.flat.size() / sizeof(math::float4) + 1);
    for (auto _ : state)
    {
        memcpy(bytes.data(), data.stream.data(), bytes.size());
        memcpy(flat.data(), data.flat.data(), data.flat.size());
        benchmark::ClobberMemory();
        const char* error = "";
        benchmark::DoNotOptimize(ControllerConstantIsValid(
            *reinterpret_cast<const ControllerConstant*>(flat.data()), kClips, &error));
    }
}
} // namespace

BENCHMARK(BM_Read)->Name("ControllerLoad/OrvexRead")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopy)->Name("ControllerLoad/PlainCopy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
