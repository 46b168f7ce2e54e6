#pragma once

// What rendering reads of the scene's lightmap settings: the baked lightmaps, the lightmap and GI
// workflow modes and the tables of device texture IDs that a renderer's lightmap indices pick
// from. The lightmap settings (GI library) are one; the render loops and the render queue, below
// that library, read them through this class alone, which has no virtual member and so no type
// information of its own to link.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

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

// The two lightmap indices of one object: static, then realtime; 255 is none.
struct LightmapIndices
{
    UInt16 staticIndex;
    UInt16 realtimeIndex;
};

class LightmapRenderData
{
  public:
    enum
    {
        kGIWorkflowLegacy = 2,
    };

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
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
    // Computed from the first lightmap.
    const Vector4f& GetLightmapDecodeValues() const { return m_LightmapDecodeValues; }
    int GetLightmapsModeLegacy() const
    {
        return m_GIWorkflowMode == kGIWorkflowLegacy ? m_LightmapsModeLegacy : 0;
    }
    bool GetUseDualLightmapsInForward() const { return m_LightmapsModeLegacy == 1 && m_UseDualLightmapsInForward; }

    dynamic_array<LightmapData> m_Lightmaps{kMemDynamicArray};
    int m_GIWorkflowMode = kGIWorkflowLegacy;
    int m_LightmapsModeLegacy = 1; // 0 single, 1 dual, 2 directional, 3 RNM
    int m_LightmapsMode = 1;       // 0 non-directional, 1 combined, 2 separate directional
    bool m_UseDualLightmapsInForward = false;
    Vector4f m_LightmapDecodeValues = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);

  protected:
    LightmapTextureIDs* m_LightmapTextures = nullptr;
    int m_LightmapTextureCount = 0;
    RealtimeLightmapIDData* m_RealtimeTextures = nullptr;
    UInt32 m_RealtimeTextureCount = 0;
    LightmapTextureIDs m_EmptyLightmap = {};
    RealtimeLightmapIDData m_EmptyRealtimeLightmap = {};
};

// The render data of a manager of class LightmapSettings (157); filled by the GI library, which
// defines the class.
inline const LightmapRenderData* (*g_LightmapRenderDataOf)(const Object& settings) = nullptr;

// The scene's, from the manager slot of the lightmap settings; null (every object draws as one
// without lightmaps) when the slot holds none, or without the GI library.
inline const LightmapRenderData* GetSceneLightmapRenderData()
{
    const Object* manager = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    if (manager == nullptr || g_LightmapRenderDataOf == nullptr ||
        !Object::IsDerivedFromClassID(manager->GetClassID(), 157))
        return nullptr;
    return g_LightmapRenderDataOf(*manager);
}
