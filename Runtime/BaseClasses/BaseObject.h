#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;
class InstanceIdToObjectPtrHashMap;
struct EventEntry;
typedef void ObjectEventCallback(void* userData, void* sender, int eventKind);
struct LocalSerializedObjectIdentifier;
enum UnpersistMode : int;
template <class T, size_t Align> class dynamic_array;

// The transfer kinds that reach an object through its VirtualRedirectTransfer slots.
template <bool kSwap> class StreamedBinaryWrite;
template <bool kSwap> class StreamedBinaryRead;
class RemapPPtrTransfer;
class ProxyTransfer;
class SafeBinaryRead;

// Passed to every factory and constructor: how the new object enters the instance-ID map.
enum ObjectCreationMode : int
{
    // Registered under the object-creation lock.
    kObjectCreationNormal = 0,
    // The instance ID is known; the caller registers it later (the loading thread).
    kObjectCreationDeferredRegistration = 1,
    // The caller holds the object-creation lock.
    kObjectCreationLockHeld = 2,
};

// Why AwakeFromLoad runs. The modes loading passes to the objects it reads are its own.
enum AwakeFromLoadMode : int
{
    kAwakeFromLoadInvalid = -1,
    kAwakeFromLoadDefault = 0,         // plain wake: managers created from code, resets
    kAwakeFromLoadManagersLoaded = 3,  // the managers woken after loading
    kAwakeFromLoadCreatedFromCode = 4, // game objects and components created or cloned from code
    kAwakeFromLoadActivated = 8,       // components woken because their game object became active
};

enum
{
    // Class IDs 0 to kObjectClassIDCount - 1 have a registry row and a matrix row and column.
    kObjectClassIDCount = 291,
};

typedef Object* ObjectFactory(MemLabelId label, ObjectCreationMode mode);

// The base of every engine entity. Its class is known without a virtual call (the cached
// class ID) and it lives in the instance-ID map from registration until step 1 of freeing.
class Object
{
  public:
    // The registry record of one class. Records never move once inserted.
    struct RTTI
    {
        RTTI* base;             // null for Object and when the base was not registered
        ObjectFactory* factory; // null for classes that cannot be produced
        int classID;
        std::string className;
        int size;
        bool isAbstract;
        bool isSealed;
    };

    Object(MemLabelId label, ObjectCreationMode mode);
    // Teardown happens on the destroy path before the destructor runs.
    virtual ~Object();

