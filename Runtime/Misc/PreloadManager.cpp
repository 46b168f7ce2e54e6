/*
 * Moves operations from a waiting queue through a loading thread to integration on the main
 * thread. The loading thread takes the best waiting operation, appends it to the integration queue
 * and performs it, while SingleStep on the main thread works at the head of that queue and
 * completes it. One mutex guards both queues, one semaphore counts queued work, and a second holds
 * the loading thread back after an operation that forbids parallel execution. The thread is
 * launched lazily from a step, so queued work needs steps to get going, and Stop integrates what
 * was begun before it drops the rest.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/LevelLoadingStandIns.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"

#include <vector>

namespace
{
PreloadManager* s_PreloadManager = nullptr;
PreloadManager::CaptureDomainFunc* s_CaptureDomain = nullptr;
PreloadManager::AttachThreadFunc* s_AttachThread = nullptr;
PreloadManager::DetachThreadFunc* s_DetachThread = nullptr;

void SleepOneLoadingStep()
{
    Thread::Sleep(0.01);
}
PreloadManager::LevelLoadingLoopFunc* s_LevelLoadingLoop = &SleepOneLoadingStep;

// A collection that the loading thread's allocations start is marked on this thread, whose
// frames then hold the collector's local mark stack (64 KiB with 64-bit words) above the 32 KiB
// the managed runtime guards at the stack's end: the 128 KiB a 32-bit build gives it ran into
// that guard while loading the sample game's second level.
const unsigned kLoadingThreadStackSize = 0x80000;
const size_t kLoadingThreadTempAllocatorSize = 0x40000;
} // namespace

struct PreloadManager::Impl
{
    Thread thread;
    PlatformSemaphore operationSemaphore;             // once per queued operation, once to wake for quitting
    PlatformSemaphore integrationSemaphore;           // an operation without parallel execution is integrated
    Mutex queueMutex;                                 // both queues
    std::vector<PreloadManagerOperation*> operations; // not started; one reference each
    std::vector<PreloadManagerOperation*> integration; // started, in the order begun; same reference
    bool launched = false;                             // started and not joined yet
    void* domain = nullptr; // captured on the main thread at launch, cleared once attached
};

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

void ReleasePreloadManager()
{
    // The pointer is cleared only after the delete, so code that Stop runs from the destructor
    // still reaches this instance instead of creating a second one.
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void CancelAndStopPreloadManager()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->SetAbortLoading(true);
    // The abort flag stays up for the whole of Stop, and is cleared afterwards so that loads
    // started later do not find it set.
    StopPreloadManager();
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->SetAbortLoading(false);
}

void PreloadManager::SetManagedThreadAttachFuncs(CaptureDomainFunc* capture, AttachThreadFunc* attach,
                                                 DetachThreadFunc* detach)
{
    // Kept for the next launch: the loading thread reads the attach function when it starts and
    // the detach function when it ends.
    s_CaptureDomain = capture;
    s_AttachThread = attach;
    s_DetachThread = detach;
}

void PreloadManager::SetLevelLoadingLoopFunc(LevelLoadingLoopFunc* func)
{
    s_LevelLoadingLoop = func != nullptr ? func : &SleepOneLoadingStep;
}

PreloadManager::PreloadManager()
    : m_Impl(new Impl())
    , m_ThreadPriority(kBelowNormalPriority)
{
    m_Impl->operationSemaphore.Create();
    m_Impl->integrationSemaphore.Create();
    m_Impl->thread.SetName("OrvexPreload");
    m_Impl->thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
    delete m_Impl;
}

int PreloadManager::GetTimeSliceForPriority(int priority)
{
    switch ((unsigned)priority)
    {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 10;
    case 3:
        return 4;
    case 4:
        return 50;
    default:
        return 4;
    }
}

void PreloadManager::SetThreadPriority(int priority)
{
    // The value does two jobs: it sets the thread's priority and picks the integration time slice
    // in SingleStep.
    m_ThreadPriority = priority;
    m_Impl->thread.SetPriority((ThreadPriority)priority);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    AutoLock lock(m_Impl->queueMutex);
    // The queue's own reference, taken before the loading thread can see the operation; SingleStep
    // or Stop gives it back.
    operation->Retain();
    m_Impl->operations.push_back(operation);
    // The semaphore counts, so operations queued before the thread is launched still wake it once
    // each.
    m_Impl->operationSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    AutoLock lock(m_Impl->queueMutex);
    return !m_Impl->operations.empty() || !m_Impl->integration.empty();
}

PreloadManagerOperation* PreloadManager::PrepareProcessingPreloadOperation()
{
    AutoLock lock(m_Impl->queueMutex);
    std::vector<PreloadManagerOperation*>& operations = m_Impl->operations;
    if (operations.empty())
        return nullptr;
    // The highest priority; a later one replaces the choice only when strictly higher.
    size_t chosen = 0;
    // With priorities 0, 5, 5 the choice moves to index 1 and stays there, since the second 5 is
    // not higher. That keeps equals in queue order.
    int chosenPriority = operations[0]->GetPriority();
    for (size_t i = 1; i < operations.size(); ++i)
    {
        const int priority = operations[i]->GetPriority();
        if (priority > chosenPriority)
        {
            chosen = i;
            chosenPriority = priority;
        }
    }
    PreloadManagerOperation* operation = operations[chosen];
    operations.erase(operations.begin() + (std::ptrdiff_t)chosen);
    // Both queues change under the same lock, so IsLoadingOrQueued cannot catch the operation
    // between them and report that nothing is left. The reference moves along with it.
    m_Impl->integration.push_back(operation);
    return operation;
}

void PreloadManager::PerformOperation(PreloadManagerOperation& operation, bool wait)
{
    operation.Perform();
    // Read before the status is set: once it says performed, the main thread may integrate and
    // release the operation, so it must not be touched after SetStatus.
    const bool parallel = operation.GetAllowParallelExecution();
    operation.SetStatus(PreloadManagerOperation::kStatusPerformed);
    // No later operation is performed before the main thread has integrated this one.
    if (!parallel && wait)
        m_Impl->integrationSemaphore.WaitForSignal();
}

void* PreloadManager::Run(void* userData)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(userData);
    Impl& impl = *manager.m_Impl;
    GetMemoryManager().SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
    if (s_AttachThread != nullptr)
        s_AttachThread(impl.domain);
    impl.domain = nullptr;
    for (;;)
    {
        impl.operationSemaphore.WaitForSignal();
        // Quitting is checked before the queue, so operations that are still waiting are not
        // begun; Stop drops them.
        if (impl.thread.IsQuitSignaled())
            break;
        // A wake-up can find the queue empty, since ProcessSingleOperation takes an operation
        // without using up its signal.
        if (PreloadManagerOperation* operation = manager.PrepareProcessingPreloadOperation())
            manager.PerformOperation(*operation, true);
        GetMemoryManager().ThreadTempAllocFrameMaintenance();
    }
    if (s_DetachThread != nullptr)
        s_DetachThread();
    return nullptr;
}

void PreloadManager::ProcessSingleOperation()
{
    // No waiting here: the signal comes from SingleStep, and a main thread blocked in this call
    // could never reach it.
    if (PreloadManagerOperation* operation = PrepareProcessingPreloadOperation())
        PerformOperation(*operation, false);
}

void PreloadManager::LaunchLoadingThreadIfNeeded(bool stopping)
{
    if (stopping || m_Impl->thread.IsRunning())
        return;
    {
        // The lock ends with this block, so neither the capture function nor the thread start runs
        // while holding it. An operation queued just after the check is picked up by the next
        // step.
        AutoLock lock(m_Impl->queueMutex);
        if (m_Impl->operations.empty())
            return;
    }
    // Must be set before Run, because the new thread reads it as it attaches.
    m_Impl->domain = s_CaptureDomain != nullptr ? s_CaptureDomain() : nullptr;
    if (m_Impl->launched)
        m_Impl->thread.WaitForExit(false); // a thread that ended on its own is joined first
    m_Impl->thread.Run(Run, this, kLoadingThreadStackSize, 1);
    m_Impl->launched = true;
}

PreloadManagerOperation* PreloadManager::PeekIntegrateQueue()
{
    AutoLock lock(m_Impl->queueMutex);
    return m_Impl->integration.empty() ? nullptr : m_Impl->integration.front();
}

void PreloadManager::PushIntegrateQueue(PreloadManagerOperation* operation)
{
    // No reference is taken here, yet SingleStep releases one on completion, so the caller hands
    // over its own.
    AutoLock lock(m_Impl->queueMutex);
    m_Impl->integration.push_back(operation);
}

void PreloadManager::PopIntegrateQueue(PreloadManagerOperation* operation)
{
    AutoLock lock(m_Impl->queueMutex);
    // Does nothing unless the operation is still at the head.
    if (!m_Impl->integration.empty() && m_Impl->integration.front() == operation)
        m_Impl->integration.erase(m_Impl->integration.begin());
}

void PreloadManager::UpdatePreloadingSingleStep(bool stopping)
{
    SingleStep(stopping, stopping);
}

void PreloadManager::SingleStep(bool stopping, bool forceActivation)
{
    LaunchLoadingThreadIfNeeded(stopping);
    IntegrateLoadedTexturesImmediately();
    UpdateProceduralMaterialIntegration(stopping);

    PreloadManagerOperation* operation = PeekIntegrateQueue();
    if (operation == nullptr)
        return;
    // Read before integrating: an operation completes only in a step that began after its Perform.
    const PreloadManagerOperation::Status status = operation->GetStatus();
    // Runs even while Perform is still going on, so finished pieces can be integrated early. False
    // means slices remain, and the same operation is at the head again in the next step.
    if (!operation->IntegrateTimeSliced(GetTimeSliceForPriority(m_ThreadPriority)))
        return;
    const bool allowActivation = operation->GetAllowSceneActivation();
    if (status != PreloadManagerOperation::kStatusPerformed)
        return;
    // The operation keeps its place at the head, so everything behind it waits until activation is
    // allowed or forced.
    if (!allowActivation && !forceActivation)
        return;

    // Popped before the final step, so a nested step started from IntegrateMainThread cannot pick
    // this operation again. The queue's reference keeps it alive until the Release below.
    PopIntegrateQueue(operation);
    operation->IntegrateMainThread();
    // Frees the loading thread waiting in PerformOperation, only now that the final step is over.
    if (!operation->GetAllowParallelExecution())
        m_Impl->integrationSemaphore.Signal();
    // Set before the coroutine is invoked, so that code resumed there finds the operation done.
    operation->SetStatus(PreloadManagerOperation::kStatusIntegrated);
    operation->InvokeCoroutine();
    // May destroy the operation, so it has to come last.
    operation->Release();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        // The flag is only gathered under the lock. Waiting inside it would never end, since the
        // loading thread needs the same mutex to fetch work.
        AutoLock lock(m_Impl->queueMutex);
        for (PreloadManagerOperation* operation : m_Impl->operations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_Impl->integration)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else
        UpdatePreloadingSingleStep(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // Saved because the wait raises the priority, for a faster thread and longer slices, and has
    // to put the old one back.
    const int priority = m_ThreadPriority;
    SetThreadPriority(kHighPriority);
    while (IsLoadingOrQueued())
    {
        SingleStep(false, true);
        // Asked again so that the step that empties the queues is not followed by one more turn of
        // the loop.
        if (IsLoadingOrQueued())
            s_LevelLoadingLoop();
    }
    SetThreadPriority(priority);
}

void PreloadManager::Stop()
{
    Impl& impl = *m_Impl;
    // The quit flag goes up before the signal: the other way round, the thread could wake, see no
    // flag and go back to waiting.
    impl.thread.SignalQuit();
    impl.operationSemaphore.Signal();
    // Bounded: a loading thread that never comes back must not keep the player from quitting.
    // Its operations then stay with it.
    const int kStopSteps = (int)(Thread::kQuitWaitSeconds / 0.01); // of 10 ms
    // Both conditions count: after the thread has ended, operations it began may still wait for
    // integration.
    for (int step = 0; impl.thread.IsRunning() || PeekIntegrateQueue() != nullptr; ++step)
    {
        if (step == kStopSteps)
        {
            if (impl.thread.IsRunning() && !impl.thread.WaitForExit(false, 0.01))
                return;
            break;
        }
        // Stepping also frees a loading thread that waits for its operation to be integrated; a
        // plain join would block on it. Stopping keeps the step from launching a new thread.
        SingleStep(true, true);
        Thread::Sleep(0.01);
    }
    if (impl.launched)
        impl.thread.WaitForExit(false);
    impl.launched = false;
    // Signals left by operations that were not started would otherwise wake the next thread for
    // nothing.
    impl.operationSemaphore.Reset();

    std::vector<PreloadManagerOperation*> dropped;
    {
        AutoLock lock(impl.queueMutex);
        // Taken out under the lock but cleaned up after it, so coroutine cleanup and destructors
        // do not run with the mutex held.
        dropped.swap(impl.operations);
        impl.domain = nullptr;
    }
    for (PreloadManagerOperation* operation : dropped)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
}
