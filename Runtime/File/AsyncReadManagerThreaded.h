#pragma once

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

// The read thread's open files: five slots, the least recently used one reopened on a miss.
// Used by the read thread only.
class OpenFileCache
{
  public:
    enum
    {
        kSlotCount = 5
    };

    OpenFileCache();
    // The file that holds path open for reading (exact, case-sensitive match), opened into the
    // least recently used slot when needed; null, with an error logged, when it cannot be opened.
    File* OpenCached(const std::string& path);
    void ForceClose(const std::string& path);
    void ForceCloseAll();

  private:
    File m_Files[kSlotCount];
    std::string m_Paths[kSlotCount]; // empty when the slot is free
    UInt32 m_Stamps[kSlotCount];     // use clock at the last use; 0 when free
    UInt32 m_Clock;
};

// One thread serving queued commands strictly first in, first out.
class AsyncReadManagerThreaded
{
  public:
    AsyncReadManagerThreaded();
    // Stops the thread first when it runs.
    ~AsyncReadManagerThreaded();

    void Start();
    // Asks the thread to quit and joins it; what is still queued then completes as kFailed and
    // its waiters wake. Closes every cached file. Later requests fail at once. A thread that does
    // not end within kStopSeconds is left running (false): the manager must then not be destroyed.
    bool Stop();
    static constexpr double kStopSeconds = 2.0;

    void Request(AsyncReadCommand* command);
    void WaitDone(AsyncReadCommand* command);
    // As WaitDone, but false when the command is still kStarted after seconds; the command must
    // then outlive the manager's use of it.
    bool WaitDone(AsyncReadCommand* command, double seconds);
    void ForceCloseFile(const std::string& path);
    void ForceCloseAllFiles();
    // Stores a status under the mutex and wakes a caller waiting on the command.
    void SetStatusInternal(AsyncReadCommand* command, AsyncReadCommand::Status status);

    // True once Stop has asked the thread to quit.
    bool IsQuitSignaled() const { return m_Thread.IsQuitSignaled(); }

  private:
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    static void* StaticThreadEntry(void* userData);
    void ThreadEntry();
    AsyncReadCommand::Status Serve(AsyncReadCommand& command);
    // Marks a command still kStarted as waited for (its completion then signals the semaphore);
    // false when it has completed already.
    bool StartWaiting(AsyncReadCommand* command);
    void ForceClose(AsyncReadCommand::RequestKind kind, const std::string& path);

    Mutex m_Mutex; // guards m_Queue, m_Stopped and every queued command's status and waiting flag
    dynamic_array<AsyncReadCommand*> m_Queue; // m_Mutex
    // Forced closes whose caller stopped waiting; freed once the thread has ended. m_Mutex.
    dynamic_array<AsyncReadCommand*> m_Abandoned;
    bool m_Stopped; // m_Mutex; set once the thread is gone
    Thread m_Thread;
    PlatformSemaphore m_WakeUp; // one signal per queued command and one at stop
    OpenFileCache m_Cache;      // the read thread's (and Stop's after the join)
};
