// Small-block allocate/free (16 to 256 bytes) through the memory manager's default and
// temporary labels, with the system heap for comparison.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
enum
{
    kBatch = 64
};

// Sizes 16, 32, ... 256 in turn; blocks are freed newest first, as scratch memory usually is.
inline size_t BlockSize(int i)
{
    return 16 + (size_t)(i % 16) * 16;
}

// Benchmark threads are not engine threads: give each its own temporary stack for the run.
class ThreadTempScope
{
  public:
    ThreadTempScope()
        : m_Owned(false)
    {
        TLSAllocator<StackAllocator>* tls = GetMemoryManager().GetTempAllocator();
        if (tls != nullptr && !tls->IsAssigned())
        {
            GetMemoryManager().ThreadInitialize(0);
            m_Owned = true;
        }
    }
    ~ThreadTempScope()
    {
        if (m_Owned)
            GetMemoryManager().ThreadCleanup();
    }

  private:
    bool m_Owned;
};

void RunManager(benchmark::State& state, MemLabelId label)
{
    ThreadTempScope scope;
    MemoryManager& mm = GetMemoryManager();
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; i++)
            blocks[i] = mm.Allocate(BlockSize(i), 16, label, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; i--)
            mm.Deallocate(blocks[i], label);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SmallBlocks_Default(benchmark::State& state)
{
    RunManager(state, kMemDefault);
}

void BM_SmallBlocks_TempAlloc(benchmark::State& state)
{
    RunManager(state, kMemTempAlloc);
}

void BM_SmallBlocks_SystemMalloc(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; i++)
            blocks[i] = malloc(BlockSize(i));
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; i--)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
} // namespace

BENCHMARK(BM_SmallBlocks_Default)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SmallBlocks_TempAlloc)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SmallBlocks_SystemMalloc)->Threads(1)->Threads(8)->UseRealTime();
