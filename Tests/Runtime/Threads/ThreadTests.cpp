#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/ThreadPolicy/ThreadPolicy.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}
} // namespace

TEST(ThreadHelper, SleepSplitsIntoWholeSecondsAndMicroseconds)
{
    struct Case
    {
        double seconds;       // the request
        int64_t wholeSeconds; // expected nanosleep seconds
        int64_t microseconds; // expected remainder
    };
    const Case cases[] = {
        {1.5, 1, 500000},
        {0.0000004, 0, 0}, // below one microsecond
        {0.25, 0, 250000},
        {86400.125, 86400, 125000}, // a day: exact in double
        {16777217.0, 16777217, 0},  // not a float: through a float the remainder was a whole second
        {3.99999999, 3, 999999},    // a float rounds this up to 4 and leaves a negative remainder
        {-1.0, 0, 0},
        {NAN, 0, 0},
    };
    for (const Case& c : cases)
    {
        int64_t wholeSeconds = -1, microseconds = -1;
        ThreadHelper::SplitSleepTime(c.seconds, wholeSeconds, microseconds);
        EXPECT_EQ(wholeSeconds, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(microseconds, c.microseconds) << c.seconds;
    }
}

TEST(ThreadHelper, SleepWaitsAtLeastTheRequestedTime)
{
    const double start = Now();
    Thread::Sleep(0.02);
    EXPECT_GE(Now() - start, 0.0195);
}

namespace
{
void* PollQuitEntry(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.0005);
    return nullptr;
}

struct SelfReturning
{
    bool finished = false;
    bool sawQuit = false;
    Thread* thread = nullptr;
};

void* SelfReturningEntry(void* userData)
{
    SelfReturning* state = static_cast<SelfReturning*>(userData);
    Thread::Sleep(0.02);
    state->sawQuit = state->thread->IsQuitSignaled();
    state->finished = true;
    return nullptr;
}
} // namespace

TEST(Thread, WaitForExitSignalsQuitJoinsAndLeavesTheThreadReusable)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    for (int round = 0; round < 2; ++round)
    {
        thread.Run(PollQuitEntry, &thread);
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_FALSE(thread.IsQuitSignaled());
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());
    }
}

TEST(Thread, WaitForExitWithoutQuitWaitsForTheEntryToReturn)
{
    Thread thread;
    SelfReturning state;
    state.thread = &thread;
    thread.Run(SelfReturningEntry, &state, 256 * 1024);
    thread.WaitForExit(false);
    EXPECT_TRUE(state.finished);
    EXPECT_FALSE(state.sawQuit);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, PriorityTableMapsOntoThePolicyRange)
{
    struct Case
    {
        int priority; // ThreadPriority value
        int expected; // with minimum 1, maximum 99 and an initial priority of 50
    };
    const Case cases[] = {{kLowPriority, 1},
                          {kBelowNormalPriority, 25},
                          {kNormalPriority, 50},
                          {3, 1},
                          {kHighPriority, 99},
                          {7, 1},
                          {-1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PlatformThread::GetSchedulingPriority(c.priority, 1, 99, 50), c.expected) << c.priority;
}

namespace
{
struct PriorityProbe
{
    Thread thread;
    int policy = -1;
    int priority = -1; // the thread's scheduling priority, refreshed until quit
};

void* PriorityProbeEntry(void* userData)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(userData);
    do
    {
        int policy = 0;
        sched_param param;
        pthread_getschedparam(pthread_self(), &policy, &param);
        __atomic_store_n(&probe->policy, policy, __ATOMIC_SEQ_CST);
        __atomic_store_n(&probe->priority, param.sched_priority, __ATOMIC_SEQ_CST);
        Thread::Sleep(0.0005);
    } while (!probe->thread.IsQuitSignaled());
    return nullptr;
}

int WaitForPriority(PriorityProbe& probe, int expected)
{
    for (int i = 0; i < 2000 && __atomic_load_n(&probe.priority, __ATOMIC_SEQ_CST) != expected; ++i)
        Thread::Sleep(0.001);
    return __atomic_load_n(&probe.priority, __ATOMIC_SEQ_CST);
}
} // namespace

