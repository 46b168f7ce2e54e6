#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/InstanceIDToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/DestroyedObjectCount.h"
#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/BaseClasses/dynamic_bitset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

typedef std::map<int, Object::RTTI, std::less<int>,
                 labelled_stl_allocator<std::pair<const int, Object::RTTI>, kMemPermanentId>>
    RTTIMap;
// Keys point at the className strings inside gRTTI.
typedef std::map<const char*, int, CStringLess,
                 labelled_stl_allocator<std::pair<const char* const, int>, kMemBaseObjectId>>
    StringToClassIDMap;
typedef dynamic_array<RegisterClassCallbackStruct> RegisterClassCallbacks;

// The registry: written on the main thread during start-up and clean-up only.
RTTIMap* gRTTI = nullptr;
StringToClassIDMap* gStringToClassID = nullptr;
RegisterClassCallbacks* gRegisterClassCallbacks = nullptr; // created by the first registration
dynamic_bitset* gRegisteredClassIDs = nullptr;
dynamic_bitset* gIsDerivedFromBitMap = nullptr;

// Guards Object::ms_IDToPointer and gLowestInstanceID. Exists from static construction.
Mutex gCreateObjectMutex;
// Run-time IDs are handed out going down in steps of two: -12, -14, ...
const int kFirstLowestInstanceID = -10;
int gLowestInstanceID = kFirstLowestInstanceID; // guarded by gCreateObjectMutex

void (*gDestroyedCallbackFunc)(int instanceID) = nullptr;
bool gDisableImmediateDestruction = false;
bool gIsWorldPlaying = true;

ScriptingObjectHooks gScriptingHooks = {};
ObjectEventListDestroyFunc* gEventListDestroyFunc = nullptr;

const std::string kEmptyClassName;
const int kInstanceIDMapBuckets = 131072;

RegisterRuntimeInitializeAndCleanup s_BaseObjectManagerCallbacks(BaseObjectManager::StaticInitialize,
                                                                 BaseObjectManager::StaticDestroy, 0);

uint32_t scripting_gchandle_new(MonoObject* object)
{
    return gScriptingHooks.gchandleNew ? gScriptingHooks.gchandleNew(object) : 0;
}

uint32_t scripting_gchandle_weak_new(MonoObject* object)
{
    return gScriptingHooks.gchandleWeakNew ? gScriptingHooks.gchandleWeakNew(object) : 0;
}

MonoObject* scripting_gchandle_get_target(uint32_t handle)
{
    return gScriptingHooks.gchandleGetTarget ? gScriptingHooks.gchandleGetTarget(handle) : nullptr;
}

void scripting_gchandle_free(uint32_t handle)
{
    if (gScriptingHooks.gchandleFree)
        gScriptingHooks.gchandleFree(handle);
}

void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* object)
{
    if (gScriptingHooks.setCachedPtrOnWrapper)
        gScriptingHooks.setCachedPtrOnWrapper(wrapper, object);
}

void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID)
{
    if (gScriptingHooks.setInstanceIDOnWrapper)
        gScriptingHooks.setInstanceIDOnWrapper(wrapper, instanceID);
}

bool IsClassIDInRange(int classID)
{
    return (unsigned)classID < (unsigned)kObjectClassIDCount;
}

void ErrorClassIDOutOfRange(int classID)
{
    char buffer[512];
    snprintf(buffer, sizeof(buffer), "ClassID: %d is out of range. ClassID's have to be between 0 and %d",
             classID, kObjectClassIDCount - 1);
    ErrorString(buffer);
}

bool CompareInstanceID(Object* a, Object* b)
{
    return a->GetInstanceID() < b->GetInstanceID();
}

char ToLowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsLowerCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        if (ToLowerASCII(*a) != ToLowerASCII(*b))
            return false;
    }
    return *a == *b;
}

