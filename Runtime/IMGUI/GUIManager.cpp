#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIState.h"

GUIManager& GetGUIManager()
{
    static GUIManager s_GUIManager;
    return s_GUIManager;
}
