#pragma once

#include "Runtime/Utilities/Types.h"

// Conversions between the absolute time counter (ticks, machtime::GetAbsoluteTime) and nanoseconds. The
// timebase is read from the platform on first use and cached.

// Nanoseconds of ticks: ticks * numerator / denominator (64-bit product).
UInt64 GetProfileTime(UInt64 ticks);
// Ticks of nanoseconds: ns * denominator / numerator.
UInt64 ProfileTimeToAbsoluteTime(UInt64 ns);
// Ticks of (nanoseconds of ticks) / divisor; 0 for a divisor below 1.
UInt64 DivideAbsoluteTime(UInt64 ticks, int divisor);
// a - b, or 0 when b >= a.
UInt64 SubtractAbsoluteTimeClamp(UInt64 a, UInt64 b);

// Replaces the cached timebase; for tests of counters other than the platform's.
void SetProfileTimebase(UInt64 numerator, UInt64 denominator);
