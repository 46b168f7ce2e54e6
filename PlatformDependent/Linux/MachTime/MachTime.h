#pragma once

#include <cstdint>

// Stands for the Mach absolute time counter (mach_absolute_time) and its timebase
// (mach_timebase_info): here the monotonic clock, whose ticks are nanoseconds (timebase 1/1).
namespace machtime
{
struct Timebase
{
    uint32_t numer;
    uint32_t denom;
};

uint64_t GetAbsoluteTime();
Timebase GetTimebase();
} // namespace machtime
