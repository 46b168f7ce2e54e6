#pragma once

#include <pthread.h>

// A plain, non-recursive lock, made with the object.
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
