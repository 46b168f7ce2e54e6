#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/IMGUI/GUIState.h"

namespace IMGUI
{
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModalWindow) {}

void EndWindows(GUIState& state, bool ignoreModalWindow) {}

void RepaintModalWindow(GUIState& state) {}

IDList* GetFocusedWindow(GUIState& state)
{
    return nullptr;
}

void FocusWindow(GUIState& state, int windowID)
{
    if (GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows)
        windows->m_FocusedWindow = windowID;
}
} // namespace IMGUI
