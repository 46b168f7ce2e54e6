#pragma once

#include <pthread.h>

// A plain, non-recursive lock, initialised on its first Lock. The lazy set-up is not guarded: a
// mutex's first use must not race another (the peer makes its mutexes before its threads).
class SimpleMutex
{
  public:
    SimpleMutex();
    ~SimpleMutex();
    void Lock();
    void Unlock();

  private:
    void Init();
    SimpleMutex(const SimpleMutex&) = delete;
    SimpleMutex& operator=(const SimpleMutex&) = delete;

    pthread_mutex_t hMutex;
    bool isInitialized;
};
