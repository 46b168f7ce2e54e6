// The immediate-mode GUI calls of GUI, GUILayoutUtility and GUISettings: the current GUI state's
// pass values, tooltips, the native label, button and toggle, the GUI materials and the windows.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The platform's caret blink interval in ticks of 1/60 second: a setting of this player, as the
// desktop it runs on has none to ask.
const int kCaretTimeTicks = 30;

// The state is looked up again on each call and no reference is kept between calls, so a binding
// acts on whichever GUI state is current when it runs.
OnGUIState& Pass()
{
    return GetGUIState().m_OnGUIState;
}

// A tooltip that was not set is a null pointer, and it reaches managed code as a null string
// instead of being dereferenced.
MonoString* Managed(const UTF16String* text)
{
    return text != nullptr ? text->GetScriptingString() : nullptr;
}

// Colours cross the managed boundary by address: the getter writes the result through the caller's
// pointer, and the setter takes a reference to the caller's struct. The function must keep
// returning void, because the managed declaration expects the result in that last argument.
void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = Pass().m_Color;
}
void GUI_CUSTOM_INTERNAL_set_color(const ColorRGBAf& value)
{
    Pass().m_Color = value;
}
void GUI_CUSTOM_INTERNAL_get_backgroundColor(ColorRGBAf* value)
{
    *value = Pass().m_BackgroundColor;
}
void GUI_CUSTOM_INTERNAL_set_backgroundColor(const ColorRGBAf& value)
{
    Pass().m_BackgroundColor = value;
}
void GUI_CUSTOM_INTERNAL_get_contentColor(ColorRGBAf* value)
{
    *value = Pass().m_ContentColor;
}
void GUI_CUSTOM_INTERNAL_set_contentColor(const ColorRGBAf& value)
{
    Pass().m_ContentColor = value;
}
// The changed flag is kept as a number in the pass state. The getter reads any non-zero value as
// true, and the setter stores exactly 1 or 0; the enabled flag follows the same rule.
bool GUI_Get_Custom_PropChanged()
{
    return Pass().m_Changed != 0;
}
void GUI_Set_Custom_PropChanged(bool value)
{
    Pass().m_Changed = value ? 1 : 0;
}
bool GUI_Get_Custom_PropEnabled()
{
    return Pass().m_Enabled != 0;
}
void GUI_Set_Custom_PropEnabled(bool value)
{
    Pass().m_Enabled = value ? 1 : 0;
}
MonoString* GUI_CUSTOM_Internal_GetTooltip()
{
    return Managed(Pass().GetTooltip());
}
void GUI_CUSTOM_Internal_SetTooltip(MonoString* text)
{
    // The managed string is turned into UTF-8 first and then into the UTF-16 form that both
    // tooltip setters take.
    UTF16String tooltip(ICallString(text).AsUTF8().c_str());
    // One text fills both the mouse and the keyboard tooltip, so a tooltip set from script
    // replaces whatever either of them held before.
    Pass().SetMouseTooltip(tooltip);
    Pass().SetKeyTooltip(tooltip);
}
MonoString* GUI_CUSTOM_Internal_GetMouseTooltip()
{
    // This reads the mouse tooltip field directly, whereas Internal_GetTooltip asks the pass
    // state's GetTooltip() for its answer.
    return Managed(Pass().m_MouseTooltip);
}
int GUI_Get_Custom_PropDepth()
{
    return Pass().m_Depth;
}
void GUI_Set_Custom_PropDepth(int value)
{
    Pass().m_Depth = value;
}
// The style arrives as the bare native GUIStyle pointer, not as the managed style object, and is
// dereferenced without a test. The caller must pass a live record. DoButton and DoToggle work
// under the same condition, while the window calls further down receive the managed style instead.
void GUI_CUSTOM_INTERNAL_CALL_DoLabel(const Rectf& rect, MonoObject* content, void* style)
{
    IMGUI::GUILabel(GetGUIState(), rect, MonoGUIContentToTempNative(content), *static_cast<GUIStyle*>(style));
}
void GUI_CUSTOM_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}
MonoObject* GUI_Get_Custom_PropBlendMaterial()
{
    // Managed code gets the wrapper object of the native material, not the native pointer itself.
    return Scripting::ScriptingWrapperFor(GetGUIBlendMaterial());
}
MonoObject* GUI_Get_Custom_PropBlitMaterial()
{
    return Scripting::ScriptingWrapperFor(GetGUIBlitMaterial());
}
bool GUI_CUSTOM_INTERNAL_CALL_DoButton(const Rectf& rect, MonoObject* content, void* style)
{
    return IMGUI::GUIButton(GetGUIState(), rect, MonoGUIContentToTempNative(content), *static_cast<GUIStyle*>(style));
}
// The name is left in the pass state for the next keyboard control, so a script has to call this
// before it issues the control that should carry the name. FocusControl and
// GetNameOfFocusedControl go to the GUI state as a whole instead of to the pass.
void GUI_CUSTOM_SetNextControlName(MonoString* name)
{
    Pass().SetNameOfNextKeyboardControl(ICallString(name).AsUTF8());
}
MonoString* GUI_CUSTOM_GetNameOfFocusedControl()
{
    // The name is held in a local string so that the characters stay valid while the managed
    // string is made from them with an explicit length.
    const std::string name = GetGUIState().GetNameOfFocusedControl();
    return scripting_string_new(name.c_str(), (int)name.size());
}
void GUI_CUSTOM_FocusControl(MonoString* name)
{
    GetGUIState().FocusKeyboardControl(ICallString(name).AsUTF8());
}
bool GUI_CUSTOM_INTERNAL_CALL_DoToggle(const Rectf& rect, int id, bool value, MonoObject* content, void* style)
{
    // The native call takes its arguments in another order than the managed one: the id comes
    // second in the managed call but last here, after the style.
    return IMGUI::GUIToggle(GetGUIState(), rect, value, MonoGUIContentToTempNative(content),
                            *static_cast<GUIStyle*>(style), id);
}
// The paging preference is never set on this desktop: pages, as when it is false.
bool GUI_Get_Custom_PropUsePageScrollbars()
{
    return true;
}
// An empty body that still has its entry in both tables below, so a managed call to it resolves to
// a function and simply does nothing.
void GUI_CUSTOM_InternalRepaintEditorWindow() {}
// Shares IMGUI::DoWindow with the plain window call and differs only in the last two flags. A
// modal window always passes true for forceRect, which DoWindow leaves to its caller, and true for
// the final flag, where DoWindow passes false. The function, style and skin are handed on as
// managed objects, and the resulting rectangle goes back through value.
void GUI_CUSTOM_INTERNAL_CALL_DoModalWindow(int id, const Rectf& rect, MonoObject* function, MonoObject* content,
                                            MonoObject* style, MonoObject* skin, Rectf* value)
{
    *value = IMGUI::DoWindow(GetGUIState(), id, rect, function, MonoGUIContentToTempNative(content), style, skin,
                             true, true);
}
void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int id, const Rectf& rect, MonoObject* function, MonoObject* title,
                                       MonoObject* style, MonoObject* skin, bool forceRect, Rectf* value)
{
    *value = IMGUI::DoWindow(GetGUIState(), id, rect, function, MonoGUIContentToTempNative(title), style, skin,
                             forceRect, false);
}
void GUI_CUSTOM_INTERNAL_CALL_DragWindow(const Rectf& rect)
{
    IMGUI::DragWindow(GetGUIState(), rect);
}
void GUI_CUSTOM_BringWindowToFront(int id)
{
    IMGUI::BringWindowToFront(GetGUIState(), id);
}
void GUI_CUSTOM_BringWindowToBack(int id)
{
    IMGUI::BringWindowToBack(GetGUIState(), id);
}
void GUI_CUSTOM_FocusWindow(int id)
{
    IMGUI::FocusWindow(GetGUIState(), id);
}
// Taking the focus away is the same operation as giving it: FocusWindow is called with -1 in place
// of a window id.
void GUI_CUSTOM_UnfocusWindow()
{
    IMGUI::FocusWindow(GetGUIState(), -1);
}
// The two flags are fixed here, so managed code cannot choose them. Internal_EndWindows is the
// counterpart that closes what this call opens.
void GUI_CUSTOM_Internal_BeginWindows()
{
    IMGUI::BeginWindows(GetGUIState(), false, true);
}
void GUI_CUSTOM_Internal_EndWindows()
{
    IMGUI::EndWindows(GetGUIState(), true);
}

