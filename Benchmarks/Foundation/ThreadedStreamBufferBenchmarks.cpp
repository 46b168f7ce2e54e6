// Stream-buffer throughput between a writer thread and a reader thread, beside a minimal
// two-thread ring doing the same, and the plain copy of the bytes.
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const UInt64 kBytesPerIteration = 64ull << 20;

// The least a two-thread ring needs: absolute positions published with release stores, a side
// that finds no room or no data spins and then yields. Same batching as the benchmark below.
class MinimalRing
{
  public:
    explicit MinimalRing(UInt32 size)
        : m_Buffer(size)
        , m_Size(size)
    {
    }
    char* Write(UInt32 size)
    {
        UInt32 pos = (UInt32)(m_WriterTotal % m_Size);
        if (pos + size > m_Size)
        {
            m_WriterTotal += m_Size - pos; // the tail is skipped by both sides
            pos = 0;
        }
        while (m_WriterTotal + size - m_ReleasedCache > m_Size)
        {
            m_ReleasedCache = m_Released.load(std::memory_order_acquire);
            if (m_WriterTotal + size - m_ReleasedCache > m_Size)
                Wait();
        }
        m_WriterTotal += size;
        return m_Buffer.data() + pos;
    }
    void Submit() { m_Published.store(m_WriterTotal, std::memory_order_release); }
    const char* Read(UInt32 size)
    {
        UInt32 pos = (UInt32)(m_ReaderTotal % m_Size);
        if (pos + size > m_Size)
        {
            m_ReaderTotal += m_Size - pos;
            pos = 0;
        }
        while (m_ReaderTotal + size > m_PublishedCache)
        {
            m_PublishedCache = m_Published.load(std::memory_order_acquire);
            if (m_ReaderTotal + size > m_PublishedCache)
                Wait();
        }
        m_ReaderTotal += size;
        return m_Buffer.data() + pos;
    }
    void Release() { m_Released.store(m_ReaderTotal, std::memory_order_release); }

  private:
    static void Wait()
    {
        for (int i = 0; i < 64; ++i)
            __builtin_ia32_pause();
        sched_yield();
    }
    std::vector<char> m_Buffer;
    const UInt64 m_Size;
    alignas(64) std::atomic<UInt64> m_Published{0};
    alignas(64) std::atomic<UInt64> m_Released{0};
    alignas(64) UInt64 m_WriterTotal = 0;
    UInt64 m_ReleasedCache = 0;
    alignas(64) UInt64 m_ReaderTotal = 0;
    UInt64 m_PublishedCache = 0;
};
} // namespace

// The stream buffer behind the interface the item loop below uses.
struct StreamBufferItems
{
    ThreadedStreamBuffer buffer{ThreadedStreamBuffer::kModeThreaded, 8u << 20};
    char* Write(UInt32 size) { return static_cast<char*>(buffer.GetWriteDataPointer(size, 4)); }
    void Submit() { buffer.WriteSubmitData(); }
    const char* Read(UInt32 size) { return static_cast<const char*>(buffer.GetReadDataPointer(size, 4)); }
    void Release() { buffer.ReadReleaseData(); }
};

struct MinimalRingItems : MinimalRing
{
    MinimalRingItems()
        : MinimalRing(8u << 20)
    {
    }
};

// Inline items of the given size, submitted and released every 16 items, through an 8 MiB ring
// (the size of the graphics command stream).
template <class Stream> void RunItems(benchmark::State& state)
{
    const UInt32 itemSize = (UInt32)state.range(0);
    const UInt64 items = kBytesPerIteration / itemSize;
    std::vector<char> payload(itemSize, 'x');
    for (auto _ : state)
    {
        Stream stream;
        std::thread writer(
            [&]
            {
                for (UInt64 i = 0; i < items; ++i)
                {
                    memcpy(stream.Write(itemSize), payload.data(), itemSize);
                    if ((i & 15) == 15)
                        stream.Submit();
                }
                stream.Submit();
            });
        UInt64 sum = 0;
        for (UInt64 i = 0; i < items; ++i)
        {
            const char* bytes = stream.Read(itemSize);
            sum += (UInt8)bytes[itemSize - 1];
            if ((i & 15) == 15)
                stream.Release();
        }
        stream.Release();
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(items * itemSize));
}
BENCHMARK(RunItems<StreamBufferItems>)->Name("StreamBufferItems16/Orvex")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RunItems<StreamBufferItems>)->Name("StreamBufferItems256/Orvex")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RunItems<MinimalRingItems>)->Name("StreamBufferItems16/TwoThreadRing")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RunItems<MinimalRingItems>)->Name("StreamBufferItems256/TwoThreadRing")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_ThreadedStreamBuffer_Streaming)->Name("StreamBufferStreaming/Orvex")->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes copied once on one thread: the floor for streaming.
static void BM_Memcpy_Streaming(benchmark::State& state)
{
    const UInt32 blockSize = (UInt32)state.range(0);
    const UInt64 blocks = kBytesPerIteration / blockSize;
    std::vector<char> source(blockSize, 'y'), destination(blockSize);
    for (auto _ : state)
    {
        for (UInt64 i = 0; i < blocks; ++i)
        {
            memcpy(destination.data(), source.data(), blockSize);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(blocks * blockSize));
}
BENCHMARK(BM_Memcpy_Streaming)->Name("StreamBufferStreaming/Memcpy")->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
