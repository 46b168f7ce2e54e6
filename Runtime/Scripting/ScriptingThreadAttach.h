#pragma once

// Attaching foreign threads (audio callbacks, completion handlers) to the managed runtime for the
// time they call managed code. Attaches nest per thread: the runtime attach happens on a thread's
// first attach and the detach on its last. At most kMaxAttachedScriptingThreads threads hold a slot
// at a time. Callers off the main thread attach with the scripting domain, remember the result and,
// when it is not null, detach before returning; the main thread does neither.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"
#include "Runtime/Threads/Thread.h"

enum
{
    kMaxAttachedScriptingThreads = 4
};

// The calling thread's ID when it holds a slot afterwards; null (0) when every slot belongs to
// another thread, and then nothing was attached: the thread must not call managed code.
ThreadID AttachScriptingThread(MonoDomain* domain);
// Releases one attach of the calling thread (the argument is not used); false when the calling
// thread holds no slot.
bool DetachScriptingThread(ThreadID thread);
