// The crash-report calls, which answer empty since this player keeps no reports, and the cursor
// calls: the image goes to the cursor service, visibility and locking to the screen manager, whose
// platform subclass decides what takes effect.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "PlatformDependent/Common/Cursor.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
MonoArray* CrashReport_CUSTOM_GetReports()
{
    return scripting_array_new(mono_get_string_class(), sizeof(MonoString*), 0);
}
void CrashReport_CUSTOM_GetReportData(ICallString, double* time, MonoString** data)
{
    *time = 0.0;
    *data = MonoStringNew("");
}
bool CrashReport_CUSTOM_RemoveReport(ICallString)
{
    return false;
}

const char* const s_CrashReport_IcallNames[] = {
    "OrvexEngine.CrashReport::GetReports",
    "OrvexEngine.CrashReport::GetReportData",
    "OrvexEngine.CrashReport::RemoveReport",
    nullptr,
};
const void* const s_CrashReport_IcallFuncs[] = {
    (const void*)&CrashReport_CUSTOM_GetReports,
    (const void*)&CrashReport_CUSTOM_GetReportData,
    (const void*)&CrashReport_CUSTOM_RemoveReport,
};
static_assert(sizeof(s_CrashReport_IcallNames) / sizeof(s_CrashReport_IcallNames[0]) ==
                  sizeof(s_CrashReport_IcallFuncs) / sizeof(s_CrashReport_IcallFuncs[0]) + 1,
              "one function per name, then the null name");

// A null or destroyed texture reaches the service as null, which restores the default cursor.
void Cursor_CUSTOM_INTERNAL_CALL_SetCursor(ReadOnlyScriptingObjectOfType<Texture2D> texture, const Vector2f& hotSpot,
                                           int mode)
{
    Cursors::SetCursor(texture.GetPtr(), hotSpot, (CursorMode)mode);
}
bool Cursor_Get_Custom_PropVisible()
{
    return GetScreenManager().GetShowCursor();
}
void Cursor_Set_Custom_PropVisible(bool value)
{
    GetScreenManager().SetShowCursor(value);
}
int Cursor_Get_Custom_PropLockState()
{
    return GetScreenManager().GetLockCursor();
}
void Cursor_Set_Custom_PropLockState(int mode)
{
    GetScreenManager().SetLockCursor(mode);
}

const char* const s_Cursor_IcallNames[] = {
    "OrvexEngine.Cursor::INTERNAL_CALL_SetCursor",
    "OrvexEngine.Cursor::get_visible",
    "OrvexEngine.Cursor::set_visible",
    "OrvexEngine.Cursor::get_lockState",
    "OrvexEngine.Cursor::set_lockState",
    nullptr,
};
const void* const s_Cursor_IcallFuncs[] = {
    (const void*)&Cursor_CUSTOM_INTERNAL_CALL_SetCursor, (const void*)&Cursor_Get_Custom_PropVisible,
    (const void*)&Cursor_Set_Custom_PropVisible,         (const void*)&Cursor_Get_Custom_PropLockState,
    (const void*)&Cursor_Set_Custom_PropLockState,
};
static_assert(sizeof(s_Cursor_IcallNames) / sizeof(s_Cursor_IcallNames[0]) ==
                  sizeof(s_Cursor_IcallFuncs) / sizeof(s_Cursor_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// The start-up table runs this twice; the second run binds the same names to the same functions.
void ExportCrashReporter()
{
    RegisterInternalCalls(s_CrashReport_IcallNames, s_CrashReport_IcallFuncs,
                          sizeof(s_CrashReport_IcallFuncs) / sizeof(s_CrashReport_IcallFuncs[0]));
}

void ExportCursorBindings()
{
    RegisterInternalCalls(s_Cursor_IcallNames, s_Cursor_IcallFuncs,
                          sizeof(s_Cursor_IcallFuncs) / sizeof(s_Cursor_IcallFuncs[0]));
}
