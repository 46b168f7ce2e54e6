#pragma once

// The reference-counted handle of background work, as far as coroutines wait for it: whether it is
// done, and the one coroutine callback it makes on completion. The loading operations build on it.

#include "Runtime/BaseClasses/BaseObject.h"

class AsyncOperation
{
  public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);

    AsyncOperation();
    virtual ~AsyncOperation();

    // Starts with one reference; the last release deletes it.
    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    virtual bool IsDone() { return m_Done; }
    // Marks the operation done and makes the coroutine callback once, then drops what it held.
    void InvokeCoroutine();
    void SetDone(bool done) { m_Done = done; }

    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    void* GetCoroutineUserData() const { return m_CoroutineUserData; }
    void SetCoroutineCallback(DelayedCall* callback, Object* object, void* userData,
                              CleanupUserData* cleanup);
    // All four values null.
    void ClearCoroutineCallback();

  private:
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    int m_RefCount; // main thread only
    bool m_Done;
    DelayedCall* m_CoroutineCallback;
    PPtr<Object> m_CoroutineObject;
    void* m_CoroutineUserData;
    CleanupUserData* m_CoroutineCleanup;
};
