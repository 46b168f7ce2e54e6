#pragma once

// Loads assets of a loaded bundle in the background: the loading thread reads what they need,
// the main thread wakes the read objects a time budget at a time.

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class AssetBundle;

// Clears preloadAssets; appends the requested assets to objectsToLoad (the main asset for an empty
// name without sub-assets, else the first entry of the name, or every entry with sub-assets) and
// the preload slices of those not loaded yet to preloadAssets, completed through the registry.
void CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& name, bool withSubAssets,
                                           dynamic_array<int>& preloadAssets, dynamic_array<int>& objectsToLoad);

class LoadAssetBundleOperation : public PreloadManagerOperation
{
  public:
    // A new operation with one reference for the caller; queued when something must be read,
    // otherwise done at once (progress 1).
    static LoadAssetBundleOperation* LoadAssetBundle(AssetBundle& bundle, const std::string& name,
                                                     bool withSubAssets);
    // Reads the preload objects of the first requested asset now; its instance ID, 0 when none.
    static int PreloadBundleSync(AssetBundle& bundle, const std::string& name);

    LoadAssetBundleOperation();
    ~LoadAssetBundleOperation() override;

    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;

    const dynamic_array<int>& GetObjectsToLoad() const { return m_ObjectsToLoad; }
    TimeSliceAwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

  private:
    dynamic_array<int> m_ObjectsToLoad; // the requested assets, for the operation's lifetime
    dynamic_array<int> m_PreloadAssets; // read by Perform on the loading thread, then released
    TimeSliceAwakeFromLoadQueue m_AwakeQueue; // loading thread writes, main thread reads
};
