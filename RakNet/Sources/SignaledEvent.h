#pragma once

#include "RakNet/Sources/SimpleMutex.h"

#include <pthread.h>

// An event any thread may set and one thread waits on, with a timed wait in slices of at most
// 30 ms that always leaves the event clear.
class SignaledEvent
{
  public:
    SignaledEvent();
    ~SignaledEvent();
    void InitEvent();
    void CloseEvent();
    // Sets the event and wakes every waiter.
    void SetEvent();
    void WaitOnEvent(int timeoutMs);

  private:
    SignaledEvent(const SignaledEvent&) = delete;
    SignaledEvent& operator=(const SignaledEvent&) = delete;
    // Takes and clears the flag.
    bool TakeSignal();

    SimpleMutex isSignaledMutex;
    bool isSignaled; // guarded by isSignaledMutex
    pthread_condattr_t condAttr;
    pthread_cond_t eventList;
    pthread_mutex_t hMutex;
    pthread_mutexattr_t mutexAttr;
    bool initialized;
};
