#include "Runtime/Misc/LoadFirstLevelSynchronously.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <vector>

namespace
{
// Reads every object of the file not loaded yet into the persistent manager's activation queue;
// with skipGlobalManagers the ones the start-up loaded stay out. Returns the objects read.
std::vector<Object*> QueueObjectsOfFile(PersistentManager& manager, const std::string& path,
                                        bool skipGlobalManagers)
{
    dynamic_array<SInt64> fileIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    manager.GetAllFileIDsAndClassIDsFromPath(path, fileIDs, classIDs);
    const size_t count = std::min(fileIDs.size(), classIDs.size());
    std::vector<Object*> read;
    for (size_t i = 0; i < count; ++i)
    {
        if (skipGlobalManagers &&
            Object::IsDerivedFromClassID(classIDs[i], GlobalGameManager::GetClassIDStatic()))
            continue;
        const int instanceID = manager.GetInstanceIDFromPathAndFileID(path, fileIDs[i]);
        if (Object::IDToPointer(instanceID) != nullptr)
            continue;
        if (Object* object = manager.ReadObjectThreaded(instanceID))
            read.push_back(object);
    }
    return read;
}
} // namespace

bool ReadAndIntegrateLevel(const std::string& levelPath, const std::string& sharedAssetsPath)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    // Script components find their scripts live while they are read: the shared assets go first.
    QueueObjectsOfFile(*manager, sharedAssetsPath, false);
    manager->LoadAndIntegrateAllPreallocatedObjects();
    const std::vector<Object*> scene = QueueObjectsOfFile(*manager, levelPath, true);
    // Scene objects belong to the running game, not to the file: only objects that are not
    // persistent are active in the hierarchy.
    for (Object* object : scene)
    {
        manager->MakeObjectUnpersistent(object->GetInstanceID(), kDontDestroyFromFile);
        object->SetIsPersistent(false);
    }
    manager->LoadAndIntegrateAllPreallocatedObjects();
    if (scene.empty())
    {
        ErrorString(Format("The level file '%s' holds no scene objects", levelPath.c_str()));
        return false;
    }
    return true;
}

bool LoadFirstLevelSynchronously(const std::string& levelPath, const std::string& sharedAssetsPath)
{
    if (!ReadAndIntegrateLevel(levelPath, sharedAssetsPath))
        return false;
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingLevel();
    return true;
}
