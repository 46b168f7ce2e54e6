// Starts the memory manager as the player does, then runs the benchmarks the command line picks.
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
