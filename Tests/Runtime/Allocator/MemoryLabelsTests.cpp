/*
 * Pins the label count, some label numbers and two name strings, so a shifted table entry shows up
 * here.
 */
#include "Runtime/Allocator/MemoryLabels.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(MemoryLabels, NumbersAndNamesFollowTheTable)
{
    EXPECT_EQ(102, kMemLabelCount);
    EXPECT_EQ(0, kMemDefault.label);
    EXPECT_EQ(89, kMemTempAlloc.label);
    EXPECT_EQ(101, kMemInvalidAlloc.label);
    EXPECT_STREQ("Lynkwire", MemLabelName[72]);
    EXPECT_STREQ("InvalidAlloc", MemLabelName[101]);
}
