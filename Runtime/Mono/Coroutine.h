#pragma once

// A script method's IEnumerator stepped by the engine across frames. Each step calls MoveNext,
// reads Current and picks from its type when to step again. The coroutine is reference-counted:
// its creation, a step in progress and every pending continuation (a delayed call, an operation's
// callback, another coroutine's waiter link) hold one reference each. Main thread only.

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

class AsyncOperation;
class Object;
class VudiDoverezor;
struct CommonScriptingClasses;

struct Coroutine
{
    ListNode<Coroutine> m_CoroutineListNode; // in the owner's list of running coroutines
    MonoObject* m_CoroutineEnumerator;
    ScriptingGCHandle m_CoroutineEnumeratorGCHandle; // strong; 0 once freed
    ScriptingMethodMono m_CoroutineMethod;           // null when started with an enumerator
    ScriptingMethodMono m_MoveNext;
    ScriptingMethodMono m_Current;
    VudiDoverezor* m_Behaviour; // null once stopped
    int m_RefCount;
    bool m_IsReferencedByMono;         // a managed Coroutine object points at this one
    bool m_DoneRunning;                // the last reference went
    Coroutine* m_ContinueWhenFinished; // the waiter
    Coroutine* m_WaitingFor;
    AsyncOperation* m_AsyncOperation; // retained while kept

    Coroutine();
    ~Coroutine();

    void Run();
    void ProcessCoroutineCurrent();
    void HandleIEnumerableCurrentReturnValue(MonoObject* current);
    bool InvokeMoveNext(MonoException** exception);
    void SetMoveNextMethod(ScriptingMethodMono method) { m_MoveNext = method; }
    void SetCurrentMethod(ScriptingMethodMono method) { m_Current = method; }
    bool IsInList() const { return m_CoroutineListNode.IsInList(); }
    void RemoveFromList() { m_CoroutineListNode.RemoveFromList(); }

    static void ContinueCoroutine(Object* object, void* coroutine);
    static void CleanupCoroutine(void* coroutine);
    static void CleanupCoroutineGC(void* coroutine);
    static bool CompareCoroutineMethodName(void* coroutine, void* name);
    static bool CompareCoroutineEnumerator(void* coroutine, void* enumeratorHolder);
    // The continuation of an ordinary yield: due time and delayed-call mode.
    void QueueContinuation(float time, int mode);

  private:
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
};

// The byte offsets of the engine fields that coroutines read in managed objects, measured after
// each assembly load (0 while unknown): Coroutine.m_Ptr, WaitForSeconds.m_Seconds,
// AsyncOperation.m_Ptr, WWW.m_Ptr.
struct CoroutineFieldOffsets
{
    int coroutinePtr;
    int waitForSecondsSeconds;
    int asyncOperationPtr;
    int wwwPtr;
};
extern CoroutineFieldOffsets g_CoroutineFieldOffsets;
void MeasureCoroutineFieldOffsets(const CommonScriptingClasses& classes);
// The managed Coroutine's native pointer; null when unknown.
Coroutine* GetNativeCoroutine(MonoObject* managed);

// How a coroutine waits for a yielded download. The download object belongs to the player runtime,
// which installs this at start-up; without it a yielded download ends the coroutine. waitForDownload
// retains the download and calls callback(owner, userData) in the frame pass after it is done,
// then cleanup(userData); delayedCall is the owner's delayed call that waits, which stopping all of
// the owner's coroutines cancels.
struct CoroutineDownloadWait
{
    void (*waitForDownload)(void* download, void (*callback)(Object*, void*), Object* owner, void* userData,
                            void (*cleanup)(void*));
    void (*delayedCall)(Object* object, void* userData);
};
// Main thread, before scripts run.
void SetCoroutineDownloadWait(const CoroutineDownloadWait& wait);
