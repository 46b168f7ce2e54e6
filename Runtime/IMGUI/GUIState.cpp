#include "Runtime/IMGUI/GUIState.h"

GUIState& GetGUIState()
{
    static GUIState s_State;
    return s_State;
}