// The walk shared by the three enumerations: every live object whose class derives from classID.
template <class Visit> int ForEachDerivedObject(int classID, Visit visit)
{
    InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer;
    if (map == nullptr)
        return 0;
    int count = 0;
    map->ForEachObject(
        [&](Object* object)
        {
            if (Object::IsDerivedFromClassID(object->GetClassID(), classID))
            {
                visit(object);
                ++count;
            }
        });
    return count;
}
} // namespace

InstanceIdToObjectPtrHashMap* Object::ms_IDToPointer = nullptr;
uint32_t* Object::ms_IsDerivedFromBitMap = nullptr;
int Object::ms_MaxClassID = 0;

// ---------------------------------------------------------------------------------------------
// The object

Object::Object(MemLabelId label, ObjectCreationMode mode)
{
    // The cached class ID (bits 21-31) is left as it is; registration writes it.
    Assert((uint32_t)label.label < 4096u);
    m_InstanceID = 0;
    m_MemLabel = (uint32_t)label.label & 0xfffu;
    m_TemporaryFlags = 0;
    m_HideFlags = 0;
    m_IsPersistent = 0;
    m_EventList = nullptr;
    m_ScriptingGCHandle = 0;
    m_CachedScriptingObject = nullptr;
}

Object::~Object() {}

void Object::MainThreadCleanup() {}
void Object::AwakeFromLoad(AwakeFromLoadMode) {}
void Object::AwakeFromLoadThreaded() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::SmartReset() {}

const char* Object::GetName() const
{
    return "";
}

void Object::SetName(const char*) {}

bool Object::ShouldIgnoreInGarbageDependencyTracking()
{
    return false;
}

void Object::SetHideFlags(int flags)
{
    m_HideFlags = (uint32_t)flags & 63u;
}

int Object::GetRuntimeMemorySize() const
{
    return 0;
}

int Object::GetClassIDVirtualInternal() const
{
    return 0;
}

bool Object::GetNeedsPerObjectTypeTree() const
{
    return false;
}

void Object::VirtualRedirectTransfer(StreamedBinaryWrite<false>&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<false>&) {}
void Object::VirtualRedirectTransfer(RemapPPtrTransfer&) {}
void Object::VirtualRedirectTransfer(ProxyTransfer&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<true>&) {}
void Object::VirtualRedirectTransfer(SafeBinaryRead&) {}
void Object::VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

