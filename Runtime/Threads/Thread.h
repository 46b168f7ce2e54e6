#pragma once

#include <pthread.h>
#include <cstdint>

typedef pthread_t ThreadID;

// 3 and any value not listed map to the lowest scheduling priority.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread;

// The POSIX layer under Thread.
class PlatformThread
{
  public:
    PlatformThread();
    // Starts the thread running Thread::RunThreadWrapper. stackSize 0: the system default;
    // processor -1: no affinity.
    void Create(const Thread* thread, unsigned int stackSize, int processor);
    // Applies the thread object's stored priority (normal gives back the initial priority).
    void UpdatePriority(const Thread* thread) const;
    // On the new thread: applies the processor affinity.
    void Enter(const Thread* thread);
    void Exit(const Thread* thread, void* result);
    // Joins and clears the handle; joining oneself or a failing join is logged and execution goes on.
    void Join(const Thread* thread);
    // As Join, but gives up after seconds: false, handle kept, when the thread is still running.
    bool Join(const Thread* thread, double seconds);
    static ThreadID GetCurrentThreadID();

    // The scheduling priority a ThreadPriority stands for, between the policy's minimum and
    // maximum, given the thread's priority right after creation.
    static int GetSchedulingPriority(int priority, int minimum, int maximum, int initial);

    pthread_t m_Thread;    // null when not started or joined
    int m_DefaultPriority; // the thread's scheduling priority right after creation
    int m_Processor;       // -1: no affinity
};

// The engine's thread: a platform thread that gets its per-thread memory set-up, a name, an
// optional processor affinity and a priority, with a cooperative quit flag. Destroying it does
// not join: owners call WaitForExit first. After WaitForExit the object may Run again.
class Thread
{
  public:
    typedef void* (*EntryFunction)(void*);

    Thread();
    ~Thread();

    void Run(EntryFunction entry, void* userData, unsigned int stackSize = 0, int processor = -1);
    // Set by Run, cleared when the entry function returns and by WaitForExit.
    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_ACQUIRE); }
    // Entry functions poll this to learn that they should return.
    bool IsQuitSignaled() const { return __atomic_load_n(&m_ShouldQuit, __ATOMIC_ACQUIRE); }
    // Optionally signals quit, then joins.
    void WaitForExit(bool signalQuit = true);
    // The same for waits that must end (quit): gives up after seconds with an error naming the
    // thread and returns false. The thread is then left running: this object and whatever the
    // thread uses must outlive it.
    bool WaitForExit(bool signalQuit, double seconds);
    // The bound of the waits for threads at quit: the player exits even when one never ends.
    static constexpr double kQuitWaitSeconds = 2.0;
    void SignalQuit();
    // Stored; applied at once when running, else at the next Run.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }
    // Not copied: the text must outlive the thread. The full name is kept here even where the
    // system holds only a shorter one.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    bool IsCurrentThread() const;

    static ThreadID GetCurrentThreadID();
    // Inline: the allocators ask it on every request.
    static bool EqualsCurrentThreadID(ThreadID id) { return pthread_equal(id, pthread_self()) != 0; }
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(mainThreadId); }
    static void Sleep(double seconds);
    // Affinity of the calling thread; -1 does nothing.
    static void SetCurrentThreadProcessor(int processor);
    // User plus system CPU time of a live thread, in seconds; 0 when the query fails.
    static double GetThreadRunningTime(ThreadID thread);

    // The POSIX thread ID of the main thread: the thread that ran static initialisation, stored
    // again by the runtime's initialisation.
    static ThreadID mainThreadId;

  private:
    friend class PlatformThread;
    static void* RunThreadWrapper(void* thread);

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    bool m_Running;    // written with a full barrier, polled by others
    bool m_ShouldQuit; // written with a full barrier, polled by the entry function
    ThreadPriority m_Priority;
    const char* m_Name; // not owned; null means unnamed
};

// Operations that talk to the operating system directly.
class ThreadHelper
{
  public:
    // Precision one microsecond; values below that, negative values and NaN do not sleep.
    static void Sleep(double seconds);
    // Whole seconds and microseconds of a sleep; split in double so long waits stay exact.
    static void SplitSleepTime(double seconds, int64_t& wholeSeconds, int64_t& microseconds);
    // Naming and affinity act only on the calling thread.
    static void SetCurrentThreadName(const char* name);
    static void SetThreadName(const Thread* thread);
    static void SetThreadProcessor(const Thread* thread, int processor);
    static double GetThreadRunningTime(ThreadID thread);

  private:
    friend class Thread;
    static void SetThreadNameInternal(ThreadID id, const char* name);
};
