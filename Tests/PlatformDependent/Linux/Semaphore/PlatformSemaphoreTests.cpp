#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
struct Waiter
{
    PlatformSemaphore* semaphore;
    int waits;
    int done = 0;
};

void* WaitEntry(void* userData)
{
    Waiter* waiter = static_cast<Waiter*>(userData);
    for (int i = 0; i < waiter->waits; ++i)
    {
        waiter->semaphore->WaitForSignal();
        __atomic_add_fetch(&waiter->done, 1, __ATOMIC_SEQ_CST);
    }
    return nullptr;
}
} // namespace

TEST(PlatformSemaphore, SignalsAreCountedAndNotLostBeforeTheWait)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal(); // given before the wait: returns at once
    semaphore.WaitForSignal();

    Waiter waiters[3] = {{&semaphore, 200}, {&semaphore, 200}, {&semaphore, 200}};
    Thread threads[3];
    for (int i = 0; i < 3; ++i)
        threads[i].Run(WaitEntry, &waiters[i]);
    for (int i = 0; i < 600; ++i)
        semaphore.Signal();
    for (Thread& thread : threads)
        thread.WaitForExit(false);
    for (const Waiter& waiter : waiters)
        EXPECT_EQ(waiter.done, 200);
    semaphore.Destroy();
}

TEST(PlatformSemaphore, ResetDropsPendingSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();

    Waiter waiter = {&semaphore, 1};
    Thread thread;
    thread.Run(WaitEntry, &waiter);
    Thread::Sleep(0.02);
    EXPECT_EQ(__atomic_load_n(&waiter.done, __ATOMIC_SEQ_CST), 0); // still blocked
    semaphore.Signal();
    thread.WaitForExit(false);
    EXPECT_EQ(waiter.done, 1);
}
