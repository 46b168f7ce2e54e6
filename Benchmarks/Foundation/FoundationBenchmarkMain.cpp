// Starts the memory manager as the player does, then runs the benchmarks the command line picks.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
