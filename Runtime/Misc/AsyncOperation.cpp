#include "Runtime/Misc/AsyncOperation.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(1)
    , m_CoroutineCallback(nullptr)
    , m_CoroutineTargetID(0)
    , m_CoroutineUserData(nullptr)
    , m_CoroutineCleanup(nullptr)
{
}

AsyncOperation::~AsyncOperation()
{
    // A continuation still set when the operation goes releases what it holds.
    CleanupCoroutine();
}

void AsyncOperation::Release()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(DelayedCall* callback, Object* object, void* userData,
                                          CleanupUserData* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineTargetID = object != nullptr ? object->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::ClearCoroutineCallback()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineTargetID = 0;
    m_CoroutineUserData = nullptr;
    m_CoroutineCleanup = nullptr;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared before calling back: a coroutine stopped during the callback then sees no pending
    // callback, and the one reference the callback held is dropped exactly once, below.
    DelayedCall* callback = m_CoroutineCallback;
    const int targetID = m_CoroutineTargetID;
    void* userData = m_CoroutineUserData;
    CleanupUserData* cleanup = m_CoroutineCleanup;
    ClearCoroutineCallback();
    Retain(); // the callback may release this operation's last other reference
    Object* target = targetID != 0 ? static_cast<Object*>(PPtr<Object>(targetID)) : nullptr;
    if (target != nullptr)
        callback(target, userData);
    if (cleanup != nullptr)
        cleanup(userData);
    Release();
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CleanupUserData* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    ClearCoroutineCallback();
    if (cleanup != nullptr)
        cleanup(userData);
}
