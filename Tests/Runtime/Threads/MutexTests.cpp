/*
 * Checks a recursive mutex from two sides. One test holds the mutex twice on the main thread and
 * sends a probe thread to ask about it after each unlock, and the other lets four threads increase
 * one plain counter under the lock. Results are read only after WaitForExit, so they need no
 * locking of their own.
 */
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
struct Probe
{
    Mutex* mutex;
    // Both defaults are the opposite of what the first probe must report, so a probe that never
    // ran fails the test.
    bool isLocked = false;
    bool tookLock = true;
};

void* ProbeEntry(void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    probe->isLocked = probe->mutex->IsLocked();
    probe->tookLock = probe->mutex->TryLock();
    if (probe->tookLock)
        probe->mutex->Unlock();
    return nullptr;
}

struct Counter
{
    Mutex mutex;
    int value = 0;
};

void* CountEntry(void* userData)
{
    Counter* counter = static_cast<Counter*>(userData);
    for (int i = 0; i < 20000; ++i)
    {
        AutoLock lock(counter->mutex);
        AutoLock again(counter->mutex); // recursive
        ++counter->value;
    }
    return nullptr;
}
} // namespace

TEST(Mutex, IsRecursiveAndIsLockedAnswersForOtherThreads)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    // The holder itself gets false: the recursive lock succeeds.
    EXPECT_FALSE(mutex.IsLocked());

    Probe probe;
    probe.mutex = &mutex;
    Thread thread;
    thread.Run(ProbeEntry, &probe);
    thread.WaitForExit(false);
    EXPECT_TRUE(probe.isLocked);
    EXPECT_FALSE(probe.tookLock);

    // Held twice: one unlock is not enough.
    mutex.Unlock();
    thread.Run(ProbeEntry, &probe);
    thread.WaitForExit(false);
    EXPECT_TRUE(probe.isLocked);
    mutex.Unlock();

    thread.Run(ProbeEntry, &probe);
    thread.WaitForExit(false);
    EXPECT_FALSE(probe.isLocked);
    EXPECT_TRUE(probe.tookLock);
    // The probe has given back the lock it took, so nobody holds the mutex and this returns.
    mutex.BlockUntilUnlocked();
}

TEST(Mutex, ExcludesOtherThreads)
{
    Counter counter;
    Thread threads[4];
    for (Thread& thread : threads)
        thread.Run(CountEntry, &counter);
    for (Thread& thread : threads)
        thread.WaitForExit(false);
    EXPECT_EQ(counter.value, 4 * 20000);
}
