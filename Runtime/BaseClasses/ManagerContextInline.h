#pragma once

// The manager context's storage, for the internal calls that scripts make in their loops (the
// clock's values, the held keys): the slot read in the caller's own code, where
// GetTimeManager() and GetInputManager() are two calls on the way to one load. The same slot and
// the same rules as GetManagerFromContext (main thread; no range check).

#include "Runtime/BaseClasses/ManagerContext.h"

extern ManagerContext g_ManagerContext;

inline Object* GetManagerFromContextInline(int slot)
{
    return g_ManagerContext.m_Managers[slot];
}
