// Stream-buffer throughput between a writer thread and a reader thread, beside a minimal
// two-thread ring doing the same, and the plain copy of the bytes.
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const UInt64 kBytesPerIteration = 64ull << 20;

// Where the scheduler puts the two threads (two hardware threads of one core, two cores, which of
// them busy with other work) changes both subjects' times by up to 2x from one run to the next,
// so two runs left to the scheduler do not compare. Here the reader (the benchmark's thread) and
// the writer are placed on the same two processors for every subject of the process: the
// processor the benchmark's thread first ran on and the next one the process may use. Only this
// benchmark pins; the engine never does. The benchmark thread's own mask comes back afterwards.
// A pinned thread cannot move off a processor that another program keeps busy; the iterations
// below alternate the subjects, so such a stretch falls on both.
class PinnedPair
{
  public:
    PinnedPair()
    {
        pthread_getaffinity_np(pthread_self(), sizeof(m_Saved), &m_Saved);
        const Pair& pair = Chosen();
        Pin(pthread_self(), pair.reader);
    }
    ~PinnedPair() { pthread_setaffinity_np(pthread_self(), sizeof(m_Saved), &m_Saved); }
    // Called first on the writer thread.
    static void PinWriter() { Pin(pthread_self(), Chosen().writer); }

  private:
    struct Pair
    {
        int reader = -1;
        int writer = -1;
    };
    static const Pair& Chosen()
    {
        static const Pair pair = []
        {
            Pair chosen;
            cpu_set_t allowed;
            if (pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed) != 0)
                return chosen;
            const int current = sched_getcpu();
            if (current < 0 || !CPU_ISSET(current, &allowed))
                return chosen;
            for (int step = 1; step < CPU_SETSIZE; ++step)
            {
                const int next = (current + step) % CPU_SETSIZE;
                if (CPU_ISSET(next, &allowed))
                {
                    chosen.reader = current;
                    chosen.writer = next;
                    break;
                }
            }
            return chosen; // one processor only: nothing to place, both threads share it
        }();
        return pair;
    }
    static void Pin(pthread_t thread, int processor)
    {
        if (processor < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        pthread_setaffinity_np(thread, sizeof(one), &one);
    }
    cpu_set_t m_Saved;
};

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
    static const bool kIsOrvex = true;
    ThreadedStreamBuffer buffer{ThreadedStreamBuffer::kModeThreaded, 8u << 20};
    char* Write(UInt32 size) { return static_cast<char*>(buffer.GetWriteDataPointer(size, 4)); }
    void Submit() { buffer.WriteSubmitData(); }
    const char* Read(UInt32 size) { return static_cast<const char*>(buffer.GetReadDataPointer(size, 4)); }
    void Release() { buffer.ReadReleaseData(); }
};

struct MinimalRingItems : MinimalRing
{
    static const bool kIsOrvex = false;
    MinimalRingItems()
        : MinimalRing(8u << 20)
    {
    }
};

