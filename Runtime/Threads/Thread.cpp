/*
 * Starts, names, pins, prioritises and joins POSIX threads. Run stores the entry function and its
 * data in the Thread, and PlatformThread::Create starts RunThreadWrapper, which sets up the memory
 * manager, processor and name on the new thread before it calls the entry function. The object is
 * shared by both threads until the join: m_Running and m_ShouldQuit pass between them through
 * atomic stores. A zero m_Thread handle means there is nothing to join, and the handle must be
 * zero again before the next Run. Quitting is cooperative: SignalQuit only raises a flag.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/ThreadPolicy/ThreadPolicy.h"

#include <sched.h>
#include <time.h>
#include <cerrno>
#include <cmath>
#include <cstdio>

// Set during static initialisation, so it names the thread that runs the initialisers; one in
// another source file may still read zero here.
ThreadID Thread::mainThreadId = pthread_self();

// ---------------------------------------------------------------------------------------------
// PlatformThread

PlatformThread::PlatformThread()
    : m_Thread((pthread_t)0)
    , m_DefaultPriority(0)
    , m_Processor(-1)
{
}

// Maps an engine priority into the range of the thread's scheduling policy. With a range of 1 to
// 99 and an initial value of 51, below normal gives 1 + 50 / 2 = 26. Under Linux's default policy
// the range is 0 to 0, so each priority yields 0.
int PlatformThread::GetSchedulingPriority(int priority, int minimum, int maximum, int initial)
{
    switch (priority)
    {
    case kLowPriority:
        return minimum;
    case kBelowNormalPriority:
        return minimum + (initial - minimum) / 2;
    case kNormalPriority:
        return initial;
    case kHighPriority:
        return maximum;
    // An unknown value counts as the lowest priority.
    default:
        return minimum;
    }
}

namespace
{
// Keeps the thread's policy and changes only the priority within it. A failed query leaves the
// thread as it was.
void ApplyPriority(pthread_t thread, int priority, int initial)
{
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(thread, &policy, &param) != 0)
        return;
    const int target = PlatformThread::GetSchedulingPriority(priority, sched_get_priority_min(policy),
                                                             sched_get_priority_max(policy), initial);
    if (target == param.sched_priority)
        return;
    param.sched_priority = target;
    pthread_setschedparam(thread, policy, &param);
}
} // namespace

void PlatformThread::Create(const Thread* thread, unsigned int stackSize, int processor)
{
    // Stored before pthread_create, because the new thread reads it in Enter, possibly before this
    // function returns.
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    // A stack size of 0 passes null attributes, which gives the system's default stack.
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    const int error = pthread_create(&m_Thread, usedAttributes, Thread::RunThreadWrapper, (void*)thread);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        // After a failure pthread_create leaves the handle undefined. Zero is what Run checks to
        // see that no thread started.
        m_Thread = (pthread_t)0;
        char message[256];
        snprintf(message, sizeof(message), "Failed to create thread '%s': %d",
                 thread->m_Name ? thread->m_Name : "", error);
        ErrorString(message);
        return;
    }

    // The priority the thread was born with becomes the meaning of kNormalPriority, so a later
    // return to normal restores it. The thread may already be in its entry function when another
    // priority is applied here.
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    if (thread->m_Priority != kNormalPriority)
        ApplyPriority(m_Thread, thread->m_Priority, m_DefaultPriority);
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    if (m_Thread == (pthread_t)0)
        return;
    ApplyPriority(m_Thread, thread->m_Priority, m_DefaultPriority);
}

void PlatformThread::Enter(const Thread* thread)
{
    ThreadHelper::SetThreadProcessor(nullptr, m_Processor); // already on the new thread
}

void PlatformThread::Exit(const Thread*, void*) {}

void PlatformThread::Join(const Thread* thread)
{
    if (m_Thread != (pthread_t)0 && pthread_equal(m_Thread, pthread_self()))
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***",
                 thread->m_Name ? thread->m_Name : "");
        ErrorString(message);
    }
    // Never started, failed to start or already joined: there is nothing to wait for.
    if (m_Thread == (pthread_t)0)
        return;
    const int error = pthread_join(m_Thread, nullptr);
    if (error != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error joining threads: %d", error);
        ErrorString(message);
    }
    m_Thread = (pthread_t)0;
}

// False only on a timeout, and then the handle stays, so that the thread can be joined later. An
// absent thread, or a call from the thread itself, goes to the untimed Join and counts as done.
bool PlatformThread::Join(const Thread* thread, double seconds)
{
    if (m_Thread == (pthread_t)0 || pthread_equal(m_Thread, pthread_self()))
    {
        Join(thread);
        return true;
    }
    // The join's deadline is on the real-time clock.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    const double whole = std::floor(seconds);
    deadline.tv_sec += (time_t)whole;
    deadline.tv_nsec += (long)((seconds - whole) * 1e9);
    // Carries into the seconds, since the nanoseconds must stay below one billion: 1.75 s added to
    // a clock at 10 s and 600000000 ns gives 11 s and 1350000000 ns, which becomes 12 s and
    // 350000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    const int error = pthread_timedjoin_np(m_Thread, nullptr, &deadline);
    if (error == ETIMEDOUT)
        return false;
    if (error != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error joining threads: %d", error);
        ErrorString(message);
    }
    m_Thread = (pthread_t)0;
    return true;
}

ThreadID PlatformThread::GetCurrentThreadID()
{
    return pthread_self();
}

// ---------------------------------------------------------------------------------------------
// Thread

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_ShouldQuit(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

Thread::~Thread()
{
    // The wrapper still uses this object while the entry function runs.
    Assert(!IsRunning());
}

void* Thread::RunThreadWrapper(void* data)
{
    Thread* thread = static_cast<Thread*>(data);

    GetMemoryManager().ThreadInitialize(0);
    thread->m_Thread.Enter(thread);
    ThreadHelper::SetThreadName(thread);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // From here IsRunning says the entry function has returned, but the thread still has its
    // cleanup to do; only a join tells that it has ended.
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    GetMemoryManager().ThreadCleanup();
    thread->m_Thread.Exit(thread, result);
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, unsigned int stackSize, int processor)
{
    Assert(m_Thread.m_Thread == (pthread_t)0); // joined before running again
    __atomic_store_n(&m_ShouldQuit, false, __ATOMIC_SEQ_CST);
    m_UserData = userData;
    m_EntryPoint = entry;
    // The fields above and this flag are set before the thread exists. Set after Create, the flag
    // could overwrite the false of a thread that had already finished.
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);
    m_Thread.Create(this, stackSize, processor);
    if (m_Thread.m_Thread == (pthread_t)0)
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

// Waits without limit, so the entry function must end by itself or watch the quit flag.
void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    m_Thread.Join(this);
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

// On a timeout the handle and the running flag stay as they are, and the wait can be repeated. The
// Thread object must outlive the thread, which still uses it.
bool Thread::WaitForExit(bool signalQuit, double seconds)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    if (!m_Thread.Join(this, seconds))
    {
        char message[256];
        snprintf(message, sizeof(message), "Thread '%s' did not end within %g s; it is left running",
                 m_Name ? m_Name : "", seconds);
        ErrorString(message);
        return false;
    }
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
    return true;
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_ShouldQuit, true, __ATOMIC_SEQ_CST);
}

// Before the thread runs the value is only stored; Create applies it at the start.
void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

bool Thread::IsCurrentThread() const
{
    return m_Thread.m_Thread != (pthread_t)0 && pthread_equal(m_Thread.m_Thread, pthread_self()) != 0;
}

ThreadID Thread::GetCurrentThreadID()
{
    return PlatformThread::GetCurrentThreadID();
}

void Thread::Sleep(double seconds)
{
    ThreadHelper::Sleep(seconds);
}

void Thread::SetCurrentThreadProcessor(int processor)
{
    ThreadHelper::SetThreadProcessor(nullptr, processor);
}

double Thread::GetThreadRunningTime(ThreadID thread)
{
    return ThreadHelper::GetThreadRunningTime(thread);
}

// ---------------------------------------------------------------------------------------------
// ThreadHelper

void ThreadHelper::SplitSleepTime(double seconds, int64_t& wholeSeconds, int64_t& microseconds)
{
    wholeSeconds = 0;
    microseconds = 0;
    if (!(seconds > 0.0)) // negative and NaN
        return;
    const double kLongestSleep = 1e15; // some thirty million years; keeps the seconds in range
    if (seconds > kLongestSleep)
        seconds = kLongestSleep;
    // In double: a float cannot hold every whole second of a long wait, and rounding the whole
    // part up would leave a negative remainder.
    const double whole = std::floor(seconds);
    // 2.75 gives 2 whole seconds and 750000 microseconds; anything finer than a microsecond is cut
    // off.
    wholeSeconds = (int64_t)whole;
    microseconds = (int64_t)((seconds - whole) * 1000000.0);
}

void ThreadHelper::Sleep(double seconds)
{
    int64_t wholeSeconds = 0, microseconds = 0;
    SplitSleepTime(seconds, wholeSeconds, microseconds);
    timespec request;
    request.tv_sec = (time_t)wholeSeconds;
    request.tv_nsec = (long)(microseconds * 1000);
    timespec remaining;
    // A signal ends nanosleep early with the unslept time in remaining, so the loop sleeps just
    // the rest. Any other error ends the wait.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void ThreadHelper::SetCurrentThreadName(const char* name)
{
    threadpolicy::SetCurrentThreadName(name);
}

// Names the calling thread only; the ID of another thread is ignored.
void ThreadHelper::SetThreadNameInternal(ThreadID id, const char* name)
{
    if (!Thread::EqualsCurrentThreadID(id))
        return;
    threadpolicy::SetCurrentThreadName(name);
}

void ThreadHelper::SetThreadName(const Thread* thread)
{
    SetThreadNameInternal(Thread::GetCurrentThreadID(), thread->GetName());
}

// A null thread means the calling one, and a processor of -1 means no pinning. A Thread other than
// the caller is left alone, because the policy call acts on the current thread.
void ThreadHelper::SetThreadProcessor(const Thread* thread, int processor)
{
    if (processor == -1)
        return;
    if (thread != nullptr && !thread->IsCurrentThread())
        return;
    // The tag is one above the processor number: processor 0 is passed as 1.
    threadpolicy::SetCurrentThreadAffinityTag(processor + 1);
}

// Processor time the thread has used, not time since its start. A failed query also gives 0.0, so
// the caller cannot tell it from a thread that has barely run.
double ThreadHelper::GetThreadRunningTime(ThreadID thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0.0;
    timespec time;
    if (clock_gettime(clock, &time) != 0)
        return 0.0;
    return (double)time.tv_sec + (double)time.tv_nsec / 1000000000.0;
}
