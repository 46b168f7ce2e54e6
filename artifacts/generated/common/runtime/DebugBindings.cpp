// The debug calls: script messages and exceptions into the engine log. Drawing lines, breaking and
// the developer console do nothing in the player.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(void*, void*, void*, float, bool) {}
void Debug_CUSTOM_Break() {}
void Debug_CUSTOM_DebugBreak() {}
void Debug_CUSTOM_ClearDeveloperConsole() {}
bool Debug_Get_Custom_PropDeveloperConsoleVisible()
{
    return false;
}
void Debug_Set_Custom_PropDeveloperConsoleVisible(bool) {}

// Level 0 log, 1 warning, any other error; the file and line are those scripts' messages carry.
void Debug_CUSTOM_Internal_Log(int level, ICallString message, ScriptingObjectOfType<Object> context)
{
    const int mode = level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
    DebugStringToFile(message.AsUTF8(), 0, "artifacts/generated/common/runtime/OrvexEngineDebug.gen", 56,
                      mode, context.GetInstanceID());
}

void Debug_CUSTOM_Internal_LogException(MonoException* exception, ScriptingObjectOfType<Object> context)
{
    Scripting::LogException(exception, context.GetInstanceID(), std::string());
}

void Debug_CUSTOM_WriteLineToLogFile(ICallString message)
{
    printf_console("%s\n", message.AsUTF8().c_str());
}

bool Debug_Get_Custom_PropIsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

void Debug_CUSTOM_OpenConsoleFile()
{
    DeveloperConsole_OpenConsoleFile();
}

const char* const s_OrvexEngineDebug_IcallNames[] = {
    "OrvexEngine.Debug::INTERNAL_CALL_DrawLine",
    "OrvexEngine.Debug::Break",
    "OrvexEngine.Debug::DebugBreak",
    "OrvexEngine.Debug::Internal_Log",
    "OrvexEngine.Debug::Internal_LogException",
    "OrvexEngine.Debug::ClearDeveloperConsole",
    "OrvexEngine.Debug::get_developerConsoleVisible",
    "OrvexEngine.Debug::set_developerConsoleVisible",
    "OrvexEngine.Debug::WriteLineToLogFile",
    "OrvexEngine.Debug::get_isDebugBuild",
    "OrvexEngine.Debug::OpenConsoleFile",
};

const void* const s_OrvexEngineDebug_IcallFuncs[] = {
    (const void*)&Debug_CUSTOM_INTERNAL_CALL_DrawLine,
    (const void*)&Debug_CUSTOM_Break,
    (const void*)&Debug_CUSTOM_DebugBreak,
    (const void*)&Debug_CUSTOM_Internal_Log,
    (const void*)&Debug_CUSTOM_Internal_LogException,
    (const void*)&Debug_CUSTOM_ClearDeveloperConsole,
    (const void*)&Debug_Get_Custom_PropDeveloperConsoleVisible,
    (const void*)&Debug_Set_Custom_PropDeveloperConsoleVisible,
    (const void*)&Debug_CUSTOM_WriteLineToLogFile,
    (const void*)&Debug_Get_Custom_PropIsDebugBuild,
    (const void*)&Debug_CUSTOM_OpenConsoleFile,
};
} // namespace

void ExportOrvexEngineDebug()
{
    RegisterInternalCalls(s_OrvexEngineDebug_IcallNames, s_OrvexEngineDebug_IcallFuncs,
                          sizeof(s_OrvexEngineDebug_IcallFuncs) / sizeof(s_OrvexEngineDebug_IcallFuncs[0]));
}