void Object::SetCachedScriptingObject(MonoObject* object)
{
    if (object != nullptr)
    {
        m_ScriptingGCHandle = scripting_gchandle_new(object);
        m_CachedScriptingObject = object;
        return;
    }
    if (m_CachedScriptingObject == nullptr)
        return;
    SetCachedPtrOnScriptingWrapper(m_CachedScriptingObject, nullptr);
    scripting_gchandle_free(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    m_CachedScriptingObject = nullptr;
}

void Object::SetupWeakHandle()
{
    if (m_ScriptingGCHandle == 0)
        return;
    MonoObject* target = scripting_gchandle_get_target(m_ScriptingGCHandle);
    const uint32_t weakHandle = scripting_gchandle_weak_new(target);
    SetCachedScriptingObject(nullptr);
    m_ScriptingGCHandle = weakHandle;
}

bool Object::RevertWeakHandle()
{
    if (m_ScriptingGCHandle == 0)
        return false;
    MonoObject* target = scripting_gchandle_get_target(m_ScriptingGCHandle);
    scripting_gchandle_free(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The class registry

void RegisterInitializeClassCallback(int classID, void (*registerClass)(), void (*initializeClass)(),
                                     void (*postInitializeClass)(), void (*cleanupClass)())
{
    if (!IsClassIDInRange(classID))
    {
        ErrorClassIDOutOfRange(classID);
        return;
    }
    if (gRegisterClassCallbacks == nullptr)
        gRegisterClassCallbacks = ORVEX_NEW(RegisterClassCallbacks, kMemPermanent)(kMemPermanent);
    if (gRegisterClassCallbacks->size() <= (size_t)classID)
        gRegisterClassCallbacks->resize_initialized((size_t)classID + 1, RegisterClassCallbackStruct());

    RegisterClassCallbackStruct& entry = (*gRegisterClassCallbacks)[classID];
    if (entry.registerClass || entry.initializeClass || entry.postInitializeClass || entry.cleanupClass)
    {
        char buffer[512];
        snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique",
                 classID);
        ErrorString(buffer);
    }
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.postInitializeClass = postInitializeClass;
    entry.cleanupClass = cleanupClass;
}

void Object::RegisterClass()
{
    RegisterClass(0, -1, "Object", sizeof(Object), nullptr, true, false);
}

void Object::RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                           ObjectFactory* factory, bool isAbstract, bool isSealed)
{
    // The matrix has no row or column for larger IDs.
    if (!IsClassIDInRange(classID))
    {
        ErrorClassIDOutOfRange(classID);
        return;
    }
    if (gRTTI == nullptr)
    {
        AssertString("Object::RegisterClass called before the class registry was created");
        return;
    }
    if (gRTTI->find(classID) != gRTTI->end())
        return;

    RTTI* base = baseClassID == -1 ? nullptr : ClassIDToRTTI(baseClassID);
    RTTI& rtti = (*gRTTI)[classID];
    rtti.base = base;
    rtti.factory = factory;
    rtti.classID = classID;
    rtti.className = name;
    rtti.size = size;
    rtti.isAbstract = isAbstract;
    rtti.isSealed = isSealed;
    (*gStringToClassID)[rtti.className.c_str()] = classID;
}

void Object::InitializeAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    if (gRTTI == nullptr)
    {
        AssertString("Object::InitializeAllClasses called before the class registry was created");
        return;
    }

    // A callback may record further classes, so the size is read again each time.
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        if ((*gRegisterClassCallbacks)[i].registerClass)
            (*gRegisterClassCallbacks)[i].registerClass();
    }

    const int count = kObjectClassIDCount;
    ms_MaxClassID = count;
    gIsDerivedFromBitMap->resize(0);
    gIsDerivedFromBitMap->resize((size_t)count * count, false);
    gRegisteredClassIDs->resize((size_t)count);
    ms_IsDerivedFromBitMap = gIsDerivedFromBitMap->data();

    for (int j = 0; j < count; ++j)
    {
        RTTI* derived = ClassIDToRTTI(j);
        gRegisteredClassIDs->set((size_t)j, derived != nullptr);
        if (derived == nullptr)
            continue;
        for (int k = 0; k < count; ++k)
        {
            RTTI* base = ClassIDToRTTI(k);
            if (base == nullptr)
                continue;
            bool derives = false;
            for (RTTI* r = derived; r != nullptr && !derives; r = r->base)
                derives = r == base;
            gIsDerivedFromBitMap->set((size_t)k + (size_t)j * count, derives);
        }
    }
}

void Object::CallInitializeClass()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        if ((*gRegisterClassCallbacks)[i].initializeClass)
            (*gRegisterClassCallbacks)[i].initializeClass();
    }
}

void Object::CallPostInitializeClass()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        if ((*gRegisterClassCallbacks)[i].postInitializeClass)
            (*gRegisterClassCallbacks)[i].postInitializeClass();
    }
}

void Object::CleanupAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        if ((*gRegisterClassCallbacks)[i].cleanupClass)
            (*gRegisterClassCallbacks)[i].cleanupClass();
    }
    ORVEX_DELETE(gRegisterClassCallbacks, kMemPermanent);
}

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    if (gRTTI == nullptr)
        return nullptr;
    RTTIMap::iterator it = gRTTI->find(classID);
    return it == gRTTI->end() ? nullptr : &it->second;
}

const std::string& Object::ClassIDToString(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti ? rtti->className : kEmptyClassName;
}

int Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

