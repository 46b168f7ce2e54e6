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

    struct Item
    {
        Object* registerObjectPtr; // the object as added, for registration before it is in the map
        int instanceID;            // how it is found when woken
        int classID;
        const TypeTree* oldType;
        bool checkConsistency;
        AwakeFromLoadMode awakeModeOverride; // kAwakeFromLoadInvalid: the mode of the whole wake
    };
    typedef dynamic_array<Item> ItemArray;

    explicit AwakeFromLoadQueue(MemLabelId label);
    ~AwakeFromLoadQueue();

    // Room for count objects in every list.
    void Reserve(unsigned count);
    void Add(Object& object, const TypeTree* oldType = nullptr, bool checkConsistency = false,
             AwakeFromLoadMode awakeOverride = kAwakeFromLoadInvalid);

    // Sorts the script list by execution order, then wakes lists 0 to 8 in order, each in item
    // order. Objects are found by instance ID when woken: one destroyed meanwhile is skipped.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);
    // Wakes one list in ascending instance-ID order.
    void PersistentManagerAwakeFromLoad(int list, AwakeFromLoadMode mode);
    void ClearQueue(int list);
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
    static void InvokeAwake(ItemArray& items, AwakeFromLoadMode mode, bool checkConsistency);

    ItemArray m_ItemArrays[kMaxQueues];
};
