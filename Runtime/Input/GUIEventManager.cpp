/*
 * Holds the process-wide queue of GUI input events, created and destroyed by the registered
 * run-time callbacks. Events are appended at the back and popped from the front, and a dispatcher
 * may also remove one by index.
 */
#include "Runtime/Input/GUIEventManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
GUIEventManager* s_GUIEventManager = nullptr;
RegisterRuntimeInitializeAndCleanup s_Register(InitGUIEventManager, CleanupGUIEventManager, 0);
} // namespace

GUIEventManager* GetGUIEventManager()
{
    return s_GUIEventManager;
}

void InitGUIEventManager()
{
    // A repeated call keeps the existing queue and its events.
    if (s_GUIEventManager == nullptr)
        s_GUIEventManager = ORVEX_NEW(GUIEventManager, kMemInput)();
}

void CleanupGUIEventManager()
{
    ORVEX_DELETE(s_GUIEventManager, kMemInput);
    // Cleared so that the getter returns null and a later initialisation creates a new queue.
    s_GUIEventManager = nullptr;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == 16)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    // The event is copied out before pop_front destroys the queued one.
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveEventAtIndex(int index)
{
    // Scripts may pop events while the GUI dispatches them: an index past the end is stale.
    if (index < 0 || index >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}
