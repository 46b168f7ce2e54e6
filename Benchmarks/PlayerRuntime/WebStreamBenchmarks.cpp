// An "OrvexWeb" container of about 64 MiB of payload fed to a web stream at once and written into
// "mem:/" by its decompression thread, beside liblzma's decoder of the same LZMA stream into one
// reused buffer: decompressed megabytes per second of each, and the ratio of the two when they run
// in turn in the same iterations.
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <lzma.h>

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

// The same LZMA stream through liblzma into one reused buffer. The decoder is set up again on the
// same lzma_stream each pass, so it keeps its dictionary as the web stream keeps its shared one.
struct LiblzmaPeer
{
    lzma_stream strm = LZMA_STREAM_INIT;
    std::vector<UInt8> output = std::vector<UInt8>(kFileStreamPieceSize);
    ~LiblzmaPeer() { lzma_end(&strm); }
};

double DecompressWithLiblzma(const Fixture& fixture, LiblzmaPeer& peer, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    lzma_stream& strm = peer.strm;
    std::vector<UInt8>& output = peer.output;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
    {
        *error = "lzma_alone_decoder failed";
        return Seconds(start);
    }
    strm.next_in = fixture.container.data() + fixture.headerSize;
    strm.avail_in = fixture.container.size() - fixture.headerSize;
    UInt64 produced = 0;
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
    {
        strm.next_out = output.data();
        strm.avail_out = output.size();
        result = lzma_code(&strm, LZMA_FINISH);
        produced += output.size() - strm.avail_out;
        benchmark::DoNotOptimize(output.data());
    }
    if (result != LZMA_STREAM_END || produced != fixture.payloadSize)
        *error = "liblzma did not decode the stream";
    return Seconds(start);
}

// Each iteration also runs the peer once, so that the ratio compares passes made side by side on
// a machine whose load changes.
void BM_OrvexWebStream(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    LiblzmaPeer peer;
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
    LiblzmaPeer peer;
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
