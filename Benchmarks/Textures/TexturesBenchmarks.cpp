// Texture decoding, mip-map generation and colour conversion beside reference implementations:
// DXT1 and DXT5 decoding of 2048 x 2048 images (random blocks and blocks of a compressed gradient)
// beside libsquish's DecompressImage; a 2048 x 2048 RGBA32 mip chain beside libstb's resizer
// halving each level with the triangle filter; the sRGB gamma-to-linear conversion of a 1024 x
// 1024 float image on the job queue beside one plain loop of the same formula.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <squish.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <random>
#include <vector>

namespace
{
// Three groups of benchmarks each run the engine's routine and a reference over the same buffers,
// held in static fixtures that are built on first use from fixed seeds. Decoding and mip
// generation are timed by the library around the whole loop body, while colour conversion measures
// itself because it must first restore its input. The entry point sets up the memory manager
// before any benchmark runs, and the job queue lives only for the duration of the conversion
// benchmark that needs it.
const int kDecodeSize = 2048;
const int kMipSize = 2048;
const int kConvertSize = 1024;

// A monotonic clock, so a change of the system time cannot distort a measured interval.
typedef std::chrono::steady_clock Clock;

// Compressed input for one DXT format and the output buffer that both decoders write to. All of it
// is made in the constructor, outside the timed loops.
struct DecodeFixture
{
    std::vector<UInt8> randomBlocks, gradientBlocks;
    std::vector<UInt8> pixels;

    explicit DecodeFixture(int squishFlag)
    {
        // A 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT5. The image has 512 * 512 = 262,144
        // blocks, which gives 2,097,152 or 4,194,304 bytes.
        const int blockBytes = squishFlag == squish::kDxt1 ? 8 : 16;
        const size_t bytes = (size_t)(kDecodeSize / 4) * (kDecodeSize / 4) * blockBytes;
        randomBlocks.resize(bytes);
        std::mt19937 random(99);
        for (UInt8& b : randomBlocks)
            b = (UInt8)random();
        // A smooth gradient with an alpha ramp, compressed by squish's fast range fit.
        std::vector<UInt8> image((size_t)kDecodeSize * kDecodeSize * 4);
        for (int y = 0; y < kDecodeSize; ++y)
            for (int x = 0; x < kDecodeSize; ++x)
            {
                UInt8* p = &image[((size_t)y * kDecodeSize + x) * 4];
                // The division by size - 1 makes the ramp reach both ends: x = 0 gives 0, x = 1024
                // gives 127 and x = 2047 gives 255. Blue divides by 4094, the largest x + y, and
                // alpha falls from 255 to 0 as x grows.
                p[0] = (UInt8)(x * 255 / (kDecodeSize - 1));
                p[1] = (UInt8)(y * 255 / (kDecodeSize - 1));
                p[2] = (UInt8)((x + y) * 255 / (2 * kDecodeSize - 2));
                p[3] = (UInt8)(255 - x * 255 / (kDecodeSize - 1));
            }
        gradientBlocks.resize(bytes);
        // The format flag given here has to match the one the blocks are later decoded with, since
        // it decides the block layout and size.
        squish::CompressImage(image.data(), kDecodeSize, kDecodeSize, gradientBlocks.data(),
                              squishFlag | squish::kColourRangeFit);
        pixels.resize((size_t)kDecodeSize * kDecodeSize * 4);
    }
};

DecodeFixture& GetDecodeFixture(int squishFlag)
{
    // Both fixtures are built on the first call, whichever format it asks for, so the first decode
    // benchmark bears the setup of both before its loop starts. A flag other than kDxt1 selects
    // the DXT5 data.
    static DecodeFixture dxt1(squish::kDxt1), dxt5(squish::kDxt5);
    return squishFlag == squish::kDxt1 ? dxt1 : dxt5;
}

// The format and the kind of input are template arguments, so each registration below names one
// fixed combination and nothing is chosen inside the timed loop.
template <int kSquishFlag, bool kGradient> void BM_DecodeOrvex(benchmark::State& state)
{
    DecodeFixture& fixture = GetDecodeFixture(kSquishFlag);
    const std::vector<UInt8>& blocks = kGradient ? fixture.gradientBlocks : fixture.randomBlocks;
    const TextureFormat format = kSquishFlag == squish::kDxt1 ? kTexFormatDXT1 : kTexFormatDXT5;
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kDecodeSize, kDecodeSize, blocks.data(), kDecodeSize,
                                      kDecodeSize, reinterpret_cast<UInt32*>(fixture.pixels.data()));
        // Lets the output pointer escape, so the clobber that follows makes the compiler treat the
        // decoded pixels as used and keep the writes.
        benchmark::DoNotOptimize(fixture.pixels.data());
        benchmark::ClobberMemory();
    }
}

