#pragma once

// The part of the immediate-mode GUI's state that input reads: whether a modal window is open.
struct GUIWindowState
{
    bool m_ModalWindow = false;
};

struct GUIState
{
    GUIWindowState* m_WindowState = nullptr; // null while the GUI has no windows
};

// The immediate-mode GUI's state; never null.
GUIState* GetGUIState();
