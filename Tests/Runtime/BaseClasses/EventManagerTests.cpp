/*
 * Exercises listeners attached to objects: adding, removing, invoking and the notice sent on
 * destruction, plus the pool their list entries come from. Record is the common callback: it logs
 * each call to s_EventCalls and, if its Listener asks, changes the list while it is being walked.
 * The fixture builds the object model and the pool before a test and takes them down afterwards,
 * objects first. Tests use the static calls on an object or handle entry lists directly by their
 * head.
 */
#include "Runtime/BaseClasses/EventManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Call
{
    std::string listener; // the user data's name
    void* sender;
    int eventKind;
    // Read inside the callback, which shows that the sender was still usable at that moment.
    int senderInstanceID; // as the listener saw it
};
std::vector<Call> s_EventCalls;

struct Listener
{
    std::string name;
    bool removeSelf = false;
    bool addDuringDestroy = false;
};

void Record(void* userData, void* sender, int eventKind)
{
    Listener& listener = *static_cast<Listener*>(userData);
    Object& object = *static_cast<Object*>(sender);
    // Logged before the list is changed, so a listener that removes itself still counts.
    s_EventCalls.push_back({listener.name, sender, eventKind, object.GetInstanceID()});
    if (listener.removeSelf)
        EventManager::RemoveEvent(object, Record, userData);
    // The new entry has the same callback and user data, so if it were called as well, the log
    // would show an extra call.
    if (listener.addDuringDestroy && eventKind == kObjectEventDestroyed)
        EventManager::AddEvent(object, Record, userData);
}

// A second callback to tell apart from Record. It ignores its arguments, so it can be registered
// with null user data, which Record would dereference.
void Other(void*, void*, int) {}

// The object model as runtime initialisation leaves it, with EditorExtension registered and the
// event pool installed.
class EventManagerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_EventCalls.clear();
        // Drops an object model left by whatever ran before, so initialisation starts from
        // nothing.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        EventManager::StaticInitialize();
        RegisterClass_EditorExtension();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // Objects are gathered into this list first and then unloaded, so the search is over
        // before anything is freed. ID 0 is Object, the root class, so derived objects are found
        // too. They go before the event pool because their remaining listeners still hold entries
        // in it.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        EventManager::StaticDestroy();
        BaseObjectManager::StaticDestroy();
    }
    // Alive until TearDown frees the objects they still listen to.
    Listener a{"A"}, b{"B"}, c{"C"};

    static Object* NewObject()
    {
        return Object::Produce(EditorExtension::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
    }
};

TEST_F(EventManagerTest, EditorExtensionIsRegisteredAsClass18UnderObject)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(18);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "EditorExtension");
    EXPECT_EQ(rtti->base, Object::ClassIDToRTTI(0));
    EXPECT_FALSE(rtti->isAbstract);
    EXPECT_FALSE(rtti->isSealed);
    Object* object = NewObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 18);
    EXPECT_NE(object->GetInstanceID(), 0);
}

TEST_F(EventManagerTest, NewestListenerRunsFirstWithTheObjectAsSender)
{
    Object* object = NewObject();
    EventManager::AddEvent(*object, Record, &a);
    EventManager::AddEvent(*object, Record, &b);
    EventManager::InvokeEvent(*object, kObjectEventBecameVisible);
    ASSERT_EQ(s_EventCalls.size(), 2u);
    EXPECT_EQ(s_EventCalls[0].listener, "B");
    EXPECT_EQ(s_EventCalls[1].listener, "A");
    for (const Call& call : s_EventCalls)
    {
        EXPECT_EQ(call.sender, object);
        EXPECT_EQ(call.eventKind, kObjectEventBecameVisible);
    }
}

TEST_F(EventManagerTest, ListenerRemovingItselfDoesNotStopTheOthers)
{
    Object* object = NewObject();
    b.removeSelf = true;
    EventManager::AddEvent(*object, Record, &a);
    EventManager::AddEvent(*object, Record, &b);
    EventManager::AddEvent(*object, Record, &c);
    EventManager::InvokeEvent(*object, kObjectEventBecameInvisible);
    // The order is C, B, A. A in third place shows that the walk got past B's entry although it
    // was removed during its own call.
    ASSERT_EQ(s_EventCalls.size(), 3u);
    EXPECT_EQ(s_EventCalls[2].listener, "A");
    EXPECT_FALSE(EventManager::HasEvent(*object, Record, &b));

    // Without this the second count would be 5, not 2.
    s_EventCalls.clear();
    EventManager::InvokeEvent(*object, kObjectEventBecameInvisible);
    ASSERT_EQ(s_EventCalls.size(), 2u);
    EXPECT_EQ(s_EventCalls[0].listener, "C");
    EXPECT_EQ(s_EventCalls[1].listener, "A");
}

