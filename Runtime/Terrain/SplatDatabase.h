#pragma once

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"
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

// The texture layers of a terrain data asset: the layers, the alphamaps holding four layers'
// weights each (red, green, blue, alpha), and the base map that pre-blends every layer for
// distant patches, regenerated on the CPU when weights, layers or resolutions change. Main thread,
// except the loading thread's base-map generation.
class SplatDatabase
{
  public:
    explicit SplatDatabase(TerrainData* owner)
        : m_Owner(owner)
    {
    }
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    // "m_Splats", "m_AlphaTextures", "m_AlphamapResolution", "m_BaseMapResolution".
    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    // Stores both unchanged (no clamp, no texture touched).
    void Init(int alphamapResolution, int baseMapResolution);
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    // Both clamp to 16..2048; the alphamaps are refilled (layer 0 everywhere), the base map remade.
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    int GetAlphamapCount() const { return (int)m_AlphaTextures.size(); }
    int GetDepth() const { return (int)m_Splats.size(); }

    // A rectangle of weights, ((row × width) + column) × layers + layer; rectangles are clipped
    // to the alphamaps (what lies outside reads 0 and is not written).
    void GetAlphamaps(int x, int y, int width, int height, float* out);
    void SetAlphamaps(int x, int y, int width, int height, const float* in);
    // The whole weight map: texel t, layer l at byte t × layers + l.
    void GetAlphamaps(dynamic_array<UInt8>& out, bool allowLoad);
    // Null outside the list or for a null entry.
    Texture2D* GetAlphaTexture(int index);
    Texture2D* GetBasemap() const;
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    void SetBasemapDirty(bool dirty) { m_BaseMapDirty = dirty; }

    void RecalculateBasemap(bool threaded);
    void RecalculateBasemapIfDirty();
    void AwakeFromLoadThreaded();
    void AwakeFromLoad();
    void UploadBasemap();
    bool DidCreateOnLoadingThread() const;
    bool CheckResourcesAvailable() const;
    bool CheckAlphamaps(bool loadedOnly) const;
    void CheckConsistency();
    void MainThreadCleanup();

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;

  private:
    Texture2D* AllocateAlphamap(const ColorRGBAf& fill);
    Texture2D* ResolveAlphamap(size_t index, bool allowLoad) const;

    TerrainData* m_Owner;
    // Owned; once registered it is also known by its instance id, since unloading every object
    // may destroy it before its database.
    Texture2D* m_BaseMap = nullptr;
    int m_BaseMapID = 0;
    bool m_BaseMapDirty = true;
};

// Every texel of the texture's first level set to the colour, in the format's byte order.
void ClearAlphaMap(Texture2D* texture, const ColorRGBAf& color);
