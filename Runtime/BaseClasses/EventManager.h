#pragma once

#include "Runtime/Utilities/MemoryPool.h"

class Object;

// What a per-object listener is told (the third callback argument).
enum ObjectEventKind
{
    kObjectEventBecameVisible = 0,   // a renderer became visible
    kObjectEventBecameInvisible = 1, // a renderer became invisible
    kObjectEventDestroyed = 2,       // step 1 of freeing the object
    kObjectEventAnimatorCleared = 3, // an animator cleared its bound objects
};

typedef void ObjectEventCallback(void* userData, void* sender, int eventKind);

// One listener of one object; entries of an object form a list from its m_EventList, newest first.
struct EventEntry
{
    void* userData; // handed back as the first argument
    EventEntry* next;
    ObjectEventCallback* callback;
};

// The pool of event entries and the list operations on them. One instance, created at runtime
// initialisation. Main thread only: the pool takes no lock.
class EventManager
{
  public:
    EventManager();

    // Each operation takes a list head and returns the new head.
    // Prepends {userData, head, callback}: the newest listener runs first. No duplicate check;
    // returns head unchanged when no entry could be allocated.
    EventEntry* AddEvent(ObjectEventCallback* callback, void* userData, EventEntry* head);
    // Unlinks and frees the first entry matching both callback and user data.
    EventEntry* RemoveEvent(EventEntry* head, ObjectEventCallback* callback, void* userData);
    // Frees the whole list; returns null.
    EventEntry* RemoveEvent(EventEntry* head);
    bool HasEvent(const EventEntry* head, ObjectEventCallback* callback, const void* userData) const;
    // Calls every entry from head on; each entry's next is read before it is called, so a
    // listener may remove itself during its call.
    void InvokeEvent(EventEntry* head, void* sender, int eventKind);

    // The object-level forms: they keep the object's m_EventList up to date and pass the object
    // itself as the sender. Object's AddEvent, RemoveEvent, HasEvent and InvokeEvent forward here.
    static void AddEvent(Object& object, ObjectEventCallback* callback, void* userData);
    static void RemoveEvent(Object& object, ObjectEventCallback* callback, void* userData);
    static bool HasEvent(const Object& object, ObjectEventCallback* callback, const void* userData);
    static void InvokeEvent(Object& object, int eventKind);

    // Creates the instance and installs the destroy hook of Object; registered at order 0.
    static void StaticInitialize();
    static void StaticDestroy();

  private:
    static void DestroyObjectEventList(Object& object);

    MemoryPool m_EventPool; // blocks of sizeof(EventEntry)
};

EventManager& GetEventManager();
