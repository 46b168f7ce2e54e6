/*
 * Replaces the running scene on the main thread while objects marked to survive, and whatever
 * CollectPPtrs gathers from them, stay alive. DontDestroyOnLoad records instance IDs in a list;
 * PlayerLoadLevelFromThread reads that list, unloads the old scene, completes the new one and then
 * announces it. The list and the level index are shared by the functions here.
 */
#include "Runtime/Misc/LevelLoadingStandIns.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <set>

namespace
{
const int kHideFlagDontDestroyOnLoad = 4;
int s_LoadedLevelIndex = -1;
std::vector<int> s_DontDestroyOnLoad; // main thread
} // namespace

void DontDestroyOnLoad(Object& object)
{
    if (std::find(s_DontDestroyOnLoad.begin(), s_DontDestroyOnLoad.end(), object.GetInstanceID()) ==
        s_DontDestroyOnLoad.end())
        s_DontDestroyOnLoad.push_back(object.GetInstanceID());
}

int GetLoadedLevelIndex()
{
    return s_LoadedLevelIndex;
}

void PlayerLoadLevelFromThread(int levelIndex, const std::string& path, AwakeFromLoadQueue& queue)
{
    // The kept objects and their hierarchies get hide flag 4 for the destruction; the flag is
    // taken off again afterwards where it was not set before.
    std::set<int> kept;
    std::vector<int> listed;
    // Swapping the list out and pushing back just the IDs that still resolve drops dead entries
    // and keeps the marking order: 5, 7, 9 with 7 dead becomes 5, 9.
    listed.swap(s_DontDestroyOnLoad);
    for (int id : listed)
    {
        if (Object* object = Object::IDToPointer(id))
        {
            CollectPPtrs(*object, &kept);
            s_DontDestroyOnLoad.push_back(id);
        }
    }
    std::vector<Object*> flagged;
    for (int id : kept)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && (object->GetHideFlags() & kHideFlagDontDestroyOnLoad) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kHideFlagDontDestroyOnLoad);
            flagged.push_back(object);
        }
    }
    UnloadGameScene();
    for (Object* object : flagged)
        object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontDestroyOnLoad);

    // Set before the completion, so code that runs while the new scene wakes already gets the new
    // index from GetLoadedLevelIndex.
    s_LoadedLevelIndex = levelIndex;
    CompletePreloadManagerLoadLevel(path, queue);
    MessageData data;
    data.SetData(levelIndex, kMessageParameterInt);
    SendMessageToEveryone(kLevelWasLoaded, data);
    GlobalCallbacks::Get().didLoadLevel.Invoke();
}
