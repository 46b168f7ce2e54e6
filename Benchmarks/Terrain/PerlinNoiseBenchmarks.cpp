// The terrain's two-dimensional noise beside Debian's libnoise Perlin module at one octave, over the
// same seeded grid of a million points (libnoise evaluates three dimensions; z stays 0).
#include "Runtime/Terrain/PerlinNoise.h"

#include <benchmark/benchmark.h>
#include <libnoise/noise.h>

#include <random>
#include <vector>

namespace
{
// Coordinates fills one list of x, y pairs on first use, and both benchmarks walk it in the same
// order and sum the results, which keeps the calls from being optimised away.
const int kPoints = 1000000;

const std::vector<float>& Coordinates()
{
    static const std::vector<float> coordinates = [] {
        std::mt19937 random(1234);
        // The range spans zero, so negative coordinates are measured too.
        std::uniform_real_distribution<float> spread(-500.0f, 500.0f);
        std::vector<float> values(2 * kPoints);
        for (float& value : values)
            value = spread(random);
        return values;
    }();
    return coordinates;
}

void BM_PerlinNoise1MOrvex(benchmark::State& state)
{
    const std::vector<float>& xy = Coordinates();
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += PerlinNoise::Noise(xy[2 * i], xy[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PerlinNoise1MLibNoise(benchmark::State& state)
{
    const std::vector<float>& xy = Coordinates();
    noise::module::Perlin perlin;
    // The module's default is several octaves, each a further noise evaluation per point; one
    // octave matches the single call on the other side.
    perlin.SetOctaveCount(1);
    for (auto _ : state)
    {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += perlin.GetValue(xy[2 * i], xy[2 * i + 1], 0.0);
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_PerlinNoise1MOrvex)->Name("PerlinNoise1M/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerlinNoise1MLibNoise)->Name("PerlinNoise1M/LibNoise")->Unit(benchmark::kMillisecond);
// Defines main for the program, so no other source linked into it may define one.
BENCHMARK_MAIN();
