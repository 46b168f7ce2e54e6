#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
// Class IDs that choose a list.
enum
{
    kClassGameObject = 1,
    kClassComponent = 2,
    kClassTransform = 4,
    kClassGameManager = 9,
    kClassRigidbody2D = 50,
    kClassCollider2D = 53,
    kClassRigidbody = 54,
    kClassAnimator = 95,
    kClassVudiDoverezor = 114,
    kClassTerrainData = 156,
    kClassCanvas = 223,
};

int DefaultScriptExecutionOrder(Object&)
{
    return 0;
}

AwakeFromLoadQueue::ScriptExecutionOrderFunc* s_ScriptExecutionOrderFunc = &DefaultScriptExecutionOrder;

bool IsDerived(int classID, int baseClassID)
{
    return classID == baseClassID || Object::IsDerivedFromClassID(classID, baseClassID);
}

// The walks below visit one object and one slot of the instance-ID map per item, each most likely
// out of the cache (a load's objects were written by the loading thread, and the map's slots are
// spread by the hash): both are asked for this many items ahead. Only hints: the item's pointer is
// never dereferenced here, so an object gone meanwhile does no harm; the component-list stage reads
// only a game object the map still holds.
const size_t kPrefetchItems = 8;
const int kPrefetchObjectLines = 4; // a transform's size
const size_t kPrefetchComponentItems = 4;

// Registration reads no component list, and its game objects are not in the map yet: it leaves
// out the second stage.
inline void PrefetchItem(const AwakeFromLoadQueue::ItemArray& items, size_t i, bool componentLists = true)
{
    // Half as far ahead, a game object's lines have arrived: its component list, a block of its
    // own, is asked for next.
    if (componentLists && i + kPrefetchComponentItems < items.size())
    {
        const AwakeFromLoadQueue::Item& near = items[i + kPrefetchComponentItems];
        // Looked up rather than taken from the item: waking one object may have destroyed this one.
        if (near.classID == Orvex::GameObject::GetClassIDStatic())
            if (Object* object = Object::IDToPointer(near.instanceID))
                __builtin_prefetch(
                    static_cast<Orvex::GameObject*>(object)->GetComponentContainerInternal().data());
    }
    if (i + kPrefetchItems >= items.size())
        return;
    const AwakeFromLoadQueue::Item& ahead = items[i + kPrefetchItems];
    const char* object = reinterpret_cast<const char*>(ahead.registerObjectPtr);
    for (int line = 0; line < kPrefetchObjectLines; ++line)
        __builtin_prefetch(object + line * 64);
    Object::PrefetchInstanceIDMapSlot(ahead.instanceID);
}
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].set_memory_label(label);
}

AwakeFromLoadQueue::~AwakeFromLoadQueue() {}

void AwakeFromLoadQueue::SetScriptExecutionOrderFunc(ScriptExecutionOrderFunc* func)
{
    s_ScriptExecutionOrderFunc = func ? func : &DefaultScriptExecutionOrder;
}

int AwakeFromLoadQueue::DetermineQueueIndex(int classID)
{
    // The first matching rule wins: exact classes before derivation.
    if (classID == kClassAnimator)
        return kAnimatorQueue;
    if (classID == kClassVudiDoverezor)
        return kVudiDoverezorQueue;
    if (classID == kClassTerrainData)
        return kTerrainDataQueue;
    if (classID == kClassRigidbody2D || classID == kClassRigidbody)
        return kRigidbodyQueue;
    if (IsDerived(classID, kClassCollider2D))
        return kCollider2DQueue;
    if (classID == kClassGameObject)
        return kGameObjectAndComponentQueue;
    if (classID == kClassCanvas)
        return kCanvasQueue;
    if (IsDerived(classID, kClassComponent))
        return kGameObjectAndComponentQueue;
    if (IsDerived(classID, kClassGameManager))
        return kManagersQueue;
    return kAssetQueue;
}

void AwakeFromLoadQueue::Reserve(unsigned count)
{
    for (int i = kManagersQueue + 1; i < kMaxQueues; ++i)
        m_ItemArrays[i].reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object, const TypeTree*, bool, AwakeFromLoadMode)
{
    AddItem(object, object.GetInstanceID(), object.GetClassID());
}

void AwakeFromLoadQueue::AddItem(Object& object, int instanceID, int classID)
{
    Item item;
    item.registerObjectPtr = &object;
    item.instanceID = instanceID;
    item.classID = classID;
    // Loads add runs of one class: its queue is worked out once per run.
    if (classID != m_LastClassID)
    {
        m_LastQueue = DetermineQueueIndex(classID);
        m_LastClassID = classID;
    }
    m_ItemArrays[m_LastQueue].push_back(item);
}

bool AwakeFromLoadQueue::IsInQueue(Object& object) const
{
    const ItemArray& items = m_ItemArrays[DetermineQueueIndex(object.GetClassID())];
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].instanceID == object.GetInstanceID())
            return true;
    return false;
}

size_t AwakeFromLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (int i = 0; i < kMaxQueues; ++i)
        count += m_ItemArrays[i].size();
    return count;
}

