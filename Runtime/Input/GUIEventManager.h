#pragma once

#include "Runtime/Misc/InputEvent.h"

#include <deque>

// The queue that carries input events from the platform layer to the immediate-mode GUI,
// oldest first, emptied at the end of every frame. Main thread only.
class GUIEventManager
{
  public:
    // Appends a copy; kIgnore (11) and type 16 are dropped.
    void QueueEvent(const InputEvent& event);
    // Copies out and removes the oldest event; false (event untouched) when empty.
    bool PopEvent(InputEvent& event);
    int GetEventCount() const { return (int)m_Events.size(); }
    // 0 is the oldest; index must be below the count.
    InputEvent& GetEventAtIndex(int index) { return m_Events[(size_t)index]; }
    // An index outside the queue is ignored.
    void RemoveEventAtIndex(int index);
    void ClearEvents() { m_Events.clear(); }

  private:
    std::deque<InputEvent> m_Events;
};

// Exists from run-time initialisation to run-time cleanup; null outside.
GUIEventManager* GetGUIEventManager();
void InitGUIEventManager();
void CleanupGUIEventManager();
