/*
 * Checks how Program picks, compiles, caches and drops its variants, on a test device that counts
 * its work. The source text steers that device: "ok" gives a usable program, "fail" gives none,
 * and "bad" gives one that is judged unsupported. Lookups mostly go through Get, which also checks
 * the reported keyword set, while the device's counters show whether a variant was compiled again
 * or destroyed. The number of keyword words in use is set before scoring matters, because words
 * beyond it do not count.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <initializer_list>
#include <vector>

using namespace Glintwork;

namespace
{
ShaderKeywordSet ProgramTestKeywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    return set;
}

class ShaderProgramTest : public ShaderDeviceTest
{
  protected:
    void TearDown() override
    {
        // The programs go first, while the device that destroys their variants is still there.
        for (Program* program : m_Programs)
            program->Release();
        m_Programs.clear();
        ShaderDeviceTest::TearDown();
    }
    // A program whose variants have these keyword sets and programs texts.
    Program& Make(const std::vector<ShaderKeywordSet>& sets, const char* source = "ok")
    {
        // The count passed here does not cap the list: Make({}) passes 0, and a variant can still
        // be added to that program later.
        Program* program = ORVEX_NEW(Program, kMemShader)((int)sets.size(), kShaderVertex);
        for (const ShaderKeywordSet& set : sets)
            program->AddSubProgram(Variant(set, source));
        m_Programs.push_back(program);
        return *program;
    }
    SubProgram* Variant(const ShaderKeywordSet& set, const char* source)
    {
        SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)(source, &m_Names);
        sub->SetKeywords(set);
        return sub;
    }
    // Takes the full path of choosing, compiling and caching, and checks the rule for used on the
    // way: it holds the chosen variant's set, or the request itself if nothing was found. A
    // request for {kA, kB} answered by the variant {kA} must report {kA}.
    SubProgram* Get(Program& program, const ShaderKeywordSet& wanted, ShaderSnippetResult* result = nullptr)
    {
        ShaderKeywordSet used;
        ShaderSnippetResult r;
        SubProgram* sub = program.GetMatchingSubProgram(nullptr, nullptr, wanted, used, r);
        if (result != nullptr)
            *result = r;
        EXPECT_EQ(sub != nullptr ? sub->GetKeywords() : wanted, used);
        return sub;
    }
    // Turns an answer into its list position so the table can name variants by index. A null
    // answer matches no entry and becomes -1, the table's "none".
    static int IndexOf(const Program& program, const SubProgram* sub)
    {
        for (size_t i = 0; i < program.GetSubPrograms().size(); ++i)
            if (program.GetSubPrograms()[i] == sub)
                return (int)i;
        return -1;
    }

    PropertyNamesSet m_Names;
    std::vector<Program*> m_Programs;
};

// The first three lie in word 0. Keyword 40 is bit 8 of word 1, since 40 = 32 + 8, so it takes
// part in scoring once two words are in use.
const int kA = 0, kB = 1, kC = 2, kWord1Keyword = 40;

TEST_F(ShaderProgramTest, ScoringPrefersFewerUnwantedKeywordsAndTheEarlierOfEqualScores)
{
    struct Case
    {
        std::vector<ShaderKeywordSet> variants; // in list order
        ShaderKeywordSet wanted;
        int words;    // keyword words in use
        int unusable; // a variant listed unsupported, -1 none
        int expected; // index of the chosen variant, -1 none
    };
    // In the second row {kA, kC} holds the wanted kA but also an unwanted kC, while the empty set
    // merely lacks kA. The empty set wins, so an unwanted keyword costs more than a missing one.
    // In the third row each variant lacks one wanted keyword and has no extra, a tie that goes to
    // index 0.
    const Case cases[] = {
        {{ProgramTestKeywords({kA}), ProgramTestKeywords({kA, kB})}, ProgramTestKeywords({kA, kB}), 1, -1, 1},
        {{ProgramTestKeywords({kA, kC}), ProgramTestKeywords({})}, ProgramTestKeywords({kA}), 1, -1, 1},
        {{ProgramTestKeywords({kA}), ProgramTestKeywords({kB})}, ProgramTestKeywords({kA, kB}), 1, -1, 0},
        // Only the words in use score: the word-1 keyword costs nothing, so the earlier wins.
        {{ProgramTestKeywords({kWord1Keyword}), ProgramTestKeywords({})}, ProgramTestKeywords({}), 1, -1, 0},
        {{ProgramTestKeywords({kWord1Keyword}), ProgramTestKeywords({})}, ProgramTestKeywords({}), 2, -1, 1},
        // The best is skipped when unsupported; any score beats the start.
        {{ProgramTestKeywords({kA}), ProgramTestKeywords({kB, kC})}, ProgramTestKeywords({kA}), 1, 0, 1},
        {{ProgramTestKeywords({kA})}, ProgramTestKeywords({kA}), 1, 0, -1},
        // No words in use: the first supported variant.
        {{ProgramTestKeywords({kA}), ProgramTestKeywords({kB})}, ProgramTestKeywords({kB}), 0, -1, 0},
        {{ProgramTestKeywords({kA}), ProgramTestKeywords({kB})}, ProgramTestKeywords({kA}), 0, 0, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        SetKeywordWords(c.words);
        Program& program = Make(c.variants);
        // Variants are marked by keyword set, and before the first lookup, so no earlier cached
        // answer can play a part.
        if (c.unusable >= 0)
            program.MarkVariantAsUnsupported(c.variants[(size_t)c.unusable]);
        // The bare search runs first, then the caching path; both must settle on the same variant.
        EXPECT_EQ(c.expected, IndexOf(program, program.FindBestMatchingSubProgram(c.wanted))) << i;
        EXPECT_EQ(c.expected, IndexOf(program, Get(program, c.wanted))) << i;
    }
    Program& empty = Make({});
    EXPECT_EQ(nullptr, empty.FindBestMatchingSubProgram(ProgramTestKeywords({})));
}

TEST_F(ShaderProgramTest, AnswersAreCachedAndCompiledOnceUntilVariantsAreRemoved)
{
    SetKeywordWords(1);
    Program& program =
        Make({ProgramTestKeywords({kA}), ProgramTestKeywords({kA, kB}), ProgramTestKeywords({kC})});
    // The table has its 32 buckets before the first request; the removal below must bring it back
    // to this size.
    EXPECT_EQ(32u, program.GetCacheBucketCount());
    SubProgram* ab = Get(program, ProgramTestKeywords({kA, kB}));
    ASSERT_NE(nullptr, ab);
    EXPECT_EQ(1, m_Device->programsCreated);
    EXPECT_EQ(ab, Get(program, ProgramTestKeywords({kA, kB})));
    EXPECT_EQ(1, m_Device->programsCreated); // a repeat is not compiled again
    EXPECT_EQ(1u, program.GetCacheSize());
    EXPECT_TRUE(ab->GetSource().empty()); // released once compiled

    // {A, B} goes: the device destroys it, the cache starts again with 32 buckets, and the
    // best remaining variant answers.
    dynamic_array<ShaderKeywordSet> removed;
    removed.push_back(ProgramTestKeywords({kA, kB}));
    // From here on ab dangles. An entry left in the cache would still hand out that pointer, which
    // is why removal has to empty the cache as well as shorten the list.
    program.RemoveVariants(removed);
    EXPECT_EQ(1, m_Device->subProgramsDestroyed);
    EXPECT_EQ(0u, program.GetCacheSize());
    EXPECT_EQ(32u, program.GetCacheBucketCount());
    ASSERT_EQ(2u, program.GetSubPrograms().size());
    for (const ShaderKeywordSet& set : program.GetKeywordSets())
        EXPECT_NE(ProgramTestKeywords({kA, kB}), set);
    // {kA} has one of the two wanted keywords and no extra, while {kC} has neither and adds an
    // unwanted one.
    SubProgram* a = Get(program, ProgramTestKeywords({kA, kB}));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(ProgramTestKeywords({kA}), a->GetKeywords());

    // The map's reserved key is answered without the cache.
    ShaderKeywordSet reserved;
    reserved.bits[0] = reserved.bits[1] = 0xFFFFFFFFu;
    EXPECT_NE(nullptr, Get(program, reserved));
    // This one entry comes from the {kA, kB} request after the removal; the reserved key added
    // none.
    EXPECT_EQ(1u, program.GetCacheSize());
}

// Enough requests that the cache grows several times and keys share their first slot: every
// repeat, wherever its entry lies, gives the first answer, a cached "none" included.
TEST_F(ShaderProgramTest, RepeatsAfterTheCacheGrowsGiveTheFirstAnswers)
{
    SetKeywordWords(2);
    Program& program = Make({ProgramTestKeywords({kA}), ProgramTestKeywords({kA, kB}), ProgramTestKeywords({kC}),
                             ProgramTestKeywords({kWord1Keyword})});
    std::vector<ShaderKeywordSet> wanted;
    std::vector<SubProgram*> first;
    for (int i = 0; i < 300; ++i)
    {
        ShaderKeywordSet set;
        // The multiplier is odd, so its products modulo 2^32 differ for different i and give 300
        // distinct keys. Word 1 stays at or below 299 >> 2 = 74, so no key is the reserved one
        // with both words full, which would not be cached.
        set.bits[0] = (UInt32)i * 0x9E3779B9u;
        set.bits[1] = (UInt32)i >> 2;
        wanted.push_back(set);
        first.push_back(Get(program, set));
        EXPECT_EQ(program.FindBestMatchingSubProgram(set), first.back()) << i;
    }
    EXPECT_EQ(300u, program.GetCacheSize());
    EXPECT_LT(32u, program.GetCacheBucketCount());
    // Taken after the first pass, by which time each variant these requests choose has been
    // compiled; the two rounds of repeats must add nothing.
    const int compiled = m_Device->programsCreated;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < wanted.size(); ++i)
            EXPECT_EQ(first[i], Get(program, wanted[i])) << i;
    EXPECT_EQ(compiled, m_Device->programsCreated);

    Program& none = Make({ProgramTestKeywords({kA})});
    none.MarkVariantAsUnsupported(ProgramTestKeywords({kA}));
    EXPECT_EQ(nullptr, Get(none, ProgramTestKeywords({kA})));
    // "No variant" takes up an entry too, so a cached null has to be told apart from a key that
    // was never looked up.
    EXPECT_EQ(1u, none.GetCacheSize());
    EXPECT_EQ(nullptr, Get(none, ProgramTestKeywords({kA})));
}

TEST_F(ShaderProgramTest, AVariantTheDeviceCannotRunIsListedUnlessTheRendererHasNoGraphics)
{
    SetKeywordWords(1);
    for (int renderer : {0, 4})
    {
        m_Device->SetRenderer(renderer);
        // Both renderers share one device object, so the count starts again for each of them.
        m_Device->programsCreated = 0;
        Program& program = Make({ProgramTestKeywords({kA})}, "fail");
        ShaderSnippetResult result;
        // The request differs from the variant's own set on purpose: {kA, kB} is answered by {kA}.
        // That lets the checks below show that a failure lists both the requested set and the
        // variant's set.
        SubProgram* sub = Get(program, ProgramTestKeywords({kA, kB}), &result);
        ASSERT_NE(nullptr, sub) << renderer; // returned either way
        if (renderer == 0)
        {
            EXPECT_EQ(kShaderSnippetUnsupported, result);
            EXPECT_TRUE(program.IsVariantUnsupported(ProgramTestKeywords({kA, kB})));
            EXPECT_TRUE(program.IsVariantUnsupported(ProgramTestKeywords({kA})));
            EXPECT_EQ(0u, program.GetCacheSize()); // not cached
            // The sole variant is listed by now, so a new search finds none. Had the failed answer
            // been cached, sub would come back here.
            EXPECT_EQ(nullptr, Get(program, ProgramTestKeywords({kA, kB})));
        }
        else
        {
            // Without graphics a compile that yields no program is an expected outcome, so the
            // variant stays selectable and its answer is cached like a good one.
            EXPECT_EQ(kShaderSnippetNormal, result);
            EXPECT_TRUE(program.GetUnsupportedVariants().empty());
            EXPECT_EQ(sub, Get(program, ProgramTestKeywords({kA, kB})));
            EXPECT_EQ(1, m_Device->programsCreated); // cached, though no program came out
        }
    }
}

TEST_F(ShaderProgramTest, AddingAFirstVariantAlreadyJudgedUnsupportedDropsItUnlessTheRendererHasNoGraphics)
{
    for (int renderer : {0, 4})
    {
        m_Device->SetRenderer(renderer);
        m_Device->subProgramsDestroyed = 0;
        Program& program = Make({});
        SubProgram* sub = Variant(ProgramTestKeywords({kB}), "bad");
        // Unlike "fail", the text "bad" does yield a GPU program, and the add judges that program.
        // It has to be compiled before the add for there to be anything to judge.
        sub->EnsureCompiled();
        ASSERT_NE(nullptr, sub->GetGpuProgram());
        // Under renderer 0 this call destroys sub, so the checks that follow look at the program
        // and the device and leave sub alone. Under renderer 4 the program keeps the variant and
        // counts as supported.
        program.AddSubProgram(sub);
        EXPECT_EQ(renderer == 0 ? 0u : 1u, program.GetSubPrograms().size()) << renderer;
        EXPECT_EQ(renderer == 0, program.IsVariantUnsupported(ProgramTestKeywords({kB}))) << renderer;
        EXPECT_EQ(renderer == 0 ? 1 : 0, m_Device->subProgramsDestroyed) << renderer;
        EXPECT_EQ(renderer != 0, program.IsSupported()) << renderer;
    }
    // Without subprograms and without a source identifier nothing is looked up.
    Program& none = Make({});
    EXPECT_FALSE(none.IsSupported());
    EXPECT_EQ(nullptr, Get(none, ProgramTestKeywords({kA})));
}

TEST_F(ShaderProgramTest, CompilingCopiesTheDeviceParametersAndChannelsAndKeepsTheTextOnFailure)
{
    struct Case
    {
        int renderer;
        const char* source;
        bool compiled;    // a GPU program came out
        int valuesSize;   // of the copied parameters
        bool normalBound; // the device's channel binding was copied
    };
    const Case cases[] = {
        {0, "ok:2", true, 2 * kGpuParamVectorBytes, true},
        {15, "ok:2", true, 0, false}, // this renderer fills neither
        {0, "fail", false, 0, false},
    };
    for (const Case& c : cases)
    {
        m_Device->SetRenderer(c.renderer);
        // Has to be set before Variant runs, since a new subprogram takes its shader name from
        // here.
        g_LastParsedShaderName = "Test/Variant";
        SubProgram* sub = Variant(ProgramTestKeywords({}), c.source);
        EXPECT_EQ("Test/Variant", sub->GetShaderName());
        sub->EnsureCompiled();
        EXPECT_EQ(c.compiled, sub->GetGpuProgram() != nullptr) << c.source;
        EXPECT_EQ(c.valuesSize, sub->GetParams().GetValuesSize()) << c.source;
        // Value 4 is bit 2 of the target map, the bit this table expects when the device's
        // channels were copied.
        EXPECT_EQ(c.normalBound, (sub->GetChannels().GetTargetMap() & 4u) != 0) << c.source;
        // Source and shader name are let go together, once a GPU program exists. After a failure
        // both remain, so the variant can still be named and its text read.
        EXPECT_EQ(c.compiled, sub->GetSource().empty()) << c.source;
        EXPECT_EQ(c.compiled, sub->GetShaderName().empty()) << c.source;
        // These variants never join a Program, so no Release reaches them and each is destroyed
        // here.
        DestroySubProgramThroughDevice(sub);
    }
    g_LastParsedShaderName.clear();
    // "ok:2" has two parameters, and compiling it under two renderers still leaves two names in
    // the shared set.
    EXPECT_EQ(2, (int)m_Names.names.size()); // the device entered the parameter names
}

TEST_F(ShaderProgramTest, ShadowSupportDestructionAndTheDeviceSlots)
{
    Program& plain = Make({ProgramTestKeywords({kA})});
    EXPECT_FALSE(plain.ComputeSupportsShadows());
    // Kept out of m_Programs because the test performs the last release itself; TearDown would
    // otherwise release a dead program.
    Program* shadows = ORVEX_NEW(Program, kMemShader)(2, kShaderFragment);
    shadows->AddSubProgram(Variant(ProgramTestKeywords({kA}), "ok"));
    // One variant with this keyword is enough for the whole program to support shadows; the {kA}
    // variant beside it does not matter.
    shadows->AddSubProgram(Variant(ProgramTestKeywords({7}), "ok")); // SHADOWS_SCREEN
    EXPECT_TRUE(shadows->ComputeSupportsShadows());
    EXPECT_TRUE(shadows->GetSupportsShadows());

    // The slots the engine installs answer for a variant.
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    SubProgram* sub = shadows->GetSubPrograms()[0];
    sub->EnsureCompiled();
    EXPECT_EQ(sub->GetGpuProgram(), hooks.getSubProgramGpuProgram(sub));
    // Compared by address: the hook must expose the variant's own parameters and not a copy.
    EXPECT_EQ(&sub->GetParams(), hooks.getSubProgramParams(sub));

    // The holder's reference keeps it; the last release has the device destroy both variants.
    shadows->AddRef();
    // The count goes from 1 to 2 with AddRef and back to 1 here, so nothing may be destroyed yet.
    shadows->Release();
    EXPECT_EQ(0, m_Device->subProgramsDestroyed);
    shadows->Release();
    EXPECT_EQ(2, m_Device->subProgramsDestroyed);
}

TEST(ShaderKeywordHashTest, ReadsTheFirstTwoWordsOnly)
{
    struct Case
    {
        UInt32 words[4];
        UInt32 hash;
    };
    // The last two rows hash alike although words 1 to 3 differ. Equal hashes therefore do not
    // mean equal sets, and a map using this functor must compare the keys as well.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0x069d16a1u},
        {{5, 0, 0, 0}, 0x0696e84eu},
        {{5, 9, 7, 7}, 0x0696e84eu}, // word 1 reaches only the discarded high half of t
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        for (int i = 0; i < 4; ++i)
            set.bits[i] = c.words[i];
        EXPECT_EQ(c.hash, (UInt32)ShaderKeywordHashFunctor()(set));
    }
}
} // namespace
