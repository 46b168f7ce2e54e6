/*
 * Filters the current event for a control and builds the native label, button and toggle on the
 * result. Repaints go to the style's drawing, while other events of buttons and toggles pass
 * through DoButtonEvents. There the shared hot control ties a press to its release: mouse down
 * claims it, and mouse up gives it back. A handled event is turned into kUsed, so controls that
 * come later in the pass do not act on it. GetGenerator stands apart and works out the wrap width
 * for a text layout.
 */
#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Interfaces/ITextRendering.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves, drags and the scroll wheel are not listed, so GetEventType lets them through outside the
// clip.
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
    // A disabled GUI still lays out and paints; a key-down, for one, reads as kIgnore.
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
    // Without an eternal state no control can be hot, and the plain filter decides.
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
        // Outside the clip, keys and the wheel still reach two controls: the hot one and the one
        // with keyboard focus.
        if (!clipHit && controlID != hot && controlID != state.m_MultiFrameGUIState.m_KeyboardControl)
            return InputEvent::kIgnore;
        return type;
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        if (!enabled)
            return InputEvent::kIgnore;
        // With control 7 hot and the mouse dragged outside the clip, 7 sees kMouseDrag and 8 sees
        // kIgnore. Inside the clip both see the drag, so callers must still compare their ID with
        // the hot one.
        if (!clipHit)
            return controlID == hot ? type : (int)InputEvent::kIgnore;
        return type;
    default:
        return type;
    }
}
} // namespace IMGUI

namespace
{
bool InsideRect(const Rectf& r, const Vector2f& p)
{
    // Left and top edges count, right and bottom do not: x 10 with width 20 holds 10 but not 30,
    // so two buttons side by side never both claim a point.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// The button's event handling; true where a button clicks.
bool DoButtonEvents(GUIState& state, const Rectf& rect, int id)
{
    // Both references write straight into the shared state, so a change here is seen by the
    // controls that follow.
    InputEvent& event = *state.m_CurrentEvent;
    int& hot = state.m_EternalGUIState->m_HotControl;
    switch (IMGUI::GetEventTypeForControl(state, event, id))
    {
    case InputEvent::kMouseDown:
        if (InsideRect(rect, event.mousePosition))
        {
            hot = id;
            event.type = InputEvent::kUsed;
        }
        return false;
    case InputEvent::kMouseUp:
        if (hot != id)
            return false;
        // Released before the position test, so letting go outside the button still frees the
        // mouse and uses up the event, but does not click.
        hot = 0;
        event.type = InputEvent::kUsed;
        if (!InsideRect(rect, event.mousePosition))
            return false;
        state.m_OnGUIState.m_Changed = 1;
        return true;
    case InputEvent::kMouseDrag:
        if (hot == id)
            event.type = InputEvent::kUsed;
        return false;
    case InputEvent::kKeyDown:
        // The space character clicks through keyboard focus alone; the hot control plays no part.
        if (event.character != 32 || state.m_MultiFrameGUIState.m_KeyboardControl != id)
            return false;
        event.type = InputEvent::kUsed;
        state.m_OnGUIState.m_Changed = 1;
        return true;
    default: return false;
    }
}
} // namespace

namespace IMGUI
{
void GUILabel(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style)
{
    if (state.m_CurrentEvent->type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    const Vector2f mouse = state.m_CurrentEvent->mousePosition;
    // The mouse must also be in the visible part of the clip, or the cut-off part of a label would
    // show its tooltip.
    if (content.m_Tooltip.length > 0 && InsideRect(rect, mouse) && InsideRect(state.m_ClipState.GetVisibleRect(), mouse))
        GUIStyle::SetMouseTooltip(state, content.m_Tooltip, rect);
}

bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style)
{
    // The ID is requested for every event type, even when nothing will be drawn, because the ID
    // lists depend on an unchanged sequence of hints.
    return GUIButton(state, rect, content, style, state.GetControlID(kButtonHint, 0, rect));
}

bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style, int id)
{
    if (state.m_CurrentEvent->type == InputEvent::kRepaint &&
        GetEventTypeForControl(state, *state.m_CurrentEvent, id) == InputEvent::kRepaint)
    {
        style.Draw(state, rect, content, id, false);
        return false;
    }
    return DoButtonEvents(state, rect, id);
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style)
{
    return GUIToggle(state, rect, value, content, style, state.GetControlID(kToggleHint, 0, rect));
}

// The toggle stores nothing: the caller passes the value in and must keep the result. With true, a
// click returns false and other events return true.
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style, int id)
{
    if (state.m_CurrentEvent->type == InputEvent::kRepaint &&
        GetEventTypeForControl(state, *state.m_CurrentEvent, id) == InputEvent::kRepaint)
    {
        style.Draw(state, rect, content, id, value);
        return value;
    }
    return DoButtonEvents(state, rect, id) ? !value : value;
}

TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, TextRendering::Font* font,
                                               TextAnchor anchor, bool wordWrap, bool richText, ColorRGBA32 colour,
                                               int fontSize, int fontStyle, ImagePosition imagePosition)
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return nullptr;
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = rect.width;
        // The image is held as an object reference that may resolve to nothing or to another
        // class, so both are checked before the cast to Texture.
        Object* object = content.m_Image != 0 ? static_cast<Object*>(PPtr<Object>(content.m_Image)) : nullptr;
        if (imagePosition == kImageLeft && object != nullptr &&
            Object::IsDerivedFromClassID(object->GetClassID(), Texture::GetClassIDStatic()))
        {
            Texture* image = static_cast<Texture*>(object);
            const float iw = (float)image->GetDataWidth(), ih = (float)image->GetDataHeight();
            // A texture of zero size counts as no image.
            if (iw > 0.0f && ih > 0.0f)
            {
                // The image is scaled to fit but never enlarged. In a 200 by 50 rectangle a 100 by
                // 100 image gets scale 0.5 and takes 50, leaving 150 for text; a 20 by 20 image
                // stays at 20. The lower bound keeps a negative rectangle size from widening the
                // wrap.
                const float s = std::min(std::max(std::min(rect.width / iw, rect.height / ih), 0.0f), 1.0f);
                wrapWidth -= std::floor(iw * s + 0.5f);
            }
        }
    }
    return text->TMGenGet(content.m_Text, font, anchor, (TextAlignment)3, wrapWidth, 16.0f, 1.0f, richText, true,
                          colour, fontSize, fontStyle);
}
} // namespace IMGUI