template <int kSquishFlag, bool kGradient> void BM_DecodeSquish(benchmark::State& state)
{
    DecodeFixture& fixture = GetDecodeFixture(kSquishFlag);
    const std::vector<UInt8>& blocks = kGradient ? fixture.gradientBlocks : fixture.randomBlocks;
    for (auto _ : state)
    {
        squish::DecompressImage(fixture.pixels.data(), kDecodeSize, kDecodeSize, blocks.data(), kSquishFlag);
        benchmark::DoNotOptimize(fixture.pixels.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DecodeOrvex<squish::kDxt1, false>)
    ->Name("DXT1DecodeRandom2048/Orvex")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish<squish::kDxt1, false>)
    ->Name("DXT1DecodeRandom2048/Squish")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOrvex<squish::kDxt1, true>)
    ->Name("DXT1DecodeGradient2048/Orvex")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish<squish::kDxt1, true>)
    ->Name("DXT1DecodeGradient2048/Squish")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOrvex<squish::kDxt5, false>)
    ->Name("DXT5DecodeRandom2048/Orvex")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish<squish::kDxt5, false>)
    ->Name("DXT5DecodeRandom2048/Squish")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOrvex<squish::kDxt5, true>)
    ->Name("DXT5DecodeGradient2048/Orvex")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish<squish::kDxt5, true>)
    ->Name("DXT5DecodeGradient2048/Squish")
    ->Unit(benchmark::kMillisecond);

struct MipFixture
{
    // The base level followed directly by its smaller levels. The stb loop needs 22,369,620 bytes
    // for the 12 levels from 2048 down to 1.
    std::vector<UInt8> chain;

    MipFixture()
        : chain(CalculateImageMipMapSize(kMipSize, kMipSize, kTexFormatRGBA32))
    {
        std::mt19937 random(7);
        // Only the base level is filled. The column divided by 8 gives a ramp from 0 to 255, and 0
        // to 15 of noise is added to each byte. Sums above 255 wrap in the cast: 255 + 15 = 270 is
        // stored as 14.
        for (size_t i = 0; i < (size_t)kMipSize * kMipSize * 4; ++i)
            chain[i] = (UInt8)(((i / 4) % kMipSize) / 8 + (random() & 15));
    }
};

MipFixture& GetMipFixture()
{
    static MipFixture fixture;
    return fixture;
}

