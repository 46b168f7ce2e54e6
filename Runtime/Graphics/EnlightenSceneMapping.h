#pragma once

// How a scene's renderers and terrains divide into realtime GI systems, where each renderer's
// realtime lightmap lies in its system, which atlas each system uses, and the hashes naming them.
// Read with the scene's lightmap settings and only looked up afterwards. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>
#include <vector>

class BaseRenderer;

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    SInt32 systemId = -1;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    UInt32 rendererIndex = 0;
    UInt32 rendererSize = 0;
    SInt32 atlasIndex = -1;
    SInt32 atlasOffsetX = 0;
    SInt32 atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    SInt32 atlasSize = 0;
    Hash128 atlasHash;
    SInt32 firstSystemId = -1;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

// A terrain split into numChunksInX * numChunksInY consecutive systems, row by row; its first
// system's first renderer is the terrain itself.
struct EnlightenTerrainChunksInformation
{
    SInt32 firstSystemId = -1;
    SInt32 numChunksInX = 0;
    SInt32 numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

class EnlightenSceneMapping
{
  public:
    EnlightenSceneMapping();

    // Renderer lookups go through the sorted renderer table.
    const EnlightenRendererInformation* GetRendererInformation(int instanceID) const;
    Hash128 GetInstanceHash(int instanceID) const;
    Hash128 GetInputSystemHash(int instanceID) const;
    Hash128 GetRadiosityHashForRenderer(const Object* renderer) const;
    // The renderer's realtime lightmap scale and offset in its system; a statically batched
    // renderer's own realtime scale and offset are taken out.
    static Vector4f GetDynamicLightmapSTInSystem(const BaseRenderer* renderer,
                                                 const EnlightenRendererInformation& information);

    const EnlightenRendererInformation* GetRenderersBegin(int systemIndex) const;
    int GetRenderersSize(int systemIndex) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;

    // First match in system order.
    int GetSystemIdFromInputSystemHash(const Hash128& hash) const;
    const EnlightenSystemInformation* GetEnlightenSystemForInputSystemHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasForInputSystemHash(const Hash128& hash) const;
    bool RadiositySystemExists(const Hash128& hash) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;

    bool GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX = nullptr,
                                     int* numChunksInY = nullptr) const;
    Hash128 GetTerrainInstanceHash(int terrainInstanceID) const;
    bool GetTerrainChunkUVST(Vector4f& out, int terrainInstanceID, const Hash128& hash) const;
    bool GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& hash) const;

    // Adds every renderer to the table, sorted, the lowest index kept per instance ID, and checks
    // the stored indices: a faulty entry is logged once and answers as a miss.
    void BuildRemapTables();
    // Arrays and table, as a whole.
    void CopyFrom(const EnlightenSceneMapping& other);

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if (transfer.IsReading())
            BuildRemapTables();
    }

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;

  private:
    const EnlightenSystemInformation* GetSystem(SInt64 index) const;
    const EnlightenRendererInformation* GetTerrainRenderer(const EnlightenTerrainChunksInformation& terrain) const;
    bool TerrainChunksValid(const EnlightenTerrainChunksInformation& terrain) const;

    std::vector<std::pair<SInt32, UInt32>> m_RendererTable; // instance ID -> index, sorted by ID
};