int Object::StringToClassID(const char* name)
{
    if (gStringToClassID == nullptr || name == nullptr)
        return -1;
    StringToClassIDMap::const_iterator it = gStringToClassID->find(name);
    return it == gStringToClassID->end() ? -1 : it->second;
}

int Object::StringToClassIDCaseInsensitive(const std::string& name)
{
    if (gStringToClassID == nullptr)
        return -1;
    for (StringToClassIDMap::const_iterator it = gStringToClassID->begin(); it != gStringToClassID->end();
         ++it)
    {
        if (EqualsLowerCase(it->first, name.c_str()))
            return it->second;
    }
    return -1;
}

int Object::GetSuperClassID(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return (rtti && rtti->base) ? rtti->base->classID : 0;
}

bool Object::IsClassIDSealed(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti ? rtti->isSealed : false;
}

void Object::FindAllDerivedClasses(int baseClassID, std::vector<int>* out, bool onlyNonAbstract)
{
    if (gRTTI == nullptr || out == nullptr)
        return;
    for (RTTIMap::const_iterator it = gRTTI->begin(); it != gRTTI->end(); ++it)
    {
        if (!IsDerivedFromClassID(it->first, baseClassID))
            continue;
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        out->push_back(it->first);
    }
}

// ---------------------------------------------------------------------------------------------
// Producing and the instance-ID map

Object* Object::Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;
    Object* object = rtti->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        CalculateCachedClassID(object);
        if (mode == kObjectCreationNormal)
        {
            AutoLock lock(gCreateObjectMutex);
            InsertObjectInMap(object);
        }
        else if (mode == kObjectCreationLockHeld)
            InsertObjectInMap(object);
        // kObjectCreationDeferredRegistration: the loading code registers it later.
    }
    else if (mode == kObjectCreationLockHeld)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    AutoLock lock(gCreateObjectMutex);
    return AllocateAndAssignInstanceIDNoLock(object);
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    CalculateCachedClassID(object);
    InsertObjectInMap(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    AutoLock lock(gCreateObjectMutex);
    InsertObjectInMap(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    CalculateCachedClassID(object);
    InsertObjectInMap(object);
}

void Object::ReserveInstanceIDMapNoLock(size_t count)
{
    if (ms_IDToPointer != nullptr && count != 0)
        ms_IDToPointer->resize(ms_IDToPointer->size() + count);
}

void Object::PrefetchInstanceIDMapSlot(int instanceID)
{
    if (const InstanceIdToObjectPtrHashMap* map = ms_IDToPointer)
        map->PrefetchBucket(instanceID);
}

void Object::PrefetchInstanceIDMapSlotAhead(const int* ids, size_t count, size_t index)
{
    const size_t kAhead = 8;
    if (index + kAhead < count)
        PrefetchInstanceIDMapSlot(ids[index + kAhead]);
}

void Object::InsertObjectInMap(Object* object)
{
    const int instanceID = object->m_InstanceID;
    // The map's empty and deleted keys cannot be stored; 0 means no object.
    if (instanceID == 0 || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
    {
        AssertString("Object inserted in the instance-ID map without a valid instance ID");
        return;
    }
    if (ms_IDToPointer == nullptr)
    {
        AssertString("Object inserted before the instance-ID map was created");
        return;
    }
    Object*& slot = (*ms_IDToPointer)[instanceID];
    Assert(slot == nullptr || slot == object);
    slot = object;
}

void Object::CalculateCachedClassID(Object* object)
{
    object->m_CachedClassID = (uint32_t)object->GetClassIDVirtualInternal() & 0x7ffu;
}

void Object::DoneLoadingManagers()
{
    // IDs from -12 to -9998 stay with the objects created during start-up.
    AutoLock lock(gCreateObjectMutex);
    if (gLowestInstanceID > -10000)
        gLowestInstanceID = -10000;
}

void Object::StaticInitialize()
{
    if (ms_IDToPointer == nullptr)
        ms_IDToPointer = ORVEX_NEW(InstanceIdToObjectPtrHashMap, kMemSTL)(kInstanceIDMapBuckets);
}

void Object::StaticDestroy()
{
    ORVEX_DELETE(ms_IDToPointer, kMemSTL);
}

Object* Object::IDToPointer(int instanceID)
{
    InstanceIdToObjectPtrHashMap* map = ms_IDToPointer;
    if (map == nullptr || map->empty())
        return nullptr;
    InstanceIdToObjectPtrHashMap::const_iterator it = map->find(instanceID);
    return it == map->end() ? nullptr : it->second;
}

Object* Object::IDToPointerThreadSafe(int instanceID)
{
    AutoLock lock(gCreateObjectMutex);
    return IDToPointer(instanceID);
}

void Object::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    InstanceIdToObjectPtrHashMap* map = ms_IDToPointer;
    if (map == nullptr || map->empty())
        return;
    for (int i = 0; i < count; ++i)
    {
        if (map->find(instanceIDs[i]) != map->end())
            instanceIDs[i] = 0;
    }
}

int Object::FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted)
{
    const int count = ForEachDerivedObject(classID,
                                           [out](Object* object)
                                           {
                                               if (out)
                                                   out->push_back(object->GetInstanceID());
                                           });
    if (sorted && out && count > 0)
        std::sort(out->begin(), out->end());
    return count;
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* out, bool sorted)
{
    const int count = ForEachDerivedObject(classID,
                                           [out](Object* object)
                                           {
                                               if (out)
                                                   out->push_back(object);
                                           });
    if (sorted && out && count > 0)
        std::sort(out->begin(), out->end(), CompareInstanceID);
    return count;
}

