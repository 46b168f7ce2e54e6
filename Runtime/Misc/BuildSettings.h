#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/vector_map.h"
#include "Runtime/Utilities/Hash128.h"

#include <string>
#include <vector>

// What the editor knew when it built the game: the scene list (the index is the level index), the
// native plug-ins to load at start, the data's engine version and the class and script hashes that
// asset bundles are checked against. Class 141 in manager slot 10; filled once from "mainData" and
// read-only afterwards. Main thread only.
class BuildSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)

    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2; the same field order for every transfer function.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Rebuilds levelFileNames (level 0 "mainData", level n "level"(n-1)) and numericVersion.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Empty when index is outside levelFileNames.
    std::string GetLevelPathName(int index) const;
    std::string GetLevelPathName(const std::string& name) const;
    // The lowest level whose name (last path component without its extension) equals name
    // ignoring ASCII case; -1 when none does.
    int GetLevelIndex(const std::string& name) const;
    // GetLevelIndex, logging an error when no level has the name.
    int GetLevelIndexChecked(const std::string& name) const;
    // Empty when index is outside levels.
    std::string GetLevelName(int index) const;
    // The all-zero hash when the class or script is not listed.
    Hash128 GetHashOfClass(int classID) const;
    Hash128 GetHashOfScript(const Hash128& scriptHash) const;

    std::vector<std::string> levels;
    std::vector<std::string> levelFileNames; // not stored
    std::vector<std::string> preloadedPlugins;
    vector_map<SInt32, Hash128> runtimeClassHashes; // stored sorted by class ID
    vector_map<Hash128, Hash128> scriptHashes;      // stored sorted by script hash
    bool buildFlags[11];                            // stored, unused by the player
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool lateBuildFlags[2]; // stored, unused by the player
    std::string buildTag;   // stored, unused by the player
    SInt32 numericVersion;  // not stored: m_Version packed
    std::string m_Version;
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
// Records the class's callbacks (class 141, base 6); the engine start puts it into
// g_RegisterClassBuildSettings.
void RegisterClass_BuildSettingsCallbacks();
// The level name of a scene path: its last component without the text from its last dot.
std::string GetLevelNameFromPath(const std::string& path);
