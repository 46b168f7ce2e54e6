#pragma once

#include <string>
#include <vector>

class AwakeFromLoadQueue;
class Object;

// Which files hold a level, the objects scripts asked to survive level loads, and the main
// thread's end of a non-additive level load. Main thread only.
class LevelLoading
{
  public:
    LevelLoading();

    // Protects the kept objects and what they reference, unloads the old scene, completes the
    // load of scenePath, then tells every object and the time manager that the level is loaded.
    void LoadLevel(int index, const std::string& scenePath, AwakeFromLoadQueue& queue);
    // Forgets the keep list and the loaded level's name; index becomes the loaded level.
    void ResetLoadLevel(int index);
    // Duplicates are allowed; dead entries are dropped at the next load.
    void DontDestroyOnLoad(Object& object);

    int m_LoadedLevel;                    // -1 before any load; negative from an asset bundle
    std::vector<int> m_DontDestroyOnLoad; // instance IDs in marking order
    bool m_LoadedFromAssetBundle;
    std::string m_LoadedLevelName;        // of a level from an asset bundle
    std::string m_PendingBundleLevelName; // resolved, not loaded yet
};

extern LevelLoading gLoadLevel;

// Resolves a level by index, or by name when index is -1 (an asset bundle's level first, then the
// build settings). False with the error logged when it is not listed or its file is missing.
bool GetLevelAndAssetPath(const std::string& name, int index, std::string* scenePath,
                          std::string* sharedAssetsPath, int* levelIndex);
// Whether a loaded asset bundle holds a level of that name.
bool GetHasLateBoundLevelFromAssetBundle(const std::string& name);
// The loading integration's call for a finished non-additive level load.
void PlayerLoadLevelFromThread(int index, const std::string& scenePath, AwakeFromLoadQueue& queue);
void DontDestroyOnLoad(Object& object);
// Whether a level load (or the unload queued behind it) is running or queued.
bool IsLoadingLevel();
int PlayerGetLoadedLevel();
std::string PlayerGetLoadedLevelName();
int PlayerGetLevelCount();

// Fills the loading pipeline's slots with the player's own: the single-scene completion, the
// waiting loop's step and the loading thread's managed-runtime attach.
void InstallPlayerLoadingSlots();
