/*
 * Checks that machtime ticks are nanoseconds: the timebase is 1/1, and a 5 ms sleep must advance
 * the counter by at least 4,900,000.
 */
#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

TEST(MachTime, TicksAreMonotonicNanoseconds)
{
    const machtime::Timebase timebase = machtime::GetTimebase();
    EXPECT_EQ(timebase.numer, 1u);
    EXPECT_EQ(timebase.denom, 1u);
    const uint64_t before = machtime::GetAbsoluteTime();
    Thread::Sleep(0.005);
    const uint64_t after = machtime::GetAbsoluteTime();
    EXPECT_GE(after - before, 4900000u);
}
