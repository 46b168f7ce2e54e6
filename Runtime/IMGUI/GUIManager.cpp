#include "Runtime/IMGUI/GUIManager.h"

GUIManager& GetGUIManager()
{
    static GUIManager s_GUIManager;
    return s_GUIManager;
}
