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

namespace
{
struct DelayedSignal
{
    PlatformSemaphore* semaphore;
    double delay; // seconds
};

void* SignalLater(void* userData)
{
    DelayedSignal* signal = static_cast<DelayedSignal*>(userData);
    Thread::Sleep(signal->delay);
    signal->semaphore->Signal();
    return nullptr;
}
} // namespace

// Each signal is taken exactly once, whether it is given before the wait, while the waiter polls,
// or only after it has gone to sleep; nothing is taken without one.
TEST(PlatformSemaphore, PollingAndTimedWaitsTakeEachSignalOnce)
{
    struct Case
    {
        bool timed;      // WaitForSignal(limit) instead of WaitForSignalSpinning(limit)
        double limit;    // seconds of polling, or the time limit
        double signalAt; // seconds after the wait starts; below 0: given before it; 1e9: never
        int expected;    // the call's result: 1 true, 0 false, -1 either (depends on scheduling)
    };
    const Case cases[] = {
        {false, 0.001, -1.0, 1},   // before: the first poll takes it
        {false, 30.0, 0.002, 1},   // while polling
        {false, 0.0005, 0.02, -1}, // most likely after the poll, asleep
        {false, 0.0, 0.002, 0},    // no poll: straight to sleep
        {true, 30.0, -1.0, 1},     // before a timed wait
        {true, 30.0, 0.002, 1},    // during it
        {true, 0.005, 1e9, 0},     // none: it gives up
        {true, 0.0, -1.0, 1},      // no time at all still takes a pending one
        {true, 0.0, 1e9, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "timed " << c.timed << " limit " << c.limit << " signal at " << c.signalAt);
        PlatformSemaphore semaphore;
        semaphore.Create();
        EXPECT_FALSE(semaphore.TryWait());
        DelayedSignal signal = {&semaphore, c.signalAt};
        Thread signaller;
        const bool later = c.signalAt >= 0.0 && c.signalAt < 1e8;
        if (c.signalAt < 0.0)
            semaphore.Signal();
        else if (later)
            signaller.Run(SignalLater, &signal);
        const bool took =
            c.timed ? semaphore.WaitForSignal(c.limit) : semaphore.WaitForSignalSpinning(c.limit);
        if (c.expected >= 0)
        {
            EXPECT_EQ(took, c.expected == 1);
        }
        if (later)
            signaller.WaitForExit(false);
        EXPECT_FALSE(semaphore.TryWait()); // nothing left over, nothing taken twice
        semaphore.Destroy();
    }
}

// Signals racing waits that poll for different spans: every one arrives, none is left.
TEST(PlatformSemaphore, RacingSignalsReachPollingWaitsOneForOne)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    struct Producer
    {
        PlatformSemaphore* semaphore;
        int count;
    } producer = {&semaphore, 600};
    Thread thread;
    thread.Run(
        [](void* data) -> void*
        {
            Producer* p = static_cast<Producer*>(data);
            for (int i = 0; i < p->count; ++i)
            {
                if (i % 3 == 0)
                    Thread::Sleep(0.0001);
                p->semaphore->Signal();
            }
            return nullptr;
        },
        &producer);
    const double spans[] = {0.0, 0.00002, 0.001};
    for (int i = 0; i < producer.count; ++i)
        semaphore.WaitForSignalSpinning(spans[i % 3]);
    thread.WaitForExit(false);
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Destroy();
}
