#pragma once

// The least of the immediate-mode GUI's state that a script's GUI pass brackets until the GUI
// exists: the current event, the clip stack and the per-script state. Main thread only.

struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kRepaint = 7,
        kLayout = 8,
        kUsed = 12,
    };
    int type;
};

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

class GUIState
{
  public:
    void BeginOnGUI(ObjectGUIState& state)
    {
        m_ObjectGUIState = &state;
        ++state.passes;
    }
    void EndOnGUI() { m_ObjectGUIState = nullptr; }

    InputEvent m_CurrentEvent = {InputEvent::kRepaint};
    GUIClipState m_ClipState;
    ObjectGUIState* m_ObjectGUIState = nullptr; // the script in its pass, null between passes
};
GUIState& GetGUIState();