// Names and functions sit in two parallel arrays, paired by index when ExportGUI registers them.
// Entry 23, for example, is INTERNAL_CALL_DoToggle here and GUI_CUSTOM_INTERNAL_CALL_DoToggle
// below. A new call must be inserted at the same position in both arrays, or each later name is
// bound to the wrong function.
const char* const s_GUI_IcallNames[] = {
    "OrvexEngine.GUI::INTERNAL_get_color",
    "OrvexEngine.GUI::INTERNAL_set_color",
    "OrvexEngine.GUI::INTERNAL_get_backgroundColor",
    "OrvexEngine.GUI::INTERNAL_set_backgroundColor",
    "OrvexEngine.GUI::INTERNAL_get_contentColor",
    "OrvexEngine.GUI::INTERNAL_set_contentColor",
    "OrvexEngine.GUI::get_changed",
    "OrvexEngine.GUI::set_changed",
    "OrvexEngine.GUI::get_enabled",
    "OrvexEngine.GUI::set_enabled",
    "OrvexEngine.GUI::Internal_GetTooltip",
    "OrvexEngine.GUI::Internal_SetTooltip",
    "OrvexEngine.GUI::Internal_GetMouseTooltip",
    "OrvexEngine.GUI::get_depth",
    "OrvexEngine.GUI::set_depth",
    "OrvexEngine.GUI::INTERNAL_CALL_DoLabel",
    "OrvexEngine.GUI::InitializeGUIClipTexture",
    "OrvexEngine.GUI::get_blendMaterial",
    "OrvexEngine.GUI::get_blitMaterial",
    "OrvexEngine.GUI::INTERNAL_CALL_DoButton",
    "OrvexEngine.GUI::SetNextControlName",
    "OrvexEngine.GUI::GetNameOfFocusedControl",
    "OrvexEngine.GUI::FocusControl",
    "OrvexEngine.GUI::INTERNAL_CALL_DoToggle",
    "OrvexEngine.GUI::get_usePageScrollbars",
    "OrvexEngine.GUI::InternalRepaintEditorWindow",
    "OrvexEngine.GUI::INTERNAL_CALL_DoModalWindow",
    "OrvexEngine.GUI::INTERNAL_CALL_DoWindow",
    "OrvexEngine.GUI::INTERNAL_CALL_DragWindow",
    "OrvexEngine.GUI::BringWindowToFront",
    "OrvexEngine.GUI::BringWindowToBack",
    "OrvexEngine.GUI::FocusWindow",
    "OrvexEngine.GUI::UnfocusWindow",
    "OrvexEngine.GUI::Internal_BeginWindows",
    "OrvexEngine.GUI::Internal_EndWindows",
};
// The cast to const void* drops the signature, so the compiler cannot compare a function with its
// managed declaration. A change to a parameter list here has to be matched by hand on the managed
// side.
const void* const s_GUI_IcallFuncs[] = {
    (const void*)&GUI_CUSTOM_INTERNAL_get_color,
    (const void*)&GUI_CUSTOM_INTERNAL_set_color,
    (const void*)&GUI_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&GUI_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&GUI_CUSTOM_INTERNAL_get_contentColor,
    (const void*)&GUI_CUSTOM_INTERNAL_set_contentColor,
    (const void*)&GUI_Get_Custom_PropChanged,
    (const void*)&GUI_Set_Custom_PropChanged,
    (const void*)&GUI_Get_Custom_PropEnabled,
    (const void*)&GUI_Set_Custom_PropEnabled,
    (const void*)&GUI_CUSTOM_Internal_GetTooltip,
    (const void*)&GUI_CUSTOM_Internal_SetTooltip,
    (const void*)&GUI_CUSTOM_Internal_GetMouseTooltip,
    (const void*)&GUI_Get_Custom_PropDepth,
    (const void*)&GUI_Set_Custom_PropDepth,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DoLabel,
    (const void*)&GUI_CUSTOM_InitializeGUIClipTexture,
    (const void*)&GUI_Get_Custom_PropBlendMaterial,
    (const void*)&GUI_Get_Custom_PropBlitMaterial,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DoButton,
    (const void*)&GUI_CUSTOM_SetNextControlName,
    (const void*)&GUI_CUSTOM_GetNameOfFocusedControl,
    (const void*)&GUI_CUSTOM_FocusControl,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DoToggle,
    (const void*)&GUI_Get_Custom_PropUsePageScrollbars,
    (const void*)&GUI_CUSTOM_InternalRepaintEditorWindow,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DoModalWindow,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DoWindow,
    (const void*)&GUI_CUSTOM_INTERNAL_CALL_DragWindow,
    (const void*)&GUI_CUSTOM_BringWindowToFront,
    (const void*)&GUI_CUSTOM_BringWindowToBack,
    (const void*)&GUI_CUSTOM_FocusWindow,
    (const void*)&GUI_CUSTOM_UnfocusWindow,
    (const void*)&GUI_CUSTOM_Internal_BeginWindows,
    (const void*)&GUI_CUSTOM_Internal_EndWindows,
};
// The count is written out so that adding or removing a call has to be acknowledged here as well.
static_assert(sizeof(s_GUI_IcallNames) / sizeof(s_GUI_IcallNames[0]) == 35, "35 GUI calls");
// Both arrays hold pointers of the same size, so equal byte sizes mean equal counts. The order of
// the entries is not covered by this check.
static_assert(sizeof(s_GUI_IcallFuncs) == sizeof(s_GUI_IcallNames), "a function per name");