void BM_MipChainOrvex(benchmark::State& state)
{
    MipFixture& fixture = GetMipFixture();
    for (auto _ : state)
    {
        CreateMipMap(fixture.chain.data(), kMipSize, kMipSize, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
}

void BM_MipChainStb(benchmark::State& state)
{
    MipFixture& fixture = GetMipFixture();
    for (auto _ : state)
    {
        UInt8* source = fixture.chain.data();
        int width = kMipSize, height = kMipSize;
        // Runs 11 times for a 2048 square. Each pass reads the level the previous pass wrote, so
        // the order from large to small is essential.
        while (width > 1 || height > 1)
        {
            const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
            // The next level starts right after the current one, so source and destination never
            // overlap. The first reduction begins at byte 16,777,216.
            UInt8* dest = source + (size_t)width * height * 4;
            stbir_resize_uint8_generic(source, width, height, width * 4, dest, w, h, w * 4, 4, 3, 0,
                                       STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR,
                                       nullptr);
            source = dest;
            width = w;
            height = h;
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MipChainOrvex)->Name("MipChainRGBA32_2048/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainStb)->Name("MipChainRGBA32_2048/StbResize")->Unit(benchmark::kMillisecond);

struct ConvertFixture
{
    // The conversion works in place on work, while original keeps the untouched input for the next
    // iteration.
    std::vector<float> original, work;

    ConvertFixture()
        : original((size_t)kConvertSize * kConvertSize * 4)
        , work(original.size())
    {
        std::mt19937 random(3);
        // The range goes past 1 so that all three branches of the plain formula are taken; about a
        // sixth of the values lie above 1.
        std::uniform_real_distribution<float> value(0.0f, 1.2f);
        for (float& v : original)
            v = value(random);
    }
};

ConvertFixture& GetConvertFixture()
{
    static ConvertFixture fixture;
    return fixture;
}

// Converts count pixels of four floats in place. The inner loop starts at 1 because channel 0 is
// alpha in this layout and stays as it is.
void PlainGammaToLinear(float* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float* p = pixels + i * 4;
        for (int c = 1; c < 4; ++c)
        {
            const float v = p[c];
            // Small values, and negative ones, take the straight segment, where 0.04045 becomes
            // about 0.00313. The middle curve turns 0.5 into about 0.214. From 1 upwards a pure
            // power applies: it meets the curve at 1 and turns 1.2 into about 1.55.
            p[c] = v <= 0.04045f ? v / 12.92f : v < 1.0f ? powf((v + 0.055f) / 1.055f, 2.4f) : powf(v, 2.4f);
        }
    }
}

// Each iteration converts a fresh copy; only the conversion is timed.
template <bool kJobs> void BM_GammaToLinear(benchmark::State& state)
{
    ConvertFixture& fixture = GetConvertFixture();
    // The queue is started before the loop and destroyed after it, so thread startup and shutdown
    // are not part of the measured time.
    if (kJobs)
        CreateJobQueue();
    for (auto _ : state)
    {
        // Without this copy, the second iteration would convert values that are already linear.
        memcpy(fixture.work.data(), fixture.original.data(), fixture.work.size() * sizeof(float));
        const Clock::time_point start = Clock::now();
        if (kJobs)
        {
            // A pixel is four floats, or 16 bytes, so a row is 16,384 bytes. The image refers to
            // the work buffer, which makes both variants convert the same memory.
            ImageReference image(kConvertSize, kConvertSize, kConvertSize * 16, kTexFormatARGBFloat,
                                 fixture.work.data());
            SRGB_GammaToLinear(image);
        }
        else
            PlainGammaToLinear(fixture.work.data(), (size_t)kConvertSize * kConvertSize);
        // The library expects seconds here, and uses them only because the registrations ask for
        // manual time.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::ClobberMemory();
    }
    if (kJobs)
    {
        // Read while the queue still exists, before the next line destroys it.
        state.counters["workers"] = GetJobQueueThreadCount();
        DestroyJobQueue();
    }
}

BENCHMARK(BM_GammaToLinear<true>)
    ->Name("SRGBGammaToLinear1024/Orvex")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaToLinear<false>)
    ->Name("SRGBGammaToLinear1024/PlainLoop")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

// Benchmarks build their fixtures and queue when they run, so the memory manager is initialized
// ahead of them. If no OpenMP runtime is loaded, the symbol lookup yields null and the thread
// setting is skipped.
int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    // libsquish spreads its image calls over OpenMP threads; our decoders and compressors run on
    // one thread, so the peer gets one too (as OMP_NUM_THREADS=1 would), unless the caller set a
    // count. Looked up at run time: the OpenMP runtime comes in only through libsquish.
    if (getenv("OMP_NUM_THREADS") == nullptr)
        if (void* setThreads = dlsym(RTLD_DEFAULT, "omp_set_num_threads"))
            reinterpret_cast<void (*)(int)>(setThreads)(1);
    return benchsupport::RunBenchmarks(argc, argv);
}
