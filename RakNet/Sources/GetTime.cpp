#include "RakNet/Sources/GetTime.h"

#include <time.h>

namespace RakNet
{
namespace
{
uint64_t MonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u;
}
} // namespace

// A monotonic clock: a wall-clock step backwards would wrap every time-out measured from it. The
// start is recorded by the first call, whichever thread makes it.
TimeUS GetTimeNS()
{
    static const uint64_t s_Start = MonotonicMicroseconds();
    return MonotonicMicroseconds() - s_Start;
}

TimeUS GetTimeUS()
{
    return GetTimeNS();
}

Time GetTime()
{
    return GetTimeNS() / 1000u;
}

TimeMS GetTimeMS()
{
    return GetTime();
}
} // namespace RakNet