TEST(Thread, PriorityIsStoredWhileStoppedAndAppliedWhileRunning)
{
    PriorityProbe probe;
    EXPECT_EQ(probe.thread.GetPriority(), kNormalPriority);
    probe.thread.SetPriority(kLowPriority);
    probe.thread.SetPriority(kLowPriority);
    EXPECT_EQ(probe.thread.GetPriority(), kLowPriority);

    // Under the default policy minimum and maximum are both 0; a real-time policy would show more.
    probe.thread.Run(PriorityProbeEntry, &probe);
    while (__atomic_load_n(&probe.policy, __ATOMIC_SEQ_CST) < 0)
        Thread::Sleep(0.001);
    const int policy = __atomic_load_n(&probe.policy, __ATOMIC_SEQ_CST);
    EXPECT_EQ(WaitForPriority(probe, sched_get_priority_min(policy)), sched_get_priority_min(policy));
    probe.thread.SetPriority(kHighPriority);
    EXPECT_EQ(probe.thread.GetPriority(), kHighPriority);
    EXPECT_EQ(WaitForPriority(probe, sched_get_priority_max(policy)), sched_get_priority_max(policy));
    probe.thread.WaitForExit();
}

namespace
{
struct NameProbe
{
    char systemName[32];
    bool isMainThread;
    double runningTime;
};

void* NameProbeEntry(void* userData)
{
    NameProbe* probe = static_cast<NameProbe*>(userData);
    threadpolicy::GetCurrentThreadName(probe->systemName, sizeof(probe->systemName));
    probe->isMainThread = Thread::CurrentThreadIsMainThread();
    // Burn some CPU time to see it counted.
    const double start = Thread::GetThreadRunningTime(Thread::GetCurrentThreadID());
    volatile double sink = 0;
    while (Thread::GetThreadRunningTime(Thread::GetCurrentThreadID()) - start < 0.01)
        sink = sink + std::sqrt(sink + 2.0);
    probe->runningTime = Thread::GetThreadRunningTime(Thread::GetCurrentThreadID());
    return nullptr;
}
} // namespace

