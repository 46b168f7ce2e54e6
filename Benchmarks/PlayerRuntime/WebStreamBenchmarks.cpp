// An "OrvexWeb" container of about 64 MiB of payload fed to a web stream at once and written into
// "mem:/" by its decompression thread, beside liblzma's decoder of the same LZMA stream into one
// reused buffer: decompressed megabytes per second of each.
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"

#include <benchmark/benchmark.h>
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
        ParseStreamHeader(header, fixture.container.data(), fixture.container.data() + fixture.container.size());
        fixture.headerSize = header.headerSize;
        fixture.payloadSize = WebContainerPayload(files).size();
    }
    return fixture;
}

void BM_OrvexWebStream(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
        stream->Retain();
        stream->FeedDownloadData(fixture.container.data(), (int)fixture.container.size(), true);
        stream->WaitForThreadDecompression();
        if (stream->HasFailed() || !stream->IsReadyToPlay())
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
    }
    state.SetBytesProcessed(state.iterations() * fixture.payloadSize);
}
BENCHMARK(BM_OrvexWebStream)->Name("WebStreamDecompress64MiB/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Liblzma(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    std::vector<UInt8> output(kFileStreamPieceSize);
    for (auto _ : state)
    {
        lzma_stream strm = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("lzma_alone_decoder failed");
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
        lzma_end(&strm);
        if (result != LZMA_STREAM_END || produced != fixture.payloadSize)
            state.SkipWithError("liblzma did not decode the stream");
    }
    state.SetBytesProcessed(state.iterations() * fixture.payloadSize);
}
BENCHMARK(BM_Liblzma)->Name("WebStreamDecompress64MiB/Liblzma")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
