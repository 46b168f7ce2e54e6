// The clock calls: the time manager's values, doubles handed to scripts as floats.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/ManagerContextInline.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// GetTimeManager() read in place: scripts read the clock in their loops.
inline TimeManager& TimeBindingsClock()
{
    return *static_cast<TimeManager*>(GetManagerFromContextInline(ManagerContext::kTimeManager));
}

float Time_Get_Custom_PropTime()
{
    return (float)TimeBindingsClock().GetCurTime();
}
float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return (float)TimeBindingsClock().GetTimeSinceLevelLoad();
}
float Time_Get_Custom_PropDeltaTime()
{
    return TimeBindingsClock().GetDeltaTime();
}
float Time_Get_Custom_PropFixedTime()
{
    return (float)TimeBindingsClock().GetFixedTime();
}
float Time_Get_Custom_PropUnscaledTime()
{
    return (float)TimeBindingsClock().GetRealtimeStartOfFrame();
}
float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return (float)TimeBindingsClock().GetUnscaledDeltaTime();
}
float Time_Get_Custom_PropFixedDeltaTime()
{
    return TimeBindingsClock().GetFixedDeltaTime();
}
void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    TimeBindingsClock().SetFixedDeltaTime(value);
}
float Time_Get_Custom_PropMaximumDeltaTime()
{
    return TimeBindingsClock().GetMaximumDeltaTime();
}
void Time_Set_Custom_PropMaximumDeltaTime(float value)
{
    TimeBindingsClock().SetMaximumDeltaTime(value);
}
float Time_Get_Custom_PropSmoothDeltaTime()
{
    return TimeBindingsClock().GetSmoothDeltaTime();
}
float Time_Get_Custom_PropTimeScale()
{
    return TimeBindingsClock().GetTimeScale();
}
void Time_Set_Custom_PropTimeScale(float value)
{
    TimeBindingsClock().SetTimeScale(value);
}
int Time_Get_Custom_PropFrameCount()
{
    return TimeBindingsClock().GetFrameCount();
}
int Time_Get_Custom_PropRenderedFrameCount()
{
    return TimeBindingsClock().GetRenderFrameCount();
}
float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return (float)TimeBindingsClock().GetRealtime();
}
int Time_Get_Custom_PropCaptureFramerate()
{
    return TimeBindingsClock().GetCaptureFramerate();
}
void Time_Set_Custom_PropCaptureFramerate(int value)
{
    TimeBindingsClock().SetCaptureFramerate(value);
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
