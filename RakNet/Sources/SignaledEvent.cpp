#include "RakNet/Sources/SignaledEvent.h"

#include <time.h>

namespace
{
// The wait's clock is monotonic: a wall clock stepped back would hold an idle waiter far past its
// time-out.
timespec MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec AddMilliseconds(timespec base, long ms)
{
    base.tv_sec += ms / 1000;
    base.tv_nsec += (ms % 1000) * 1000000L;
    if (base.tv_nsec >= 1000000000L)
    {
        base.tv_sec += 1;
        base.tv_nsec -= 1000000000L;
    }
    return base;
}
} // namespace

SignaledEvent::SignaledEvent()
    : isSignaled(false)
    , initialized(false)
{
}

SignaledEvent::~SignaledEvent()
{
    // The event's own resources go with CloseEvent; a forgotten one is released here.
    CloseEvent();
}

void SignaledEvent::InitEvent()
{
    if (initialized)
        return;
    pthread_condattr_init(&condAttr);
    pthread_condattr_setclock(&condAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&eventList, &condAttr);
    pthread_mutexattr_init(&mutexAttr);
    pthread_mutex_init(&hMutex, &mutexAttr);
    initialized = true;
}

void SignaledEvent::CloseEvent()
{
    if (!initialized)
        return;
    pthread_cond_destroy(&eventList);
    pthread_mutex_destroy(&hMutex);
    pthread_condattr_destroy(&condAttr);
    pthread_mutexattr_destroy(&mutexAttr);
    initialized = false;
}

void SignaledEvent::SetEvent()
{
    isSignaledMutex.Lock();
    isSignaled = true;
    isSignaledMutex.Unlock();
    if (!initialized)
        return;
    // Under the wait mutex, so that a waiter between its check and its wait cannot miss it.
    pthread_mutex_lock(&hMutex);
    pthread_cond_broadcast(&eventList);
    pthread_mutex_unlock(&hMutex);
}

bool SignaledEvent::TakeSignal()
{
    isSignaledMutex.Lock();
    const bool was = isSignaled;
    isSignaled = false;
    isSignaledMutex.Unlock();
    return was;
}

void SignaledEvent::WaitOnEvent(int timeoutMs)
{
    if (TakeSignal() || !initialized)
        return;
    const timespec start = MonotonicNow();
    long elapsed = 0;
    const long timeout = timeoutMs > 0 ? timeoutMs : 0;
    while (timeout - elapsed > 30)
    {
        elapsed += 30;
        const timespec deadline = AddMilliseconds(start, elapsed);
        pthread_mutex_lock(&hMutex);
        if (!TakeSignal())
            pthread_cond_timedwait(&eventList, &hMutex, &deadline);
        else
        {
            pthread_mutex_unlock(&hMutex);
            return;
        }
        pthread_mutex_unlock(&hMutex);
        if (TakeSignal())
            return;
    }
    const timespec deadline = AddMilliseconds(start, timeout);
    pthread_mutex_lock(&hMutex);
    if (!TakeSignal())
        pthread_cond_timedwait(&eventList, &hMutex, &deadline);
    pthread_mutex_unlock(&hMutex);
    TakeSignal();
}
