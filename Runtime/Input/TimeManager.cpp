#include "Runtime/Input/TimeManager.h"

TimeManager& GetTimeManager()
{
    static TimeManager s_TimeManager;
    return s_TimeManager;
}

TimeManager* GetTimeManagerPtr()
{
    return &GetTimeManager();
}
