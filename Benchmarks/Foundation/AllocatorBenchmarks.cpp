// Small-block allocate/free (16 to 256 bytes) through the memory manager's default and
// temporary labels, beside glibc malloc, mimalloc and jemalloc doing the same, on the main
// thread, on one engine thread, on eight threads at once and on 1, 2, 4 and 8 threads.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Threads/Mutex.h"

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

// What the default label cannot do without, per 64 pairs, beside glibc's whole pairs: the
// bucket allocator's exact shared in-use counts and peaks (32 blocks of 16-128 bytes, counted
// up and down, the peak read and raised the way the allocator does), and on other threads the
// shared heap's recursive mutex taken once for each of the other 32 allocations and 32 frees.
struct alignas(64) SharedClassCount
{
    int used;
    int peak;
};
SharedClassCount s_ClassCounts[8];
Mutex s_SharedHeapLock;

void RunFloor(benchmark::State& state, bool heapLock)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; i++)
        {
            if (BlockSize(i) > 128)
                continue;
            SharedClassCount& counts = s_ClassCounts[(BlockSize(i) - 1) >> 4];
            const int used = __atomic_add_fetch(&counts.used, 1, __ATOMIC_SEQ_CST);
            int peak = __atomic_load_n(&counts.peak, __ATOMIC_RELAXED);
            while (used > peak && !__atomic_compare_exchange_n(&counts.peak, &peak, used, false,
                                                               __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
            {
            }
        }
        if (heapLock)
            for (int i = 0; i < kBatch; i++)
            {
                s_SharedHeapLock.Lock();
                benchmark::ClobberMemory();
                s_SharedHeapLock.Unlock();
            }
        for (int i = kBatch - 1; i >= 0; i--)
            if (BlockSize(i) <= 128)
                __atomic_sub_fetch(&s_ClassCounts[(BlockSize(i) - 1) >> 4].used, 1, __ATOMIC_SEQ_CST);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void RunFloorSubject(benchmark::State& state, int subject)
{
    if (subject == 0)
        RunFloor(state, false);
    else if (subject == 1)
        RunFloor(state, true);
    else
        RunPairs(state, __libc_malloc, __libc_free);
}

const char* const kFloorSubjects[] = {"OrvexExactCounts", "OrvexExactCountsAndHeapLock", "Glibc"};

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
                                         [subject](benchmark::State& state) {
                                             benchsupport::RunOnEngineThread(state,
                                                                             [subject](benchmark::State& s)
                                                                             { RunSubject(s, subject); });
                                         })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("SmallBlocks8Threads/" + name).c_str(),
                                         [subject](benchmark::State& state) { RunSubject(state, subject); })
                ->Threads(8)
                ->UseRealTime();
        }
        // Per-thread time as threads are added: flat when nothing is shared.
        for (int subject : {0, 2, 3})
            benchmark::RegisterBenchmark(("SmallBlocksScale/" + std::string(kSubjects[subject])).c_str(),
                                         [subject](benchmark::State& state) { RunSubject(state, subject); })
                ->Threads(1)
                ->Threads(2)
                ->Threads(4)
                ->Threads(8)
                ->UseRealTime();
        for (int subject = 0; subject < 3; ++subject)
        {
            const std::string name = kFloorSubjects[subject];
            if (subject != 1)
                benchmark::RegisterBenchmark(("SmallBlocksFloorMainThread/" + name).c_str(),
                                             [subject](benchmark::State& state)
                                             { RunFloorSubject(state, subject); })
                    ->UseRealTime();
            benchmark::RegisterBenchmark(("SmallBlocksFloorOneThread/" + name).c_str(),
                                         [subject](benchmark::State& state) {
                                             benchsupport::RunOnEngineThread(state,
                                                                             [subject](benchmark::State& s) {
                                                                                 RunFloorSubject(s, subject);
                                                                             });
                                         })
                ->UseRealTime();
            benchmark::RegisterBenchmark(("SmallBlocksFloor8Threads/" + name).c_str(),
                                         [subject](benchmark::State& state)
                                         { RunFloorSubject(state, subject); })
                ->Threads(8)
                ->UseRealTime();
        }
    }
} s_Registration;
} // namespace
