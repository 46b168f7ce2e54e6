#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIState.h"

GUIManager& GetGUIManager()
{
    static GUIManager s_GUIManager;
    return s_GUIManager;
}

GUIState& GetGUIState()
{
    static GUIState s_GUIState;
    return s_GUIState;
}
