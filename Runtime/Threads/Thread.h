#pragma once

#include <pthread.h>

typedef pthread_t ThreadID;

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
    void Create(const Thread* thread, unsigned int stackSize, int processor);
    void UpdatePriority(const Thread* thread) const;
    void Enter(const Thread* thread);
    void Exit(const Thread* thread, void* result);
    void Join(const Thread* thread);
    static ThreadID GetCurrentThreadID();

    pthread_t m_Thread;         // null when not started or joined
    int m_DefaultPriority;      // the thread's scheduling priority right after creation
    int m_Processor;            // -1: no affinity
};

// The engine's thread: a platform thread that gets its per-thread memory set-up, a name, an
// optional processor affinity and a priority, with a cooperative quit flag.
class Thread
{
public:
    typedef void* (*EntryFunction)(void*);

    Thread();
    ~Thread();

    void Run(EntryFunction entry, void* userData, unsigned int stackSize = 0, int processor = -1);
    bool IsRunning() const { return m_Running; }
    bool IsQuitSignaled() const { return m_ShouldQuit; }
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    bool IsCurrentThread() const;

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID id);
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(mainThreadId); }
    static void Sleep(double seconds);
    static void SetCurrentThreadProcessor(int processor);
    static double GetThreadRunningTime(ThreadID thread);

    static ThreadID mainThreadId;

private:
    friend class PlatformThread;
    static void* RunThreadWrapper(void* thread);

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    volatile bool m_Running;
    volatile bool m_ShouldQuit;
    ThreadPriority m_Priority;
    const char* m_Name;         // not owned; null means unnamed
};

// Operations that talk to the operating system directly.
class ThreadHelper
{
public:
    static void Sleep(double seconds);
    static void SetCurrentThreadName(const char* name);
    static void SetThreadName(const Thread* thread);
    static void SetThreadProcessor(const Thread* thread, int processor);
    static double GetThreadRunningTime(ThreadID thread);

private:
    friend class Thread;
    static void SetThreadNameInternal(ThreadID id, const char* name);
};
