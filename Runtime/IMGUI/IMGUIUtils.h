#pragma once

// The pieces every control is built from: the event type as a control sees it (mouse events
// outside the innermost clip and input while the GUI is disabled read as kIgnore, and the control
// holding the mouse keeps receiving it), the native label, button and toggle, and the cached text
// layout of a content in a rectangle.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class GUIState;
class GUIStyle;
struct GUIContent;
struct InputEvent;
enum TextAnchor : int;
enum ImagePosition : int;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event);
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);

const int kButtonHint = 2001146706;
const int kToggleHint = -1784436876;

void GUILabel(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style);
// True when clicked.
bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style);
bool GUIButton(GUIState& state, const Rectf& rect, GUIContent& content, GUIStyle& style, int controlID);
// The new value.
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style);
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style, int controlID);

// Null without the text module, and for kImageOnly with word wrap.
TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, TextRendering::Font* font,
                                               TextAnchor anchor, bool wordWrap, bool richText, ColorRGBA32 colour,
                                               int fontSize, int fontStyle, ImagePosition imagePosition);
} // namespace IMGUI
