#pragma once

// The owner of the real device behind a client. Without a render thread it makes the real
// device on the calling thread and replays display lists there. With one, its thread
// "OrvexGfxDeviceWorker" takes the device over and executes the client's command stream:
// it answers blocking commands on a reply semaphore, signals finished presents, counts CPU
// fences and keeps the last frame's statistics for the main thread.

#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"

class GfxThreadableDevice;
struct Billboard;
class Thread;
class ThreadedDisplayList;
class ThreadedStreamBuffer;

class GfxDeviceWorker
{
  public:
    enum EventType
    {
        kEventPresentDone = 0,
        kEventTypeCount
    };

    // maxListDepth levels of nested display-list calls over mainQueue (null: no stream).
    explicit GfxDeviceWorker(int maxListDepth = 4, ThreadedStreamBuffer* mainQueue = nullptr);
    virtual ~GfxDeviceWorker();

    // Makes and registers the real device; with threaded, starts the render thread, which takes
    // the device over. False when the device cannot be made (no thread is started then).
    bool Startup(GfxDeviceRenderer renderer, bool threaded, bool forceRef);
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Thread != nullptr; }

    virtual void Run();
    // Reads and executes exactly one command.
    void RunCommand(ThreadedStreamBuffer& stream);
    // An id the worker does not handle; logs it with the previous one.
    virtual void RunCommandExt(int previousCommand, int command, ThreadedStreamBuffer& stream);
    virtual int GetDeviceWorkerProcessor() const { return -1; }
    virtual int GetDeviceWorkerPriority() const { return 2; }

    // Client thread, after the quit command: waits at most seconds for the render thread to end (a
    // quit must end). False, with an error, when it is still in a command (a driver call that
    // never returns): the worker, its device and the queues are then left to it.
    bool WaitForThreadExit(double seconds);

    void Signal() { m_ReplySemaphore.Signal(); }
    void WaitForSignal() { m_ReplySemaphore.WaitForSignal(); }
    void SignalEvent(EventType type) { m_EventSemaphores[type].Signal(); }
    // Client thread. Sleeps until shortly before the signal is due (as long as the last wait
    // took, less a lead), then polls for at most twice the lead before blocking, so that the
    // render thread does not wait for this thread's wake-up after every present. After a poll
    // the signal outlasted, the next few waits block at once.
    void WaitForEvent(EventType type);
    void LockstepWait() { m_LockstepSemaphore.WaitForSignal(); }
    void DoLockstep();
    // Returns once the render thread has executed fence fence.
    void WaitOnCPUFence(UInt32 fence);
    bool DidPresentFrame(UInt32 frame) const;
    void GetLastFrameStats(GfxDeviceStats& out);
    UInt32 GetCPUFenceCount() const { return __atomic_load_n(&m_CPUFenceCount, __ATOMIC_ACQUIRE); }
    bool OwnsDevice() const { return m_OwnsDevice; }

    // Replays a list on the calling thread; the caller has patched it already.
    void CallImmediate(ThreadedDisplayList* list);

    // Upload data of size bytes that follows in the stream (see the client's WriteBufferData).
    const void* ReadBufferData(ThreadedStreamBuffer& stream, int size, bool byPointer);
    void ReadBufferDataComplete();

  private:
    static void* RunGfxDeviceWorker(void* worker);
    GfxThreadableDevice& Device() { return *m_RealDevice; }
    void BeginList(ThreadedDisplayList* list);
    void EndList();

    dynamic_array<UInt8> m_StreamedData;
    PlatformSemaphore m_EventSemaphores[kEventTypeCount];
    PlatformSemaphore m_LockstepSemaphore;
    PlatformSemaphore m_ReplySemaphore;
    Mutex m_StatsLock;
    GfxDeviceStats m_LastFrameStats;
    GfxThreadableDevice* m_RealDevice;
    Thread* m_Thread;
    ThreadedStreamBuffer* m_ReadQueue;
    ThreadedStreamBuffer* m_MainQueue;
    ThreadedStreamBuffer* m_ListQueues;
    ThreadedDisplayList** m_ListStack;
    int m_ListDepth;
    int m_MaxListDepth;
    volatile UInt32 m_CPUFenceCount;
    volatile UInt32 m_LastPresentID;
    double m_EventWaitSeconds[kEventTypeCount]; // client thread only: how long each event's last wait took
    int m_EventPollPause[kEventTypeCount];      // client thread only: waits left that block at once
    bool m_OwnsDevice;
    bool m_QuitRequested;
    bool m_DynamicBatchActive; // the last batch begun got a chunk
    // The last property block's arrays, kept so that no block allocates once they have grown.
    dynamic_array<MaterialPropertyBlock::Property> m_PropertyDescs;
    dynamic_array<float> m_PropertyValues;
    dynamic_array<GeometryJobInstruction> m_GeometryJobs; // the last schedule, with device buffers
    dynamic_array<const Billboard*> m_BillboardShapes;    // the last billboard batch's shapes and words
    dynamic_array<float> m_BillboardWords;
};

void GfxDeviceWorkerWaitCallback(bool waiting);
