#pragma once

// Background operations in two halves: Perform (reading and producing objects) on the loading
// thread "OrvexPreload", and the integration into the live world on the main thread a time
// slice per frame. Operations run by priority, the earliest queued among equals.

#include "Runtime/Misc/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
  public:
    enum Status
    {
        kStatusQueued = 0,     // queued or being performed
        kStatusPerformed = 1,  // the loading thread has performed it
        kStatusIntegrated = 2, // the main thread has integrated it: done
    };

    PreloadManagerOperation()
        : m_Status(kStatusQueued)
        , m_Priority(0)
        , m_Progress(0.0f)
    {
    }

    bool IsDone() override { return GetStatus() == kStatusIntegrated; }
    float GetProgress() override
    {
        float progress;
        __atomic_load(&m_Progress, &progress, __ATOMIC_RELAXED);
        return progress;
    }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, one bounded step; true when nothing is left to integrate in slices.
    virtual bool IntegrateTimeSliced(int milliseconds) { return true; }
    // Main thread, the final step.
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // Whether the loading thread may perform the next operation before this one is integrated.
    virtual bool GetAllowParallelExecution() { return true; }

    // Written by either thread, read by the other without a lock: a sequentially consistent
    // exchange, a full barrier, so everything written before is seen with the new status.
    void SetStatus(Status status) { __atomic_exchange_n(&m_Status, (int)status, __ATOMIC_SEQ_CST); }
    Status GetStatus() const { return (Status)__atomic_load_n(&m_Status, __ATOMIC_SEQ_CST); }
    void SetProgress(float progress) { __atomic_store(&m_Progress, &progress, __ATOMIC_RELAXED); }
    // For a LoadProgress, which stores through it atomically.
    float* GetProgressPtr() { return &m_Progress; }

  private:
    int m_Status;
    int m_Priority;
    // The loading thread stores the progress once per object read, while the main thread polls the
    // status (and the derived operations' flags) many times a frame: the progress has a cache
    // line to itself, so that each store does not first have to take the line back from the main
    // thread's processor. The padding holds whatever the object's alignment.
    [[maybe_unused]] char m_ProgressPaddingBefore[60];
    float m_Progress; // written by the loading thread, read by the main thread (atomic, relaxed)
    [[maybe_unused]] char m_ProgressPaddingAfter[60];
};

class PreloadManager;

// The one instance, created on first use (its thread starts with the first queued work).
PreloadManager& GetPreloadManager();
// Destroys the instance (stopping it first).
void ReleasePreloadManager();
// Stop when an instance exists.
void StopPreloadManager();
// Sets the persistent manager's abort flag, then stops.
void CancelAndStopPreloadManager();

class PreloadManager
{
  public:
    PreloadManager();
    ~PreloadManager();

    // Retains the operation and queues it for the loading thread.
    void AddToQueue(PreloadManagerOperation* operation);
    // Once per frame (main thread): when an operation in either queue must complete next frame,
    // waits for all of them; else one single step.
    void UpdatePreloading();
    // Launches the thread when needed, then integrates the head of the integration queue by a time
    // slice and completes it when its Perform had ended and its activation is allowed (always while
    // stopping).
    void UpdatePreloadingSingleStep(bool stopping);
    // Steps (with 50 ms slices) until both queues are empty. An operation at the head that
    // disallows activation is completed regardless, as when stopping: the wait would never end.
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // The loading thread's priority: the script-visible loading priority that picks the slice.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_ThreadPriority; }
    // The slice in milliseconds for a loading-thread priority: 2, 4, 10, 4, 50; else 4.
    static int GetTimeSliceForPriority(int priority);
    // Ends the thread after integrating what it has begun; drops never-started operations,
    // cleaning up their coroutines without resuming them. The manager can be used again.
    void Stop();

    void LaunchLoadingThreadIfNeeded(bool stopping);
    // One loading-thread iteration on the calling thread.
    void ProcessSingleOperation();
    PreloadManagerOperation* PeekIntegrateQueue();
    void PushIntegrateQueue(PreloadManagerOperation* operation);
    void PopIntegrateQueue(PreloadManagerOperation* operation);

    // The managed-runtime attach of the loading thread; empty until the scripting host fills it.
    typedef void* CaptureDomainFunc();
    typedef void AttachThreadFunc(void* domain);
    typedef void DetachThreadFunc();
    static void SetManagedThreadAttachFuncs(CaptureDomainFunc* capture, AttachThreadFunc* attach,
                                            DetachThreadFunc* detach);
    // One step of the player's loading loop, run between the steps of a wait; a 10 ms sleep
    // until the player installs its own. Null restores the sleep.
    typedef void LevelLoadingLoopFunc();
    static void SetLevelLoadingLoopFunc(LevelLoadingLoopFunc* func);

  private:
    struct Impl;
    static void* Run(void* manager);
    PreloadManagerOperation* PrepareProcessingPreloadOperation();
    void PerformOperation(PreloadManagerOperation& operation, bool wait);
    void SingleStep(bool stopping, bool forceActivation);

    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    Impl* m_Impl;
    int m_ThreadPriority; // main thread
};
