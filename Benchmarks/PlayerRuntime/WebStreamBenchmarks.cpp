// An "OrvexWeb" container of about 64 MiB of payload fed to a web stream at once and written into
// "mem:/" by its decompression thread, beside liblzma's decoder of the same LZMA stream into one
// buffer that holds the whole payload: decompressed megabytes per second of each, and the ratio of
// the two when they run in turn in the same iterations.
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <lzma.h>
#include <sys/mman.h>

namespace
{
const size_t kFileSize = 8u << 20;
const int kFileCount = 8;

struct Fixture
{
    std::vector<UInt8> container;
    UInt32 headerSize = 0;
    UInt64 payloadSize = 0;
};

const Fixture& GetFixture()
{
    static Fixture fixture;
    if (fixture.container.empty())
    {
        std::vector<WebContainerFile> files;
        for (int i = 0; i < kFileCount; ++i)
            files.push_back({Format("CAB-bench/file%d", i), WebContainerBytes(kFileSize, 100 + i)});
        WebContainerOptions options;
        options.lzmaLevel = 1;
        fixture.container = WriteWebContainer(files, options);
        OrvexWebStreamHeader header;
        ParseStreamHeader(header, fixture.container.data(),
                          fixture.container.data() + fixture.container.size());
        fixture.headerSize = header.headerSize;
        fixture.payloadSize = WebContainerPayload(files).size();
    }
    return fixture;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One container through a fresh web stream into "mem:/", until its files are written.
double DecompressWithWebStream(const Fixture& fixture, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
    stream->Retain();
    stream->FeedDownloadData(fixture.container.data(), (int)fixture.container.size(), true);
    stream->WaitForThreadDecompression();
    if (stream->HasFailed() || !stream->IsReadyToPlay())
        *error = stream->HasFailed() ? stream->GetError() : "the stream is not ready";
    stream->Release();
    return Seconds(start);
}

// The same LZMA stream through liblzma, piece by piece as the file stream decodes, into storage
// for the whole payload: the web stream writes every byte into its files, so a peer that decoded
// into one small buffer in cache would skip the stores to memory. The storage is untouched at
// first, asks for huge pages as the file storage does, and is kept for the whole process, as the
// web stream keeps its idle file storage for the next stream; the decoder is set up again on the
// same lzma_stream each pass, so it keeps its dictionary as the web stream keeps its shared one.
UInt8* GetPeerStorage(size_t size)
{
    static UInt8* storage = nullptr;
    static size_t capacity = 0;
    if (capacity < size)
    {
        const size_t kHugePage = 2u << 20;
        const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
        std::free(storage);
        storage = (UInt8*)std::aligned_alloc(kHugePage, length);
        capacity = storage != nullptr ? length : 0;
#ifdef MADV_HUGEPAGE
        if (storage != nullptr)
            madvise(storage, length, MADV_HUGEPAGE);
#endif
    }
    return storage;
}

struct LiblzmaPeer
{
    explicit LiblzmaPeer(size_t size)
        : output(GetPeerStorage(size))
        , outputSize(size)
    {
    }
    ~LiblzmaPeer() { lzma_end(&strm); }
    lzma_stream strm = LZMA_STREAM_INIT;
    UInt8* output;
    size_t outputSize;
};

double DecompressWithLiblzma(const Fixture& fixture, LiblzmaPeer& peer, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    lzma_stream& strm = peer.strm;
    if (peer.output == nullptr)
    {
        *error = "no storage for the peer's output";
        return Seconds(start);
    }
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
    {
        *error = "lzma_alone_decoder failed";
        return Seconds(start);
    }
    strm.next_in = fixture.container.data() + fixture.headerSize;
    strm.avail_in = fixture.container.size() - fixture.headerSize;
    UInt64 produced = 0;
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && produced < peer.outputSize)
    {
        const size_t piece = std::min<size_t>(kFileStreamPieceSize, peer.outputSize - produced);
        strm.next_out = peer.output + produced;
        strm.avail_out = piece;
        result = lzma_code(&strm, LZMA_FINISH);
        produced += piece - strm.avail_out;
    }
    // The end marker (or the declared size) is seen on a call with no room left.
    if (result == LZMA_OK)
    {
        UInt8 spare;
        strm.next_out = &spare;
        strm.avail_out = 1;
        result = lzma_code(&strm, LZMA_FINISH);
        produced += 1 - strm.avail_out;
    }
    benchmark::DoNotOptimize(peer.output);
    if (result != LZMA_STREAM_END || produced != fixture.payloadSize)
        *error = "liblzma did not decode the stream";
    return Seconds(start);
}

// Each iteration also runs the peer once, so that the ratio compares passes made side by side on
// a machine whose load changes.
void BM_OrvexWebStream(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    LiblzmaPeer peer(fixture.payloadSize);
    std::vector<double> ours, peers;
    std::string error;
    for (auto _ : state)
    {
        const double seconds = DecompressWithWebStream(fixture, &error);
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        peers.push_back(DecompressWithLiblzma(fixture, peer, &error));
    }
    if (!error.empty())
        state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * fixture.payloadSize);
    state.counters["ratio"] = Median(ours) / Median(peers);
    state.counters["peer_ms"] = Median(peers) * 1e3;
}
BENCHMARK(BM_OrvexWebStream)
    ->Name("WebStreamDecompress64MiB/Orvex")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_Liblzma(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    LiblzmaPeer peer(fixture.payloadSize);
    std::string error;
    for (auto _ : state)
        state.SetIterationTime(DecompressWithLiblzma(fixture, peer, &error));
    if (!error.empty())
        state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * fixture.payloadSize);
}
BENCHMARK(BM_Liblzma)
    ->Name("WebStreamDecompress64MiB/Liblzma")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
} // namespace
