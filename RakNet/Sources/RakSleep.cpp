#include "RakNet/Sources/RakSleep.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

void RakSleep(unsigned int ms)
{
    if (ms == 0)
    {
        sched_yield();
        return;
    }
    // An absolute deadline on the monotonic clock: interruptions resume the same wait, and a wall
    // clock stepped back cannot stretch it.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (long)(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}
