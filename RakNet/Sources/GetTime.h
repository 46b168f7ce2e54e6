#pragma once

#include <cstdint>

namespace RakNet
{
typedef uint64_t Time;
typedef uint64_t TimeMS;
typedef uint64_t TimeUS;

// Microseconds since the process's first clock reading.
TimeUS GetTimeNS();
TimeUS GetTimeUS();
// Milliseconds since the process's first clock reading.
Time GetTime();
TimeMS GetTimeMS();
} // namespace RakNet
