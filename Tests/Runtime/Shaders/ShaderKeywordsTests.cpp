/*
 * Checks the keyword registry, which gives shader keyword names indices from 0 to 127, and the bit
 * sets and strings built on those indices. Names enter the registry through Create or while a
 * string is parsed, and m_KeywordWordCount in the shared pass context follows the number of 32-bit
 * words in use. Registry, context and captured errors are global, so the fixture resets them
 * around its tests, and the index a new name gets depends on the order of registration within a
 * test.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_KeywordErrors;

// Keeps errors only; warnings and plain messages would upset the exact counts in the overflow
// test.
void CaptureKeywordErrors(const std::string& message, const std::string&, int type)
{
    if (type == kLogTypeError)
        s_KeywordErrors.push_back(message);
}

// A fresh registry and pass context per test.
class ShaderKeywordsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Names left by an earlier test would shift the first free index away from 28, and a
        // context made afterwards would take over their word count.
        keywords::Cleanup();
        // The runtime's start: the repeated-message filter and the shared pass context.
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Glintwork::ShaderPassContextStaticInitialize();
        s_KeywordErrors.clear();
        ClearRepeatingLogMessageState();
        RegisterLogCallback(CaptureKeywordErrors, true);
    }
    void TearDown() override
    {
        // The callback writes to a file-wide vector, so it is taken out before the rest of the
        // teardown can log into it.
        RegisterLogCallback(nullptr, false);
        Glintwork::ShaderPassContextStaticDestroy();
        keywords::Cleanup();
    }
};
} // namespace

TEST_F(ShaderKeywordsTest, BuiltinsComeFirstInTableOrder)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"SPOT", 0},          {"SHADOWS_SOFT", 9},        {"FOG_EXP", 21},
        {"ORVEX_HDR_ON", 25}, {"LOD_FADE_CROSSFADE", 27}, {"KwFirstUser", 28},
        {"spot", 29}, // names are case-sensitive
    };
    // The order of the cases matters: the first unknown name takes index 28, the next one 29.
    for (const Case& c : cases)
        EXPECT_EQ(c.index, keywords::Create(c.name)) << c.name;
    EXPECT_STREQ("KwFirstUser", keywords::GetKeywordName(28));
    EXPECT_STREQ("", keywords::GetKeywordName(100));
    // Thirty names are registered by now, and 30 bits fit in one 32-bit word.
    EXPECT_EQ(1, Glintwork::g_SharedPassContext->m_KeywordWordCount);

    // Cleanup forgets the user names but not the built-in order, so index 28 is free for a
    // different name.
    keywords::Cleanup();
    EXPECT_EQ(0, keywords::Create("SPOT"));
    EXPECT_EQ(28, keywords::Create("KwAfterCleanup"));
}

TEST_F(ShaderKeywordsTest, StringsSplitOnBlanksOnly)
{
    struct Case
    {
        const char* text;
        UInt32 words[4];
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"   ", {0, 0, 0, 0}},
        {" FOG_EXP  SPOT ", {0x00200001u, 0, 0, 0}},
        {"DIRECTIONAL", {0x2u, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        set.bits[2] = 0xFFu; // cleared first
        keywords::StringToKeywordSet(c.text, set);
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(c.words[w], set.bits[w]) << '"' << c.text << "\" word " << w;
    }
    // A tab is part of a name.
    ShaderKeywordSet tabbed;
    // Only a blank separates names, so this is one unknown name. It is registered by the parse
    // itself and gets bit 28, and the bits of SPOT and POINT stay clear.
    keywords::StringToKeywordSet("SPOT\tPOINT", tabbed);
    EXPECT_EQ(1u << 28, tabbed.bits[0]);
    EXPECT_STREQ("SPOT\tPOINT", keywords::GetKeywordName(28));
}

TEST_F(ShaderKeywordsTest, CanonicalStringsSortByteWise)
{
    ShaderKeywordSet set;
    set.Enable(keywords::kShadowsSoft);
    set.Enable(keywords::kDirectional);
    set.Enable(keywords::kFogLinear);
    std::string text;
    keywords::KeywordSetToString(set, text);
    EXPECT_EQ("DIRECTIONAL FOG_LINEAR SHADOWS_SOFT", text);

    ShaderKeywordSet parsed;
    // SPOT has index 0 yet is printed after FOG_LINEAR, so the output follows the names and not
    // the indices. TWIRL is new and is registered while parsing.
    keywords::StringToKeywordSet("  SPOT FOG_LINEAR   TWIRL", parsed);
    keywords::KeywordSetToString(parsed, text);
    EXPECT_EQ("FOG_LINEAR SPOT TWIRL", text);
    keywords::KeywordSetToString(ShaderKeywordSet(), text);
    EXPECT_EQ("", text);
    // Capital B (0x42) sorts before a (0x61): bytes are compared, without regard to case rules.
    keywords::KeywordNamesToString({"b", "B", "a"}, text);
    EXPECT_EQ("B a b", text);
}

TEST_F(ShaderKeywordsTest, OverflowAnswers127AndLogsOnce)
{
    // Takes indices 28 to 127, which fills the registry and all four words.
    for (int i = keywords::kBuiltinKeywordCount; i < ShaderKeywordSet::kMaxKeywords; ++i)
        EXPECT_EQ(i, keywords::Create(("KwFill" + std::to_string(i)).c_str()));
    EXPECT_EQ(4, Glintwork::g_SharedPassContext->m_KeywordWordCount);
    EXPECT_TRUE(s_KeywordErrors.empty());

    EXPECT_EQ(127, keywords::Create("KwOneTooMany"));
    ASSERT_EQ(1u, s_KeywordErrors.size());
    EXPECT_EQ(
        0u, s_KeywordErrors[0].find("Maximum number (128) of shader keywords exceeded, keyword KwOneTooMany "
                                    "will be ignored.\nYou will have to delete some shaders or make them use "
                                    "less keywords.\nKeywords used in project now: DIRECTIONAL"));
    // The answer is again 127, but the identical message is now held back by the repeated-message
    // filter, which SetUp has reset.
    EXPECT_EQ(127, keywords::Create("KwOneTooMany"));
    EXPECT_EQ(1u, s_KeywordErrors.size());
    EXPECT_STREQ("KwFill127", keywords::GetKeywordName(127)); // not registered
}

// After a device reset the context is made again: it must cover the user keywords at once.
TEST_F(ShaderKeywordsTest, RecreatedContextTakesTheRegistrysWordCount)
{
    // Twelve user names take indices 28 to 39. Index 39 lies in the second word, hence a count of
    // 2.
    for (int i = keywords::kBuiltinKeywordCount; i < 40; ++i)
        keywords::Create(("KwReset" + std::to_string(i)).c_str());
    EXPECT_EQ(2, Glintwork::g_SharedPassContext->m_KeywordWordCount);
    Glintwork::ShaderPassContextStaticDestroy();
    EXPECT_EQ(-1 + 40, keywords::Create("KwReset39")); // registering without a context is safe
    Glintwork::ShaderPassContextStaticInitialize();
    EXPECT_EQ(2, Glintwork::g_SharedPassContext->m_KeywordWordCount);
}

// Runs without the fixture because it only reads the registration table. Both functions must sit
// in the same entry, or the context would be made and never destroyed.
TEST(ShaderPassContext, LivesFromRuntimeStartToRuntimeEnd)
{
    bool registered = false;
    for (int i = 0; i < gNumRegisteredCallbacks; ++i)
        registered |= gCallbacks[i].initialise == Glintwork::ShaderPassContextStaticInitialize &&
                      gCallbacks[i].cleanup == Glintwork::ShaderPassContextStaticDestroy;
    EXPECT_TRUE(registered);
}
