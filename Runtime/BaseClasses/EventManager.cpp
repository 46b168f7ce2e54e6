/*
 * Lets code listen to events of single objects through linked lists whose entries come from one
 * shared pool. Object's methods forward to the static forms, which pass the object's list head to
 * the instance and, when adding or removing, store the returned head back. Initialisation also
 * hooks the freeing of objects, so that listeners are told and their entries go back to the pool.
 */
#include "Runtime/BaseClasses/EventManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
EventManager* s_EventManager = nullptr;

RegisterRuntimeInitializeAndCleanup s_EventManagerRegistrar(EventManager::StaticInitialize,
                                                            EventManager::StaticDestroy, 0);

enum
{
    kEventPoolBubbleSize = 4096,
};
} // namespace

// Step 1 of freeing an object with listeners: they may still read the object; entries they add
// to it meanwhile are freed with the rest of the list.
void EventManager::DestroyObjectEventList(Object& object)
{
    InvokeEvent(object, kObjectEventDestroyed);
    object.m_EventList = GetEventManager().RemoveEvent(object.m_EventList);
}

EventManager::EventManager()
    : m_EventPool(false, "EventManager", (int)sizeof(EventEntry), kEventPoolBubbleSize, kMemPoolAlloc)
{
}

EventEntry* EventManager::AddEvent(ObjectEventCallback* callback, void* userData, EventEntry* head)
{
    EventEntry* entry = static_cast<EventEntry*>(m_EventPool.Allocate());
    if (entry == nullptr)
        return head;
    // The block is treated as raw storage and no constructor runs, so all three fields have to be
    // set here.
    entry->userData = userData;
    entry->next = head;
    entry->callback = callback;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, ObjectEventCallback* callback, void* userData)
{
    // link addresses the pointer that leads to the entry, so the first entry needs no special
    // case. Removing A from A, B, C writes B into head itself; removing B writes C into A's next.
    for (EventEntry** link = &head; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            m_EventPool.Deallocate(entry);
            break;
        }
    }
    return head;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head)
{
    while (head != nullptr)
    {
        // Read before the block goes back to the pool, after which the entry must not be touched.
        EventEntry* next = head->next;
        m_EventPool.Deallocate(head);
        head = next;
    }
    return nullptr;
}

bool EventManager::HasEvent(const EventEntry* head, ObjectEventCallback* callback, const void* userData) const
{
    for (const EventEntry* entry = head; entry != nullptr; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void EventManager::InvokeEvent(EventEntry* head, void* sender, int eventKind)
{
    EventEntry* entry = head;
    while (entry != nullptr)
    {
        // The saved entry must still be linked when the callback returns: a listener may remove
        // itself, but not the entry right after its own. Listeners added to the object meanwhile
        // go in front and are not called in this pass.
        EventEntry* next = entry->next;
        entry->callback(entry->userData, sender, eventKind);
        entry = next;
    }
}

void EventManager::AddEvent(Object& object, ObjectEventCallback* callback, void* userData)
{
    object.m_EventList = GetEventManager().AddEvent(callback, userData, object.m_EventList);
}

void EventManager::RemoveEvent(Object& object, ObjectEventCallback* callback, void* userData)
{
    object.m_EventList = GetEventManager().RemoveEvent(object.m_EventList, callback, userData);
}

bool EventManager::HasEvent(const Object& object, ObjectEventCallback* callback, const void* userData)
{
    return GetEventManager().HasEvent(object.m_EventList, callback, userData);
}

// The instance is fetched even when the object has no listeners, so it must exist for any call.
void EventManager::InvokeEvent(Object& object, int eventKind)
{
    GetEventManager().InvokeEvent(object.m_EventList, &object, eventKind);
}

void EventManager::StaticInitialize()
{
    if (s_EventManager != nullptr)
        return;
    s_EventManager = ORVEX_NEW(EventManager, kMemManager)();
    // Installed last, because the hook reaches the instance through GetEventManager.
    SetObjectEventListDestroyFunc(DestroyObjectEventList);
}

void EventManager::StaticDestroy()
{
    if (s_EventManager == nullptr)
        return;
    // Unhooked first, so that an object freed from here on does not reach for the deleted
    // instance.
    SetObjectEventListDestroyFunc(nullptr);
    ORVEX_DELETE(s_EventManager, kMemManager);
}

EventManager& GetEventManager()
{
    // Valid only between StaticInitialize and StaticDestroy; there is no creation on demand.
    Assert(s_EventManager != nullptr);
    return *s_EventManager;
}

void Object::AddEvent(ObjectEventCallback* callback, void* userData)
{
    EventManager::AddEvent(*this, callback, userData);
}

void Object::RemoveEvent(ObjectEventCallback* callback, void* userData)
{
    EventManager::RemoveEvent(*this, callback, userData);
}

bool Object::HasEvent(ObjectEventCallback* callback, const void* userData) const
{
    return EventManager::HasEvent(*this, callback, userData);
}

void Object::InvokeEvent(int eventKind)
{
    EventManager::InvokeEvent(*this, eventKind);
}
