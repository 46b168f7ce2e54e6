/*
 * Resolves a level name or index to file paths, swaps the running scene for the new one and
 * remembers which level is current. For an asset-bundle level, GetLevelAndAssetPath must run
 * before LoadLevel, because it parks the name in gLoadLevel that LoadLevel then takes over.
 * LoadLevel shields the kept objects, unloads the old scene, completes the preload and then
 * announces the level. InstallPlayerLoadingSlots registers the level load, the loading loop and
 * the thread attachment as callbacks.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GISceneEvents.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/File.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <set>

LevelLoading gLoadLevel;

namespace
{
const int kDontSaveHideFlag = 4;

// The instance-ID map, then the persistent manager.
Object* Resolve(int id)
{
    if (Object* object = Object::IDToPointer(id))
        return object;
    // Only positive IDs are looked up in files; a zero or negative one that the map doesn't hold
    // gives null.
    return id > 0 ? ReadObjectFromPersistentManager(id) : nullptr;
}

// Folder and file carry the same name: "Cave" gives BuildPlayer-Cave inside
// archive:/BuildPlayer-Cave.
std::string BundleLevelPath(const std::string& name)
{
    const std::string folder = "archive:/BuildPlayer-" + name;
    return AppendPathName(folder, "BuildPlayer-" + name);
}
} // namespace

LevelLoading::LevelLoading()
{
    ResetLoadLevel(-1);
}

void LevelLoading::ResetLoadLevel(int index)
{
    std::vector<int>().swap(m_DontDestroyOnLoad);
    m_LoadedLevel = index;
    m_LoadedFromAssetBundle = false;
    m_LoadedLevelName.clear();
    m_PendingBundleLevelName.clear();
}

void LevelLoading::DontDestroyOnLoad(Object& object)
{
    // Stores the ID, not the pointer, so an object destroyed before the next load resolves to null
    // there instead of dangling. Duplicates merge in LoadLevel's set.
    m_DontDestroyOnLoad.push_back(object.GetInstanceID());
}

void LevelLoading::LoadLevel(int index, const std::string& scenePath, AwakeFromLoadQueue& queue)
{
    // The kept objects and everything they reference; dead entries leave the list.
    std::set<int> kept;
    for (size_t i = 0; i < m_DontDestroyOnLoad.size();)
    {
        const int id = m_DontDestroyOnLoad[i];
        Object* object = id != 0 ? Resolve(id) : nullptr;
        if (object == nullptr)
        {
            // The last entry fills the gap and i stays put, so the moved entry is tested next: {5,
            // 0, 7} becomes {5, 7}, with 7 examined at index 1. The list's order isn't kept.
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        CollectPPtrs(*object, &kept);
        ++i;
    }
    // Flag them don't-save for the unload, remembering which carried no flag before.
    std::vector<int> flagged;
    for (int id : kept)
    {
        Object* object = Resolve(id);
        if (object == nullptr || (object->GetHideFlags() & kDontSaveHideFlag) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kDontSaveHideFlag);
        // An object that already had the flag isn't recorded, so the loop after the unload leaves
        // its flag set.
        flagged.push_back(id);
    }
    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
    UnloadGameScene();
    // IDs are resolved anew, since pointers taken before the unload could be stale.
    for (int id : flagged)
        if (Object* object = Resolve(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSaveHideFlag);

    // The level fields are set before the load completes, so code run by the completion or by the
    // messages below already reads the new level.
    m_LoadedLevel = index;
    m_LoadedFromAssetBundle = false;
    if (index < 0)
    {
        m_LoadedFromAssetBundle = true;
        m_LoadedLevelName = m_PendingBundleLevelName;
        m_PendingBundleLevelName.clear();
    }
    CompletePreloadManagerLoadLevel(scenePath, queue);

    MessageData data;
    data.SetData(index, kMessageParameterInt);
    SendMessageToEveryone(kLevelWasLoaded, data);
    if (GISceneEvents* gi = GISceneEvents::Get())
        gi->SceneLoadedRuntime();
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingLevel();
}

bool GetHasLateBoundLevelFromAssetBundle(const std::string& name)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->HasMemoryOrCachedSerializedFile(BundleLevelPath(name));
}

// The outputs must not be null. They are cleared first, so a failed call leaves empty paths and
// -1. A bundle level succeeds with levelIndex still -1, and a negative index is what makes
// LoadLevel take the pending name.
bool GetLevelAndAssetPath(const std::string& name, int index, std::string* scenePath,
                          std::string* sharedAssetsPath, int* levelIndex)
{
    scenePath->clear();
    sharedAssetsPath->clear();
    *levelIndex = -1;
    // Index -1 asks for a lookup by name, where a bundle level wins over one in the build
    // settings; any other index skips the bundles.
    if (index == -1 && GetHasLateBoundLevelFromAssetBundle(name))
    {
        *scenePath = BundleLevelPath(name);
        *sharedAssetsPath = *scenePath + ".sharedAssets";
        // Held apart from the loaded name, so PlayerGetLoadedLevelName keeps answering for the
        // running level until LoadLevel takes over.
        gLoadLevel.m_PendingBundleLevelName = name;
        return true;
    }
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (index == -1)
        index = settings != nullptr ? settings->GetLevelIndex(name) : -1;
    const std::string path = settings != nullptr ? settings->GetLevelPathName(index) : std::string();
    if (!path.empty() && IsFileCreated(path))
    {
        *scenePath = path;
        *levelIndex = index;
        *sharedAssetsPath = Format("sharedassets%d.assets", index);
        return true;
    }
    ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                       "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                       name.c_str(), index));
    return false;
}

void PlayerLoadLevelFromThread(int index, const std::string& scenePath, AwakeFromLoadQueue& queue)
{
    gLoadLevel.LoadLevel(index, scenePath, queue);
}

void DontDestroyOnLoad(Object& object)
{
    gLoadLevel.DontDestroyOnLoad(object);
}

bool IsLoadingLevel()
{
    return GetPreloadManager().IsLoadingOrQueued();
}

int PlayerGetLoadedLevel()
{
    return gLoadLevel.m_LoadedLevel;
}

std::string PlayerGetLoadedLevelName()
{
    if (gLoadLevel.m_LoadedLevel >= 0)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetLevelName(gLoadLevel.m_LoadedLevel) : std::string();
    }
    // With a negative level, the flag tells a loaded bundle level from the state after
    // ResetLoadLevel(-1), which has no name.
    return gLoadLevel.m_LoadedFromAssetBundle ? gLoadLevel.m_LoadedLevelName : std::string();
}

int PlayerGetLevelCount()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? (int)settings->levels.size() : 0;
}

namespace
{
// The loading thread runs managed code (script objects read from files): it holds a runtime
// attach for its whole life. Only the loading thread attaches here.
ThreadID s_LoadingThreadAttach = 0;

void* CaptureScriptingDomain()
{
    return scripting_domain_get();
}

void AttachLoadingThread(void* domain)
{
    // With no scripting domain the thread isn't attached and the stored ID stays 0, which makes
    // the detach do nothing.
    if (domain != nullptr)
        s_LoadingThreadAttach = AttachScriptingThread(static_cast<MonoDomain*>(domain));
}

void DetachLoadingThread()
{
    if (s_LoadingThreadAttach != 0)
        DetachScriptingThread(s_LoadingThreadAttach);
    s_LoadingThreadAttach = 0;
}
} // namespace

void InstallPlayerLoadingSlots()
{
    LoadLevelOperation::SetLoadLevelFromThreadFunc(PlayerLoadLevelFromThread);
    PreloadManager::SetLevelLoadingLoopFunc(LevelLoadingLoop);
    PreloadManager::SetManagedThreadAttachFuncs(CaptureScriptingDomain, AttachLoadingThread,
                                                DetachLoadingThread);
}
