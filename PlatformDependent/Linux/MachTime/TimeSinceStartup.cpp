#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <pthread.h>

namespace
{
double MonotonicSeconds()
{
    // Ticks are nanoseconds on this clock.
    return (double)machtime::GetAbsoluteTime() * 1e-9;
}

// All guarded by s_ClockLock: the engine's threads read the clock concurrently.
pthread_mutex_t s_ClockLock = PTHREAD_MUTEX_INITIALIZER;
TimeSinceStartupClock s_Clock = MonotonicSeconds;
bool s_Started = false;
double s_StartDate = 0.0;
double s_LastValue = 0.0;
double s_Offset = 0.0;
} // namespace

double GetTimeSinceStartup()
{
    pthread_mutex_lock(&s_ClockLock);
    if (!s_Started)
    {
        s_Started = true;
        s_StartDate = s_Clock();
        s_Offset = 0.0;
        s_LastValue = s_Clock() - s_StartDate;
    }
    double current = s_Offset + (s_Clock() - s_StartDate);
    // A step back of more than a second: carry on from the last value. Smaller steps pass.
    if (s_LastValue - 1.0 > current)
    {
        s_Offset += s_LastValue - current;
        current = s_LastValue;
    }
    s_LastValue = current;
    pthread_mutex_unlock(&s_ClockLock);
    return current;
}

void SetTimeSinceStartupClock(TimeSinceStartupClock clock)
{
    pthread_mutex_lock(&s_ClockLock);
    s_Clock = clock != nullptr ? clock : MonotonicSeconds;
    s_Started = false;
    pthread_mutex_unlock(&s_ClockLock);
}