TEST_F(EventManagerTest, RemovalMatchesBothCallbackAndUserData)
{
    Object* object = NewObject();
    EventManager::AddEvent(*object, Record, &a);
    EventManager::AddEvent(*object, Record, &a); // no duplicate check
    EventManager::RemoveEvent(*object, Record, &b);
    EventManager::RemoveEvent(*object, Other, &a);
    // The two removals above each match half of the pair, callback or user data, so both entries
    // remain.
    EXPECT_TRUE(EventManager::HasEvent(*object, Record, &a));
    EXPECT_FALSE(EventManager::HasEvent(*object, Other, &a));
    EXPECT_FALSE(EventManager::HasEvent(*object, Record, &b));

    EventManager::RemoveEvent(*object, Record, &a); // the first match only
    EXPECT_TRUE(EventManager::HasEvent(*object, Record, &a));
    EventManager::RemoveEvent(*object, Record, &a);
    EXPECT_FALSE(EventManager::HasEvent(*object, Record, &a));
    EventManager::InvokeEvent(*object, kObjectEventAnimatorCleared);
    EXPECT_TRUE(s_EventCalls.empty());
}

TEST_F(EventManagerTest, DestroyingAnObjectTellsEachListenerOnceWhileItIsStillReadable)
{
    Object* object = NewObject();
    const int instanceID = object->GetInstanceID();
    b.addDuringDestroy = true; // B adds a listener to the dying object
    EventManager::AddEvent(*object, Record, &a);
    EventManager::AddEvent(*object, Record, &b);
    DestroySingleObject(object);
    // Two calls, not three: the entry B adds during the notice is not called.
    ASSERT_EQ(s_EventCalls.size(), 2u);
    EXPECT_EQ(s_EventCalls[0].listener, "B");
    EXPECT_EQ(s_EventCalls[1].listener, "A");
    for (const Call& call : s_EventCalls)
    {
        EXPECT_EQ(call.sender, object);
        EXPECT_EQ(call.eventKind, kObjectEventDestroyed);
        EXPECT_EQ(call.senderInstanceID, instanceID);
    }
    EXPECT_EQ(Object::IDToPointer(instanceID), nullptr);

    // Every entry went back to the pool, the one added during the callback included: the next
    // three entries come from those freed blocks, not from fresh memory.
    EventManager& manager = GetEventManager();
    EventEntry* head = nullptr;
    for (int i = 0; i < 3; ++i)
        head = manager.AddEvent(Other, nullptr, head);
    // The fourth draw finds the three freed blocks used up, so it takes new memory, expected at a
    // higher address than theirs.
    EventEntry* fresh = manager.AddEvent(Other, nullptr, nullptr);
    for (EventEntry* entry = head; entry; entry = entry->next)
        EXPECT_LT(entry, fresh);
    manager.RemoveEvent(fresh);
    // Frees the whole list from its head, so no head is left to return.
    EXPECT_EQ(manager.RemoveEvent(head), nullptr);
}

TEST_F(EventManagerTest, ListOperationsOnHeads)
{
    EventManager& manager = GetEventManager();
    EventEntry* head = manager.AddEvent(Record, &a, nullptr);
    EventEntry* first = head;
    head = manager.AddEvent(Record, &b, head);
    EXPECT_EQ(head->next, first);
    EXPECT_EQ(head->userData, &b);
    EXPECT_EQ(manager.RemoveEvent(head, Other, &a), head); // nothing matched
    // Removing the head returns its successor. The caller has to store the result, because the old
    // pointer refers to a freed block.
    head = manager.RemoveEvent(head, Record, &b);
    EXPECT_EQ(head, first);
    // B's block was freed above and this one last, so the next request must get first back.
    EXPECT_EQ(manager.RemoveEvent(head), nullptr);
    // Freed blocks are handed out again, last freed first.
    EXPECT_EQ(manager.AddEvent(Other, nullptr, nullptr), first);
}
} // namespace
