#pragma once

// The realtime GI solve's worker threads: a fixed set of "EnlightenWorker" threads that run the
// kit's task processors. Run hands processor i to thread i and returns when every thread drained
// its own. No mutex: each record's task is written before its start signal and cleared before its
// done signal, so the two semaphores order every access.

#include "PlatformDependent/Linux/GIKit/UpdateManager.h"
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class Thread;

struct HLRTThreadData
{
    Thread* thread = nullptr;
    Enlighten::TaskProcessor* task = nullptr; // null while idle
    PlatformSemaphore startSemaphore;
    PlatformSemaphore doneSemaphore;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
  public:
    HLRTThreadGroup();
    // Stops and frees the threads.
    ~HLRTThreadGroup() override;

    // A new group of count threads (none started), under the GI label.
    static HLRTThreadGroup* Create(int count);

    void Release() override;
    // Stops any earlier threads, then starts GetNumThreads() workers and returns once each has
    // printed its line.
    void Init() override;
    void Shutdown() override { ClearData(); }
    int GetNumThreads() override { return m_NumThreads; }
    void Run(Enlighten::TaskProcessor* processors, const wchar_t* name) override;
    // Every running worker quits and is joined; threads and records stay allocated.
    void ExitThreads();

  private:
    void ClearData();
    void AllocData();
    void StartupThreads();
    static void* TUpdateFunction(void* data);

    int m_NumThreads;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<HLRTThreadData*> m_ThreadData;
};
