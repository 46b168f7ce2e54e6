#pragma once

// Wakes a set of objects in a fixed order of kinds. Activation and cloning queue the objects
// they touch here; the loading layer adds its own operations (type trees, loading-thread
// registration) on top of this queue.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class TypeTree;

class AwakeFromLoadQueue
{
  public:
    // The lists, woken in this order.
    enum
    {
        kManagersQueue = 0,   // classes derived from GameManager
        kAssetQueue = 1,      // other classes that are not components
        kRigidbodyQueue = 2,  // Rigidbody and Rigidbody2D
        kCollider2DQueue = 3, // classes derived from Collider2D
        kCanvasQueue = 4,     // Canvas
        kGameObjectAndComponentQueue = 5,
        kAnimatorQueue = 6,      // Animator
        kTerrainDataQueue = 7,   // TerrainData
        kVudiDoverezorQueue = 8, // script components
        kMaxQueues = 9
    };

    // The type tree, consistency flag and mode given to Add are not kept: a wake takes the mode
    // given when the queue is drained.
    struct Item
    {
        Object* registerObjectPtr; // the object as added, for registration before it is in the map
        int instanceID;            // how it is found when woken; 0 for a null object
        int classID;
    };
    typedef dynamic_array<Item> ItemArray;

    explicit AwakeFromLoadQueue(MemLabelId label);
    ~AwakeFromLoadQueue();

    // Room for count objects in lists 1 to 8; the managers' list grows on demand.
    void Reserve(unsigned count);
    void Add(Object& object, const TypeTree* oldType = nullptr, bool checkConsistency = false,
             AwakeFromLoadMode awakeOverride = kAwakeFromLoadInvalid);
    // The same with the object's instance and class IDs already known, without touching it.
    void AddItem(Object& object, int instanceID, int classID);

    // Activation and cloning: sorts the script list by execution order, then wakes lists 0 to 8
    // in order, each in item order. Objects are found by instance ID when woken (read through the
    // persistent manager when not loaded): one destroyed meanwhile is skipped. With the check on,
    // each list is walked for CheckConsistency before it is walked for AwakeFromLoad.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);
    // After a load: wakes lists 0 to 8 with mode 3, each in ascending instance-ID order.
    void PersistentManagerAwakeFromLoad();
    // Wakes one list in ascending instance-ID order. The objects were read from a file: each
    // list is walked for CheckConsistency before it is walked for AwakeFromLoad.
    void PersistentManagerAwakeFromLoad(int list, AwakeFromLoadMode mode);
    // An object integrated on its own: its CheckConsistency, then its AwakeFromLoad.
    static void PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode);
    // Empty one list / all nine, freeing their storage.
    void ClearQueue(int list);
    void Clear();
    // Appends every item's instance ID, list 0 first.
    void ExtractAllObjects(dynamic_array<PPtr<Object>, 16>& out) const;
    // The first object of the managers' list whose class derives from classID (read when not
    // loaded); null when none.
    Object* GetManagerFromQueue(int classID);
    template <class T> T* GetManagerFromQueue()
    {
        return static_cast<T*>(GetManagerFromQueue(T::GetClassIDStatic()));
    }
    // Registers every queued object in the instance-ID map under the creation lock.
    void RegisterObjectInstanceIDs();

    bool IsInQueue(Object& object) const;
    const ItemArray& GetItems(int list) const { return m_ItemArrays[list]; }
    size_t GetItemCount() const;

    // The list an object of this class belongs to.
    static int DetermineQueueIndex(int classID);

    // The execution order of a script component's script; installed by the scripting host.
    // Without it every script sorts with order 0.
    typedef int ScriptExecutionOrderFunc(Object& scriptComponent);
    static void SetScriptExecutionOrderFunc(ScriptExecutionOrderFunc* func);

  private:
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    void SortScriptsByExecutionOrder();
    // transformsChecked: the transforms' consistency ran already, over every list of the load.
    static void InvokeAwake(ItemArray& items, AwakeFromLoadMode mode, bool checkConsistency,
                            bool transformsChecked = false);
    static void InvokeCheckConsistency(ItemArray& items, bool transformsChecked);
    // The transforms of every list: they go first (they cut cycles of loaded father links, which
    // the other objects' repairs and wake-ups walk: a canvas, in an earlier list, walks up).
    void CheckTransformsConsistency();
    void SortByInstanceID(int list);

    ItemArray m_ItemArrays[kMaxQueues];
    // The class AddItem placed last and its queue (class ID -1 goes to the asset queue).
    int m_LastClassID = -1;
    int m_LastQueue = kAssetQueue;
};
