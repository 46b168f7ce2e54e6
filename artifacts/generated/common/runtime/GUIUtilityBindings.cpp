// The immediate-mode GUI's utility calls (control IDs, hot and keyboard control, skins, the copy
// buffer, the text-field flag) and the clip stack's calls.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/SystemCopyBufferHooks.h"

namespace
{
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    const std::string text =
        g_SystemCopyBufferHooks.get != nullptr ? g_SystemCopyBufferHooks.get() : std::string();
    return scripting_string_new(text.c_str(), (int)text.size());
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value)
{
    if (g_SystemCopyBufferHooks.set != nullptr)
        g_SystemCopyBufferHooks.set(ICallString(value).AsUTF8());
}

bool GUIUtility_Get_Custom_PropTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void GUIUtility_Set_Custom_PropTextFieldInput(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value);
}

int GUIUtility_CUSTOM_GetControlID(int hint, int focus)
{
    return GetGUIState().GetControlID(hint, focus);
}
int GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, const Rectf& rect)
{
    return GetGUIState().GetControlID(hint, focus, rect);
}
int GUIUtility_CUSTOM_GetPermanentControlID()
{
    return GetEternalGUIState()->GetNextUniqueID();
}
int GUIUtility_CUSTOM_Internal_GetHotControl()
{
    return GetEternalGUIState()->m_HotControl;
}
void GUIUtility_CUSTOM_Internal_SetHotControl(int value)
{
    GetEternalGUIState()->m_HotControl = value;
}
void GUIUtility_CUSTOM_UpdateUndoName() {}
int GUIUtility_Get_Custom_PropKeyboardControl()
{
    return GetGUIState().m_MultiFrameGUIState.m_KeyboardControl;
}
void GUIUtility_Set_Custom_PropKeyboardControl(int value)
{
    GetGUIState().m_MultiFrameGUIState.m_KeyboardControl = value;
}
void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(bool value)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(value);
}
MonoObject* GUIUtility_CUSTOM_Internal_GetDefaultSkin(int mode)
{
    return Scripting::ScriptingWrapperFor(GetDefaultSkin(mode));
}
MonoObject* GUIUtility_CUSTOM_Internal_GetBuiltinSkin(int index)
{
    return Scripting::ScriptingWrapperFor(GetBuiltinSkin(index));
}
void GUIUtility_CUSTOM_Internal_ExitGUI() {}
int GUIUtility_CUSTOM_Internal_GetGUIDepth()
{
    return GetGUIState().m_OnGUIDepth;
}
bool GUIUtility_Get_Custom_PropMouseUsed()
{
    return GetGUIState().m_MouseUsed != 0;
}
void GUIUtility_Set_Custom_PropMouseUsed(bool value)
{
    GetGUIState().m_MouseUsed = value ? 1 : 0;
}
bool GUIUtility_Get_Custom_PropHasModalWindow()
{
    return IMGUI::HasModalWindow(GetGUIState());
}

GUIClipState& Clips()
{
    return GetGUIState().m_ClipState;
}
InputEvent& CurrentEvent()
{
    return *GetGUIState().m_CurrentEvent;
}
void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                                      bool resetOffset)
{
    Clips().Push(CurrentEvent(), rect, scrollOffset, renderOffset, resetOffset);
}
void GUIClip_CUSTOM_Pop()
{
    Clips().Pop(CurrentEvent());
}
void GUIClip_CUSTOM_GetTopRect(Rectf* value)
{
    *value = Clips().GetTopRect();
}
bool GUIClip_Get_Custom_PropEnabled()
{
    return Clips().GetEnabled();
}
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f& point)
{
    point = Clips().Unclip(point);
}
void GUIClip_Get_Custom_PropTopmostRect(Rectf* value)
{
    *value = Clips().GetTopMostPhysicalRect();
}
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf& rect)
{
    rect = Clips().Unclip(rect);
}
void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f& point)
{
    point = Clips().Clip(point);
}
void GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect(Rectf& rect)
{
    rect = Clips().Clip(rect);
}
void GUIClip_CUSTOM_Reapply()
{
    Clips().Reapply(CurrentEvent());
}
void GUIClip_CUSTOM_GetMatrix(Matrix4x4f* value)
{
    *value = Clips().GetMatrix();
}
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f& matrix)
{
    Clips().SetMatrix(CurrentEvent(), matrix);
}
void GUIClip_Get_Custom_PropVisibleRect(Rectf* value)
{
    *value = Clips().GetVisibleRect();
}
void GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition(Vector2f* value)
{
    *value = Clips().GetAbsoluteMousePosition();
}

