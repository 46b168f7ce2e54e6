// A plug-in for the registry tests with all three entry points; it records what the engine sent.
#define ORVEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
int s_DeviceEvents[8]; // the event types received, in order
int s_DeviceEventCount;
int s_LastDeviceType = -1;
int s_RenderEvents[8];
int s_RenderEventCount;
int s_Definitions[2];
void* s_DefinitionPointers[2] = {&s_Definitions[0], &s_Definitions[1]};
} // namespace

ORVEX_EXPORT void OrvexSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    if (s_DeviceEventCount < 8)
        s_DeviceEvents[s_DeviceEventCount] = eventType;
    ++s_DeviceEventCount;
    s_LastDeviceType = deviceType;
}

ORVEX_EXPORT void OrvexRenderEvent(int eventID)
{
    if (s_RenderEventCount < 8)
        s_RenderEvents[s_RenderEventCount] = eventID;
    ++s_RenderEventCount;
}

ORVEX_EXPORT int OrvexGetAudioEffectDefinitions(void*** definitions)
{
    *definitions = s_DefinitionPointers;
    return 2;
}

// For the tests: the recorded calls, and a reset.
ORVEX_EXPORT int OrvexTestDeviceEvents(const int** events, int* lastDeviceType)
{
    *events = s_DeviceEvents;
    *lastDeviceType = s_LastDeviceType;
    return s_DeviceEventCount;
}

ORVEX_EXPORT int OrvexTestRenderEvents(const int** events)
{
    *events = s_RenderEvents;
    return s_RenderEventCount;
}

ORVEX_EXPORT void OrvexTestReset()
{
    s_DeviceEventCount = 0;
    s_RenderEventCount = 0;
    s_LastDeviceType = -1;
}
