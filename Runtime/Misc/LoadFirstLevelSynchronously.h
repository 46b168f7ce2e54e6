#pragma once

#include <string>

// Level 0 on the main thread, until the loading pipeline takes it over: every object of the shared
// assets, then every object of the level file that is no global manager, read through the persistent
// manager and woken through the wake-up queue (its order of kinds, each kind by instance ID); then the
// level-loaded callbacks and the time manager's hold. Logs and returns false when the level file
// lists no object.
bool LoadFirstLevelSynchronously(const std::string& levelPath, const std::string& sharedAssetsPath);

// The reading and waking part of it, shared with the player's later level loads.
bool ReadAndIntegrateLevel(const std::string& levelPath, const std::string& sharedAssetsPath);
