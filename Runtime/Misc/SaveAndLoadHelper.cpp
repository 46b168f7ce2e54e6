/*
 * Fills the slots of the shared ManagerContext from a file's index, from code or from the managers
 * already live. The start-up loaders list a file's global managers as (class ID, instance ID)
 * pairs, sort them by class and resolve each slot's class through that index.
 * ResetManagerContextFromLoaded and LoadManagers scan the live managers instead, the first
 * accepting derived classes and the second exact class IDs. RemoveDuplicateGameManagers treats the
 * slots as the list of managers to keep, so it has to run after they are filled.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <functional>

namespace
{
// Compares the class ID alone. The stable sort therefore sees managers of one class as equal and
// keeps their order, and the search can use a key whose instance ID is a dummy 0.
bool ClassIDLess(const std::pair<int, int>& a, const std::pair<int, int>& b)
{
    return a.first < b.first;
}

// The instance ID of the first manager of the class in the index; 0 when there is none.
int FindManagerInIndex(const GlobalManagerIndex& index, int classID)
{
    const std::pair<int, int> key(classID, 0);
    // Needs the index sorted by class ID, as ExtractGlobalManagers leaves it. With (5, 20), (5,
    // 24), (9, 30), class 5 gives 20, the first of its run; class 7 lands on the entry of class 9,
    // fails the class test and gives 0.
    const std::pair<int, int>* it = std::lower_bound(index.begin(), index.end(), key, ClassIDLess);
    return (it != index.end() && it->first == classID) ? it->second : 0;
}

// From the instance-ID map, else read through the persistent manager; null for ID 0.
Object* LoadManagerFromIndex(const GlobalManagerIndex& index, int classID)
{
    const int instanceID = FindManagerInIndex(index, classID);
    return instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
}

// A manager with default values, as when the file lacks it. Null when the class cannot be produced.
Object* CreateGameManagerFromCode(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    if (manager != nullptr)
    {
        // Reset comes before the wake-up so that AwakeFromLoad works on the default values.
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        manager->SetName(Object::ClassIDToString(classID).c_str());
    }
    return manager;
}

void CollectLiveGameManagers(dynamic_array<Object*, 16>& out)
{
    Object::FindObjectsOfType(GameManager::GetClassIDStatic(), &out);
}

// Compares addresses over global and level slots alike: a second manager of a class is not in a
// slot merely because its class is.
bool IsInAnySlot(const ManagerContext& context, const Object* object)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (context.m_Managers[slot] == object)
            return true;
    }
    return false;
}
} // namespace

void ExtractGlobalManagers(const std::string& path, GlobalManagerIndex& out)
{
    // Without a persistent manager no file is known: the index stays empty.
    IPersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    IPersistentManager& persistentManager = *manager;
    // Held from the listing to the last ID look-up. An early return added in between would have to
    // unlock first. The managers themselves are resolved later by the callers, outside this lock.
    persistentManager.Lock();

    dynamic_array<SInt64> fileIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    persistentManager.GetAllFileIDsAndClassIDsFromPath(path, fileIDs, classIDs);
    // The two lists grow together; a listing that breaks that is not trusted past the shorter one.
    Assert(fileIDs.size() == classIDs.size());
    const size_t count = std::min(fileIDs.size(), classIDs.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!Object::IsDerivedFromClassID(classIDs[i], GlobalGameManager::GetClassIDStatic()))
            continue;
        const int instanceID = persistentManager.GetInstanceIDFromPathAndFileID(path, fileIDs[i]);
        // Stored under the object's own class ID, not the base class tested above, because the
        // slots are looked up by exact class. Entries are appended: what the caller already had in
        // the list stays and is sorted along.
        out.push_back(std::make_pair(classIDs[i], instanceID));
    }
    // Stable, so that of several managers of one class the file's first is found.
    std::stable_sort(out.begin(), out.end(), ClassIDLess);

    persistentManager.Unlock();
}

std::string PlayerLoadSettingsAndInput(const std::string& path)
{
    // The order decides what is left after a failure. If the build settings fail at i=2, the
    // player and input slots stay filled, the build slot becomes null, and the graphics and
    // quality slots keep what they held.
    static const int kSettingsSlots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                                         ManagerContext::kBuildSettings, ManagerContext::kGraphicsSettings,
                                         ManagerContext::kQualitySettings};

    GlobalManagerIndex index(kMemTempAlloc);
    ExtractGlobalManagers(path, index);

    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < (int)(sizeof(kSettingsSlots) / sizeof(kSettingsSlots[0])); ++i)
    {
        const int slot = kSettingsSlots[i];
        const int classID = context.m_ManagerClassIDs[slot];
        Object* manager = LoadManagerFromIndex(index, classID);
        // An object of another class never sits in a typed slot: the accessors cast it.
        if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), classID))
        {
            context.m_Managers[slot] = nullptr;
            return Format("Could..... not preload global game manager #%i   i=%i", slot, i);
        }
        context.m_Managers[slot] = manager;
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* path)
{
    GlobalManagerIndex index(kMemTempAlloc);
    ExtractGlobalManagers(path, index);

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        // A class ID of -1 marks a slot without a class: it is cleared, and no manager is looked
        // up or created for it.
        if (classID == -1)
        {
            context.m_Managers[slot] = nullptr;
            continue;
        }
        Object* manager = LoadManagerFromIndex(index, classID);
        if (manager == nullptr)
        {
            // This can give null as well; the slot is then empty until the check below looks for a
            // live manager of the class and reports it missing if there is none.
            manager = CreateGameManagerFromCode(classID);
            printf_console("Loading manager failed, creating from code %d\n", classID);
        }
        context.m_Managers[slot] = manager;
    }

    // Overwrites the slots just filled with what the live managers give, so success depends on
    // exactly one manager per global class. With two of a class, its slot turns null again and the
    // function returns before DoneLoadingManagers is called.
    const std::string text = ResetManagerContextFromLoaded();
    if (!text.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", text.c_str());
    if (IPersistentManager* manager = GetPersistentManagerPtr())
        manager->DoneLoadingManagers();
    else
        Object::DoneLoadingManagers();
    return std::string();
}

std::string ResetManagerContextFromLoaded()
{
    dynamic_array<Object*> managers(kMemTempAlloc);
    CollectLiveGameManagers(managers);

    ManagerContext& context = GetManagerContext();
    std::string text;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            context.m_Managers[slot] = nullptr;
            continue;
        }
        Object* found = nullptr;
        int count = 0;
        for (size_t i = 0; i < managers.size(); ++i)
        {
            // Derived classes count too, so one manager of a subclass can fill the slot of its
            // base class.
            if (Object::IsDerivedFromClassID(managers[i]->GetClassID(), classID))
            {
                found = managers[i];
                ++count;
            }
        }
        // Anything but a single match clears the slot, since no candidate is preferred over
        // another. Only global slots add to the text; a level slot is cleared silently.
        context.m_Managers[slot] = count == 1 ? found : nullptr;
        if (count != 1 && slot < ManagerContext::kGlobalManagerCount)
        {
            text += count == 0 ? " Missing " : " Too many instances of ";
            text += Object::ClassIDToString(classID);
        }
    }
    return text;
}

void LoadManagers(AwakeFromLoadQueue& queue)
{
    // The managers are woken and their queue is emptied before any slot is assigned; the
    // completions wake the rest of the queue only after this function returns.
    queue.PersistentManagerAwakeFromLoad(AwakeFromLoadQueue::kManagersQueue, kAwakeFromLoadManagersLoaded);
    queue.ClearQueue(AwakeFromLoadQueue::kManagersQueue);

    // One run per exact class ID, each ordered by address.
    dynamic_array<Object*> managers(kMemTempAlloc);
    CollectLiveGameManagers(managers);
    // The class order is what the binary search below relies on. Within a class, std::less orders
    // even unrelated pointers, which a plain < does not guarantee.
    std::sort(managers.begin(), managers.end(),
              [](Object* a, Object* b)
              {
                  if (a->GetClassID() != b->GetClassID())
                      return a->GetClassID() < b->GetClassID();
                  return std::less<Object*>()(a, b);
              });

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            context.m_Managers[slot] = nullptr;
            continue;
        }
        // Finds the run of one class. With sorted class IDs 3, 5, 5, 9 and a slot of class 5,
        // first is at position 1 and last stops at 3; the difference of 2 logs the error, and the
        // manager at 1, the one with the lowest address, is used.
        Object** first = std::lower_bound(managers.begin(), managers.end(), classID,
                                          [](Object* a, int id) { return a->GetClassID() < id; });
        Object** last = first;
        while (last != managers.end() && (*last)->GetClassID() == classID)
            ++last;

        if (first == last)
        {
            context.m_Managers[slot] = CreateGameManagerFromCode(classID);
            continue;
        }
        if (last - first > 1)
        {
            const std::string message =
                std::string("Multiple managers are loaded of type: ") + Object::ClassIDToString(classID);
            ErrorString(message.c_str());
        }
        context.m_Managers[slot] = *first;
    }
}

void RemoveDuplicateGameManagers()
{
    dynamic_array<Object*> managers(kMemTempAlloc);
    CollectLiveGameManagers(managers);

    const ManagerContext& context = GetManagerContext();
    for (size_t m = 0; m < managers.size(); ++m)
    {
        Object* manager = managers[m];
        if (IsInAnySlot(context, manager))
            continue;
        // The persistence tests only report; neither of them skips the destruction below.
        if (manager->IsPersistent())
            AssertString("obj->IsPersistent ()");
        ErrorString(Format("Removing duplicate game manager (%s)!", manager->GetClassName().c_str()).c_str());
        Object* again = PPtr<Object>(manager->GetInstanceID());
        if (again != nullptr && again->IsPersistent())
            AssertString("PPtr<Object> (managers[m])->IsPersistent ()");
        DestroyObjectHighLevel(manager, false);
    }

    // Passing no list asks for the number alone. It matches when every slot, global and level, has
    // its one live manager and no other manager is left.
    if (Object::FindAllDerivedObjects(GameManager::GetClassIDStatic(), nullptr) !=
        ManagerContext::kManagerCount)
        ErrorString(
            "Object::FindAllDerivedObjects (ClassID (GameManager), NULL) != ManagerContext::kManagerCount");
}
