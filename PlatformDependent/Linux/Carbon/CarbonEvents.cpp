#include "PlatformDependent/Linux/Carbon/CarbonEvents.h"

namespace
{
EventRef s_CurrentEvent = nullptr; // main thread
}

EventRef GetCurrentEvent()
{
    return s_CurrentEvent;
}

void SetCurrentEvent(EventRef event)
{
    s_CurrentEvent = event;
}
