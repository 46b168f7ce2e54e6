#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Types.h"

namespace
{
struct AttachedThread
{
    ThreadID thread;            // 0 while the slot is free
    MonoThread* managedThread;  // what the runtime's attach returned
    SInt32 count;               // outstanding attaches of the thread
};

// The table and its lock; the runtime's attach and detach also run under it, so a slot is never
// seen half-written. The lock is not held while the caller runs managed code.
Mutex s_AttachedThreadsMutex;
AttachedThread s_AttachedThreads[kMaxAttachedScriptingThreads] = {};

AttachedThread* FindSlot(ThreadID thread)
{
    for (AttachedThread& slot : s_AttachedThreads)
    {
        if (slot.thread != 0 && pthread_equal(slot.thread, thread))
            return &slot;
    }
    return nullptr;
}
} // namespace

ThreadID AttachScriptingThread(MonoDomain* domain)
{
    const ThreadID self = Thread::GetCurrentThreadID();
    AutoLock lock(s_AttachedThreadsMutex);
    // A thread that already holds a slot counts up there, whatever slot was freed meanwhile.
    if (AttachedThread* slot = FindSlot(self))
    {
        ++slot->count;
        return self;
    }
    for (AttachedThread& slot : s_AttachedThreads)
    {
        if (slot.thread != 0)
            continue;
        slot.thread = self;
        slot.managedThread = scripting_thread_attach(domain);
        slot.count = 1;
        return self;
    }
    return 0;
}

bool DetachScriptingThread(ThreadID /*thread*/)
{
    AutoLock lock(s_AttachedThreadsMutex);
    AttachedThread* slot = FindSlot(Thread::GetCurrentThreadID());
    if (slot == nullptr)
        return false;
    if (--slot->count == 0)
    {
        scripting_thread_detach(slot->managedThread);
        *slot = AttachedThread();
    }
    return true;
}
