// The heightmap's interpolated height (a cell split along its diagonal) beside a plain bilinear
// lookup over the same 16-bit samples, at a million seeded normalised points of 1025 x 1025.
#include "Runtime/Terrain/Heightmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Both benchmarks sum the heights at the same points of one shared, constant fixture, so they
// differ only in the lookup. The fixture fills the heightmap and then the points from a single
// seeded generator. The plain loop reads the heightmap's raw samples directly and therefore
// depends on their memory layout and scale.
const int kPoints = 1000000;

struct Fixture
{
    Heightmap heightmap{nullptr};
    std::vector<float> points;
    Fixture()
    {
        heightmap.SetResolution(1025);
        heightmap.SetSize(Vector3f(1000, 600, 1000));
        std::mt19937 random(216);
        std::uniform_real_distribution<float> unit(0, 1);
        // Heights are drawn before the points from the same generator, so changing the resolution
        // changes the points as well.
        std::vector<float> heights((size_t)1025 * 1025);
        for (float& h : heights)
            h = unit(random);
        heightmap.SetHeights(0, 0, 1025, 1025, heights.data(), true);
        // Pairs, with x at 2i and z at 2i + 1.
        points.resize(2 * kPoints);
        for (float& p : points)
            p = unit(random);
    }
};

const Fixture& Shared()
{
    static const Fixture fixture;
    return fixture;
}

void BM_HeightmapInterpolatedHeightOrvex(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += f.heightmap.GetInterpolatedHeight(f.points[2 * i], f.points[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_HeightmapInterpolatedHeightPlainBilinear(benchmark::State& state)
{
    const Fixture& f = Shared();
    const SInt16* samples = f.heightmap.GetRawHeights().data();
    const int width = f.heightmap.GetWidth(), height = f.heightmap.GetHeight();
    // Turns a raw sample into a height: 32766 gives the full scale and 16383 half of it.
    const float scale = f.heightmap.GetScale().y / 32766.0f;
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kPoints; ++i)
        {
            const float fx = f.points[2 * i] * (float)(width - 1), fz = f.points[2 * i + 1] * (float)(height - 1);
            const int ix = (int)fx, iz = (int)fz;
            const float tx = fx - (float)ix, tz = fz - (float)iz;
            // A coordinate of exactly 1 gives ix 1024, and the clamp keeps x1 at 1024 too instead
            // of reading past the last sample.
            const int x0 = std::min(std::max(ix, 0), width - 1), x1 = std::min(std::max(ix + 1, 0), width - 1);
            const int z0 = std::min(std::max(iz, 0), height - 1), z1 = std::min(std::max(iz + 1, 0), height - 1);
            // Samples with the same x lie together, so x 2, z 3 is at 2 x 1025 + 3 = 2053.
            const float h00 = samples[(size_t)x0 * height + z0], h10 = samples[(size_t)x1 * height + z0];
            const float h01 = samples[(size_t)x0 * height + z1], h11 = samples[(size_t)x1 * height + z1];
            sum += ((h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz) * scale;
        }
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_HeightmapInterpolatedHeightOrvex)->Name("HeightmapInterpolatedHeight/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightmapInterpolatedHeightPlainBilinear)
    ->Name("HeightmapInterpolatedHeight/PlainBilinear")
    ->Unit(benchmark::kMillisecond);
