#include "Runtime/Misc/AsyncOperation.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(1)
    , m_Done(false)
    , m_CoroutineCallback(nullptr)
    , m_CoroutineUserData(nullptr)
    , m_CoroutineCleanup(nullptr)
{
}

AsyncOperation::~AsyncOperation()
{
    // A callback still set when the operation goes releases what it holds.
    CleanupUserData* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    ClearCoroutineCallback();
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(DelayedCall* callback, Object* object, void* userData,
                                          CleanupUserData* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineObject = PPtr<Object>(object);
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::ClearCoroutineCallback()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineObject = PPtr<Object>();
    m_CoroutineUserData = nullptr;
    m_CoroutineCleanup = nullptr;
}

void AsyncOperation::InvokeCoroutine()
{
    m_Done = true;
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared before calling back: a coroutine stopped during the callback then sees no pending
    // callback, and the one reference the callback held is dropped exactly once, below.
    DelayedCall* callback = m_CoroutineCallback;
    Object* object = Object::IDToPointer(m_CoroutineObject.GetInstanceID());
    void* userData = m_CoroutineUserData;
    CleanupUserData* cleanup = m_CoroutineCleanup;
    ClearCoroutineCallback();
    Retain(); // the callback may release this operation's last other reference
    if (object != nullptr)
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
    Release();
}
