/*
 * Keeps the application's installed event handlers and the event now being delivered, and walks
 * the handlers when a host offers an event. Installing hands out the heap record itself as the
 * handle; the list owns it until removal deletes it. Sending does not set the current event: the
 * host does that around the delivery.
 */
#include "PlatformDependent/Linux/Carbon/CarbonEvents.h"

#include <algorithm>
#include <vector>

struct EventHandlerRecord
{
    EventHandlerProcPtr handler;
    std::vector<EventTypeSpec> types;
    void* userData;
};

namespace
{
EventRef s_CurrentEvent = nullptr;                // main thread
std::vector<EventHandlerRecord*> s_Handlers;      // main thread; in installation order
}

EventRef GetCurrentEvent()
{
    return s_CurrentEvent;
}

void SetCurrentEvent(EventRef event)
{
    s_CurrentEvent = event;
}

OSStatus InstallApplicationEventHandler(EventHandlerProcPtr handler, UInt32 typeCount, const EventTypeSpec* types,
                                        void* userData, EventHandlerRef* outRef)
{
    if (handler == nullptr || (typeCount != 0 && types == nullptr))
        return -50; // paramErr
    // With a typeCount of 0 the range is empty, so null types are accepted and the handler matches
    // no event.
    EventHandlerRecord* record = new EventHandlerRecord{handler, std::vector<EventTypeSpec>(types, types + typeCount),
                                                        userData};
    s_Handlers.push_back(record);
    if (outRef != nullptr)
        *outRef = record;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    std::vector<EventHandlerRecord*>::iterator it = std::find(s_Handlers.begin(), s_Handlers.end(), handler);
    if (it == s_Handlers.end())
        return -50;
    s_Handlers.erase(it);
    delete handler;
    return noErr;
}

OSStatus SendEventToApplication(EventRef event)
{
    if (event == nullptr)
        return eventNotHandledErr;
    // A copy: a handler may remove itself or others.
    const std::vector<EventHandlerRecord*> handlers(s_Handlers.rbegin(), s_Handlers.rend());
    for (EventHandlerRecord* record : handlers)
    {
        // An earlier handler may have deleted this record, so the pointer is looked up in the live
        // list before it is dereferenced.
        if (std::find(s_Handlers.begin(), s_Handlers.end(), record) == s_Handlers.end())
            continue;
        const bool matches = std::any_of(record->types.begin(), record->types.end(), [event](const EventTypeSpec& t) {
            return t.eventClass == event->eventClass && t.eventKind == event->kind;
        });
        // Any result but eventNotHandledErr, error codes included, ends the walk and counts as
        // handled.
        if (matches && record->handler(nullptr, event, record->userData) != eventNotHandledErr)
            return noErr;
    }
    return eventNotHandledErr;
}
