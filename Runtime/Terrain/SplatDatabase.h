#pragma once

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/Heightmap.h"

#include <vector>

class TerrainData;

// A texture layer: "texture", "normalMap", "tileSize", "tileOffset".
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15, 15);
    Vector2f tileOffset = Vector2f(0, 0);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize", kMetaVectorNode);
        transfer.Transfer(tileOffset, "tileOffset", kMetaVectorNode);
    }
};

// The texture layers of a terrain data asset; so far their stored fields.
class SplatDatabase
{
  public:
    explicit SplatDatabase(TerrainData* owner)
        : m_Owner(owner)
    {
    }
    // "m_Splats", "m_AlphaTextures", "m_AlphamapResolution", "m_BaseMapResolution".
    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;

  private:
    TerrainData* m_Owner;
};
