#pragma once

#include <semaphore.h>

// Stands for the dispatch counting semaphore: a POSIX unnamed semaphore. A signal given before the
// wait is not lost. No operation reports failure.
class PlatformSemaphore
{
  public:
    PlatformSemaphore()
        : m_Created(false)
    {
    }
    ~PlatformSemaphore() { Destroy(); }

    // A semaphore with count 0.
    void Create();
    void Destroy();
    // Blocks until the count is positive, then decrements it (no time-out; interruptions by
    // signal handlers are waited through).
    void WaitForSignal();
    // Decrements a positive count and returns true; never blocks.
    bool TryWait();
    // As WaitForSignal, but gives up after seconds (monotonic clock); true when it took a signal.
    bool WaitForSignal(double seconds);
    // Polls for up to spinSeconds, yielding the processor between polls, before blocking: for a
    // waiter whose signal is due within that time, so that the signaller does not wait for this
    // thread to be woken and scheduled. True when the signal came during the poll.
    bool WaitForSignalSpinning(double spinSeconds);
    // Increments the count, waking one waiter.
    void Signal();
    // A fresh semaphore with count 0.
    void Reset();

  private:
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    sem_t m_Semaphore;
    bool m_Created;
};
