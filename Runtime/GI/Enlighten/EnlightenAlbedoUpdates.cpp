/*
 * Brings a system's albedo and emissive texels up to date in its radiosity record. UpdateAlbedo
 * lists the system's renderers from the scene mapping, renders them into a scratch buffer and
 * copies the result into the record only when the render succeeded. FastUpdateEmissive renders
 * nothing: it has the kit rewrite one instance's emissive texels from the record's material data.
 * Both write into memory the record holds and free their own scratch memory before returning.
 */
#include "Runtime/GI/Enlighten/EnlightenAlbedoUpdates.h"
#include "PlatformDependent/Linux/GIKit/KitAlbedo.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"

#include <cstring>

namespace
{
void AlbedoUpdatesBuildRenderers(const Geo::GeoGuid& system, AlbedoRendererObjects& objects)
{
    // Without lightmap settings the list stays empty, and UpdateAlbedo still renders with it.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int systemId = mapping.GetSystemIdFromInputSystemHash(GuidToHash128(system));
    const EnlightenRendererInformation* renderers = mapping.GetRenderersBegin(systemId);
    const int count = mapping.GetRenderersSize(systemId);
    for (int i = 0; renderers != nullptr && i < count; ++i)
    {
        AlbedoRendererObject object;
        object.instanceID = renderers[i].renderer.GetInstanceID();
        object.uvScaleOffset = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(
            GetRendererFromInstanceId(object.instanceID), renderers[i]);
        Vector4f chunk;
        // Objects that are not terrains keep the plain scale and offset set above; so does a
        // terrain whose chunk the mapping does not know in this system.
        if (Terrain* terrain = GetTerrainFromInstanceId(object.instanceID))
            if (mapping.GetTerrainChunkUVST(chunk, object.instanceID, GuidToHash128(system)))
            {
                object.terrainTextureScale = Vector2f(chunk.x, chunk.y);
                object.terrainTextureOffset = Vector2f(chunk.z, chunk.w);
                // Scale 1 and offset 0 leave the composed result equal to uvScaleOffset when there
                // is no terrain manager to replace them.
                Vector4f terrainST(1.0f, 1.0f, 0.0f, 0.0f);
                if (ITerrainManager* terrains = GetITerrainManager())
                    terrains->GetChunkDynamicUVST(terrain, terrainST);
                object.uvScaleOffset = ComposeTerrainChunkLightmapST(object.uvScaleOffset, terrainST);
            }
        objects.push_back(object);
    }
}
} // namespace

Vector4f ComposeTerrainChunkLightmapST(const Vector4f& st, const Vector4f& terrain)
{
    // Applies the terrain's transform first, then st, so the terrain offset is scaled by st as
    // well. With st (0.5, 0.5, 0.25, 0) and terrain (0.5, 0.25, 0.5, 0.75) the result is (0.25,
    // 0.125, 0.5, 0.375).
    return Vector4f(st.x * terrain.x, st.y * terrain.y, st.x * terrain.z + st.z, st.y * terrain.w + st.w);
}

bool UpdateAlbedo(const Geo::GeoGuid& system, bool updateEmissive, bool includeBakedEmissive)
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return false;
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    SystemCoreData* record = runtime.GetRadiosityDataManager().GetSystemData(runtime.GetSystemHash(system));
    if (record == nullptr)
        return false;
    UInt8* albedo = record->GetAlbedoTextureData();
    UInt8* emissive = record->GetEmissiveTextureData();
    int width = 0, height = 0;
    if (albedo == nullptr || emissive == nullptr || !record->GetAlbedoSize(width, height))
        return false;
    // Four bytes per texel at the record's own size: 64 x 32 takes 8192 bytes. The casts come
    // before the multiplication, so the product is not formed in int.
    const size_t bytes = (size_t)width * (size_t)height * 4;
    ColorRGBA32* rendered = static_cast<ColorRGBA32*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    if (rendered == nullptr)
        return false;
    AlbedoRendererObjects objects;
    AlbedoUpdatesBuildRenderers(system, objects);
    // The sides passed are twice the record's, but the buffer has room for width x height texels
    // only, so the result must come back at the record's size.
    bool ok = RenderAlbedo(2 * width, 2 * height, objects, rendered, 1, 1, 0, true, record->chartMask);
    if (ok)
    {
        // Has to happen before the emissive render, which reuses the same buffer. If that second
        // render fails, the new albedo stays in place although the function returns false.
        std::memcpy(albedo, rendered, bytes);
        if (!updateEmissive)
            std::memset(emissive, 0, bytes);
        else
        {
            // Realtime emission is rendered in both cases; the baked flag only adds to it.
            const int type = includeBakedEmissive ? kGIRenderRealtimeEmission | kGIRenderBakedEmission
                                                  : kGIRenderRealtimeEmission;
            ok =
                RenderEmissive(2 * width, 2 * height, objects, rendered, 1, 1, type, true, record->chartMask);
            if (ok)
                std::memcpy(emissive, rendered, bytes);
        }
    }
    ORVEX_FREE(kMemTempAlloc, rendered);
    return ok;
}

bool FastUpdateEmissive(const Geo::GeoGuid& instance, SystemCoreData* record, const ColorRGBAf& colour)
{
    int width = 0, height = 0;
    if (record == nullptr || !record->GetAlbedoSize(width, height))
        return false;
    UInt8* emissive = record->GetEmissiveTextureData();
    if (emissive == nullptr || record->materialData == nullptr)
        return false;
    // The workspace size is computed from the material data, which is why a record without it is
    // turned away above.
    const size_t size = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(record->materialData);
    void* workspace = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size, 8);
    if (workspace == nullptr)
        return false;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // The colour arrives in gamma space and is converted per channel only when the project works
    // in linear space; the fourth component is 1 either way.
    const Geo::v128 converted = {linear ? GammaToLinearSpace(colour.r) : colour.r,
                                 linear ? GammaToLinearSpace(colour.g) : colour.g,
                                 linear ? GammaToLinearSpace(colour.b) : colour.b, 1.0f};
    const Geo::v128 range = {8, 8, 8, 8}, none = {0, 0, 0, 0};
    // The record's albedo texels are not passed, so a colour change can reach only the emissive
    // ones.
    const bool written = Enlighten::UpdateMaterialInAlbedoTextures(
        record->materialData, nullptr, emissive, range, width, height, instance, Geo::GeoGuid::Invalid(),
        Geo::GeoGuid::Invalid(), none, converted, none, range, workspace);
    ORVEX_FREE(kMemTempAlloc, workspace);
    return written;
}
