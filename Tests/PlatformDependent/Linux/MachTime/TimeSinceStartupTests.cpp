#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

#include <gtest/gtest.h>

namespace
{
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}
} // namespace

TEST(TimeSinceStartup, ABackwardStepRepeatsTheLastValueThenContinuesFromIt)
{
    SetTimeSinceStartupClock(FakeClock);
    struct Case
    {
        double clock;    // the injected clock's reading
        double expected; // seconds since start-up
    };
    const Case steps[] = {
        {100.0, 0.0},   {101.0, 1.0},   {102.0, 2.0}, {97.0, 2.0}, // back by 5 s: the last value again
        {98.0, 3.0},                                               // and on from there
        {97.5, 2.5},                    // a step back under a second is returned as it is
        {200.0, 105.0}, {150.0, 105.0}, // a second jump back later
        {151.5, 106.5},
    };
    for (const Case& step : steps)
    {
        s_FakeNow = step.clock;
        EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), step.expected) << "clock " << step.clock;
    }
    SetTimeSinceStartupClock(nullptr);
}

TEST(TimeSinceStartup, TheMonotonicClockStartsAtZeroAndNeverGoesBack)
{
    SetTimeSinceStartupClock(nullptr);
    double previous = GetTimeSinceStartup();
    EXPECT_LT(previous, 1.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
