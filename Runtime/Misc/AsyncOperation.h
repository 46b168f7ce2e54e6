#pragma once

// The reference-counted handle of background work (scene loads, unloads, bundle loads): whether it
// is done, its progress and priority, whether a loaded scene may be activated, and the one
// coroutine continuation it makes on completion. PreloadManagerOperation builds on it.

#include "Runtime/BaseClasses/BaseObject.h"

class AsyncOperation
{
  public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);

    AsyncOperation();
    virtual ~AsyncOperation();

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // Starts with one reference for the creator; atomic from any thread. The last release
    // deletes the operation on the releasing thread.
    void Retain() { __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST); }
    void Release();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

    // Main thread, once done: calls the continuation with its target (looked up by instance ID,
    // loaded when needed; not called when the target is gone), then the cleanup. A second call does
    // nothing.
    void InvokeCoroutine();
    // For an operation dropped without completing: runs the cleanup only.
    void CleanupCoroutine();

    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    void* GetCoroutineUserData() const { return m_CoroutineUserData; }
    // The target is kept by instance ID (0 for null) and resolved at completion.
    void SetCoroutineCallback(DelayedCall* callback, Object* object, void* userData,
                              CleanupUserData* cleanup);
    // All four values null.
    void ClearCoroutineCallback();

  private:
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    int m_RefCount; // atomic
    DelayedCall* m_CoroutineCallback;
    int m_CoroutineTargetID;
    void* m_CoroutineUserData;
    CleanupUserData* m_CoroutineCleanup;
};
