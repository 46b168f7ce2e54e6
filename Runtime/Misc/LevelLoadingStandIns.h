#pragma once

// The least of textures, procedural materials and asset bundles that the loading pipeline calls,
// until those subsystems have their own: the asset-bundle preload lists and the integration hooks
// of textures and procedural materials.

#include <string>
#include <vector>

class ConstantString;

// Textures: integrates images loaded on the loading thread (nothing to do in the player).
void IntegrateLoadedTexturesImmediately();
// Procedural materials: one update of their integration queues when the system exists (it does
// not yet), and the load counter the level load's loading-thread step advances.
void UpdateProceduralMaterialIntegration(bool stopping);
void IncrementProceduralMaterialLoadCounter();

// The asset-bundle manager's preload lists: appends the preload assets of the named bundles.
// No bundle is loaded yet, so nothing is appended.
class AssetBundleManager
{
  public:
    void CollectPreloadData(const std::vector<ConstantString>& bundleNames, std::vector<int>& instanceIDs,
                            bool, bool);
};
AssetBundleManager& GetAssetBundleManager();
