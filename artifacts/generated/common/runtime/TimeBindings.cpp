// The clock calls: the time manager's values, doubles handed to scripts as floats.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
float Time_Get_Custom_PropTime()
{
    return (float)GetTimeManager().GetCurTime();
}
float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return (float)GetTimeManager().GetTimeSinceLevelLoad();
}
float Time_Get_Custom_PropDeltaTime()
{
    return GetTimeManager().GetDeltaTime();
}
float Time_Get_Custom_PropFixedTime()
{
    return (float)GetTimeManager().GetFixedTime();
}
float Time_Get_Custom_PropUnscaledTime()
{
    return (float)GetTimeManager().GetRealtimeStartOfFrame();
}
float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return (float)GetTimeManager().GetUnscaledDeltaTime();
}
float Time_Get_Custom_PropFixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}
void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    GetTimeManager().SetFixedDeltaTime(value);
}
float Time_Get_Custom_PropMaximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}
void Time_Set_Custom_PropMaximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}
float Time_Get_Custom_PropSmoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}
float Time_Get_Custom_PropTimeScale()
{
    return GetTimeManager().GetTimeScale();
}
void Time_Set_Custom_PropTimeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}
int Time_Get_Custom_PropFrameCount()
{
    return GetTimeManager().GetFrameCount();
}
int Time_Get_Custom_PropRenderedFrameCount()
{
    return GetTimeManager().GetRenderFrameCount();
}
float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return (float)GetTimeManager().GetRealtime();
}
int Time_Get_Custom_PropCaptureFramerate()
{
    return GetTimeManager().GetCaptureFramerate();
}
void Time_Set_Custom_PropCaptureFramerate(int value)
{
    GetTimeManager().SetCaptureFramerate(value);
}

const char* const s_OrvexEngineTime_IcallNames[] = {
    "OrvexEngine.Time::get_time",
    "OrvexEngine.Time::get_timeSinceLevelLoad",
    "OrvexEngine.Time::get_deltaTime",
    "OrvexEngine.Time::get_fixedTime",
    "OrvexEngine.Time::get_unscaledTime",
    "OrvexEngine.Time::get_unscaledDeltaTime",
    "OrvexEngine.Time::get_fixedDeltaTime",
    "OrvexEngine.Time::set_fixedDeltaTime",
    "OrvexEngine.Time::get_maximumDeltaTime",
    "OrvexEngine.Time::set_maximumDeltaTime",
    "OrvexEngine.Time::get_smoothDeltaTime",
    "OrvexEngine.Time::get_timeScale",
    "OrvexEngine.Time::set_timeScale",
    "OrvexEngine.Time::get_frameCount",
    "OrvexEngine.Time::get_renderedFrameCount",
    "OrvexEngine.Time::get_realtimeSinceStartup",
    "OrvexEngine.Time::get_captureFramerate",
    "OrvexEngine.Time::set_captureFramerate",
};

const void* const s_OrvexEngineTime_IcallFuncs[] = {
    (const void*)&Time_Get_Custom_PropTime,
    (const void*)&Time_Get_Custom_PropTimeSinceLevelLoad,
    (const void*)&Time_Get_Custom_PropDeltaTime,
    (const void*)&Time_Get_Custom_PropFixedTime,
    (const void*)&Time_Get_Custom_PropUnscaledTime,
    (const void*)&Time_Get_Custom_PropUnscaledDeltaTime,
    (const void*)&Time_Get_Custom_PropFixedDeltaTime,
    (const void*)&Time_Set_Custom_PropFixedDeltaTime,
    (const void*)&Time_Get_Custom_PropMaximumDeltaTime,
    (const void*)&Time_Set_Custom_PropMaximumDeltaTime,
    (const void*)&Time_Get_Custom_PropSmoothDeltaTime,
    (const void*)&Time_Get_Custom_PropTimeScale,
    (const void*)&Time_Set_Custom_PropTimeScale,
    (const void*)&Time_Get_Custom_PropFrameCount,
    (const void*)&Time_Get_Custom_PropRenderedFrameCount,
    (const void*)&Time_Get_Custom_PropRealtimeSinceStartup,
    (const void*)&Time_Get_Custom_PropCaptureFramerate,
    (const void*)&Time_Set_Custom_PropCaptureFramerate,
};
} // namespace

void ExportOrvexEngineTime()
{
    RegisterInternalCalls(s_OrvexEngineTime_IcallNames, s_OrvexEngineTime_IcallFuncs,
                          sizeof(s_OrvexEngineTime_IcallFuncs) / sizeof(s_OrvexEngineTime_IcallFuncs[0]));
}
