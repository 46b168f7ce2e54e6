#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> s_StartTicks{0}; // 0 until the first call
}

double GetTimeSinceStartup()
{
    const uint64_t now = machtime::GetAbsoluteTime();
    uint64_t start = s_StartTicks.load(std::memory_order_relaxed);
    if (start == 0)
    {
        uint64_t expected = 0;
        s_StartTicks.compare_exchange_strong(expected, now);
        start = s_StartTicks.load(std::memory_order_relaxed);
    }
    // Ticks are nanoseconds on this clock.
    return now > start ? (double)(now - start) * 1e-9 : 0.0;
}
