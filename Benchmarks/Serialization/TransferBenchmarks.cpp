// Streamed writing and reading beside memcpy of the same bytes, and type-tree-driven reading of
// the same data through a tree that differs from the running layout. Each benchmark also times
// its peer in the same run and reports "ratio": its speed over memcpy of the same bytes (one
// memcpy per object for the object benchmarks, timed in every iteration), or over the streamed
// read of the same data for the type-tree-driven reader. Times are the thread's CPU time, best
// of the iterations.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/CommonString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The thread's CPU time in seconds: the ratios hold on a machine busy with other work.
double Now()
{
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return (double)time.tv_sec + (double)time.tv_nsec * 1e-9;
}

const size_t kArrayElements = 1000000;
const size_t kObjects = 100000;

// A small struct of four plain fields.
struct Small
{
    float x = 0, y = 0, z = 0;
    SInt32 id = 0;
    static const char* GetTypeString() { return "Small"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(id);
    }
};

// The same struct as an older layout stored it: one field more, in the middle.
struct StoredSmall
{
    float x = 0, y = 0;
    SInt32 retired = 0;
    float z = 0;
    SInt32 id = 0;
    static const char* GetTypeString() { return "Small"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(retired);
        TRANSFER(z);
        TRANSFER(id);
    }
};

template <class Element> struct Array
{
    std::vector<Element> elements;
    static const char* GetTypeString() { return "Array"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(elements); }
};

// A small object: a few values and a short name, written and read one transfer at a time.
struct SmallObject
{
    SInt32 id = 0;
    float weight = 0;
    bool active = false;
    std::string name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(id);
        TRANSFER(weight);
        TRANSFER(active);
        transfer.Align();
        TRANSFER(name);
    }
};

template <class Element> Array<Element> MakeArray()
{
    Array<Element> array;
    array.elements.resize(kArrayElements);
    for (size_t i = 0; i < kArrayElements; ++i)
    {
        array.elements[i].x = (float)i;
        array.elements[i].id = (SInt32)i;
    }
    return array;
}

std::vector<SmallObject> MakeObjects()
{
    std::vector<SmallObject> objects(kObjects);
    for (size_t i = 0; i < kObjects; ++i)
    {
        objects[i].id = (SInt32)i;
        objects[i].name = "object" + std::to_string(i % 100);
    }
    return objects;
}

template <class T> void Write(T& value, dynamic_array<UInt8>& bytes)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    value.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
}

// Seconds per memcpy of size bytes (the best of several rounds), measured now.
double MemcpySeconds(size_t size)
{
    std::vector<UInt8> from(size, 1), to(size);
    memcpy(to.data(), from.data(), size); // touch the pages
    double best = 1e9;
    for (int i = 0; i < 9; ++i)
    {
        const auto start = Now();
        memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, (Now() - start));
    }
    return best;
}

// The pieces [offsets[i], offsets[i + 1]), one memcpy each: the peer of the object benchmarks,
// timed once per iteration beside the subject (its best over a few milliseconds alone would
// depend on what else the machine ran in those milliseconds).
class PiecewiseMemcpy
{
  public:
    explicit PiecewiseMemcpy(const std::vector<size_t>& offsets)
        : m_Offsets(offsets)
        , m_From(offsets.back(), 1)
        , m_To(offsets.back())
    {
        memcpy(m_To.data(), m_From.data(), m_From.size()); // touch the pages
    }
    // Times one pass and keeps the best.
    void Run()
    {
        const auto start = Now();
        for (size_t i = 0; i + 1 < m_Offsets.size(); ++i)
        {
            memcpy(m_To.data() + m_Offsets[i], m_From.data() + m_Offsets[i], m_Offsets[i + 1] - m_Offsets[i]);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(m_To.data());
        m_Best = std::min(m_Best, Now() - start);
    }
    double Best() const { return m_Best; }

  private:
    const std::vector<size_t>& m_Offsets;
    std::vector<UInt8> m_From, m_To;
    double m_Best = 1e9;
};

// Seconds of one streamed read of bytes into value.
template <class T> void ReadStreamed(T& value, const dynamic_array<UInt8>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, bytes.size());
    value.Transfer(reader);
    reader.GetCachedReader().End();
}

double Seconds(double start)
{
    return Now() - start;
}

// The writer over the block sink cloning uses, its blocks kept from one writing to the next.
template <class T> size_t WriteBlocks(T& value, BlockMemoryCacheWriter& blocks)
{
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(blocks);
    value.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return writer.GetCachedWriter().GetPosition();
}

void BM_StreamedWriteArray(benchmark::State& state)
{
    Array<Small> array = MakeArray<Small>();
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    const size_t size = WriteBlocks(array, blocks);
    const double memcpySeconds = MemcpySeconds(size);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = Now();
        WriteBlocks(array, blocks);
        best = std::min(best, Seconds(start));
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
    state.counters["ratio"] = memcpySeconds / best;
}

