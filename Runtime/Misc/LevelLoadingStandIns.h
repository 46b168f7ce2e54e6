#pragma once

// The least of textures and procedural materials that the loading pipeline calls, until those
// subsystems have their own, and the slot through which scene loads reach the asset-bundle registry.

#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

class ConstantString;

// Textures: integrates images loaded on the loading thread, through the slot the texture library
// fills with Texture2D::IntegrateLoadedImmediately (unset, nothing happens).
void IntegrateLoadedTexturesImmediately();
void SetIntegrateLoadedTexturesFunc(void (*func)());
// Procedural materials: one update of their system when it exists, whether the materials of the
// current load are generated and uploaded, and the load counter the loads' loading-thread step advances.
void UpdateProceduralMaterialIntegration(bool stopping);
bool AreProceduralMaterialsIntegrated();
void IncrementProceduralMaterialLoadCounter();

// Scene loads from asset bundles: the player runtime's registry completes a preload list with
// what the named bundles' assets need. Unset, the list stays as it is.
typedef void CollectAssetBundlePreloadDataFunc(const std::vector<ConstantString>& bundleNames,
                                               dynamic_array<int>& instanceIDs);
void SetCollectAssetBundlePreloadDataFunc(CollectAssetBundlePreloadDataFunc* func);
void CollectAssetBundlePreloadData(const std::vector<ConstantString>& bundleNames,
                                   dynamic_array<int>& instanceIDs);
