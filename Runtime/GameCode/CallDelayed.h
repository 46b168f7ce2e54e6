#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstddef>
#include <set>

class MemoryPool;

// The pool that serves the manager's nodes, one per node size, created on first use with the
// name "mempoolalloc", bubbles of 32768 bytes under kMemPoolAlloc and put on the static pool list.
MemoryPool& GetDelayedCallNodePool(size_t nodeSize);

// Single nodes come from the pool of their size; anything larger goes to the general allocator.
template <class T> class delayed_call_pool_allocator
{
  public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef delayed_call_pool_allocator<U> other;
    };

    delayed_call_pool_allocator() {}
    template <class U> delayed_call_pool_allocator(const delayed_call_pool_allocator<U>&) {}

    T* allocate(size_t n);
    void deallocate(T* p, size_t n);

    bool operator==(const delayed_call_pool_allocator&) const { return true; }
    bool operator!=(const delayed_call_pool_allocator&) const { return false; }
};

void* DelayedCallPoolAllocate(size_t nodeSize, size_t count);
void DelayedCallPoolDeallocate(void* p, size_t nodeSize, size_t count);

template <class T> T* delayed_call_pool_allocator<T>::allocate(size_t n)
{
    return static_cast<T*>(DelayedCallPoolAllocate(sizeof(T), n));
}
template <class T> void delayed_call_pool_allocator<T>::deallocate(T* p, size_t n)
{
    DelayedCallPoolDeallocate(p, sizeof(T), n);
}

// Runs callbacks on objects later: after a delay, not before the next frame, repeatedly, or at
// fixed points of the frame. A call belongs to an object and is never made once the object is
// gone. Main thread only; functions called from a pass may schedule, cancel and test calls.
class DelayedCallManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)

    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

    // Which passes may run a call, and which time its delay counts from.
    enum DelayedCallMode
    {
        kDelayedCallFixedPass = 1,       // end of fixed steps; based on the fixed-step time
        kDelayedCallFramePass = 2,       // after Update and LateUpdate; based on the frame time
        kDelayedCallFrameStartPass = 4,  // start of the frame, after input
        kDelayedCallNotThisFrame = 8,    // not before the next frame (nor again in the same frame)
        kDelayedCallAfterLevelLoad = 16, // after a level has finished loading
        kDelayedCallEndOfFramePass = 32, // end of the frame
        kDelayedCallRunOnClear = 64,     // made (when the object exists) when the manager is cleared
    };

    struct Callback
    {
        double m_Time;      // due time
        int m_FrameNumber;  // not due before this frame; -1 for none
        float m_RepeatRate; // added to m_Time on each repeat
        bool m_Repeats;
        void* m_UserData;
        DelayedCall* m_Function;
        CleanupUserData* m_Cleanup; // null: nothing to release
        PPtr<Object> m_Object;
        int m_Mode;
        int m_PassStamp; // m_PassCount when scheduled

        // Equal times keep their scheduling order (a multiset inserts after equal keys).
        bool operator<(const Callback& other) const { return m_Time < other.m_Time; }
    };
    typedef std::multiset<Callback, std::less<Callback>, delayed_call_pool_allocator<Callback>> Container;

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Clears every call (running those with kDelayedCallRunOnClear), then the manager part.
    void MainThreadCleanup() override;

    void CallDelayed(DelayedCall* func, PPtr<Object> object, float delay, void* userData, float repeatRate,
                     CleanupUserData* cleanup, int mode);
    // Runs the due calls whose mode shares a bit with mask.
    virtual void Update(int mask);

    // Removes the calls of object with func (and, with match, whose user data matches).
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* match, void* userData);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* func1, DelayedCall* func2);
    void CancelAllCallDelayed(PPtr<Object> object);
    bool HasDelayedCall(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* match, void* userData);
    // Runs the calls with kDelayedCallRunOnClear whose objects exist, releases every call.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

  private:
    // Advances m_NextCall past the call, erases it, then runs its cleanup.
    void Remove(Container::iterator it);

    Container m_Calls;
    Container::iterator m_NextCall; // the next call a pass visits; valid only during a pass
    int m_PassCount;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Schedules on the manager of the manager context.
void CallDelayed(DelayedCallManager::DelayedCall* func, PPtr<Object> object, float delay = -1.0f,
                 void* userData = nullptr, float repeatRate = 0.0f,
                 DelayedCallManager::CleanupUserData* cleanup = nullptr,
                 int mode = DelayedCallManager::kDelayedCallFixedPass |
                            DelayedCallManager::kDelayedCallFramePass);

void RegisterClass_DelayedCallManager();