const char* const s_GUIUtility_IcallNames[] = {
    "OrvexEngine.GUIUtility::GetControlID",
    "OrvexEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",
    "OrvexEngine.GUIUtility::GetPermanentControlID",
    "OrvexEngine.GUIUtility::Internal_GetHotControl",
    "OrvexEngine.GUIUtility::Internal_SetHotControl",
    "OrvexEngine.GUIUtility::UpdateUndoName",
    "OrvexEngine.GUIUtility::get_keyboardControl",
    "OrvexEngine.GUIUtility::set_keyboardControl",
    "OrvexEngine.GUIUtility::SetDidGUIWindowsEatLastEvent",
    "OrvexEngine.GUIUtility::get_systemCopyBuffer",
    "OrvexEngine.GUIUtility::set_systemCopyBuffer",
    "OrvexEngine.GUIUtility::Internal_GetDefaultSkin",
    "OrvexEngine.GUIUtility::Internal_GetBuiltinSkin",
    "OrvexEngine.GUIUtility::Internal_ExitGUI",
    "OrvexEngine.GUIUtility::Internal_GetGUIDepth",
    "OrvexEngine.GUIUtility::get_mouseUsed",
    "OrvexEngine.GUIUtility::set_mouseUsed",
    "OrvexEngine.GUIUtility::get_hasModalWindow",
    "OrvexEngine.GUIUtility::get_textFieldInput",
    "OrvexEngine.GUIUtility::set_textFieldInput",
    "OrvexEngine.GUIClip::INTERNAL_CALL_Push",
    "OrvexEngine.GUIClip::Pop",
    "OrvexEngine.GUIClip::GetTopRect",
    "OrvexEngine.GUIClip::get_enabled",
    "OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2",
    "OrvexEngine.GUIClip::get_topmostRect",
    "OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Rect",
    "OrvexEngine.GUIClip::INTERNAL_CALL_Clip_Vector2",
    "OrvexEngine.GUIClip::INTERNAL_CALL_Internal_Clip_Rect",
    "OrvexEngine.GUIClip::Reapply",
    "OrvexEngine.GUIClip::GetMatrix",
    "OrvexEngine.GUIClip::INTERNAL_CALL_SetMatrix",
    "OrvexEngine.GUIClip::get_visibleRect",
    "OrvexEngine.GUIClip::Internal_GetAbsoluteMousePosition",
};
const void* const s_GUIUtility_IcallFuncs[] = {
    (const void*)&GUIUtility_CUSTOM_GetControlID,
    (const void*)&GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2,
    (const void*)&GUIUtility_CUSTOM_GetPermanentControlID,
    (const void*)&GUIUtility_CUSTOM_Internal_GetHotControl,
    (const void*)&GUIUtility_CUSTOM_Internal_SetHotControl,
    (const void*)&GUIUtility_CUSTOM_UpdateUndoName,
    (const void*)&GUIUtility_Get_Custom_PropKeyboardControl,
    (const void*)&GUIUtility_Set_Custom_PropKeyboardControl,
    (const void*)&GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent,
    (const void*)&GUIUtility_Get_Custom_PropSystemCopyBuffer,
    (const void*)&GUIUtility_Set_Custom_PropSystemCopyBuffer,
    (const void*)&GUIUtility_CUSTOM_Internal_GetDefaultSkin,
    (const void*)&GUIUtility_CUSTOM_Internal_GetBuiltinSkin,
    (const void*)&GUIUtility_CUSTOM_Internal_ExitGUI,
    (const void*)&GUIUtility_CUSTOM_Internal_GetGUIDepth,
    (const void*)&GUIUtility_Get_Custom_PropMouseUsed,
    (const void*)&GUIUtility_Set_Custom_PropMouseUsed,
    (const void*)&GUIUtility_Get_Custom_PropHasModalWindow,
    (const void*)&GUIUtility_Get_Custom_PropTextFieldInput,
    (const void*)&GUIUtility_Set_Custom_PropTextFieldInput,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_Push,
    (const void*)&GUIClip_CUSTOM_Pop,
    (const void*)&GUIClip_CUSTOM_GetTopRect,
    (const void*)&GUIClip_Get_Custom_PropEnabled,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2,
    (const void*)&GUIClip_Get_Custom_PropTopmostRect,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect,
    (const void*)&GUIClip_CUSTOM_Reapply,
    (const void*)&GUIClip_CUSTOM_GetMatrix,
    (const void*)&GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix,
    (const void*)&GUIClip_Get_Custom_PropVisibleRect,
    (const void*)&GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition,
};
static_assert(sizeof(s_GUIUtility_IcallNames) / sizeof(s_GUIUtility_IcallNames[0]) == 34, "34 calls");
static_assert(sizeof(s_GUIUtility_IcallFuncs) == sizeof(s_GUIUtility_IcallNames), "a function per name");
} // namespace

void ExportGUIUtility()
{
    for (size_t i = 0; i < sizeof(s_GUIUtility_IcallNames) / sizeof(s_GUIUtility_IcallNames[0]); ++i)
        RegisterInternalCall(s_GUIUtility_IcallNames[i], s_GUIUtility_IcallFuncs[i]);
}