void GUILayoutUtility_CUSTOM_Internal_GetWindowRect(int id, Rectf* value)
{
    *value = IMGUI::GetWindowRect(GetGUIState(), id);
}
// A move asked for by the layout goes through its own native entry, MoveWindowFromLayout, and not
// through DoWindow, which answers with a rectangle of its own.
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf& rect)
{
    IMGUI::MoveWindowFromLayout(GetGUIState(), id, rect);
}
void GUILayoutUtility_CUSTOM_GetWindowsBounds(Rectf* value)
{
    *value = IMGUI::GetWindowsBounds(GetGUIState());
}

float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    // Ticks of 1/60 second become a rate per second: 30 ticks last half a second, so the answer is
    // 60 / 30 = 2.0. A larger tick count gives a smaller rate, and the constant must not be 0.
    return 60.0f / (float)kCaretTimeTicks;
}
} // namespace

// Walks both tables with one index, taking the bound from the names; the equal sizes asserted
// above keep the same index valid for the functions.
void ExportGUI()
{
    for (size_t i = 0; i < sizeof(s_GUI_IcallNames) / sizeof(s_GUI_IcallNames[0]); ++i)
        RegisterInternalCall(s_GUI_IcallNames[i], s_GUI_IcallFuncs[i]);
}

// With only three calls, each name stands next to its function here, so there is no table order to
// keep.
void ExportGUILayoutUtility()
{
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::Internal_GetWindowRect",
                         (const void*)&GUILayoutUtility_CUSTOM_Internal_GetWindowRect);
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                         (const void*)&GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow);
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::GetWindowsBounds",
                         (const void*)&GUILayoutUtility_CUSTOM_GetWindowsBounds);
}

// Despite the name, the single call registered here belongs to the GUISettings class.
void ExportGUISkinBindings()
{
    RegisterInternalCall("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed",
                         (const void*)&GUISettings_CUSTOM_Internal_GetCursorFlashSpeed);
}
