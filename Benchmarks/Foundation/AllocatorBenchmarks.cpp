// Small-block allocate/free (16 to 256 bytes) through the memory manager's default and
// temporary labels, beside glibc malloc, mimalloc and jemalloc doing the same, on the main
// thread, on one engine thread and on eight threads at once.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"

#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>

#include <cstdlib>

// Linking mimalloc and jemalloc makes one of them the process's malloc; glibc's own entry points
// keep the glibc peer what it says it is.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* p);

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

template <class Allocate, class Free> void RunPairs(benchmark::State& state, Allocate allocate, Free release)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; i++)
            blocks[i] = allocate(BlockSize(i));
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; i--)
            release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void RunManager(benchmark::State& state, MemLabelId label)
{
    ThreadTempScope scope;
    MemoryManager& mm = GetMemoryManager();
    RunPairs(
        state, [&](size_t size) { return mm.Allocate(size, 16, label, 0, __FILE__, __LINE__); },
        [&](void* p) { mm.Deallocate(p, label); });
}

void RunSubject(benchmark::State& state, int subject)
{
    switch (subject)
    {
    case 0:
        RunManager(state, kMemDefault);
        break;
    case 1:
        RunManager(state, kMemTempAlloc);
        break;
    case 2:
        RunPairs(state, __libc_malloc, __libc_free);
        break;
    case 3:
        RunPairs(state, mi_malloc, mi_free);
        break;
    default:
        RunPairs(
            state, [](size_t size) { return mallocx(size, 0); }, [](void* p) { dallocx(p, 0); });
        break;
    }
}

const char* const kSubjects[] = {"OrvexDefault", "OrvexTempAlloc", "Glibc", "Mimalloc", "Jemalloc"};

struct Registration
{
    Registration()
    {
        for (int subject = 0; subject < 5; ++subject)
        {
            const std::string name = kSubjects[subject];
            benchmark::RegisterBenchmark(("SmallBlocksMainThread/" + name).c_str(),
                                         [subject](benchmark::State& state) { RunSubject(state, subject); })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("SmallBlocksOneThread/" + name).c_str(),
                                         [subject](benchmark::State& state)
                                         {
                                             benchsupport::RunOnEngineThread(
                                                 state, [subject](benchmark::State& s) { RunSubject(s, subject); });
                                         })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("SmallBlocks8Threads/" + name).c_str(),
                                         [subject](benchmark::State& state) { RunSubject(state, subject); })
                ->Threads(8)
                ->UseRealTime();
        }
    }
} s_Registration;
} // namespace
