#include "Runtime/BaseClasses/dynamic_bitset.h"

#include <gtest/gtest.h>

namespace
{
TEST(DynamicBitsetTest, ResizeKeepsLowBitsFillsNewWordsAndClearsTheTail)
{
    struct Case
    {
        size_t from;   // bits before, all set
        size_t to;     // bits after
        bool fillOnes; // fill of new words
        size_t blocks; // words after
        uint32_t last; // the last word after
    };
    const Case cases[] = {
        {0, 40, true, 2, 0xffu}, // new words all ones, tail beyond 40 cleared
        {0, 40, false, 2, 0u},
        {64, 40, false, 2, 0xffu},      // shrinking clears the bits past the count
        {40, 64, false, 2, 0xffu},      // growing inside a word keeps the cleared tail
        {40, 96, true, 3, 0xffffffffu}, // a new word of ones after a kept word
        {33, 31, false, 1, 0x7fffffffu},
        {32, 0, false, 0, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.fillOnes ? " ones" : " zeros"));
        dynamic_bitset bits(kMemBaseObject);
        ASSERT_TRUE(bits.resize(c.from, true));
        ASSERT_TRUE(bits.resize(c.to, c.fillOnes));
        EXPECT_EQ(bits.size(), c.to);
        ASSERT_EQ(bits.num_blocks(), c.blocks);
        if (c.blocks == 0)
            continue;
        EXPECT_EQ(bits.data()[c.blocks - 1], c.last);
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_TRUE(bits.test(i)) << i;
    }
}
} // namespace
