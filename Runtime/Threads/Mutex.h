#pragma once

#include <pthread.h>

// POSIX mutex of the recursive type: the holder may lock it again and must unlock it as often.
class PlatformMutex
{
  public:
    PlatformMutex();
    ~PlatformMutex();
    // The uncontended lock and the unlock are inline: heap operations take them on every call.
    void Lock()
    {
        if (pthread_mutex_trylock(&m_Mutex) != 0)
            LockContended();
    }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

  private:
    void LockContended();
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;
    pthread_mutex_t m_Mutex;
};

// The engine's recursive lock, owned by value inside the object it guards.
class Mutex
{
  public:
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    // True when it took the lock.
    bool TryLock() { return m_Mutex.TryLock(); }
    // Tries the lock and gives it back; the holder itself gets false (the lock is recursive).
    bool IsLocked();
    void BlockUntilUnlocked();

  private:
    PlatformMutex m_Mutex;
};

// Scoped lock.
class AutoLock
{
  public:
    explicit AutoLock(Mutex& mutex)
        : m_Mutex(mutex)
    {
        m_Mutex.Lock();
    }
    ~AutoLock() { m_Mutex.Unlock(); }

  private:
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;
    Mutex& m_Mutex;
};
