/*
 * Reads the monotonic clock as one nanosecond count.
 */
#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <time.h>

namespace machtime
{
uint64_t GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying: 5 s and 20 ns give 5000000020, beyond 32 bits.
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

Timebase GetTimebase()
{
    Timebase timebase = {1, 1};
    return timebase;
}
} // namespace machtime
