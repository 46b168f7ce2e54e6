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
// Procedural materials: one update of their integration queues when the system exists (there are
// no queues yet), and the load counter the level load's loading-thread step advances.
void UpdateProceduralMaterialIntegration(bool stopping);
void IncrementProceduralMaterialLoadCounter();

// Scene loads from asset bundles: the player runtime's registry completes a preload list with
// what the named bundles' assets need. Unset, the list stays as it is.
typedef void CollectAssetBundlePreloadDataFunc(const std::vector<ConstantString>& bundleNames,
                                               dynamic_array<int>& instanceIDs);
void SetCollectAssetBundlePreloadDataFunc(CollectAssetBundlePreloadDataFunc* func);
void CollectAssetBundlePreloadData(const std::vector<ConstantString>& bundleNames,
                                   dynamic_array<int>& instanceIDs);