int Object::FindObjectsOfType(int classID, dynamic_array<Object*, 16>* out, bool sorted)
{
    const int count = ForEachDerivedObject(classID,
                                           [out](Object* object)
                                           {
                                               if (out)
                                                   out->push_back(object);
                                           });
    if (sorted && out && !out->empty())
        std::sort(out->begin(), out->end(), CompareInstanceID);
    return count;
}

void Object::RegisterDestroyedCallback(void (*callback)(int instanceID))
{
    gDestroyedCallbackFunc = callback;
}

void BaseObjectManager::StaticInitialize()
{
    if (gRTTI != nullptr)
        return;
    gStringToClassID = ORVEX_NEW(StringToClassIDMap, kMemBaseObject)();
    gRTTI = ORVEX_NEW(RTTIMap, kMemBaseObject)();
    gRegisteredClassIDs = ORVEX_NEW(dynamic_bitset, kMemBaseObject)(kMemBaseObject);
    gIsDerivedFromBitMap = ORVEX_NEW(dynamic_bitset, kMemBaseObject)(kMemBaseObject);
    Object::StaticInitialize();
    AutoLock lock(gCreateObjectMutex);
    gLowestInstanceID = kFirstLowestInstanceID;
}

void BaseObjectManager::StaticDestroy()
{
    // The matrix goes with its bit set; no lookup may read the freed words.
    Object::ms_IsDerivedFromBitMap = nullptr;
    Object::ms_MaxClassID = 0;
    ORVEX_DELETE(gStringToClassID, kMemBaseObject);
    ORVEX_DELETE(gRTTI, kMemBaseObject);
    ORVEX_DELETE(gRegisteredClassIDs, kMemBaseObject);
    ORVEX_DELETE(gIsDerivedFromBitMap, kMemBaseObject);
    Object::StaticDestroy();
}

void LockObjectCreation()
{
    gCreateObjectMutex.Lock();
}

