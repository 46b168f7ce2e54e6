#include "Runtime/Misc/LevelLoadingStandIns.h"

void IntegrateLoadedTexturesImmediately() {}

void UpdateProceduralMaterialIntegration(bool) {}

void IncrementProceduralMaterialLoadCounter() {}

void AssetBundleManager::CollectPreloadData(const std::vector<ConstantString>&, std::vector<int>&, bool, bool)
{
}

AssetBundleManager& GetAssetBundleManager()
{
    static AssetBundleManager s_Manager;
    return s_Manager;
}
