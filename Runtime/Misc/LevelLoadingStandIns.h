#pragma once

// The least of the player runtime, textures and procedural materials that the loading pipeline
// calls, until those subsystems have their own: the single-scene completion the player runs on
// the main thread and the integration hooks of textures and
// procedural materials.

#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

class AwakeFromLoadQueue;
class Object;
class ConstantString;

// Completes a single-scene load: keeps the objects listed to survive it (with what they refer
// to), destroys the current scene, records the level index, completes the new scene, sends the
// level-was-loaded message to every object and raises didLoadLevel.
void PlayerLoadLevelFromThread(int levelIndex, const std::string& path, AwakeFromLoadQueue& queue);
// The index of the last level loaded single; -1 before any.
int GetLoadedLevelIndex();
// Lists an object to survive scene loads.
void DontDestroyOnLoad(Object& object);

// Textures: integrates images loaded on the loading thread (nothing to do in the player).
void IntegrateLoadedTexturesImmediately();
// Procedural materials: one update of their integration queues when the system exists (it does
// not yet), and the load counter the level load's loading-thread step advances.
void UpdateProceduralMaterialIntegration(bool stopping);
void IncrementProceduralMaterialLoadCounter();

// Scene loads from asset bundles: the player runtime's registry completes a preload list with
// what the named bundles' assets need. Unset, the list stays as it is.
typedef void CollectAssetBundlePreloadDataFunc(const std::vector<ConstantString>& bundleNames,
                                               dynamic_array<int>& instanceIDs);
void SetCollectAssetBundlePreloadDataFunc(CollectAssetBundlePreloadDataFunc* func);
void CollectAssetBundlePreloadData(const std::vector<ConstantString>& bundleNames, dynamic_array<int>& instanceIDs);
