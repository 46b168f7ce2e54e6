// One 512 x 512 noise-and-blend output with its mip chain, as RGBA32 and as DXT5, rendered by the
// procedural kit on one worker and on eight, beside the same work in a plain loop on one thread:
// the Perlin calls of libnoise, the blend, the box-filtered mipmaps and libsquish's compression.
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include <benchmark/benchmark.h>
#include <libnoise/noise.h>
#include <squish.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace substancekit;

namespace
{
// The plain loop works at this side, while the graph states it as the exponent 9 (2 to the power 9
// is 512). Changing one without the other would make the two sides render different sizes.
const int kSize = 512;
const float kOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};

// posix_memalign accepts only powers of two that are multiples of the pointer size, so a smaller
// request is raised: on a 64-bit build an alignment of 4 becomes 8. Failure gives null. The memory
// is released with free, which is why free is registered as the matching callback.
void* Allocate(size_t bytes, size_t alignment)
{
    void* memory = nullptr;
    return posix_memalign(&memory, std::max(alignment, sizeof(void*)), bytes) == 0 ? memory : nullptr;
}

// "$outputsize" 9 x 9, "$randomseed", "colorA", "$time", frequency, octaves: a noise blended with
// an orange solid by "factor".
PackageGraph NoiseBlendGraph()
{
    PackageGraph graph = MakeBlendGraph("Clouds", 1, kOrange, kOrange, 0.5f);
    graph.inputs[0].defaults[0] = graph.inputs[0].defaults[1] = 9;
    // Seed 3 here, and frequency 8 and octaves 4 below, are the values
    // BM_ProceduralGenerate512PlainLoop gives to libnoise; both places must agree for the
    // comparison to hold.
    graph.inputs[1].defaults[0] = 3;
    const char* const names[] = {"frequency", "octaves"};
    const float values[] = {8.0f, 4.0f};
    for (int i = 0; i < 2; ++i)
    {
        PackageInput input;
        input.uid = 10 + i;
        input.type = i == 0 ? 0 : 4;
        input.name = names[i];
        input.defaults[0] = values[i];
        graph.inputs.push_back(input);
    }
    // Node 1 becomes the noise (seed, frequency, octaves); node 2 blends the solid with it.
    graph.nodes[1].kind = kSubstanceNodeNoise;
    // The operands are indices into graph.inputs: 1 is the seed, 5 and 6 are the two inputs
    // appended above. This relies on MakeBlendGraph having created exactly five inputs before
    // them.
    graph.nodes[1].operands[0] = 1;
    graph.nodes[1].operands[1] = 5;
    graph.nodes[1].operands[2] = 6;
    return graph;
}

// Holds a linked graph ready to render. The constructor does the costly part (package, linking,
// handle, worker set-up), so a benchmark that creates it before its loop times only Generate.
class Generator
{
  public:
    explicit Generator(unsigned int workers)
    {
        SubstanceDevice_ device = {0};
        substanceContextInitImpl(&m_Context, &device, kSubstanceApiVersion, nullptr);
        substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&Allocate));
        substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&free));
        SubstanceLinkerContext_* linkerContext = nullptr;
        SubstanceLinkerHandle_* linker = nullptr;
        substanceLinkerContextInit(&linkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerTarget);
        substanceLinkerHandleInit(&linker, linkerContext);
        const PackageGraph graph = NoiseBlendGraph();
        const std::vector<unsigned char> package = WritePackage({graph});
        substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
        for (unsigned int format : {kSubstanceOutputRGBA8, kSubstanceOutputDXT5})
        {
            // Both formats take their four channels from the same graph output, with the range 0
            // to 1. One noise-and-blend result is therefore delivered twice, as RGBA8 and as DXT5,
            // and the new output's identifier is kept for Generate.
            SubstanceLinkerOutputDesc_ desc = {};
            for (unsigned int c = 0; c < 4; ++c)
                desc.channels[c] = SubstanceLinkerChannel_{graph.outputs[0].uid, c, 0.0f, 1.0f};
            unsigned int uid = 0;
            substanceLinkerHandleCreateOutput(linker, &uid, format, 0, kSubstanceOutputDescChannels, &desc);
            m_Outputs.push_back(uid);
        }
        substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectClear, 0);
        substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOne, graph.outputs[0].uid);
        const void* data = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(linker, &data, &size);
        // The handle is made while the linker still exists, because data was supplied by the
        // linker; only afterwards are the linker and its context released.
        substanceHandleInit(&m_Handle, m_Context, data, size, nullptr);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
        uint8_t record[kSubstanceResourcesSize] = {};
        // The first workers entries are marked kSubstanceCoreUsed and the others get 1. With one
        // worker that is entry 0 alone; a count above kSubstanceResourcesCoreCount marks them all.
        for (int core = 0; core < kSubstanceResourcesCoreCount; ++core)
            record[kSubstanceResourcesCores + core] = core < (int)workers ? kSubstanceCoreUsed : 1;
        substanceHandleSwitchHard(m_Handle, 0, record, nullptr, nullptr);
    }
    ~Generator()
    {
        // The handle was created from the context, so it goes first.
        substanceHandleRelease(m_Handle);
        substanceContextRelease(m_Context);
    }
    // Queues both outputs, starts, and waits in the flush before collecting. The pushing is
    // repeated on each call, since a call is one complete render. The returned sum is made of mip
    // level counts and serves as a value for the benchmark to consume.
    size_t Generate()
    {
        substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, m_Outputs.data(), (unsigned int)m_Outputs.size(),
                                   0);
        substanceHandleStart(m_Handle, 0);
        substanceHandleFlush(m_Handle);
        size_t bytes = 0;
        for (unsigned int uid : m_Outputs)
        {
            SubstanceTexture_ texture = {};
            if (substanceHandleGetOutputs(m_Handle, kSubstanceGetOutputsByUID, uid, 1, &texture) == 0)
            {
                bytes += texture.mipmapCount;
                // The texture's buffer passes to the caller when it is fetched. It comes from the
                // registered Allocate, so free is the right release; without it each iteration
                // would leak both chains.
                free(texture.buffer);
            }
        }
        return bytes;
    }

  private:
    SubstanceContext_* m_Context = nullptr;
    SubstanceHandle_* m_Handle = nullptr;
    std::vector<unsigned int> m_Outputs;
};

