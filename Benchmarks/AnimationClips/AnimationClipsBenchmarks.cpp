// The chained blob allocator beside the standard library's monotonic buffer resource: a million
// allocations of 8 to 1728 bytes at alignments 4 and 16, each written as a blob reader would, then
// everything released at once.
#include "Runtime/Animation/ChainedAllocator.h"

#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <memory_resource>
#include <vector>

namespace
{
const int kAllocations = 1000000;

struct Request
{
    UInt32 size;
    UInt32 align;
};

const std::vector<Request>& Requests()
{
    static const std::vector<Request> requests = [] {
        std::vector<Request> out(kAllocations);
        UInt32 state = 12345;
        for (Request& r : out)
        {
            state = state * 1664525u + 1013904223u;
            r.size = 8 + (state >> 8) % (1728 - 8 + 1);
            r.align = (state & 1) ? 16 : 4;
        }
        return out;
    }();
    return requests;
}

void BM_Chained(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    kinetra::memory::ChainedAllocator allocator(4096);
    for (auto _ : state)
    {
        for (const Request& r : requests)
        {
            UInt8* memory = (UInt8*)allocator.Allocate(r.size, r.align);
            memory[0] = 1;
        }
        allocator.ReleaseAll();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

void BM_Monotonic(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    for (auto _ : state)
    {
        std::pmr::monotonic_buffer_resource resource(4096);
        for (const Request& r : requests)
        {
            UInt8* memory = (UInt8*)resource.allocate(r.size, r.align);
            memory[0] = 1;
        }
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
} // namespace

BENCHMARK(BM_Chained)->Name("ChainedAllocatorMixed/OrvexChained")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Monotonic)->Name("ChainedAllocatorMixed/PmrMonotonic")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