    // Called on the main thread when the object is being destroyed.
    virtual void MainThreadCleanup();
    // Called after loading, creation, cloning or activation.
    virtual void AwakeFromLoad(AwakeFromLoadMode mode);
    // The loading thread's part of waking.
    virtual void AwakeFromLoadThreaded();
    virtual void CheckConsistency();
    // Sets default values.
    virtual void Reset();
    virtual void SmartReset();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool ShouldIgnoreInGarbageDependencyTracking();
    // Keeps the low 6 bits.
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const;
    // Every registered class returns its own class ID; read once, at registration.
    virtual int GetClassIDVirtualInternal() const;
    // Links (non-null) or unlinks (null) the managed wrapper of this object.
    virtual void SetCachedScriptingObject(MonoObject* object);
    virtual bool GetNeedsPerObjectTypeTree() const;
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer);

    // Object has no serialized fields.
    template <class TransferFunction> void Transfer(TransferFunction&) {}
    // Nothing calls it; part of the class convention.
    void ThreadedCleanup() {}

    static int GetClassIDStatic() { return 0; }
    static const char* GetClassStringStatic() { return "Object"; }
    int GetInstanceID() const { return m_InstanceID; }
    int GetClassID() const { return (int)m_CachedClassID; }
    MemLabelId GetMemoryLabel() const { return MemLabelId((int32_t)m_MemLabel); }
    bool IsPersistent() const { return m_IsPersistent != 0; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent ? 1 : 0; }
    int GetHideFlags() const { return (int)m_HideFlags; }
    // Two bits for transient use by other code; the base clears them at construction only.
    int GetTemporaryFlags() const { return (int)m_TemporaryFlags; }
    void SetTemporaryFlags(int flags) { m_TemporaryFlags = (uint32_t)flags & 3u; }
    MonoObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingGCHandle() const { return m_ScriptingGCHandle; }
    const std::string& GetClassName() const;

    // Turns the strong GC handle into a weak one (the wrapper may be collected meanwhile)...
    void SetupWeakHandle();
    // ...and back; true when the wrapper still existed and was linked again.
    bool RevertWeakHandle();

    // Registry. Written on the main thread during start-up and clean-up only; read without
    // locks from any thread afterwards.
    static void RegisterClass();
    static void RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                              ObjectFactory* factory, bool isAbstract, bool isSealed);
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CleanupAllClasses();
    static RTTI* ClassIDToRTTI(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const std::string& name);
    static int StringToClassID(const char* name);
    static int StringToClassIDCaseInsensitive(const std::string& name);
    static int GetSuperClassID(int classID);
    static bool IsClassIDSealed(int classID);
    // One bit of the derivation matrix; false for IDs outside the matrix.
    static bool IsDerivedFromClassID(int classID, int baseClassID)
    {
        if ((unsigned)classID >= (unsigned)ms_MaxClassID || (unsigned)baseClassID >= (unsigned)ms_MaxClassID)
            return false;
        const unsigned bit = (unsigned)baseClassID + (unsigned)classID * (unsigned)ms_MaxClassID;
        return (ms_IsDerivedFromBitMap[bit >> 5] >> (bit & 31)) & 1u;
    }
    static void FindAllDerivedClasses(int baseClassID, std::vector<int>* out, bool onlyNonAbstract);

    // Produces an object of a registered, non-abstract class; null otherwise. instanceID 0
    // allocates a run-time ID.
    static Object* Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode);

    // Instance IDs and the map.
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Under the object-creation lock, before registering `count` objects in bulk: grows the map
    // once to hold them, rather than at every doubling while they go in.
    static void ReserveInstanceIDMapNoLock(size_t count);
    // A hint for a walk that will look up or register `instanceID` shortly: asks for the map's
    // line where that lookup starts. Reads and changes nothing.
    static void PrefetchInstanceIDMapSlot(int instanceID);
    // For a walk that looks up ids[0..count) in order, at ids[index]: the same hint for the ID a
    // few places ahead (each look-up lands on a random slot of the map).
    static void PrefetchInstanceIDMapSlotAhead(const int* ids, size_t count, size_t index);
    static void InsertObjectInMap(Object* object);
    static void CalculateCachedClassID(Object* object);
    static void DoneLoadingManagers();
    static void StaticInitialize();
    static void StaticDestroy();

    // Main thread (or a holder of the object-creation lock): the live object of an ID, no lock.
    static Object* IDToPointer(int instanceID);
    // Any thread: the same lookup under the object-creation lock.
    static Object* IDToPointerThreadSafe(int instanceID);
    // Sets to 0 every ID the map holds (even with a null object).
    static void CheckInstanceIDsLoaded(int* instanceIDs, int count);

    // Live objects whose class derives from classID; out may be null to count only.
    static int FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted = false);
    static int FindObjectsOfType(int classID, std::vector<Object*>* out, bool sorted = false);
    static int FindObjectsOfType(int classID, dynamic_array<Object*, 16>* out, bool sorted = false);

    // Replaces the function called with the instance ID of every object destroyed.
    static void RegisterDestroyedCallback(void (*callback)(int instanceID));

    // Thread rules: written only under gCreateObjectMutex (inserts from the loading thread
    // included); read without the lock by the main thread and by lock holders only. Other
    // threads look up through IDToPointerThreadSafe. Null before runtime initialisation.
    static InstanceIdToObjectPtrHashMap* ms_IDToPointer;
    // Bit (base + derived * ms_MaxClassID) is set when derived is base or derives from it.
    static uint32_t* ms_IsDerivedFromBitMap;
    // 0 until InitializeAllClasses has built the matrix, then kObjectClassIDCount.
    static int ms_MaxClassID;

    // Per-object listeners, newest first; the event pool keeps them.
    void AddEvent(ObjectEventCallback* callback, void* userData);
    void RemoveEvent(ObjectEventCallback* callback, void* userData);
    bool HasEvent(ObjectEventCallback* callback, const void* userData) const;
    void InvokeEvent(int eventKind);

  private:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    friend void delete_object_internal_step1(Object* object);
    friend void delete_object_internal_step2(Object* object);
    friend class EventManager; // keeps m_EventList

    int32_t m_InstanceID; // 0 while unassigned and after destruction
    // The flag word, from bit 0: label 0-11, temporary flags 12-13, hide flags 14-19,
    // persistent 20, cached class ID 21-31.
    uint32_t m_MemLabel : 12; // objects are allocated under label identifiers below 4096
    uint32_t m_TemporaryFlags : 2;
    uint32_t m_HideFlags : 6;
    uint32_t m_IsPersistent : 1;
    uint32_t m_CachedClassID : 11; // from GetClassIDVirtualInternal at registration
    EventEntry* m_EventList;       // per-object listeners; null when none
    uint32_t m_ScriptingGCHandle;  // 0 none; strong, or weak between SetupWeakHandle and RevertWeakHandle
    MonoObject* m_CachedScriptingObject;
};

