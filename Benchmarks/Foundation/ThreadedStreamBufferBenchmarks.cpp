// Stream-buffer throughput between a writer thread and a reader thread.
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace
{
const UInt64 kBytesPerIteration = 64ull << 20;
}

// Inline items of the given size, submitted and released every 16 items, through an 8 MiB ring
// (the size of the graphics command stream).
static void BM_ThreadedStreamBuffer_Items(benchmark::State& state)
{
    const UInt32 itemSize = (UInt32)state.range(0);
    const UInt64 items = kBytesPerIteration / itemSize;
    std::vector<char> payload(itemSize, 'x');
    for (auto _ : state)
    {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 8u << 20);
        std::thread writer(
            [&]
            {
                for (UInt64 i = 0; i < items; ++i)
                {
                    memcpy(buffer.GetWriteDataPointer(itemSize, 4), payload.data(), itemSize);
                    if ((i & 15) == 15)
                        buffer.WriteSubmitData();
                }
                buffer.WriteSubmitData();
            });
        UInt64 sum = 0;
        for (UInt64 i = 0; i < items; ++i)
        {
            const char* bytes = static_cast<const char*>(buffer.GetReadDataPointer(itemSize, 4));
            sum += (UInt8)bytes[itemSize - 1];
            if ((i & 15) == 15)
                buffer.ReadReleaseData();
        }
        buffer.ReadReleaseData();
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(items * itemSize));
}
BENCHMARK(BM_ThreadedStreamBuffer_Items)
    ->Arg(16)
    ->Arg(256)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Large blocks streamed in 4 KiB chunks through a 512 KiB ring.
static void BM_ThreadedStreamBuffer_Streaming(benchmark::State& state)
{
    const UInt32 blockSize = (UInt32)state.range(0);
    const UInt64 blocks = kBytesPerIteration / blockSize;
    std::vector<char> source(blockSize, 'y'), destination(blockSize);
    for (auto _ : state)
    {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 512u << 10);
        std::thread writer(
            [&]
            {
                for (UInt64 i = 0; i < blocks; ++i)
                    buffer.WriteStreamingData(source.data(), blockSize, 4, 4096);
            });
        for (UInt64 i = 0; i < blocks; ++i)
            buffer.ReadStreamingData(destination.data(), blockSize, 4, 4096);
        writer.join();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(blocks * blockSize));
}
BENCHMARK(BM_ThreadedStreamBuffer_Streaming)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
