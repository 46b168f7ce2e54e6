#include "Runtime/Threads/Thread.h"

// Minimal main-thread identity until the thread layer lands.
ThreadID Thread::mainThreadId = pthread_self();

ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID id)
{
    return pthread_equal(id, pthread_self()) != 0;
}
