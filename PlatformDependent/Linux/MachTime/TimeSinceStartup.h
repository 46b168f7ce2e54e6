#pragma once

// Stands for the platform's start-up clock: seconds since the first call. The start date and the
// elapsed time come from the monotonic clock unless a clock is injected. Should the clock ever
// step back by more than a second, the last value is repeated and time continues from it.
// Callable from any thread.
double GetTimeSinceStartup();

// Seconds of some clock; only differences matter.
typedef double (*TimeSinceStartupClock)();

// Tests: replaces the clock (null restores the monotonic one) and starts the clock state afresh,
// so the next call takes a new start date.
void SetTimeSinceStartupClock(TimeSinceStartupClock clock);
