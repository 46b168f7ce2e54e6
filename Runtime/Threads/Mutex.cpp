#include "Runtime/Threads/Mutex.h"

#include "Runtime/Threads/AtomicOps.h"

namespace
{
// Locks here are held for a few hundred cycles at most (heap operations, pool changes); a short
// spin gets most of them without sleeping in the kernel and waking the holder's waiters later.
const int kLockSpinTries = 64;
const int kLockSpinPauses = 8;
} // namespace

PlatformMutex::PlatformMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

PlatformMutex::~PlatformMutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void PlatformMutex::LockContended()
{
    for (int attempt = 0; attempt < kLockSpinTries; ++attempt)
    {
        for (int pause = 0; pause < kLockSpinPauses; ++pause)
            AtomicPause();
        // Waiters only read the lock word until it looks free, so that the holder keeps its
        // cache line instead of every waiter's swap pulling it away. The word is glibc's; the
        // try-lock below decides, so a stale read only costs a round.
        if (__atomic_load_n(&m_Mutex.__data.__lock, __ATOMIC_RELAXED) != 0)
            continue;
        if (pthread_mutex_trylock(&m_Mutex) == 0)
            return;
    }
    pthread_mutex_lock(&m_Mutex);
}

bool Mutex::IsLocked()
{
    if (m_Mutex.TryLock())
    {
        m_Mutex.Unlock();
        return false;
    }
    return true;
}

void Mutex::BlockUntilUnlocked()
{
    m_Mutex.Lock();
    m_Mutex.Unlock();
}
