// shaderprops::GetVector over the 32 names a pass typically reads: 8 built-in, 16 in the drawn
// sheet, 8 only in the global sheet. The peer gives the same answers the plainest way: an array
// index for the built-ins and std::map<int, Vector4f>::find in the drawn map, then the global one.
// Goal: at most 1.1 times the peer.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Glintwork;

// Holds each value twice, once in the engine's sheets and once in the peer's containers, so both
// benchmarks look up the same names and should add up the same x values.
struct LookupFixture
{
    ShaderPassContext context;
    PropertySheet sheet;
    std::vector<FastPropertyName> names;
    // The peer's stores, holding the same values.
    Vector4f builtins[kShaderVecCount];
    std::map<int, Vector4f> local, global;

    LookupFixture()
    {
        const char* const kBuiltinNames[] = {"_Time",
                                             "_SinTime",
                                             "_CosTime",
                                             "orvex_DeltaTime",
                                             "_WorldSpaceCameraPos",
                                             "_ProjectionParams",
                                             "_ScreenParams",
                                             "_ZBufferParams"};
        for (const char* text : kBuiltinNames)
        {
            FastPropertyName name;
            name.Init(text);
            names.push_back(name);
        }
        // Names 0 to 15 go to the drawn sheet and 16 to 23 to the global one. No name is in both,
        // so the last 8 always miss the first store. x is the number itself, so these names add 0
        // + 1 + ... + 23 = 276 to the sum.
        for (int i = 0; i < 24; ++i)
        {
            FastPropertyName name;
            name.Init(("_BenchProperty" + std::to_string(i)).c_str());
            const Vector4f value((float)i, 1.0f, 2.0f, 3.0f);
            if (i < 16)
            {
                sheet.SetVector(name, value);
                // Keyed by the index that Init gave the name, the same key the peer's lookup uses.
                local[name.index] = value;
            }
            else
            {
                context.m_Properties.SetVector(name, value);
                global[name.index] = value;
            }
            names.push_back(name);
        }
        // A copy taken once, during construction; the peer reads these values and not the live
        // built-ins.
        for (int i = 0; i < kShaderVecCount; ++i)
            builtins[i] = GetBuiltinVector(i);
    }
};

LookupFixture& GetLookupFixture()
{
    static LookupFixture* fixture = new LookupFixture();
    return *fixture;
}

void BM_ShaderGetVector(benchmark::State& state)
{
    LookupFixture& fixture = GetLookupFixture();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (FastPropertyName name : fixture.names)
        {
            PropertyLocation location;
            // Adding up x makes every returned pointer be read, so no lookup can be dropped as
            // unused.
            sum += shaderprops::GetVector(&fixture.sheet, fixture.context, name, location)->x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.names.size());
}
BENCHMARK(BM_ShaderGetVector)->Name("ShaderGetVector32/Orvex");

// The answer for a name found in neither map.
const Vector4f kPeerDefault(0.0f, 0.0f, 0.0f, 0.0f);

void BM_ArrayAndMapsGetVector(benchmark::State& state)
{
    LookupFixture& fixture = GetLookupFixture();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (FastPropertyName name : fixture.names)
        {
            const Vector4f* value = &kPeerDefault;
            // Built-in names are recognised by their index alone, and the low 30 bits give the
            // array slot: 0x40000003 reads builtins[3].
            if ((unsigned)name.index >= 0x40000000u)
                value = &fixture.builtins[name.index & 0x3FFFFFFF];
            else
            {
                // The drawn map is asked first, so its value would win over a global one of the
                // same name.
                std::map<int, Vector4f>::const_iterator it = fixture.local.find(name.index);
                if (it != fixture.local.end())
                    value = &it->second;
                else if ((it = fixture.global.find(name.index)) != fixture.global.end())
                    value = &it->second;
            }
            sum += value->x;
        }
        benchmark::DoNotOptimize(sum);
    }
    // 8 built-in and 24 bench names make 32 items per iteration.
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.names.size());
}
BENCHMARK(BM_ArrayAndMapsGetVector)->Name("ShaderGetVector32/ArrayAndMaps");
} // namespace

int main(int argc, char** argv)
{
    // Comes before the benchmarks run. The fixture is built on first use inside them and not as a
    // global, so its sheets are created after this call.
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
