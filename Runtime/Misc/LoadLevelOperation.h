#pragma once

// The preload-manager operation that loads one scene file with its shared-assets file: on the
// loading thread it reads the preload list and every object of both files; on the main thread it
// integrates the assets a time slice per frame and finally completes the scene in its loading mode.

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

class AwakeFromLoadQueue;
class TimeSliceAwakeFromLoadQueue;

class LoadLevelOperation : public PreloadManagerOperation
{
  public:
    // 0 single scene, 1 additive scene, 2 main data at start-up, 3 and 4 loads without a
    // completion step (3 with an unused-asset unload), 5 additive as seen by the scene callbacks.
    enum LoadingMode : int
    {
        kLoadLevel = 0,
        kLoadAdditiveLevel = 1,
        kLoadMainData = 2,
        kLoadAssetsWithUnload = 3,
        kLoadAssets = 4,
        kLoadAdditiveLevelAsync = 5,
    };

    // Queues the load (the caller owns the returned reference); modes 0 and 3 queue an unused-asset
    // unload behind it. mustCompleteNextFrame makes the next frame finish every queued operation.
    static LoadLevelOperation* LoadLevel(const std::string& levelPath, const std::string& assetPath,
                                         int levelIndex, LoadingMode mode, bool mustCompleteNextFrame);
    // An operation that is already done, with empty paths.
    static LoadLevelOperation* CreateDummy();
    // The transfer flags of a mode's reads: 0x10000000 for 0, 1, 2 and 4, else 0.
    static int GetTransferInstructionFlags(int mode);

    LoadLevelOperation(const std::string& levelPath, const std::string& assetPath, int levelIndex,
                       LoadingMode mode, bool mustCompleteNextFrame);
    ~LoadLevelOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;

    // Closes the level's and the assets' streams unless held in memory or cached.
    void UnloadStreams();

    const std::string& GetLevelPath() const { return m_LevelPath; }
    LoadingMode GetLoadingMode() const { return m_LoadingMode; }
    // The scene objects woken at completion (filled by Perform).
    AwakeFromLoadQueue& GetAwakeQueue() { return *m_AwakeQueue; }

    // The main-thread completion of single-scene loads, installed by the player. Null restores the
    // default, which only destroys the current scene and completes the new one.
    typedef void LoadLevelFromThreadFunc(int levelIndex, const std::string& path, AwakeFromLoadQueue& queue);
    static void SetLoadLevelFromThreadFunc(LoadLevelFromThreadFunc* func);

  private:
    static void ItemLoaded(Object* object, void* userData);

    bool m_AllowSceneActivation;
    dynamic_array<int> m_PreloadList; // loading thread, then freed at completion
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetPath;
    LoadingMode m_LoadingMode;
    bool m_MustCompleteNextFrame;
    TimeSliceAwakeFromLoadQueue* m_TimeSliceQueue; // written by the loading thread, read by the main thread
    AwakeFromLoadQueue* m_AwakeQueue;
};
