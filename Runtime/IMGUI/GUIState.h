#pragma once

#include "Runtime/IMGUI/InputEvent.h"

// The least of the immediate-mode GUI's state until the GUI exists: the current event, the clip
// stack and the per-script state a script's GUI pass brackets, and the window state input reads.
// Main thread only.

class GUIClipState
{
  public:
    void BeginOnGUI(InputEvent& event) { ++m_Depth; }
    void EndOnGUI(InputEvent& event) { --m_Depth; }
    // Unwinds the stack after a script's GUI threw.
    void EndThroughException() { --m_Depth; }
    int GetDepth() const { return m_Depth; }

  private:
    int m_Depth = 0; // open passes
};

// One script's GUI state, kept between its passes.
struct ObjectGUIState
{
    int passes = 0;
};

// Whether a modal window is open.
struct GUIWindowState
{
    bool m_ModalWindow = false;
};

class GUIState
{
  public:
    GUIState() { m_CurrentEvent.type = InputEvent::kRepaint; }

    void BeginOnGUI(ObjectGUIState& state)
    {
        m_ObjectGUIState = &state;
        ++state.passes;
    }
    void EndOnGUI() { m_ObjectGUIState = nullptr; }

    InputEvent m_CurrentEvent;
    GUIClipState m_ClipState;
    ObjectGUIState* m_ObjectGUIState = nullptr; // the script in its pass, null between passes
    GUIWindowState* m_WindowState = nullptr;    // null while the GUI has no windows
};

GUIState& GetGUIState();
