// The texture and procedural-material hooks and the asset-bundle slot of the loading pipeline, apart from the
// level-loading stand-ins so that linking the preload manager does not bring those in.
#include "Runtime/Misc/LevelLoadingStandIns.h"

#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

namespace
{
void (*s_IntegrateLoadedTextures)() = nullptr; // set on the main thread at start-up
} // namespace

void SetIntegrateLoadedTexturesFunc(void (*func)())
{
    s_IntegrateLoadedTextures = func;
}

void IntegrateLoadedTexturesImmediately()
{
    if (s_IntegrateLoadedTextures != nullptr)
        s_IntegrateLoadedTextures();
}

void UpdateProceduralMaterialIntegration(bool stopping)
{
    if (g_UpdateSubstanceSystem != nullptr)
        g_UpdateSubstanceSystem(stopping);
}

bool AreProceduralMaterialsIntegrated()
{
    return g_AreSubstanceIntegratingQueuesEmpty == nullptr || g_AreSubstanceIntegratingQueuesEmpty();
}

void IncrementProceduralMaterialLoadCounter()
{
    if (SubstanceSystem* substances = GetSubstanceSystemPtr())
        ++substances->m_LoadCounter;
}

namespace
{
CollectAssetBundlePreloadDataFunc* s_CollectAssetBundlePreloadData =
    nullptr; // set on the main thread at start-up
} // namespace

void SetCollectAssetBundlePreloadDataFunc(CollectAssetBundlePreloadDataFunc* func)
{
    s_CollectAssetBundlePreloadData = func;
}

void CollectAssetBundlePreloadData(const std::vector<ConstantString>& bundleNames,
                                   dynamic_array<int>& instanceIDs)
{
    if (s_CollectAssetBundlePreloadData != nullptr)
        s_CollectAssetBundlePreloadData(bundleNames, instanceIDs);
}
