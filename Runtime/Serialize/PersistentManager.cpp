#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
PersistentManager s_NoFilesPersistentManager;
PersistentManager* s_PersistentManager = &s_NoFilesPersistentManager;
} // namespace

PersistentManager::~PersistentManager() {}

Object* PersistentManager::ReadObject(int instanceID, AwakeFromLoadMode mode)
{
    // Already loaded objects are returned as they are; nothing else can be read.
    return Object::IDToPointer(instanceID);
}

Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    return Object::IDToPointerThreadSafe(instanceID);
}

Object* PersistentManager::GetPartiallyLoadedObject(int instanceID)
{
    return nullptr;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    return false;
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    if (Object* object = Object::IDToPointer(instanceID))
        object->SetIsPersistent(false);
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(
    int instanceID, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier();
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(
    const LocalSerializedObjectIdentifier& identifier, int& out)
{
    out = 0;
}

// Nothing to guard while no files are known.
void PersistentManager::Lock() {}
void PersistentManager::Unlock() {}

void PersistentManager::GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t, 16>& fileIDs,
                                                         dynamic_array<int, 16>& classIDs)
{
}

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int64_t fileID)
{
    return 0;
}

void PersistentManager::DoneLoadingManagers()
{
    Object::DoneLoadingManagers();
}

int PersistentManager::GetSerializedClassID(int instanceID)
{
    return -1;
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& absolutePath) {}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    s_PersistentManager = manager ? manager : &s_NoFilesPersistentManager;
}
