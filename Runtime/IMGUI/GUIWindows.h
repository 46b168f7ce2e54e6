#pragma once

// The least of the GUI windows that dispatch weaves in: a window state with its modal window and
// focus. With no window state (the player has no windows yet) every operation does nothing.

class GUIState;
class IDList;

struct GUIWindowState
{
    bool m_ModalWindow = false; // a modal window is shown
    int m_FocusedWindow = -1;   // the ID of the window with focus, -1 none

    // The managed window functions and skins the windows hold are let go at the end of a frame.
    void ReleaseScriptingObjects() {}
};

namespace IMGUI
{
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModalWindow);
void EndWindows(GUIState& state, bool ignoreModalWindow);
void RepaintModalWindow(GUIState& state);
// The focused window's control IDs; null without one.
IDList* GetFocusedWindow(GUIState& state);
// -1 clears the focus.
void FocusWindow(GUIState& state, int windowID);
} // namespace IMGUI
