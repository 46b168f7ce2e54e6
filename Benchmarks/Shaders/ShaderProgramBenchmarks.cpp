// Program::GetMatchingSubProgram, 10^5 calls per iteration cycling through 64 requested keyword
// sets on a program of 16 variants, every answer cached after the first round. The peer does the
// same selection with the cache as std::unordered_map under the same hash. The variants are the
// subsets of keywords 0-3, the requests those of keywords 0-5.
// Goal: at most 1.0 times the peer.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace
{
using namespace Glintwork;

// Not a multiple of 64: 100000 = 1562 * 64 + 32, so in each iteration the first 32 requests are
// made once more than the others.
const int kVariantCallsPerIteration = 100000;

class BenchGpuProgram : public GpuProgram
{
  public:
    void ApplyGpuProgram(const GpuProgramParameters&, const UInt8*) override {}
};

struct VariantFixture
{
    ShaderPassContext context;
    PropertyNamesSet names;
    Program* program;
    std::vector<ShaderKeywordSet> wanted;

    VariantFixture()
    {
        context.m_KeywordWordCount = 2;
        // The shared pointer refers to a member of this fixture, which therefore has to stay alive
        // and in place while the program is used.
        g_SharedPassContext = &context;
        program = ORVEX_NEW(Program, kMemShader)(16, kShaderVertex);
        // The bits of v name the enabled keywords: v = 5 gives keywords 0 and 2. v = 0 gives the
        // variant without keywords.
        for (int v = 0; v < 16; ++v)
        {
            SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)("", &names);
            ShaderKeywordSet set;
            for (int bit = 0; bit < 4; ++bit)
                if (v & (1 << bit))
                    set.Enable(bit);
            sub->SetKeywords(set);
            sub->SetGpuProgram(new BenchGpuProgram()); // compiled: no device needed
            program->AddSubProgram(sub);
        }
        // Requests 0 to 15 equal a variant exactly. The other 48 also ask for keyword 4 or 5,
        // which no variant has: w = 37 asks for 0, 2 and 5, so a best match has to be chosen.
        for (int w = 0; w < 64; ++w)
        {
            ShaderKeywordSet set;
            for (int bit = 0; bit < 6; ++bit)
                if (w & (1 << bit))
                    set.Enable(bit);
            wanted.push_back(set);
        }
    }
};

VariantFixture& GetVariantFixture()
{
    // Never deleted, which keeps g_SharedPassContext valid until the process ends.
    static VariantFixture* fixture = new VariantFixture();
    return *fixture;
}

void BM_ProgramGetMatchingSubProgram(benchmark::State& state)
{
    VariantFixture& fixture = GetVariantFixture();
    Program& program = *fixture.program;
    for (auto _ : state)
    {
        for (int i = 0; i < kVariantCallsPerIteration; ++i)
        {
            ShaderKeywordSet used;
            ShaderSnippetResult result;
            // The mask does the work of a modulo because there are 64 requests, a power of two: i
            // = 70 takes request 6. Another number of requests would need a different mask.
            SubProgram* sub = program.GetMatchingSubProgram(nullptr, nullptr,
                                                            fixture.wanted[(size_t)(i & 63)], used, result);
            benchmark::DoNotOptimize(sub);
            benchmark::DoNotOptimize(used);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kVariantCallsPerIteration);
}
BENCHMARK(BM_ProgramGetMatchingSubProgram)->Name("GetMatchingSubProgram64/Orvex");

struct KeywordSetEqual
{
    bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const { return a == b; }
};

void BM_UnorderedMapGetMatchingSubProgram(benchmark::State& state)
{
    VariantFixture& fixture = GetVariantFixture();
    const Program& program = *fixture.program;
    // Declared outside the timed loop, so it stays filled across iterations; only the first 64
    // calls of a run search the variants.
    std::unordered_map<ShaderKeywordSet, SubProgram*, ShaderKeywordHashFunctor, KeywordSetEqual> cache;
    for (auto _ : state)
    {
        for (int i = 0; i < kVariantCallsPerIteration; ++i)
        {
            const ShaderKeywordSet& wanted = fixture.wanted[(size_t)(i & 63)];
            ShaderKeywordSet used = wanted;
            SubProgram* sub;
            auto it = cache.find(wanted);
            // Tests for the entry, not for the pointer in it, so a request without a match is
            // stored as null and not searched again.
            if (it != cache.end())
                sub = it->second;
            else
                sub = cache[wanted] = program.FindBestMatchingSubProgram(wanted);
            // Reports the keywords of the chosen variant; without one, the requested set stands.
            if (sub != nullptr)
                used = sub->GetKeywords();
            benchmark::DoNotOptimize(sub);
            benchmark::DoNotOptimize(used);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kVariantCallsPerIteration);
}
BENCHMARK(BM_UnorderedMapGetMatchingSubProgram)->Name("GetMatchingSubProgram64/UnorderedMap");
} // namespace