// Inline items of the given size, submitted and released every 16 items, through an 8 MiB ring
// (the size of the graphics command stream). Returns the seconds it took. The writer keeps what
// it needs in its own closure: read through references into the reader's frame, those values
// would share cache lines with the reader's stack, which the reader writes on every call.
template <class Stream> double PassItems(Stream& stream, UInt32 itemSize, const char* payload)
{
    const UInt64 items = kBytesPerIteration / itemSize;
    const auto start = std::chrono::steady_clock::now();
    Stream* shared = &stream;
    std::thread writer(
        [shared, itemSize, payload, items]
        {
            PinnedPair::PinWriter();
            Stream& out = *shared;
            for (UInt64 i = 0; i < items; ++i)
            {
                memcpy(out.Write(itemSize), payload, itemSize);
                if ((i & 15) == 15)
                    out.Submit();
            }
            out.Submit();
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration passes the items through both the buffer and the ring, one right after the
// other in alternating order, and reports the time of the row's own subject: the two rows'
// times are taken in the same seconds, whatever else the machine is doing, and OrvexOverRing is
// the median of the per-iteration ratios. Both rings are made once and go round once untimed
// before the timing starts, as the command stream lives as long as its device: a fresh 8 MiB a
// pass timed the first touch of its pages (a page fault each, about 10 us on this machine), and
// that fell on the writer of one subject and on the constructor of the other.
template <class Subject, class Other> void RunItems(benchmark::State& state)
{
    const UInt32 itemSize = (UInt32)state.range(0);
    const std::vector<char> payload(itemSize, 'x');
    PinnedPair pinned;
    Subject subjectStream;
    Other otherStream;
    PassItems(subjectStream, itemSize, payload.data());
    PassItems(otherStream, itemSize, payload.data());
    std::vector<double> ratios;
    bool subjectFirst = true;
    for (auto _ : state)
    {
        const double otherBefore = subjectFirst ? 0.0 : PassItems(otherStream, itemSize, payload.data());
        const double subject = PassItems(subjectStream, itemSize, payload.data());
        const double other = subjectFirst ? PassItems(otherStream, itemSize, payload.data()) : otherBefore;
        subjectFirst = !subjectFirst;
        state.SetIterationTime(subject);
        ratios.push_back(Subject::kIsOrvex ? subject / other : other / subject);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        state.counters["OrvexOverRing"] = ratios[ratios.size() / 2];
    state.SetBytesProcessed(state.iterations() * (int64_t)(kBytesPerIteration / itemSize * itemSize));
}
BENCHMARK(RunItems<StreamBufferItems, MinimalRingItems>)
    ->Name("StreamBufferItems16/Orvex")
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(RunItems<StreamBufferItems, MinimalRingItems>)
    ->Name("StreamBufferItems256/Orvex")
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(RunItems<MinimalRingItems, StreamBufferItems>)
    ->Name("StreamBufferItems16/TwoThreadRing")
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(RunItems<MinimalRingItems, StreamBufferItems>)
    ->Name("StreamBufferItems256/TwoThreadRing")
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Large blocks streamed in 4 KiB chunks through a 512 KiB ring (the size of the batch-deletion
// queue), made once and gone round once before the timing starts, like the items above.
static void StreamBlocks(ThreadedStreamBuffer& buffer, const std::vector<char>& source,
                         std::vector<char>& destination)
{
    const UInt32 blockSize = (UInt32)source.size();
    const UInt64 blocks = kBytesPerIteration / blockSize;
    ThreadedStreamBuffer* shared = &buffer;
    const char* data = source.data();
    std::thread writer(
        [shared, data, blockSize, blocks]
        {
            PinnedPair::PinWriter();
            for (UInt64 i = 0; i < blocks; ++i)
                shared->WriteStreamingData(data, blockSize, 4, 4096);
        });
    for (UInt64 i = 0; i < blocks; ++i)
        buffer.ReadStreamingData(destination.data(), blockSize, 4, 4096);
    writer.join();
    benchmark::DoNotOptimize(destination.data());
}

static void BM_ThreadedStreamBuffer_Streaming(benchmark::State& state)
{
    const UInt32 blockSize = (UInt32)state.range(0);
    std::vector<char> source(blockSize, 'y'), destination(blockSize);
    PinnedPair pinned;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 512u << 10);
    StreamBlocks(buffer, source, destination);
    for (auto _ : state)
        StreamBlocks(buffer, source, destination);
    state.SetBytesProcessed(state.iterations() * (int64_t)(kBytesPerIteration / blockSize * blockSize));
}
BENCHMARK(BM_ThreadedStreamBuffer_Streaming)
    ->Name("StreamBufferStreaming/Orvex")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
BENCHMARK(BM_Memcpy_Streaming)
    ->Name("StreamBufferStreaming/Memcpy")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
