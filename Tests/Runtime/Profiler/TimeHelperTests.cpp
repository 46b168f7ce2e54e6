/*
 * Checks the conversion between counter ticks and nanoseconds, and the packing of strings and int
 * arrays into a buffer of whole ints. The timebase is shared state, so the test that changes it
 * also puts it back.
 */
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Profiler/ProfilerStats.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TimeHelper, ConvertsThroughTheTimebase)
{
    // The platform's counter ticks in nanoseconds.
    EXPECT_EQ(GetProfileTime(123456789), 123456789u);

    // One tick is now 125 / 3 ns, so 3 ticks make exactly 125 ns and convert back without loss.
    SetProfileTimebase(125, 3);
    EXPECT_EQ(GetProfileTime(3), 125u);
    EXPECT_EQ(ProfileTimeToAbsoluteTime(125), 3u);
    EXPECT_EQ(DivideAbsoluteTime(30, 5), 6u); // 1250 ns / 5 = 250 ns = 6 ticks (rounded down)
    // Restores one tick per nanosecond for whatever runs next.
    SetProfileTimebase(1, 1);
    EXPECT_EQ(GetProfileTime(1000), 1000u);
    EXPECT_EQ(DivideAbsoluteTime(1000, 3), 333u);

    // Times are unsigned; a plain 5 - 7 would wrap to a huge value.
    EXPECT_EQ(SubtractAbsoluteTimeClamp(5, 7), 0u);
    EXPECT_EQ(SubtractAbsoluteTimeClamp(7, 7), 0u);
    EXPECT_EQ(SubtractAbsoluteTimeClamp(7, 5), 2u);
}

TEST(ProfilerStats, StringsAndIntArraysPackIntoWords)
{
    dynamic_array<int> out(kMemProfiler);
    WriteString(out, "abcd");
    // Four characters and the terminator take 5 bytes, rounded up to two words. "abc" fits in one,
    // and an empty string still takes one for its terminator.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(memcmp(out.data(), "abcd", 4), 0);
    EXPECT_EQ(out[1], 0);
    WriteString(out, "abc");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[2]), "abc");
    WriteString(out, "");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3], 0);

    const int values[] = {7, -1, 42};
    WriteIntArray(out, values, 3);
    WriteIntArray(out, values, 0);
    WriteIntArray(out, values, -2);
    // Four string words plus three values: counts of zero or less write nothing.
    ASSERT_EQ(out.size(), 7u);

    const int* cursor = out.data() + 4;
    int read[3] = {};
    ReadIntArray(cursor, read, 3);
    // The reader advances the caller's cursor, so consecutive reads need no offsets.
    EXPECT_EQ(cursor, out.data() + 7);
    EXPECT_EQ(read[0], 7);
    EXPECT_EQ(read[1], -1);
    EXPECT_EQ(read[2], 42);
    ReadIntArray(cursor, read, -1);
    EXPECT_EQ(cursor, out.data() + 7);

    SharkBeginRemoteProfiling();
    SharkEndRemoteProfiling();
}
