/*
 * Checks the keyword table and the CRC-32 code behind it against zlib as an independent reference.
 * The table is indexed by eString, so one loop can compare each row's name, its stored identifier
 * and what CRCKey returns. The last test calls ReserveKeywordTable from several threads and
 * expects one shared pointer.
 */
#include "Runtime/kinetra/generic/Keywords.h"

#include "Runtime/kinetra/generic/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace
{
using namespace kinetra;

// Filled at build time: no identifier depends on init_table having run.
static_assert(crc32_table::table.entries[1] == 0x77073096u && crc32_table::table.entries[255] == 0x2D02EF8Du,
              "the reflected CRC-32 table");

UInt32 Zlib(const char* text)
{
    return (UInt32)::crc32(0, (const Bytef*)text, (uInt)strlen(text));
}

TEST(KeywordTableTests, EveryKeywordIsTheCrcOfItsNameInEnumerationOrder)
{
    const KeywordEntry* table = ReserveKeywordTable();
    ASSERT_EQ(103, eLastString);
    std::set<std::string> names;
    for (int i = 0; i < eLastString; ++i)
    {
        ASSERT_NE(nullptr, table[i].name) << i;
        EXPECT_EQ(Zlib(table[i].name), table[i].id) << table[i].name;
        EXPECT_EQ(table[i].id, CRCKey((eString)i)) << table[i].name;
        names.insert(table[i].name);
    }
    // A set drops duplicates, so reaching 103 shows that no two rows share a name.
    EXPECT_EQ(103u, names.size());

    struct Case
    {
        eString key;
        const char* name;
        UInt32 id;
    };
    // Literal identifiers pin fixed values, while the Zlib rows pin only which name belongs to
    // which enumerator.
    const Case cases[] = {
        {eT, "T", 0xbe047a60u},
        {eGravityWeight, "GravityWeight", 0x7d7fbe84u},
        {eLeftFootWeightT, "LeftFoot.WeightT", 0x8a28aafdu},
        {eRightFootWeightR, "RightFoot.WeightR", Zlib("RightFoot.WeightR")},
        {ePositionX, "PositionX", Zlib("PositionX")},
        {eScaleZ, "ScaleZ", Zlib("ScaleZ")},
        {eDynamicCurve, "DynamicCurve", 0xc233c3b4u},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, table[c.key].name);
        EXPECT_EQ(c.id, CRCKey(c.key)) << c.name;
    }
    EXPECT_EQ(92, ePositionX);
    EXPECT_EQ(101, eScaleZ);
}

TEST(KeywordTableTests, IdentifiersEqualZlibForAnyBytes)
{
    crc32_table::init_table();
    EXPECT_TRUE(crc32_table::initialized);
    // The last text has bytes above 0x7f, which would index the table wrongly if char were
    // sign-extended.
    const char* texts[] = {"", "a", "Hips/Spine/Chest", "Armature/Root Bone/Left Hand.001", "\xff\x80\x01"};
    for (const char* text : texts)
        EXPECT_EQ(Zlib(text), processCRC32(text)) << text;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ((UInt32)get_crc_table()[i], crc32_table::table.entries[i]) << i;
}

TEST(KeywordTableTests, TheTableIsBuiltOnceForEveryThread)
{
    // The vector has its full size before any thread starts, so each thread writes its own slot
    // without a lock or a reallocation.
    std::vector<const KeywordEntry*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ReserveKeywordTable(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const KeywordEntry* table : seen)
        EXPECT_EQ(ReserveKeywordTable(), table);
}
} // namespace
