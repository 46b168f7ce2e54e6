/*
 * Converts between ticks and nanoseconds with a cached numerator and denominator. Both conversions
 * fetch the pair through GetTimebase, which asks the platform as long as no pair has been stored;
 * SetProfileTimebase stores one directly, so a call before first use takes the platform's place.
 */
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/MachTime/MachTime.h"

namespace
{
UInt64 s_Numerator = 1; // published by s_TimebaseRead
UInt64 s_Denominator = 1;
bool s_TimebaseRead = false;

void StoreTimebase(UInt64 numerator, UInt64 denominator)
{
    __atomic_store_n(&s_Numerator, numerator, __ATOMIC_RELAXED);
    __atomic_store_n(&s_Denominator, denominator, __ATOMIC_RELAXED);
    // The flag goes last, with release order: a thread that sees it true through the acquire load
    // also sees both values.
    __atomic_store_n(&s_TimebaseRead, true, __ATOMIC_RELEASE);
}

void GetTimebase(UInt64& numerator, UInt64& denominator)
{
    if (!__atomic_load_n(&s_TimebaseRead, __ATOMIC_ACQUIRE))
    {
        const machtime::Timebase timebase = machtime::GetTimebase();
        StoreTimebase(timebase.numer, timebase.denom);
    }
    numerator = __atomic_load_n(&s_Numerator, __ATOMIC_RELAXED);
    denominator = __atomic_load_n(&s_Denominator, __ATOMIC_RELAXED);
}
} // namespace

void SetProfileTimebase(UInt64 numerator, UInt64 denominator)
{
    Assert(numerator != 0 && denominator != 0);
    if (numerator == 0 || denominator == 0)
        return;
    StoreTimebase(numerator, denominator);
}

UInt64 GetProfileTime(UInt64 ticks)
{
    UInt64 numerator, denominator;
    GetTimebase(numerator, denominator);
    return ticks * numerator / denominator;
}

UInt64 ProfileTimeToAbsoluteTime(UInt64 ns)
{
    UInt64 numerator, denominator;
    GetTimebase(numerator, denominator);
    return ns * denominator / numerator;
}

UInt64 DivideAbsoluteTime(UInt64 ticks, int divisor)
{
    Assert(divisor > 0);
    if (divisor <= 0)
        return 0;
    // With a timebase of 2/1, 100 ticks divided by 4 go through 200 ns and 50 ns to 25 ticks.
    return ProfileTimeToAbsoluteTime(GetProfileTime(ticks) / (UInt64)divisor);
}

UInt64 SubtractAbsoluteTimeClamp(UInt64 a, UInt64 b)
{
    return b >= a ? 0 : a - b;
}
