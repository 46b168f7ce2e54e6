/*
 * Runs script enumerators as coroutines, one MoveNext per step, and arranges the next step from
 * the object each one yields. Run advances the enumerator, ProcessCoroutineCurrent reads the
 * yielded value, and HandleIEnumerableCurrentReturnValue picks a delayed call, another coroutine,
 * a download or an asynchronous operation to wait for. Every such wait holds one reference, which
 * CleanupCoroutine gives back, and the coroutine ends when the count reaches zero. The component's
 * half starts coroutines, keeps them in its active list and stops them by cancelling their waits.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

// Zero means not measured or not found, and readers test for it before touching an object.
CoroutineFieldOffsets g_CoroutineFieldOffsets = {0, 0, 0, 0};

namespace
{
CoroutineDownloadWait s_DownloadWait = {nullptr, nullptr}; // set on the main thread at start-up
} // namespace

// Until this is called, yielding a download ends the coroutine, because there is no function to
// wait with.
void SetCoroutineDownloadWait(const CoroutineDownloadWait& wait)
{
    s_DownloadWait = wait;
}

namespace
{
enum
{
    // The second flag keeps a continuation out of the current frame, so even a wait of 0 seconds
    // resumes in a later one.
    kContinueNextFrame =
        DelayedCallManager::kDelayedCallFramePass | DelayedCallManager::kDelayedCallNotThisFrame,
    kContinueFixedStep = DelayedCallManager::kDelayedCallFixedPass,
    kContinueEndOfFrame = DelayedCallManager::kDelayedCallEndOfFramePass,
};

const CommonScriptingClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// Zero can stand for a missing field because instance fields lie behind the object's header, so a
// real offset is larger.
int FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass ? scripting_class_get_field_from_name(klass, name) : nullptr;
    return field ? scripting_field_get_offset(field) : 0;
}

// Copies raw bytes from the managed object, so T must have exactly the field's type and the offset
// must be a measured one.
template <class T> T ReadField(MonoObject* object, int offset)
{
    T value;
    memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

bool IsOfClass(MonoClass* klass, MonoClass* expected)
{
    return expected != nullptr && scripting_class_is_subclass_of(klass, expected);
}

bool SameUserData(void* callUserData, void* coroutine)
{
    return callUserData == coroutine;
}

void LogCoroutineError(const std::string& text, const Object* object)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
}

// A detached coroutine has no owner and logs with ID 0.
int OwnerID(const Coroutine& coroutine)
{
    return coroutine.m_Behaviour ? coroutine.m_Behaviour->GetInstanceID() : 0;
}
} // namespace

// Must run before scripts yield. With the offsets still 0, a wait for seconds lasts 0 seconds and
// a yielded coroutine or download is treated as having no native object.
void MeasureCoroutineFieldOffsets(const CommonScriptingClasses& classes)
{
    g_CoroutineFieldOffsets.coroutinePtr = FieldOffset(classes.coroutine, "m_Ptr");
    g_CoroutineFieldOffsets.waitForSecondsSeconds = FieldOffset(classes.waitForSeconds, "m_Seconds");
    g_CoroutineFieldOffsets.asyncOperationPtr = FieldOffset(classes.asyncOperation, "m_Ptr");
    g_CoroutineFieldOffsets.wwwPtr = FieldOffset(classes.www, "m_Ptr");
}

Coroutine* GetNativeCoroutine(MonoObject* managed)
{
    if (managed == nullptr || g_CoroutineFieldOffsets.coroutinePtr == 0)
        return nullptr;
    return ReadField<Coroutine*>(managed, g_CoroutineFieldOffsets.coroutinePtr);
}

// The count starts at 0 and nothing is linked; CreateCoroutine fills in the enumerator, methods,
// owner and first reference before running it.
Coroutine::Coroutine()
    : m_CoroutineListNode(this)
    , m_CoroutineEnumerator(nullptr)
    , m_CoroutineEnumeratorGCHandle(0)
    , m_CoroutineMethod(ScriptingMethodMono::Null)
    , m_MoveNext(ScriptingMethodMono::Null)
    , m_Current(ScriptingMethodMono::Null)
    , m_Behaviour(nullptr)
    , m_RefCount(0)
    , m_IsReferencedByMono(false)
    , m_DoneRunning(false)
    , m_ContinueWhenFinished(nullptr)
    , m_WaitingFor(nullptr)
    , m_AsyncOperation(nullptr)
{
}

Coroutine::~Coroutine()
{
    if (m_CoroutineEnumeratorGCHandle != 0)
        scripting_gchandle_free(m_CoroutineEnumeratorGCHandle);
}

// The result counts only when no exception was set, which is why Run tests the exception before
// keepLooping.
bool Coroutine::InvokeMoveNext(MonoException** exception)
{
    ScriptingInvocationNoArgs invocation(m_MoveNext);
    invocation.target = m_CoroutineEnumerator;
    invocation.logContextInstanceID = OwnerID(*this);
    return invocation.Invoke<bool>(exception);
}

void Coroutine::Run()
{
    // Holds the coroutine for the length of the step, since the script may stop it from inside
    // MoveNext.
    ++m_RefCount;
    MonoException* exception = nullptr;
    const bool keepLooping = InvokeMoveNext(&exception);
    // Read before the clean-up, which may delete the object. A count of 1 means that the step's
    // own reference was the last one, so no member may be touched afterwards.
    const int refCount = m_RefCount;
    CleanupCoroutine(this);
    // After an exception the waiter is not resumed here; it is let go when the last reference to
    // this coroutine is dropped.
    if (refCount == 1 || exception != nullptr)
        return;
    if (!keepLooping)
    {
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            // Both links are cut before the waiter runs, because its step may at once wait for
            // another coroutine and set them anew.
            waiter->m_WaitingFor = nullptr;
            m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
                waiter->Run();
            // Gives back the reference the waiter took when it began to wait, whether or not it
            // was resumed.
            CleanupCoroutine(waiter);
        }
        return;
    }
    // The owner is null if the script stopped this coroutine during the step; nothing is queued
    // then, so it ends.
    if (m_Behaviour != nullptr)
        ProcessCoroutineCurrent();
}

void Coroutine::QueueContinuation(float time, int mode)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return;
    // This reference belongs to the delayed call, which gets CleanupCoroutine to return it.
    // Without a manager none is taken, and the coroutine ends with its caller's reference.
    ++m_RefCount;
    manager->CallDelayed(ContinueCoroutine, PPtr<Object>(m_Behaviour), time, this, 0.0f, CleanupCoroutine,
                         mode);
}

void Coroutine::ProcessCoroutineCurrent()
{
    ScriptingInvocationNoArgs invocation(m_Current);
    invocation.target = m_CoroutineEnumerator;
    invocation.logContextInstanceID = OwnerID(*this);
    MonoException* exception = nullptr;
    MonoObject* current = invocation.Invoke(&exception);
    // With no wait arranged, an exception from reading the current value ends the coroutine.
    if (exception != nullptr)
        return;
    if (current == nullptr)
    {
        QueueContinuation(0.0f, kContinueNextFrame);
        return;
    }
    HandleIEnumerableCurrentReturnValue(current);
}

// Chooses the wait by the class of the yielded object, subclasses included. An object of no known
// class waits until the next frame, as a yielded null does.
void Coroutine::HandleIEnumerableCurrentReturnValue(MonoObject* current)
{
    const CommonScriptingClasses* common = CommonClasses();
    MonoClass* klass = scripting_object_get_class(current);
    if (common == nullptr)
    {
        QueueContinuation(0.0f, kContinueNextFrame);
        return;
    }
    if (IsOfClass(klass, common->waitForSeconds))
    {
        // A yielded wait of 2.5 is queued with a delay of 2.5 seconds.
        const float seconds = g_CoroutineFieldOffsets.waitForSecondsSeconds
                                  ? ReadField<float>(current, g_CoroutineFieldOffsets.waitForSecondsSeconds)
                                  : 0.0f;
        QueueContinuation(seconds, kContinueNextFrame);
        return;
    }
    if (IsOfClass(klass, common->waitForFixedUpdate))
    {
        QueueContinuation(0.0f, kContinueFixedStep);
        return;
    }
    if (IsOfClass(klass, common->waitForEndOfFrame))
    {
        QueueContinuation(-1.0f, kContinueEndOfFrame);
        return;
    }
    if (IsOfClass(klass, common->coroutine))
    {
        Coroutine* inner = GetNativeCoroutine(current);
        // The inner coroutine has already finished, so there is nothing to wait for and the next
        // step is taken at once, within the same call.
        if (inner == nullptr || inner->m_DoneRunning)
        {
            Run();
            return;
        }
        // There is room for one waiter. The second gets a message and no continuation, so it ends
        // here.
        if (inner->m_ContinueWhenFinished != nullptr)
        {
            DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                              "coroutine can wait for another coroutine!",
                              0, __FILE__, __LINE__, kLogModeLog, OwnerID(*this));
            return;
        }
        // The reference for this wait is returned when the inner coroutine finishes, when it is
        // cleaned up, or when this one is detached.
        ++m_RefCount;
        inner->m_ContinueWhenFinished = this;
        m_WaitingFor = inner;
        return;
    }
    // A download the script disposed of (no native object) ends the coroutine silently.
    if (IsOfClass(klass, common->www))
    {
        void* download = g_CoroutineFieldOffsets.wwwPtr != 0
                             ? ReadField<void*>(current, g_CoroutineFieldOffsets.wwwPtr)
                             : nullptr;
        if (download != nullptr && s_DownloadWait.waitForDownload != nullptr)
        {
            // The wait owns this reference and receives the same continue and clean-up pair as a
            // delayed call.
            ++m_RefCount;
            s_DownloadWait.waitForDownload(download, ContinueCoroutine, m_Behaviour, this, CleanupCoroutine);
        }
        return;
    }
    if (IsOfClass(klass, common->asyncOperation) && g_CoroutineFieldOffsets.asyncOperationPtr != 0)
    {
        AsyncOperation* operation =
            ReadField<AsyncOperation*>(current, g_CoroutineFieldOffsets.asyncOperationPtr);
        if (operation != nullptr)
        {
            // A finished operation gets no callback; the coroutine goes on in the next frame.
            if (operation->IsDone())
            {
                QueueContinuation(0.0f, kContinueNextFrame);
                return;
            }
            // An operation has a single callback slot. Overwriting it would strand the coroutine
            // already waiting, so this one continues next frame without waiting for the result.
            if (operation->HasCoroutineCallback())
            {
                ErrorString("This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once.");
                QueueContinuation(0.0f, kContinueNextFrame);
                return;
            }
            ++m_RefCount;
            operation->SetCoroutineCallback(ContinueCoroutine, m_Behaviour, this, CleanupCoroutine);
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            // The operation is kept referenced beyond the yield, so that stopping the coroutine
            // can still ask it whose callback it carries. CleanupCoroutine releases it.
            m_AsyncOperation = operation;
            operation->Retain();
            return;
        }
    }
    QueueContinuation(0.0f, kContinueNextFrame);
}

// Resumes only for the owner that is still attached; a detached coroutine has a null owner and
// fails the test. The wait's reference is not dropped here but through the clean-up callback.
void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object != nullptr && object == coroutine->m_Behaviour)
        coroutine->Run();
    else
        ErrorString("Coroutine continue failure");
}

// Drops one reference and, at zero, takes the coroutine apart. Callers must treat the pointer as
// gone afterwards unless they hold another reference.
void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_DoneRunning = true;
    // A waiter still linked here was not resumed by Run, as after an exception or a stop. It loses
    // its wait's reference without another step, which may end it and its own waiter in turn.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        CleanupCoroutine(waiter);
    }
    if (Coroutine* waitingFor = coroutine->m_WaitingFor)
    {
        // Keeps the inner coroutine from resuming this one after it has gone.
        waitingFor->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // Only this coroutine's callback: the operation may serve another one by now.
        if (operation->GetCoroutineUserData() == coroutine)
            operation->ClearCoroutineCallback();
        coroutine->m_AsyncOperation = nullptr;
        operation->Release();
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        scripting_gchandle_free(coroutine->m_CoroutineEnumeratorGCHandle);
        // Cleared because the destructor frees any handle that is not 0.
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
    }
    coroutine->m_CoroutineEnumerator = nullptr;
    // While a managed wrapper points here, the object stays, marked as done, and
    // CleanupCoroutineGC deletes it.
    if (!coroutine->m_IsReferencedByMono)
        delete coroutine;
}

// Gives up the managed side's hold. Clearing the flag leaves the deletion to CleanupCoroutine
// while references remain; with none left the coroutine has already ended and is deleted here, so
// it is freed once either way.
void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr || !coroutine->m_IsReferencedByMono)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    if (coroutine->IsInList())
        ErrorString("coroutine->IsInList()");
    delete coroutine;
}

// A coroutine started from an enumerator has no method, so it does not match any name.
bool Coroutine::CompareCoroutineMethodName(void* userData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->m_CoroutineMethod.method != nullptr &&
           strcmp(scripting_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(name)) ==
               0;
}

// The holder is the address of a MonoObject pointer, not the object itself. An ended coroutine has
// a null enumerator and does not match.
bool Coroutine::CompareCoroutineEnumerator(void* userData, void* enumeratorHolder)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->m_CoroutineEnumerator != nullptr &&
           coroutine->m_CoroutineEnumerator == *static_cast<MonoObject**>(enumeratorHolder);
}

// ---------------------------------------------------------------------------------------------
// The component's side

Coroutine* VudiDoverezor::CreateCoroutine(MonoObject* enumerator, ScriptingMethodMono method)
{
    // Resolves the two enumerator methods on the object's own class, so that later steps call them
    // directly. If either is missing, no coroutine is made.
    const CommonScriptingClasses* common = CommonClasses();
    ScriptingMethodMono moveNext = ScriptingMethodMono::Null;
    ScriptingMethodMono current = ScriptingMethodMono::Null;
    if (common != nullptr && enumerator != nullptr && common->enumeratorMoveNext.method != nullptr &&
        common->enumeratorGetCurrent.method != nullptr)
    {
        moveNext = scripting_object_get_virtual_method(enumerator, common->enumeratorMoveNext);
        current = scripting_object_get_virtual_method(enumerator, common->enumeratorGetCurrent);
    }
    if (moveNext.method == nullptr || current.method == nullptr)
    {
        const std::string text = method.method != nullptr ? Format("Coroutine '%s' couldn't be started!",
                                                                   scripting_method_get_name(method))
                                                          : std::string("Coroutine couldn't be started!");
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    if (coroutine == nullptr)
        return nullptr;
    coroutine->m_CoroutineEnumerator = enumerator;
    // The enumerator is otherwise known only from native memory, so the handle keeps the collector
    // from freeing it between steps.
    coroutine->m_CoroutineEnumeratorGCHandle = scripting_gchandle_new(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->SetMoveNextMethod(moveNext);
    coroutine->SetCurrentMethod(current);
    coroutine->m_Behaviour = this;
    // The creator's own reference, which keeps the object valid through the first step so that its
    // count can be read.
    coroutine->m_RefCount = 1;
    m_ActiveCoroutines.push_back(coroutine->m_CoroutineListNode);

    coroutine->Run();
    // If the first step arranged a wait, the count is 2 and the coroutine is returned. If the
    // enumerator finished at once it is 1, the clean-up ends the coroutine, and the caller gets
    // null.
    const int refCount = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    return refCount > 1 ? coroutine : nullptr;
}

// Refuses when the game object is missing or inactive, then looks the method up by name; either
// failure is logged and gives null.
Coroutine* VudiDoverezor::StartCoroutine(const char* methodName, MonoObject* argument)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        LogCoroutineError(
            Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                   methodName, GetName()),
            this);
        return nullptr;
    }
    ScriptingMethodMono method = FindMethod(methodName);
    if (method.method == nullptr)
    {
        LogCoroutineError(Format("Coroutine '%s' couldn't be started!", methodName), this);
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

namespace
{
MonoObject* WrapCoroutine(Coroutine* coroutine)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr ||
        g_CoroutineFieldOffsets.coroutinePtr == 0)
        return nullptr;
    MonoObject* managed = scripting_object_new(common->coroutine);
    if (managed == nullptr)
        return nullptr;
    // Set only once a wrapper exists, since the flag leaves the deletion to the wrapper's side. If
    // no wrapper can be made, the coroutine runs on without one.
    coroutine->m_IsReferencedByMono = true;
    memcpy(reinterpret_cast<char*>(managed) + g_CoroutineFieldOffsets.coroutinePtr, &coroutine,
           sizeof(coroutine));
    return managed;
}
} // namespace

MonoObject* VudiDoverezor::StartCoroutineManaged(const char* methodName, MonoObject* argument)
{
    return WrapCoroutine(StartCoroutine(methodName, argument));
}

MonoObject* VudiDoverezor::StartCoroutineManaged2(MonoObject* enumerator)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        LogCoroutineError(
            Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
            this);
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(enumerator, ScriptingMethodMono::Null));
}

// Takes the coroutine from its owner and returns the reference of a wait on a coroutine or an
// operation. References of delayed calls are not handled here, so callers cancel those first.
void VudiDoverezor::DetachCoroutine(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    // The inner coroutine runs on; it merely loses its waiter.
    if (Coroutine* waitingFor = coroutine.m_WaitingFor)
    {
        waitingFor->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        Coroutine::CleanupCoroutine(&coroutine);
    }
    else if (coroutine.m_AsyncOperation != nullptr && coroutine.m_AsyncOperation->HasCoroutineCallback() &&
             coroutine.m_AsyncOperation->GetCoroutineUserData() == &coroutine)
    {
        // Reached only while the operation's callback is this coroutine's. An operation kept from
        // an earlier yield holds no reference on it, and dropping one for it would end the
        // coroutine too early.
        Coroutine::CleanupCoroutine(&coroutine);
    }
}

void VudiDoverezor::StopFirstCoroutine(bool (*match)(void* coroutine, void* userData), void* userData)
{
    // Cancelling first ends every matching coroutine that waits on an ordinary yield.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(PPtr<Object>(this), Coroutine::ContinueCoroutine, match, userData);
    // Those cancelled have left the list by the time their last reference went. This finds the
    // first match that is still there, such as one waiting for another coroutine or one in the
    // middle of its step.
    for (ListNode<Coroutine>* node = m_ActiveCoroutines.begin_node(); node != m_ActiveCoroutines.end_node();
         node = node->GetNext())
    {
        if (match(node->GetData(), userData))
        {
            // The node is part of the coroutine and may be freed by this call, so the loop must
            // not go on from it.
            DetachCoroutine(*node->GetData());
            return;
        }
    }
}

void VudiDoverezor::StopCoroutine(const char* methodName)
{
    StopFirstCoroutine(Coroutine::CompareCoroutineMethodName, const_cast<char*>(methodName));
}

void VudiDoverezor::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    // Passes the address of the parameter, as CompareCoroutineEnumerator expects.
    if (enumerator != nullptr)
        StopFirstCoroutine(Coroutine::CompareCoroutineEnumerator, &enumerator);
}

void VudiDoverezor::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // Cancelling may drop the last reference. The object outlives that only while
    // m_IsReferencedByMono is set, so the coroutine passed in has to be one with a managed
    // wrapper.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(PPtr<Object>(this), Coroutine::ContinueCoroutine, SameUserData, coroutine);
    DetachCoroutine(*coroutine);
}

void VudiDoverezor::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // The continuations are delayed calls and download waits.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed2(PPtr<Object>(this), Coroutine::ContinueCoroutine,
                                    s_DownloadWait.delayedCall);
    // Each detach takes the front entry off the list, which is what ends the loop.
    while (!m_ActiveCoroutines.empty())
        DetachCoroutine(*m_ActiveCoroutines.front().GetData());
}
