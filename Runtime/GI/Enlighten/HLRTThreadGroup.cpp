/*
 * Runs the kit's solve tasks on a fixed set of worker threads. Create only records the thread
 * count; Init starts the workers, and Run gives each one a task processor and blocks until they
 * have finished. Every worker shares a data record with the caller, guarded by two semaphores: the
 * caller writes the task and signals start, the worker clears the task and signals done. Before
 * Init there are no records, so Run does nothing.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

HLRTThreadGroup::HLRTThreadGroup()
    : m_NumThreads(1)
    , m_Threads(kMemDynamicArray)
    , m_ThreadData(kMemDynamicArray)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    // Joins the threads and frees what the slots point to; the arrays hold plain pointers and
    // would not do it themselves.
    ClearData();
    m_Threads.clear_dealloc();
    m_ThreadData.clear_dealloc();
}

HLRTThreadGroup* HLRTThreadGroup::Create(int count)
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemGI, sizeof(HLRTThreadGroup), 16);
    if (memory == nullptr)
        return nullptr;
    HLRTThreadGroup* group = new (memory) HLRTThreadGroup();
    // Not checked here; Init treats a negative count as 0.
    group->m_NumThreads = count;
    return group;
}

void HLRTThreadGroup::Release()
{
    // The group was built by placement new, so its destructor is called by hand before the block
    // is freed. Nothing may touch the group afterwards.
    this->~HLRTThreadGroup();
    ORVEX_FREE(kMemGI, this);
}

void HLRTThreadGroup::Init()
{
    // Makes a repeated Init possible: earlier workers are stopped and freed before their slots are
    // reused.
    ClearData();
    const int n = GetNumThreads() > 0 ? GetNumThreads() : 0;
    m_Threads.resize_initialized(n, nullptr);
    m_ThreadData.resize_initialized(n, nullptr);
    AllocData();
    StartupThreads();
}

void HLRTThreadGroup::AllocData()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        void* thread = ORVEX_MALLOC_ALIGNED(kMemGI, sizeof(Thread), 16);
        void* data = ORVEX_MALLOC_ALIGNED(kMemGI, sizeof(HLRTThreadData), 16);
        // A failed allocation leaves its slot null, and the group starts with fewer workers
        // instead of failing.
        m_Threads[i] = thread != nullptr ? new (thread) Thread() : nullptr;
        m_ThreadData[i] = data != nullptr ? new (data) HLRTThreadData() : nullptr;
        if (m_ThreadData[i] != nullptr)
        {
            m_ThreadData[i]->startSemaphore.Create();
            m_ThreadData[i]->doneSemaphore.Create();
        }
    }
}

void HLRTThreadGroup::StartupThreads()
{
    printf_console("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        HLRTThreadData* data = m_ThreadData[i];
        Thread* thread = m_Threads[i];
        if (data == nullptr || thread == nullptr)
            continue;
        data->task = nullptr;
        data->thread = thread;
        data->startSemaphore.Reset();
        thread->SetName("EnlightenWorker");
        // Set before the start so the new thread only reads it.
        thread->SetPriority(kBelowNormalPriority);
        thread->Run(TUpdateFunction, data, 0, -1);
    }
    // Each worker says it is up before the group is: its line cannot land amid later output.
    for (size_t i = 0; i < m_Threads.size(); ++i)
        if (m_Threads[i] != nullptr && m_ThreadData[i] != nullptr && m_Threads[i]->IsRunning())
            m_ThreadData[i]->doneSemaphore.WaitForSignal();
}

void HLRTThreadGroup::ExitThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        // Quit is set before the wake-up. The other way round, a worker could wake, see no quit
        // and wait again, and the wait for its exit would never end.
        thread->SignalQuit();
        if (m_ThreadData[i] != nullptr)
            m_ThreadData[i]->startSemaphore.Signal();
        thread->WaitForExit(false);
    }
}

void HLRTThreadGroup::ClearData()
{
    // Comes first because a running worker still uses both its Thread and its data record.
    ExitThreads();
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] != nullptr)
        {
            m_Threads[i]->~Thread();
            ORVEX_FREE(kMemGI, m_Threads[i]);
            m_Threads[i] = nullptr;
        }
    }
    for (size_t i = 0; i < m_ThreadData.size(); ++i)
    {
        if (HLRTThreadData* data = m_ThreadData[i])
        {
            data->doneSemaphore.Destroy();
            data->startSemaphore.Destroy();
            data->~HLRTThreadData();
            ORVEX_FREE(kMemGI, data);
            m_ThreadData[i] = nullptr;
        }
    }
}

void HLRTThreadGroup::Run(Enlighten::TaskProcessor* processors, const wchar_t*)
{
    // Only slots with a live thread take work: a missing one would never signal done.
    const int n = (int)m_ThreadData.size() < GetNumThreads() ? (int)m_ThreadData.size() : GetNumThreads();
    for (int i = 0; i < n; ++i)
    {
        HLRTThreadData* data = m_ThreadData[i];
        if (data == nullptr || data->thread == nullptr)
            continue;
        // Slot i takes processors[i], so the caller's array needs an entry for every slot in use.
        data->task = &processors[i];
        // The reset has to come before the start signal: a quick worker could otherwise signal
        // done first, and the reset would wipe that out and leave the loop below waiting.
        data->doneSemaphore.Reset();
        data->startSemaphore.Signal();
    }
    // A separate loop, so that all workers are running before the caller waits for the first one.
    for (int i = 0; i < n; ++i)
    {
        HLRTThreadData* data = m_ThreadData[i];
        if (data != nullptr && data->thread != nullptr)
            data->doneSemaphore.WaitForSignal();
    }
}

void* HLRTThreadGroup::TUpdateFunction(void* argument)
{
    HLRTThreadData* data = static_cast<HLRTThreadData*>(argument);
    Thread* thread = data->thread;
    printf_console("  Thread -> id: %lx -> priority: %d \n", (unsigned long)Thread::GetCurrentThreadID(),
                   (int)thread->GetPriority());
    // The startup signal that StartupThreads waits for. If it came after the reset in Run, it
    // would pass for a finished task.
    data->doneSemaphore.Signal();
    while (!thread->IsQuitSignaled())
    {
        data->startSemaphore.WaitForSignal();
        // Checked again after waking, since ExitThreads uses the start signal to wake a worker
        // that has no task.
        if (thread->IsQuitSignaled())
            break;
        if (Enlighten::TaskProcessor* task = data->task)
        {
            bool more = true;
            while (more)
            {
                // Keeps drawing tasks until the worker has no more; without a worker the loop ends
                // at once.
                more = task->m_Worker != nullptr && task->m_Worker->DoNextTask(task->m_ThreadIndex);
                // The limiter is asked only after a task has been done, so one that says stop from
                // the outset still lets one task through.
                if (more && task->m_Limiter != nullptr && task->m_Limiter->ShouldStop())
                    break;
            }
        }
        // The clearing and the reset both come before the done signal. Once that is sent, Run may
        // return and be called again, and a later clear or reset would erase the new task or its
        // start signal.
        data->task = nullptr;
        data->startSemaphore.Reset();
        data->doneSemaphore.Signal();
    }
    return nullptr;
}
