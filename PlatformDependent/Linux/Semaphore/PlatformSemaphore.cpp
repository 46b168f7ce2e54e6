/*
 * Wraps a process-private semaphore behind the m_Created flag. Until Create succeeds, waits return
 * at once and signals are dropped, so callers need no check of their own. Waits interrupted by a
 * signal handler are retried.
 */
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <cerrno>
#include <sched.h>
#include <ctime>

void PlatformSemaphore::Create()
{
    if (m_Created)
        Destroy();
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    // No thread may still be waiting here: destroying a semaphore with waiters is undefined.
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool PlatformSemaphore::TryWait()
{
    if (!m_Created)
        return false;
    int result;
    while ((result = sem_trywait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

bool PlatformSemaphore::WaitForSignal(double seconds)
{
    if (!m_Created)
        return false;
    // The negated test also sends NaN here, with zero and negative times.
    if (!(seconds > 0.0))
        return TryWait();
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double whole = (double)(time_t)seconds;
    deadline.tv_sec += (time_t)whole;
    deadline.tv_nsec += (long)((seconds - whole) * 1e9);
    // Nanoseconds must stay below one second: 0.5 s plus 0.75 s carries 1 and leaves 250000000.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int result;
    // The deadline is absolute, so a retry does not lengthen the wait.
    while ((result = sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

bool PlatformSemaphore::WaitForSignalSpinning(double spinSeconds)
{
    if (!m_Created)
        return false;
    if (spinSeconds > 0.0)
    {
        const uint64_t end = machtime::GetAbsoluteTime() + (uint64_t)(spinSeconds * 1e9);
        // Between polls the processor goes to any other thread ready on it (the signaller, a
        // driver thread): with free processors a yield returns at once.
        do
        {
            if (sem_trywait(&m_Semaphore) == 0)
                return true;
            sched_yield();
        } while (machtime::GetAbsoluteTime() < end);
        // Catches a signal that arrived during the last yield.
        if (sem_trywait(&m_Semaphore) == 0)
            return true;
    }
    WaitForSignal();
    return false;
}

void PlatformSemaphore::Signal()
{
    if (m_Created)
        sem_post(&m_Semaphore);
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}
