// libFuzzer target over a scene's lightmap settings read from outside data: the first byte picks the
// streamed reader (native or byte-swapped) or the type-tree reader over the settings' own tree
// (native or swapped); the rest is the record. After the read (which builds the realtime GI
// mapping's renderer table) the settings are woken and every lookup of the mapping is asked for
// each stored renderer, system and terrain, as the realtime GI runtime and the terrain would. With
// ORVEX_LIGHTMAPSETTINGS_FUZZER_SEEDS set to a folder, the initialiser writes the seeds there
// through the engine's own writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzObjectReading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
TypeTree* s_SettingsTree = nullptr;

LightmapSettings* NewSettings()
{
    return static_cast<LightmapSettings*>(Object::Produce(157, 0, kMemBaseObject, kObjectCreationNormal));
}

// Every lookup, with the keys the data itself names.
void QuerySettings(LightmapSettings& settings)
{
    settings.AwakeFromLoad(kAwakeFromLoadDefault);
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (size_t i = 0; i < mapping.m_Renderers.size() && i < 256; ++i)
    {
        const int id = mapping.m_Renderers[i].renderer.GetInstanceID();
        mapping.GetRendererInformation(id);
        mapping.GetInstanceHash(id);
        mapping.GetInputSystemHash(id);
        mapping.GetTerrainInstanceHash(id);
        int system = 0, x = 0, y = 0;
        mapping.GetTerrainMainChunkSystemId(system, id, &x, &y);
        EnlightenSceneMapping::GetDynamicLightmapSTInSystem(nullptr, mapping.m_Renderers[i]);
    }
    for (size_t i = 0; i < mapping.m_Systems.size() && i < 256; ++i)
    {
        const EnlightenSystemInformation& system = mapping.m_Systems[i];
        mapping.GetRenderersBegin((int)i);
        mapping.GetRenderersSize((int)i);
        mapping.GetSystemAtlas(&system);
        mapping.GetSystemIdFromInputSystemHash(system.inputSystemHash);
        mapping.GetSystemAtlasForInputSystemHash(system.inputSystemHash);
        mapping.RadiositySystemExists(system.radiositySystemHash);
        int x = 0, y = 0;
        mapping.GetTerrainNumChunks(x, y, system.inputSystemHash);
        for (size_t r = 0; r < mapping.m_Renderers.size() && r < 16; ++r)
        {
            Vector4f uv;
            mapping.GetTerrainChunkUVST(uv, mapping.m_Renderers[r].renderer.GetInstanceID(), system.inputSystemHash);
        }
    }
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    for (int index = -1; index < 300; index += 37)
        settings.GetLightmapTexture(index);
    settings.AreLightProbesBaked();
    settings.HasLightProbeTetrahedra();
}

// Two lightmaps, two renderers (one named twice) in two systems of one atlas, and a 2 x 1 terrain.
void FillSeed(LightmapSettings& settings)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(2, LightmapData());
    settings.SetLightmaps(lightmaps);
    EnlightenSceneMapping mapping;
    const int ids[4] = {5, 9, 5, 12};
    for (int i = 0; i < 4; ++i)
    {
        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>(ids[i]);
        renderer.systemId = i < 2 ? 0 : 1;
        renderer.instanceHash.hashData.bytes[0] = (UInt8)(i + 1);
        mapping.m_Renderers.push_back(renderer);
    }
    for (int i = 0; i < 3; ++i)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = i < 2 ? (UInt32)i * 2 : 3;
        system.rendererSize = i < 2 ? 2 : 1;
        system.atlasIndex = 0;
        system.inputSystemHash.hashData.bytes[1] = (UInt8)(i + 1);
        system.radiositySystemHash.hashData.bytes[2] = (UInt8)(i + 1);
        mapping.m_Systems.push_back(system);
    }
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 256;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 2, 1});
    mapping.BuildRemapTables();
    settings.SetEnlightenSceneMapping(mapping);
}

void WriteSeeds(const std::string& folder)
{
    LightmapSettings* settings = NewSettings();
    FillSeed(*settings);
    FuzzWriteObjectSeeds(*settings, folder);
    UnloadObject(settings);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallGIClasses);
    LightmapSettings* settings = NewSettings();
    s_SettingsTree = new TypeTree();
    GenerateTypeTree(*settings, *s_SettingsTree);
    UnloadObject(settings);
    WriteFuzzSeedsWhenAsked("ORVEX_LIGHTMAPSETTINGS_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LightmapSettings* settings = NewSettings();
    FuzzReadObject(*settings, *s_SettingsTree, data, size);
    QuerySettings(*settings);
    UnloadObject(settings);
    return 0;
}