void UnlockObjectCreation()
{
    gCreateObjectMutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Lookups through the persistent manager

template <> PPtr<Object>::operator Object*() const
{
    if (m_InstanceID == 0)
        return nullptr;
    // The main thread's path: no lock.
    if (Object* object = Object::IDToPointer(m_InstanceID))
        return object;
    // Run-time objects (negative IDs) cannot be reloaded.
    return m_InstanceID > 0 ? ReadObjectFromPersistentManager(m_InstanceID) : nullptr;
}

Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    // A live object is the answer: reading its file again would put a second object under its ID.
    if (Object* live = Object::IDToPointerThreadSafe(instanceID))
        return live;
    IPersistentManager* manager = GetPersistentManagerPtr();
    // Without a manager no file is known: only loaded objects are found.
    if (manager == nullptr)
        return Object::IDToPointer(instanceID);
    return manager->ReadObject(instanceID, kAwakeFromLoadInvalid);
}

Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded)
{
    if (threaded)
    {
        IPersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->PreallocateObjectThreaded(instanceID)
                                  : Object::IDToPointerThreadSafe(instanceID);
    }
    return PPtr<Object>(instanceID);
}

Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded)
{
    if (!threaded)
        return PPtr<Object>(instanceID);
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointerThreadSafe(instanceID))
        return object;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->GetPartiallyLoadedObject(instanceID) : nullptr;
}

bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    IPersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(instanceID);
}

void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out)
{
    IPersistentManager* manager = GetPersistentManagerPtr();
    if (manager != nullptr)
        manager->InstanceIDToLocalSerializedObjectIdentifierInternal(instanceID, out);
    else
        out = LocalSerializedObjectIdentifier();
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& out)
{
    IPersistentManager* manager = GetPersistentManagerPtr();
    if (manager != nullptr)
        manager->LocalSerializedObjectIdentifierToInstanceIDInternal(identifier, out);
    else
        out = 0;
}

void MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    if (IPersistentManager* manager = GetPersistentManagerPtr())
        manager->MakeObjectUnpersistent(instanceID, mode);
    else if (Object* object = Object::IDToPointer(instanceID))
        object->SetIsPersistent(false);
}

// ---------------------------------------------------------------------------------------------
// Destroying

namespace
{
UInt32 gDestroyedObjectCount = 0;
}

UInt32 GetDestroyedObjectCount()
{
    return gDestroyedObjectCount;
}

void delete_object_internal_step1(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        if (gEventListDestroyFunc)
            gEventListDestroyFunc(*object);
        else
            AssertString("Object has event listeners but no event pool to free them");
        object->m_EventList = nullptr;
    }

    const int instanceID = object->m_InstanceID;
    if (Object::ms_IDToPointer != nullptr && instanceID != 0)
        Object::ms_IDToPointer->erase(instanceID);
    ++gDestroyedObjectCount;
    if (gDestroyedCallbackFunc)
        gDestroyedCallbackFunc(instanceID);
    object->MainThreadCleanup();
    object->m_InstanceID = 0;

    // A script still holding the wrapper then sees a destroyed object.
    if (MonoObject* wrapper = object->m_CachedScriptingObject)
    {
        SetInstanceIDOnScriptingWrapper(wrapper, 0);
        object->SetCachedScriptingObject(nullptr);
    }
}

void delete_object_internal_step2(Object* object)
{
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    free_alloc_internal(object, label);
}

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    // Held across both steps so that a loading thread never sees a half-removed object.
    AutoLock lock(gCreateObjectMutex);
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    AutoLock lock(gCreateObjectMutex);
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID)
{
    MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    AutoLock lock(gCreateObjectMutex);
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

// ---------------------------------------------------------------------------------------------
// Other state of the object model

void SetDisableImmediateDestruction(bool disable)
{
    gDisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestruction;
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    gIsWorldPlaying = playing;
}

int bitsRequired(int value)
{
    int bits = 0;
    for (unsigned v = (unsigned)value; v != 0; v >>= 1)
        ++bits;
    return bits;
}

void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks)
{
    if (hooks)
        gScriptingHooks = *hooks;
    else
        gScriptingHooks = ScriptingObjectHooks();
}

void SetObjectEventListDestroyFunc(ObjectEventListDestroyFunc* func)
{
    gEventListDestroyFunc = func;
}