TEST(Thread, LongNamesAreKeptWholeAndCutOnlyForTheSystem)
{
    Thread thread;
    thread.SetName("AsyncReadManager");
    NameProbe probe = {};
    thread.Run(NameProbeEntry, &probe);
    thread.WaitForExit(false);
    EXPECT_STREQ(thread.GetName(), "AsyncReadManager");
    EXPECT_STREQ(probe.systemName, "AsyncReadManage");
    EXPECT_FALSE(probe.isMainThread);
    EXPECT_GE(probe.runningTime, 0.01);
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

namespace
{
std::vector<std::string>* s_Logged;
Mutex s_LoggedMutex;

void RecordLog(const std::string& message, const std::string&, int)
{
    AutoLock lock(s_LoggedMutex);
    if (s_Logged)
        s_Logged->push_back(message);
}

struct SelfJoin
{
    Thread thread;
    bool go = false;
    pthread_t handle;
};

void* JoinSelfEntry(void* userData)
{
    SelfJoin* state = static_cast<SelfJoin*>(userData);
    // Wait until Run has returned, so only this thread touches the handle it clears.
    while (!__atomic_load_n(&state->go, __ATOMIC_SEQ_CST))
        Thread::Sleep(0.0005);
    state->handle = pthread_self();
    state->thread.WaitForExit(false);
    return nullptr;
}
} // namespace

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer forgets a thread after its failed self-join and aborts on a later join or
// detach, so the self-joining thread below cannot be reclaimed there and would be reported leaked.
extern "C" const char* __tsan_default_suppressions()
{
    return "thread:Thread_JoiningItselfIsLoggedAndExecutionGoesOn_Test\n";
}
#endif

TEST(Thread, JoiningItselfIsLoggedAndExecutionGoesOn)
{
    std::vector<std::string> logged;
    s_Logged = &logged;
    RegisterLogCallback(RecordLog, true);

    SelfJoin state;
    state.thread.SetName("SelfJoiner");
    state.thread.Run(JoinSelfEntry, &state);
    __atomic_store_n(&state.go, true, __ATOMIC_SEQ_CST);
    while (state.thread.IsRunning())
        Thread::Sleep(0.001);
    // The object has dropped its handle: nothing left for it to join.
    state.thread.WaitForExit();
#if !defined(__SANITIZE_THREAD__)
    // Reclaim the thread (not possible under the thread sanitizer, see the suppression above).
    pthread_join(state.handle, nullptr);
#endif

    RegisterLogCallback(nullptr, true);
    AutoLock lock(s_LoggedMutex);
    s_Logged = nullptr;
    bool sawSelfJoin = false;
    for (const std::string& message : logged)
        sawSelfJoin |= message.find("***Thread 'SelfJoiner' tried to join itself!***") != std::string::npos;
    EXPECT_TRUE(sawSelfJoin);
}

namespace
{
// Runs until released, whatever the quit flag says.
void* WaitForReleaseEntry(void* userData)
{
    while (!__atomic_load_n(static_cast<bool*>(userData), __ATOMIC_ACQUIRE))
        Thread::Sleep(0.001);
    return nullptr;
}
} // namespace

// The join a quit uses gives up on a thread that does not end, says which one, and leaves it
// running and joinable; one that ends in time is joined as by the plain wait.
TEST(Thread, ABoundedWaitForExitGivesUpOnAThreadThatDoesNotEnd)
{
    std::vector<std::string> logged;
    {
        AutoLock lock(s_LoggedMutex);
        s_Logged = &logged;
    }
    RegisterLogCallback(RecordLog, true);

    bool released = false;
    Thread stuck;
    stuck.SetName("StuckWorker");
    stuck.Run(WaitForReleaseEntry, &released);
    EXPECT_FALSE(stuck.WaitForExit(true, 0.05));
    EXPECT_TRUE(stuck.IsRunning());
    __atomic_store_n(&released, true, __ATOMIC_RELEASE);
    EXPECT_TRUE(stuck.WaitForExit(true, 5.0));
    EXPECT_FALSE(stuck.IsRunning());

    Thread quick;
    quick.Run(PollQuitEntry, &quick);
    EXPECT_TRUE(quick.WaitForExit(true, 5.0));
    EXPECT_FALSE(quick.IsRunning());

    RegisterLogCallback(nullptr, true);
    AutoLock lock(s_LoggedMutex);
    s_Logged = nullptr;
    size_t saying = 0;
    for (const std::string& message : logged)
        saying += message.find("Thread 'StuckWorker' did not end within 0.05 s; it is left running") !=
                  std::string::npos;
    EXPECT_EQ(1u, saying);
}

namespace
{
struct AffinityProbe
{
    int cpusBefore = 0;
    int cpusAfterOtherThread = 0;
    int cpusPinned = 0;
    int tagPinned = 0;
    int childCpus = 0;
    Thread* other = nullptr;
};

int CountCurrentCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    return CPU_COUNT(&set);
}

void* CountCpusEntry(void* userData)
{
    *static_cast<int*>(userData) = CountCurrentCpus();
    return nullptr;
}

void* AffinityEntry(void* userData)
{
    AffinityProbe* probe = static_cast<AffinityProbe*>(userData);
    probe->cpusBefore = CountCurrentCpus();
    ThreadHelper::SetThreadProcessor(probe->other, 0); // not the calling thread: nothing
    probe->cpusAfterOtherThread = CountCurrentCpus();
    Thread::SetCurrentThreadProcessor(0);
    probe->cpusPinned = CountCurrentCpus();
    probe->tagPinned = threadpolicy::GetCurrentThreadAffinityTag();
    // The tag is a hint: nothing narrows, so nothing is inherited either.
    Thread child;
    child.Run(CountCpusEntry, &probe->childCpus);
    child.WaitForExit(false);
    return nullptr;
}
} // namespace

TEST(Thread, ProcessorAffinityIsARecordedHintOnTheCallingThread)
{
    Thread other, thread;
    AffinityProbe probe;
    probe.other = &other;
    thread.Run(AffinityEntry, &probe);
    thread.WaitForExit(false);
    EXPECT_EQ(probe.cpusBefore, threadpolicy::GetStartupProcessorCount());
    EXPECT_EQ(probe.cpusAfterOtherThread, probe.cpusBefore);
    EXPECT_EQ(probe.cpusPinned, probe.cpusBefore);
    EXPECT_EQ(probe.tagPinned, 1);
    EXPECT_EQ(probe.childCpus, probe.cpusBefore);

    // Started on a processor: the tag is applied before the entry function runs.
    int pinnedCpus = 0;
    thread.Run(CountCpusEntry, &pinnedCpus, 0, 1);
    thread.WaitForExit(false);
    EXPECT_EQ(pinnedCpus, probe.cpusBefore);
}
