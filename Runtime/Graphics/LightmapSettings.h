#pragma once

// The scene's lightmap settings (class 157, manager slot 20): the baked lightmaps, the lightmap
// and GI workflow modes, the scene's light-probe assets, the GI settings block, the realtime GI
// scene mapping and the share of processors realtime GI may use. Rendering indexes its two tables
// of device texture IDs by a renderer's lightmap indices. Main thread only, apart from the read
// on the loading thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Math/Vector4.h"

class LightProbes;
class LightProbesLegacy;
struct SphericalHarmonicsL2;

class LightmapSettings : public LevelGameManager, public LightmapRenderData
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    enum
    {
        kMaxLightmaps = 254, // indices 254 and 255 are the renderers' own
    };
    static const char* const kLightmapsModeNames[4];

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 4; older data converts its keys (v1 probes, v2 legacy mode) and v3 reads mode 1.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Lightmaps.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    // At most kMaxLightmaps in all; the rest are dropped with an error.
    void AppendLightmaps(const dynamic_array<LightmapData>& lightmaps);
    void ClearLightmaps();
    // The baked table from the lightmaps (black for a missing texture), and the decode values.
    void Rebuild();
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, UInt32 count);

    // Light probes.
    void SetLightProbes(LightProbes* probes);
    void SetLightProbesLegacy(LightProbesLegacy* probes);
    LightProbes* GetLightProbes() const;
    LightProbesLegacy* GetLightProbesLegacy() const;
    bool AreLightProbesBaked() const;
    bool HasLightProbeTetrahedra() const;
    void GetInterpolatedLightProbe(const Vector3f& position, int& tetrahedronIndex,
                                   SphericalHarmonicsL2& result) const;
    bool GetNonInterpolatedLightProbe(int probeIndex, SphericalHarmonicsL2& result) const;

    // Modes.
    void SetGIWorkflowMode(int mode) { m_GIWorkflowMode = mode; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    void SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping) { m_EnlightenSceneMapping.CopyFrom(mapping); }

    int m_LightProbes = 0;       // instance ID of the LightProbes asset
    int m_LightProbesLegacy = 0; // instance ID of the LightProbesLegacy asset
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int m_RuntimeCPUUsage = 25;
};

// Slot 20 when it holds lightmap settings; GetLightmapSettings assumes a scene is loaded.
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPtr();
// The texture's device ID, or the built-in black texture's for null.
TextureID GetTextureIDOrBlackFallback(Texture2D* texture);
void RetainLightmaps(LightmapData& data);
void ReleaseLightmaps(LightmapData& data);
