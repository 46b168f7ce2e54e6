#pragma once

// The global manager of the named quality levels and the index of the one in force (class 47,
// manager slot 11, read from the global-managers file). Readers take the field they need from the
// current level each time they need it. Main thread only; no lock.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Vector3.h"

#include <string>
#include <vector>

// One quality level. Memory order; the stored order differs (see Transfer).
struct QualitySetting
{
    std::string name = "Fastest";
    int pixelLightCount = 0;
    int shadows = 0; // 0 none, 1 hard only, 2 hard and soft
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    int shadowmapFiltering = 1;
    float shadowDistance = 15.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(0.06666667f, 0.2f, 0.46666667f);
    int blendWeights = 1; // bones per vertex: 1, 2 or 4
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false; // also the render-option mask, bit 0
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    int maxRealtimeReflectionBounces = 1;

    static const char* GetTypeString() { return "QualitySetting"; }
    // Version 2; a level of version 1 stores the boolean "syncToVBL" in place of "vSyncCount".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What ApplySettings pushes to the libraries above this one and the player preference it keeps;
// the player's graphics services fill it. An empty entry is skipped (an empty read gives the
// caller's default).
struct QualitySettingsServices
{
    void (*setAnisoLimit)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reloadTextures) = nullptr;
    // Both do nothing while there is no LOD group manager.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
    int (*getPreferenceInt)(const std::string& key, int defaultValue) = nullptr;
    void (*setPreferenceInt)(const std::string& key, int value) = nullptr;
};
QualitySettingsServices& GetQualitySettingsServices();

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
    QualitySettings(MemLabelId label, ObjectCreationMode mode);
    ~QualitySettings() override;

    enum
    {
        kDefaultLevelCount = 6,
        kGoodLevel = 3,
    };
    enum ShadowQuality
    {
        kShadowsDisable = 0,
        kShadowsHardOnly = 1,
        kShadowsAll = 2,
    };

    // The preference read at wake-up and written by SetCurrentIndex.
    static const char* const kPreferenceKey;

    // "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
    static void InitializeDefaultQualitySettings(QualitySetting levels[kDefaultLevelCount]);

    // The six default levels, "Fantastic" in force.
    void Reset() override;
    void CheckConsistency() override;
    // Selects the preferred level (the stored index as default), then the cheap settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 5: "m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Pushes the current level's texture and LOD values out; with applyExpensive, re-requests
    // the resolution when the level at previousIndex differs in anti-aliasing or vsync.
    void ApplySettings(int previousIndex, bool applyExpensive);
    void ApplyExpensiveSettings();
    void SetCurrentIndex(int index, bool applyExpensive);
    // False, and nothing changes, when no level has that name.
    bool SetCurrent(const std::string& name, bool applyExpensive);
    std::vector<std::string> GetQualitySettingsNames() const;

    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetQualitySettingsCount() const { return (int)m_QualitySettings.size(); }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    // The list as loaded; the caller runs CheckConsistency after changing it.
    std::vector<QualitySetting>& GetLevelsForEditing() { return m_QualitySettings; }
    float GetShadowDistanceForRendering() const { return GetCurrent().shadowDistance; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    // Setters of the current level.
    void SetPixelLightCount(int count);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowmapFiltering(int filtering);
    void SetShadowDistance(float distance);
    void SetShadowDistanceTemporarily(float distance);
    void SetShadowCascade2Split(float split);
    void SetShadowCascade4Split(const Vector3f& splits);
    void SetSoftVegetation(bool enabled);
    void SetSoftParticles(bool enabled);
    void SetRealtimeReflectionProbes(bool enabled);
    void SetBillboardsFaceCameraPosition(bool enabled);
    void SetAnisotropicTextures(int mode);
    void SetMasterTextureLimit(int limit);
    void SetBlendWeights(int weights);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetLODBias(float bias);
    void SetMaxRealtimeReflectionBounces(int bounces);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);

  private:
    QualitySetting& Current() { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    void ChangedCheapSetting();
    void RequestResolutionAgain();

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
    int m_CurrentQuality = 0;
};
// The level in force: the loaded manager's current level, or the default "Good" level while no
// manager is loaded.
const QualitySetting& GetCurrentQualitySetting();

// Puts the class's registration where the class registry looks for it.
void InstallQualitySettingsClass();