// A typed reference by instance ID (0 = null). Dereferencing finds the object in the instance-ID
// map (main thread, no lock) or, for a positive ID, reads it through the persistent manager.
template <class T> class PPtr
{
  public:
    PPtr()
        : m_InstanceID(0)
    {
    }
    explicit PPtr(int instanceID)
        : m_InstanceID(instanceID)
    {
    }
    PPtr(const T* object)
        : m_InstanceID(object ? object->GetInstanceID() : 0)
    {
    }
    template <class U>
    PPtr(const PPtr<U>& other)
        : m_InstanceID(other.GetInstanceID())
    {
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // Casts without checking the object's class.
    operator T*() const;
    T* operator->() const { return static_cast<T*>(*this); }
    T& operator*() const { return *static_cast<T*>(*this); }

    bool operator==(const PPtr& o) const { return m_InstanceID == o.m_InstanceID; }
    bool operator!=(const PPtr& o) const { return m_InstanceID != o.m_InstanceID; }
    bool operator<(const PPtr& o) const { return m_InstanceID < o.m_InstanceID; }

  private:
    int m_InstanceID;
};

template <> PPtr<Object>::operator Object*() const;

template <class T> PPtr<T>::operator T*() const
{
    return static_cast<T*>(static_cast<Object*>(PPtr<Object>(m_InstanceID)));
}

// One record of callbacks per class ID, recorded before InitializeAllClasses runs them.
struct RegisterClassCallbackStruct
{
    void (*registerClass)();
    void (*initializeClass)();
    void (*postInitializeClass)();
    void (*cleanupClass)();
};
void RegisterInitializeClassCallback(int classID, void (*registerClass)(), void (*initializeClass)(),
                                     void (*postInitializeClass)(), void (*cleanupClass)());

// Creates and frees the registry and the instance-ID map at runtime initialisation and clean-up.
class BaseObjectManager
{
  public:
    static void StaticInitialize();
    static void StaticDestroy();
};

// The object-creation lock (recursive): guards the instance-ID map and the run-time ID counter.
// Where both are held, the persistent manager's lock is taken first.
void LockObjectCreation();
void UnlockObjectCreation();

// The live object of the ID, else the object loaded through the persistent manager (null when it
// cannot be loaded); IDs of 0 or below yield null.
Object* ReadObjectFromPersistentManager(int instanceID);
// threaded: allocate without reading (loading thread); otherwise a plain dereference.
Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded);
// threaded: the lookup for other threads (locked; falls back to an object still being loaded).
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded);
bool IsObjectAvailable(int instanceID);
void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out);
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& out);
// Detaches the object from its file through the persistent manager; without one only clears the
// loaded object's persistent flag.
void MakeObjectUnpersistent(int instanceID, UnpersistMode mode);

// Freeing one object. Step 1 (main thread) takes it out of the map and unlinks its wrapper;
// step 2 (any thread) destroys it and frees its memory. delete_object_internal runs both
// without taking the creation lock (callers hold it); null is ignored.
void delete_object_internal_step1(Object* object);
void delete_object_internal_step2(Object* object);
void delete_object_internal(Object* object);
// Destroys the object and removes it from its file.
void DestroySingleObject(Object* object);
// Frees the object; its file entry stays, so it can be loaded again.
void UnloadObject(Object* object);
// Makes the ID non-persistent (keeping its file entry) and frees the object if it is loaded.
void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID);

// Set while physics contact reports, character moves, animation events and text generation run.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// Number of significant bits of a non-negative value (0 for 0).
int bitsRequired(int value);

// What the object model needs of the managed scripting host, installed by it when it starts.
// Null slots do nothing: without a managed runtime no object has a wrapper.
struct ScriptingObjectHooks
{
    uint32_t (*gchandleNew)(MonoObject* object);       // strong handle
    uint32_t (*gchandleWeakNew)(MonoObject* object);   // weak handle
    MonoObject* (*gchandleGetTarget)(uint32_t handle); // null once a weak target was collected
    void (*gchandleFree)(uint32_t handle);
    void (*setCachedPtrOnWrapper)(MonoObject* wrapper, void* object);
    void (*setInstanceIDOnWrapper)(MonoObject* wrapper, int instanceID);
};
// Copies the hooks; null clears them.
void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks);

// Invokes an object's listeners with the destroyed event and frees its event list; installed
// by the event pool. Step 1 of freeing calls it for objects that have listeners.
typedef void ObjectEventListDestroyFunc(Object& object);
void SetObjectEventListDestroyFunc(ObjectEventListDestroyFunc* func);
