// The cube-map mip chain of a 64 x 64 cube (7 levels, Gaussian kernel with solid angles, cones
// 0, 30, ... 180 degrees as the cube map's convolution gives them) through the job queue with 1,
// 2 and 8 workers (worker threads plus the waiting caller), beside a brute-force filter visiting
// every source texel of the level above with the same weights on one thread. The scaling family
// sets 8 workers beside 1 in the same process.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Graphics/CubemapFilter.h"
#include "Runtime/Threads/JobQueue.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
const int kCubeSize = 64;
// Halving 64 six times gives 1, so seven levels carry the chain down to one texel per face.
// Changing kCubeSize means changing this with it.
const int kCubeLevels = 7;

struct CubeFixture
{
    CImageSurface source[6];
    // Faces are stored level by level, at level * 6 + face, so face 2 of level 3 is entry 20. The
    // address of a level's first entry therefore serves as a CImageSurface[6].
    std::vector<CImageSurface> chain;
    CubemapgenOptions options;

    CubeFixture()
        : chain(kCubeLevels * 6)
    {
        // The fixed seed gives the same source pixels on every run, and both filters read them
        // from the one shared fixture.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int face = 0; face < 6; ++face)
        {
            source[face].Init(kCubeSize, kCubeSize, 4);
            for (int i = 0; i < kCubeSize * kCubeSize * 4; ++i)
                source[face].data[i] = value(random);
        }
        for (int level = 0; level < kCubeLevels; ++level)
            for (int face = 0; face < 6; ++face)
                chain[level * 6 + face].Init(kCubeSize >> level, kCubeSize >> level, 4);
        options.filterType = 3;
        options.useSolidAngle = true;
        for (int level = 0; level < kCubeLevels; ++level)
            options.coneAngles[level] = 180.0f * (float)level / (kCubeLevels - 1);
    }
};

CubeFixture& GetCubeFixture()
{
    // Built on the first call, which the benchmarks make before their timed loops, so the filling
    // and allocation are not measured.
    static CubeFixture fixture;
    return fixture;
}

// Gathers for one destination texel at a time over the whole source cube. Going from 64 to 32
// tests 6 * 32 * 32 destination texels against 6 * 64 * 64 source texels, about 151 million dot
// products.
void BruteForceLevel(CImageSurface src[6], CImageSurface dst[6], float coneAngle, PrecomputeContext& ctx)
{
    const int srcSize = src[0].width, dstSize = dst[0].width;
    PrecomputeFilterLookupTables(&ctx, 3, srcSize, coneAngle, 0);
    // The cone test compares cosines, which avoids an acos per texel: a dot product below the
    // cosine of the angle lies outside the cone. The factor turns degrees into radians.
    const float threshold = cosf(GetEffectiveFilterAngle(srcSize, coneAngle) * 0.0174533f);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < dstSize; ++v)
            for (int u = 0; u < dstSize; ++u)
            {
                float dir[3];
                TexelCoordToVect(face, (float)u, (float)v, dstSize, dir, 0);
                double sum[4] = {0, 0, 0, 0}, total = 0.0;
                for (int f = 0; f < 6; ++f)
                {
                    const float* n = ctx.normalizer[f].data;
                    const float* s = src[f].data;
                    for (int t = 0; t < srcSize * srcSize; ++t, n += 4, s += 4)
                    {
                        const float d = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
                        if (d < threshold)
                            continue;
                        // A dot product of 1 reads entry 4095 and 0.5 reads entry 2047. Wide cones
                        // let negative dot products through, and these are clamped to entry 0.
                        const float w = n[3] * ctx.angleWeightLUT[std::max(0, (int)(d * 4095.0f))];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += s[c] * w;
                        total += w;
                    }
                }
                float* out = dst[face].GetSurfaceTexelPtr(u, v);
                // A cone that caught no weight writes zeros instead of dividing by zero.
                for (int c = 0; c < 4; ++c)
                    out[c] = total != 0.0 ? (float)(sum[c] / total) : 0.0f;
            }
}

void BM_MipChainBruteForce(benchmark::State& state)
{
    CubeFixture& fixture = GetCubeFixture();
    PrecomputeContext ctx;
    for (auto _ : state)
    {
        // Level 0 is an unfiltered copy of the source. It has to be in place first, because each
        // later level is filtered from the one above it.
        for (int face = 0; face < 6; ++face)
            std::copy(fixture.source[face].data, fixture.source[face].data + kCubeSize * kCubeSize * 4,
                      fixture.chain[face].data);
        for (int level = 1; level < kCubeLevels; ++level)
            BruteForceLevel(&fixture.chain[(level - 1) * 6], &fixture.chain[level * 6],
                            fixture.options.coneAngles[level], ctx);
        benchmark::ClobberMemory();
    }
}

template <int kWorkers> void BM_MipChainOrvex(benchmark::State& state)
{
    CubeFixture& fixture = GetCubeFixture();
    // The override is set before the queue is created and goes back to 0 after the queue is
    // destroyed, so one worker count does not leak into the next benchmark.
    systeminfo::OverrideNumberOfCores(kWorkers);
    CreateJobQueue();
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
    {
        FilterCubeMapMipChain(fixture.source, fixture.chain.data(), kCubeLevels, fixture.options);
        benchmark::ClobberMemory();
    }
    state.counters["workers"] = GetJobQueueThreadCount() + 1;
    DestroyJobQueue();
    systeminfo::OverrideNumberOfCores(0);
}

// Real time is needed because the library's default measures the CPU time of the calling thread,
// which would miss the work done on the job threads.
BENCHMARK(BM_MipChainOrvex<1>)
    ->Name("FilterCubeMapMipChain/Orvex1Worker")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainOrvex<2>)
    ->Name("FilterCubeMapMipChain/Orvex2Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainOrvex<8>)
    ->Name("FilterCubeMapMipChain/Orvex8Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainBruteForce)
    ->Name("FilterCubeMapMipChain/BruteForce")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainOrvex<8>)
    ->Name("FilterCubeMapMipChainScaling/Orvex8Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainOrvex<1>)
    ->Name("FilterCubeMapMipChainScaling/OneWorker")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