void BM_ProceduralGenerate512(benchmark::State& state)
{
    Generator generator((unsigned int)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.Generate());
}

uint8_t ToByte(float v)
{
    return (uint8_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}

// The same work written out: noise, blend, RGBA bytes and DXT5 of every level.
void BM_ProceduralGenerate512PlainLoop(benchmark::State& state)
{
    noise::module::Perlin perlin;
    perlin.SetSeed(3);
    perlin.SetFrequency(8.0);
    perlin.SetOctaveCount(4);
    std::vector<float> level((size_t)kSize * kSize * 4), next;
    std::vector<uint8_t> bytes, rgba, blocks;
    for (auto _ : state)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // Samples at texel centres, so x = 0 reads 0.5 / 512, and maps noise from about
                // -1..1 to 0..1.
                const float grey = (float)((perlin.GetValue((x + 0.5) / kSize, (y + 0.5) / kSize, 0.0) + 1.0) * 0.5);
                float* texel = &level[4 * ((size_t)y * kSize + x)];
                const float noise[4] = {grey, grey, grey, 1.0f};
                // An even blend: with grey 0.4 the red channel becomes 1.0 * 0.5 + 0.4 * 0.5 =
                // 0.7, and alpha stays 1.
                for (int c = 0; c < 4; ++c)
                    texel[c] = kOrange[c] * 0.5f + noise[c] * 0.5f;
            }
        rgba.clear();
        blocks.clear();
        // Runs ten times, for sides 512 down to 1. Only the first w * w * 4 floats of level are
        // meaningful in a pass.
        for (int w = kSize;; w /= 2)
        {
            bytes.resize((size_t)w * w * 4);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = ToByte(level[i]);
            rgba.insert(rgba.end(), bytes.begin(), bytes.end());
            const size_t at = blocks.size();
            // The old size is remembered as an offset because the resize may move the storage.
            // DXT5 works in 4 x 4 blocks of 16 bytes, so the 2 x 2 and 1 x 1 levels still take 16
            // bytes each.
            blocks.resize(at + (size_t)squish::GetStorageRequirements(w, w, squish::kDxt5));
            squish::CompressImage(bytes.data(), w, w, blocks.data() + at, squish::kDxt5);
            if (w == 1)
                break;
            const int n = w / 2;
            next.resize((size_t)n * n * 4);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    for (int c = 0; c < 4; ++c)
                        next[4 * ((size_t)y * n + x) + c] =
                            0.25f * (level[4 * ((size_t)(2 * y) * w + 2 * x) + c] +
                                     level[4 * ((size_t)(2 * y) * w + 2 * x + 1) + c] +
                                     level[4 * ((size_t)(2 * y + 1) * w + 2 * x) + c] +
                                     level[4 * ((size_t)(2 * y + 1) * w + 2 * x + 1) + c]);
            level.swap(next);
            // After the swap level has only the smaller size. It is grown back because the next
            // iteration writes the full 512 x 512 base level through it.
            level.resize((size_t)kSize * kSize * 4);
        }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::DoNotOptimize(blocks.data());
    }
}
} // namespace

BENCHMARK(BM_ProceduralGenerate512)->Name("ProceduralGenerate512/Orvex1Worker")->Arg(1)->Unit(benchmark::kMillisecond);
// The rendering happens on worker threads, whose processor time the default clock of the calling
// thread does not include; the wall clock is the meaningful measure here.
BENCHMARK(BM_ProceduralGenerate512)->Name("ProceduralGenerate512/Orvex8Workers")->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProceduralGenerate512PlainLoop)->Name("ProceduralGenerate512/PlainLoop")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
