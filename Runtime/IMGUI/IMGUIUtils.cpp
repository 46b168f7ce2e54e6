#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/IMGUI/GUIState.h"

namespace
{
bool IsMouseBound(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp ||
           type == InputEvent::kDragUpdated || type == InputEvent::kDragPerform;
}
} // namespace

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (state.m_OnGUIState.m_Enabled == 0)
        return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed
                   ? type
                   : (int)InputEvent::kIgnore;
    if (IsMouseBound(type) && !state.m_ClipState.GetEnabled())
        return InputEvent::kIgnore;
    return type;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.m_EternalGUIState != nullptr ? state.m_EternalGUIState->m_HotControl : 0;
    if (hot == 0)
        return GetEventType(state, event);
    const int type = event.type;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    const bool clipHit = state.m_ClipState.GetEnabled();
    switch (type)
    {
    case InputEvent::kKeyDown:
    case InputEvent::kKeyUp:
    case InputEvent::kScrollWheel:
        if (!enabled)
            return InputEvent::kIgnore;
        if (!clipHit && controlID != hot && controlID != state.m_MultiFrameGUIState.m_KeyboardControl)
            return InputEvent::kIgnore;
        return type;
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        if (!enabled)
            return InputEvent::kIgnore;
        if (!clipHit)
            return controlID == hot ? type : (int)InputEvent::kIgnore;
        return type;
    default:
        return type;
    }
}
} // namespace IMGUI