void BM_StreamedReadArray(benchmark::State& state)
{
    Array<Small> array = MakeArray<Small>();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    Write(array, bytes);
    const double memcpySeconds = MemcpySeconds(bytes.size());
    Array<Small> read;
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = Now();
        ReadStreamed(read, bytes);
        best = std::min(best, Seconds(start));
        benchmark::DoNotOptimize(read.elements.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
    state.counters["ratio"] = memcpySeconds / best;
}

// Every object is its own transfer into one stream, as a file writer writes them; the peer
// copies each object's bytes with its own memcpy.
std::vector<size_t> WriteObjects(std::vector<SmallObject>& objects, CacheWriterBase& sink)
{
    std::vector<size_t> offsets;
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    offsets.reserve(objects.size() + 1);
    for (SmallObject& object : objects)
    {
        offsets.push_back(writer.GetCachedWriter().GetPosition());
        writer.Init(0, BuildTargetSelection::NoTarget());
        object.Transfer(writer);
    }
    offsets.push_back(writer.GetCachedWriter().GetPosition());
    writer.GetCachedWriter().CompleteWriting();
    return offsets;
}

void BM_StreamedWriteObjects(benchmark::State& state)
{
    std::vector<SmallObject> objects = MakeObjects();
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    const std::vector<size_t> offsets = WriteObjects(objects, blocks);
    PiecewiseMemcpy peer(offsets);
    double best = 1e9;
    for (auto _ : state)
    {
        state.PauseTiming();
        peer.Run();
        state.ResumeTiming();
        const auto start = Now();
        WriteObjects(objects, blocks);
        best = std::min(best, Seconds(start));
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * offsets.back()));
    state.counters["ratio"] = peer.Best() / best;
}

// Every object is read by its own reader over its own byte range, as a file reader reads them.
void BM_StreamedReadObjects(benchmark::State& state)
{
    std::vector<SmallObject> objects = MakeObjects();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    std::vector<size_t> offsets;
    {
        MemoryCacheWriter sink(bytes);
        offsets = WriteObjects(objects, sink);
    }
    PiecewiseMemcpy peer(offsets);
    std::vector<SmallObject> read(kObjects);
    double best = 1e9;
    for (auto _ : state)
    {
        state.PauseTiming();
        peer.Run();
        state.ResumeTiming();
        const auto start = Now();
        MemoryCacheReader source(bytes);
        for (size_t i = 0; i < kObjects; ++i)
        {
            StreamedBinaryRead<false> reader;
            reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, offsets[i], offsets[i + 1] - offsets[i]);
            read[i].Transfer(reader);
            reader.GetCachedReader().End();
        }
        best = std::min(best, Seconds(start));
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
    state.counters["ratio"] = peer.Best() / best;
}

// The array stored with the older element layout, read through its tree into the running one.
void BM_SafeBinaryReadArrayThroughDifferingTree(benchmark::State& state)
{
    Array<StoredSmall> stored = MakeArray<StoredSmall>();
    TypeTree tree;
    {
        ProxyTransfer proxy(tree, 0, nullptr, 0);
        proxy.BeginTransfer("Base", "Array", nullptr, 0);
        stored.Transfer(proxy);
        proxy.EndTransfer();
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    Write(stored, bytes);

    // The streamed reader's time for the same bytes, in the same run.
    Array<StoredSmall> streamed;
    ReadStreamed(streamed, bytes);
    double streamedSeconds = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto streamedStart = Now();
        ReadStreamed(streamed, bytes);
        streamedSeconds = std::min(streamedSeconds, Seconds(streamedStart));
    }

    Array<Small> read;
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = Now();
        MemoryCacheReader source(bytes);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, (SInt64)bytes.size(), 0, kMemTempAlloc).InitRead(source, 0, bytes.size());
        SafeBinaryRead::ConversionFunction* converter = nullptr;
        if (reader.BeginTransfer("Base", "Array", &converter, true) != SafeBinaryRead::kNotFound)
        {
            read.Transfer(reader);
            reader.EndTransfer();
        }
        reader.GetCachedReader().End();
        best = std::min(best, Seconds(start));
        benchmark::DoNotOptimize(read.elements.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
    state.counters["ratio"] = streamedSeconds / best;
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t size = kArrayElements * sizeof(Small) + 4;
    std::vector<UInt8> from(size, 1), to(size);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
    state.counters["ratio"] = 1.0;
}
} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedWriteArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedReadArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedWriteObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedReadObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeBinaryReadArrayThroughDifferingTree)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CommonStringTable::StaticCleanup();
    return 0;
}
