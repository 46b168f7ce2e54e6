// The immediate-mode GUI's utility calls: the system copy buffer and the text-field flag.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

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
} // namespace

void ExportGUIUtility()
{
    RegisterInternalCall("OrvexEngine.GUIUtility::get_systemCopyBuffer",
                         (const void*)&GUIUtility_Get_Custom_PropSystemCopyBuffer);
    RegisterInternalCall("OrvexEngine.GUIUtility::set_systemCopyBuffer",
                         (const void*)&GUIUtility_Set_Custom_PropSystemCopyBuffer);
    RegisterInternalCall("OrvexEngine.GUIUtility::get_textFieldInput",
                         (const void*)&GUIUtility_Get_Custom_PropTextFieldInput);
    RegisterInternalCall("OrvexEngine.GUIUtility::set_textFieldInput",
                         (const void*)&GUIUtility_Set_Custom_PropTextFieldInput);
}
