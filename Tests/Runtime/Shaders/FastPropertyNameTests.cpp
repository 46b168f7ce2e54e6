/*
 * Exercises the interning of property names into integer indices, and the separate interning of
 * shader tags. Texts go in through Init, come back through GetName, and can also be looked up by
 * hash without being added. Interned names stay for later tests in the process, so the tests
 * compare ordinary indices with each other and use texts with their own prefix. Builtin names have
 * fixed indices that do not depend on what was interned before.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Glintwork::FastPropertyName;
using Glintwork::GenerateFastPropertyName28BitHash;

namespace
{
FastPropertyName NameFPN(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}
} // namespace

TEST(FastPropertyName, OrdinaryNamesCountUpAroundBuiltins)
{
    const FastPropertyName first = NameFPN("_FpnFirst");
    // Interned between two new ordinary names: a builtin must not use up an ordinary index, or
    // second would be first + 2. Both ordinary texts must be new to the process here.
    const FastPropertyName time = NameFPN("_Time");
    const FastPropertyName second = NameFPN("_FpnSecond");
    EXPECT_EQ(first.index + 1, second.index);
    EXPECT_EQ(0x40000045, time.index);
    EXPECT_STREQ("_Time", time.GetName());
    EXPECT_STREQ("_FpnFirst", first.GetName());
    // The same text twice is the same name; letter case makes another.
    EXPECT_EQ(first.index, NameFPN("_FpnFirst").index);
    EXPECT_NE(first.index, NameFPN("_FPNFIRST").index);
}

TEST(FastPropertyName, BuiltinsCarryTheirKindAndSynonymsTheMainSpelling)
{
    struct Case
    {
        const char* text;     // interned
        unsigned tag;         // expected top bits
        const char* readBack; // GetName afterwards
    };
    const Case cases[] = {
        {"glstate_matrix_projection", kBuiltinPropertyNameMatrix, "glstate_matrix_projection"},
        {"white", kBuiltinPropertyNameTexEnv, "white"},
        {"_Time", kBuiltinPropertyNameVector, "_Time"},
    };
    for (const Case& c : cases)
    {
        const FastPropertyName name = NameFPN(c.text);
        EXPECT_EQ(c.tag, (unsigned)name.index & kBuiltinPropertyNameMask) << c.text;
        EXPECT_TRUE(name.IsBuiltin()) << c.text;
        EXPECT_STREQ(c.readBack, name.GetName()) << c.text;
    }
    const FastPropertyName synonym = NameFPN("glstate_light0_diffuse");
    int number = -1;
    // Asserted, because number would stay -1 on a miss and the or below would then set every bit.
    ASSERT_TRUE(IsVectorBuiltinParam("glstate_light0_diffuse", &number));
    EXPECT_EQ((int)(kBuiltinPropertyNameVector | (unsigned)number), synonym.index);
    EXPECT_STREQ(GetBuiltinVectorParamName(number), synonym.GetName());

    // Signed ordering: matrices, textures, ordinary names, vectors.
    const FastPropertyName ordinary = NameFPN("_FpnOrdinary");
    EXPECT_LT(NameFPN("glstate_matrix_projection"), NameFPN("white"));
    EXPECT_LT(NameFPN("white"), ordinary);
    EXPECT_LT(ordinary, NameFPN("_Time"));
}

TEST(FastPropertyName, UnknownIndicesReadAsNonInit)
{
    FastPropertyName none;
    EXPECT_STREQ("<noninit>", none.GetName());
    // One ordinary index far above the count in use, then a number without a name for each builtin
    // kind; GetName has to check the range of each kind before it reads a name.
    const int unknown[] = {0x3FFFFFF0, (int)(kBuiltinPropertyNameVector | 0x1000),
                           (int)(kBuiltinPropertyNameMatrix | 16), (int)(kBuiltinPropertyNameTexEnv | 24)};
    for (int index : unknown)
        EXPECT_STREQ("<noninit>", FastPropertyName{index}.GetName()) << std::hex << index;
}

TEST(FastPropertyName, HashIsTheLow28BitsOfTheCrcAndTheLastMatchWins)
{
    EXPECT_EQ(0x0D6A83C9u, GenerateFastPropertyName28BitHash("_MainTex"));
    FastPropertyName found;
    found.InitBy28BitHash(GenerateFastPropertyName28BitHash("_FpnHashed"));
    EXPECT_EQ(-1, found.index); // not interned yet

    const FastPropertyName hashed = NameFPN("_FpnHashed");
    found.InitBy28BitHash(GenerateFastPropertyName28BitHash("_FpnHashed"));
    EXPECT_EQ(hashed.index, found.index);
    const FastPropertyName time = NameFPN("_Time");
    found.InitBy28BitHash(GenerateFastPropertyName28BitHash("_Time"));
    EXPECT_EQ(time.index, found.index);
    // All 28 bits are flipped, so this cannot be the hash of _FpnHashed. The lookup before left a
    // valid index in found, so a miss must write -1 rather than leave it alone.
    found.InitBy28BitHash(0x0FFFFFFFu & ~GenerateFastPropertyName28BitHash("_FpnHashed"));
    EXPECT_EQ(-1, found.index);

    // Two names sharing a 28-bit hash: the later one in byte order wins, whatever the interning order.
    const FastPropertyName later = NameFPN("_FpnXHRCYHZm");
    NameFPN("_FpnVHpnaOVy");
    ASSERT_EQ(0x0DC66373u, GenerateFastPropertyName28BitHash("_FpnXHRCYHZm"));
    ASSERT_EQ(0x0DC66373u, GenerateFastPropertyName28BitHash("_FpnVHpnaOVy"));
    found.InitBy28BitHash(0x0DC66373u);
    EXPECT_EQ(later.index, found.index);
}

TEST(ShaderTags, CaseInsensitiveDenseIdentifiers)
{
    const int queue = Glintwork::GetShaderTagID("Queue");
    EXPECT_EQ(queue, Glintwork::GetShaderTagID("QUEUE"));
    const int lightMode = Glintwork::GetShaderTagID("LightMode");
    // A new tag gets the next number, so this holds only if LightMode was not interned before
    // Queue.
    EXPECT_EQ(queue + 1, lightMode);
    EXPECT_STREQ("Queue", Glintwork::GetShaderTagName(queue));
    EXPECT_STREQ("<unknown tag>", Glintwork::GetShaderTagName(lightMode + 100));
    // Numbering starts again at 0, so IDs taken before the cleanup must not be used afterwards.
    Glintwork::CleanupShaderTags();
    EXPECT_EQ(0, Glintwork::GetShaderTagID("lightmode"));
}

// The loading thread interns while the main thread does: every thread must see one index per text.
TEST(FastPropertyName, ThreadsInterningTheSameNamesAgree)
{
    const int kThreads = 8, kNames = 1000;
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back("_FpnThreaded" + std::to_string(i));
    // Sized in full before the threads start; each thread writes its own row, so the rows need no
    // lock.
    std::vector<std::vector<int>> indices(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    // Each thread walks the names from its own start so that they collide.
                    const int n = (i + t * 97) % kNames;
                    // With t = 3 and i = 800, n is 1091 % 1000 = 91; every thread still visits
                    // each name once.
                    indices[t][n] = NameFPN(texts[n].c_str()).index;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kNames; ++i)
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(indices[0][i], indices[t][i]) << texts[i];
    // Reading the texts back also catches two texts that were given one index, which the
    // comparison between threads would miss.
    for (int i = 0; i < kNames; ++i)
        EXPECT_STREQ(texts[i].c_str(), FastPropertyName{indices[0][i]}.GetName());
}
