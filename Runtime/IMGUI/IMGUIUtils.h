#pragma once

// The event type as a control sees it: mouse events outside the innermost clip and input while
// the GUI is disabled read as kIgnore, and the control holding the mouse keeps receiving it.

class GUIState;
struct InputEvent;

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event);
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);
} // namespace IMGUI