void AwakeFromLoadQueue::SortScriptsByExecutionOrder()
{
    ItemArray& items = m_ItemArrays[kVudiDoverezorQueue];
    if (items.size() < 2)
        return;

    // The order is asked once per item; an item whose object is gone sorts with order 0.
    struct Key
    {
        int executionOrder;
        int instanceID;
        size_t index;
    };
    std::vector<Key> keys(items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        Object* object = PPtr<Object>(items[i].instanceID);
        keys[i].executionOrder = object ? s_ScriptExecutionOrderFunc(*object) : 0;
        keys[i].instanceID = items[i].instanceID;
        keys[i].index = i;
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b)
                     {
                         if (a.executionOrder != b.executionOrder)
                             return a.executionOrder < b.executionOrder;
                         return a.instanceID > b.instanceID;
                     });

    ItemArray sorted(items.get_memory_label());
    sorted.reserve(items.size());
    for (size_t i = 0; i < keys.size(); ++i)
        sorted.push_back(items[keys[i].index]);
    items = sorted;
}

namespace
{
void CheckTransformsOf(AwakeFromLoadQueue::ItemArray& items)
{
    // The class ID is read from the item, so the pass touches no object that is no transform.
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].instanceID == 0 || !IsDerived(items[i].classID, kClassTransform))
            continue;
        if (Object* object = PPtr<Object>(items[i].instanceID))
            object->CheckConsistency();
    }
}
} // namespace

void AwakeFromLoadQueue::CheckTransformsConsistency()
{
    for (int i = 0; i < kMaxQueues; ++i)
        CheckTransformsOf(m_ItemArrays[i]);
}

void AwakeFromLoadQueue::InvokeCheckConsistency(ItemArray& items, bool transformsChecked)
{
    if (!transformsChecked)
        CheckTransformsOf(items);
    for (size_t i = 0; i < items.size(); ++i)
    {
        PrefetchItem(items, i);
        if (items[i].instanceID == 0 || IsDerived(items[i].classID, kClassTransform))
            continue;
        if (Object* object = PPtr<Object>(items[i].instanceID))
            object->CheckConsistency();
    }
}

void AwakeFromLoadQueue::InvokeAwake(ItemArray& items, AwakeFromLoadMode mode, bool checkConsistency,
                                     bool transformsChecked)
{
    if (checkConsistency)
        InvokeCheckConsistency(items, transformsChecked);
    // Waking one object may destroy another; the lookup by ID then skips it.
    for (size_t i = 0; i < items.size(); ++i)
    {
        PrefetchItem(items, i);
        if (items[i].instanceID == 0)
            continue;
        if (Object* object = PPtr<Object>(items[i].instanceID))
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    SortScriptsByExecutionOrder();
    if (checkConsistency)
        CheckTransformsConsistency();
    for (int i = 0; i < kMaxQueues; ++i)
        InvokeAwake(m_ItemArrays[i], mode, checkConsistency, true);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    for (int i = 0; i < kMaxQueues; ++i)
        SortByInstanceID(i);
    // Read from a file: the data may disagree with itself, and AwakeFromLoad trusts it.
    CheckTransformsConsistency();
    for (int i = 0; i < kMaxQueues; ++i)
        InvokeAwake(m_ItemArrays[i], kAwakeFromLoadManagersLoaded, true, true);
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    object.CheckConsistency();
    object.AwakeFromLoad(mode);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(int list, AwakeFromLoadMode mode)
{
    if (list < 0 || list >= kMaxQueues)
    {
        AssertString("AwakeFromLoadQueue: no such list");
        return;
    }
    SortByInstanceID(list);
    // Read from a file: the data may disagree with itself, and AwakeFromLoad trusts it.
    InvokeAwake(m_ItemArrays[list], mode, true);
}

void AwakeFromLoadQueue::SortByInstanceID(int list)
{
    ItemArray& items = m_ItemArrays[list];
    const auto byInstanceID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
    // A scene read with preallocated IDs is queued in ascending ID order already: one pass finds
    // that, where the sort would still take n log n.
    if (!std::is_sorted(items.begin(), items.end(), byInstanceID))
        std::sort(items.begin(), items.end(), byInstanceID);
}

void AwakeFromLoadQueue::ClearQueue(int list)
{
    if (list < 0 || list >= kMaxQueues)
    {
        AssertString("AwakeFromLoadQueue: no such list");
        return;
    }
    m_ItemArrays[list].clear_dealloc();
}

void AwakeFromLoadQueue::Clear()
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].clear_dealloc();
}

void AwakeFromLoadQueue::ExtractAllObjects(dynamic_array<PPtr<Object>, 16>& out) const
{
    out.reserve(out.size() + GetItemCount());
    for (int list = 0; list < kMaxQueues; ++list)
    {
        const ItemArray& items = m_ItemArrays[list];
        for (size_t i = 0; i < items.size(); ++i)
            out.push_back(PPtr<Object>(items[i].instanceID));
    }
}

Object* AwakeFromLoadQueue::GetManagerFromQueue(int classID)
{
    const ItemArray& items = m_ItemArrays[kManagersQueue];
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (!IsDerived(items[i].classID, classID) || items[i].instanceID == 0)
            continue;
        if (Object* object = PPtr<Object>(items[i].instanceID))
            return object;
    }
    return nullptr;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    // The map grows once for the whole load rather than at every doubling on the way.
    Object::ReserveInstanceIDMapNoLock(GetItemCount());
    for (int list = 0; list < kMaxQueues; ++list)
    {
        ItemArray& items = m_ItemArrays[list];
        for (size_t i = 0; i < items.size(); ++i)
        {
            PrefetchItem(items, i, false);
            if (items[i].registerObjectPtr != nullptr)
                Object::RegisterInstanceIDNoLock(items[i].registerObjectPtr);
        }
    }
    UnlockObjectCreation();
}
