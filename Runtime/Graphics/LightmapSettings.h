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
#include "Runtime/Math/Vector4.h"

class LightProbes;
class LightProbesLegacy;
class Texture2D;
struct SphericalHarmonicsL2;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;         // "orvex_Lightmap"
    PPtr<Texture2D> m_IndirectLightmap; // "orvex_LightmapInd"

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// One realtime GI lightmap: the lightmap, its directionality and its normal texture.
struct RealtimeLightmapIDData
{
    TextureID lightmap;
    TextureID directionality;
    TextureID normal;
};

// The two device textures of one baked lightmap.
struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID indirectLightmap;
};

class LightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    enum
    {
        kGIWorkflowLegacy = 2,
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
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    // At most kMaxLightmaps in all; the rest are dropped with an error.
    void AppendLightmaps(const dynamic_array<LightmapData>& lightmaps);
    void ClearLightmaps();
    // The baked table from the lightmaps (black for a missing texture), and the decode values.
    void Rebuild();
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, UInt32 count);

    // The pair at a baked index, or the empty pair past the table.
    const LightmapTextureIDs& GetLightmapTexture(int index) const
    {
        return index >= 0 && index < m_LightmapTextureCount ? m_LightmapTextures[index] : m_EmptyLightmap;
    }
    const RealtimeLightmapIDData& GetRealtimeLightmapTexture(int index) const
    {
        return index >= 0 && (UInt32)index < m_RealtimeTextureCount ? m_RealtimeTextures[index]
                                                                    : m_EmptyRealtimeLightmap;
    }
    int GetLightmapTextureCount() const { return m_LightmapTextureCount; }
    UInt32 GetRealtimeTextureCount() const { return m_RealtimeTextureCount; }
    // Computed by Rebuild from the first lightmap.
    const Vector4f& GetLightmapDecodeValues() const { return m_LightmapDecodeValues; }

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
    int GetLightmapsModeLegacy() const
    {
        return m_GIWorkflowMode == kGIWorkflowLegacy ? m_LightmapsModeLegacy : 0;
    }
    bool GetUseDualLightmapsInForward() const { return m_LightmapsModeLegacy == 1 && m_UseDualLightmapsInForward; }
    void SetGIWorkflowMode(int mode) { m_GIWorkflowMode = mode; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    void SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping) { m_EnlightenSceneMapping.CopyFrom(mapping); }

    int m_LightProbes = 0;       // instance ID of the LightProbes asset
    int m_LightProbesLegacy = 0; // instance ID of the LightProbesLegacy asset
    dynamic_array<LightmapData> m_Lightmaps;
    int m_GIWorkflowMode = kGIWorkflowLegacy;
    int m_LightmapsModeLegacy = 1; // 0 single, 1 dual, 2 directional, 3 RNM
    int m_LightmapsMode = 1;       // 0 non-directional, 1 combined, 2 separate directional
    bool m_UseDualLightmapsInForward = false;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int m_RuntimeCPUUsage = 25;
    Vector4f m_LightmapDecodeValues = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);

  private:
    LightmapTextureIDs* m_LightmapTextures = nullptr;
    int m_LightmapTextureCount = 0;
    RealtimeLightmapIDData* m_RealtimeTextures = nullptr;
    UInt32 m_RealtimeTextureCount = 0;
    LightmapTextureIDs m_EmptyLightmap = {};
    RealtimeLightmapIDData m_EmptyRealtimeLightmap = {};
};

// Slot 20 when it holds lightmap settings; GetLightmapSettings assumes a scene is loaded.
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPtr();
// The texture's device ID, or the built-in black texture's for null.
TextureID GetTextureIDOrBlackFallback(Texture2D* texture);
void RetainLightmaps(LightmapData& data);
void ReleaseLightmaps(LightmapData& data);

// The two lightmap indices of one object: static, then realtime; 255 is none.
struct LightmapIndices
{
    UInt16 staticIndex;
    UInt16 realtimeIndex;
};
