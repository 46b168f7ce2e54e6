#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <type_traits>
#include <vector>

class Mesh;
class TerrainData;

// A float colour stored as "ColorRGBA" (r, g, b, a).
struct TerrainFloatColor
{
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

template <class TransferFunction> void TransferTerrainColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
{
    TerrainFloatColor field{color};
    transfer.Transfer(field, name, kMetaVectorNode);
}

// A byte array whose "Array" node aligns the stream after it.
template <class TransferFunction>
void TransferAlignedBytes(TransferFunction& transfer, std::vector<UInt8>& bytes, const char* name)
{
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        transfer.Transfer(bytes, name);
    else if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        transfer.BeginTransfer(name, "vector", (char*)&bytes, kNoTransferMetaFlags);
        transfer.TransferSTLStyleArray(bytes);
        transfer.Align();
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferSTLStyleArray(bytes);
        transfer.Align();
    }
}

// One patch of detail density: "bounds", "layerIndices", "numberOfObjects".
struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    std::vector<UInt8> layerIndices;
    std::vector<UInt8> numberOfObjects;
    // Set when a density byte changes; not stored.
    bool dirty = false;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        TransferAlignedBytes(transfer, layerIndices, "layerIndices");
        TransferAlignedBytes(transfer, numberOfObjects, "numberOfObjects");
    }
};

// A grass or detail-mesh kind (version 2; version 1 lacked "usePrototypeMesh").
struct DetailPrototype
{
    PPtr<Orvex::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1;
    float maxWidth = 2;
    float minHeight = 1;
    float maxHeight = 2;
    float noiseSpread = 10;
    float bendFactor = 1;
    ColorRGBAf healthyColor = ColorRGBAf(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
    ColorRGBAf dryColor = ColorRGBAf(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
    float lightmapFactor = 1;
    int renderMode = 2;
    int usePrototypeMesh = 0;

    // Not stored: the geometry one instance copies, uvs already in the atlas.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<UInt16> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        TransferTerrainColor(transfer, healthyColor, "healthyColor");
        TransferTerrainColor(transfer, dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // Version 1 told meshes from textures by whether the prefab exists.
        if (transfer.IsReading() && transfer.IsOldVersion(1))
            usePrototypeMesh = (Orvex::GameObject*)prototype != nullptr ? 1 : 0;
    }
};

enum DetailRenderMode
{
    kDetailBillboard = 0,
    kDetailMeshLit = 1,
    kDetailMeshGrass = 2
};

// The grass and detail layers of a terrain data asset: a square grid of patches, each holding a
// density byte per sample for every layer present in it, the prototypes' instance geometry and
// the atlas of their textures. Its record also carries the tree database's instances and
// prototypes. Main thread, except the loading thread's wake-up.
class DetailDatabase
{
  public:
    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        TransferTerrainColor(transfer, m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
        transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    // Patches per side = resolution / per patch (before clamping, 0..10000), samples per patch
    // clamped to 8..1000; every patch is made empty. A per-patch value below 1 is refused.
    void SetDetailResolution(int resolution, int resolutionPerPatch);
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    int GetResolutionPerPatch() const { return m_PatchSamples; }
    int GetPatchCount() const { return m_PatchCount; }
    bool IsPatchEmpty(int x, int y) const;
    bool IsPatchDirty(int x, int y) const;
    void ResetDirtyDetails();
    const DetailPatch& GetPatch(int x, int y) const { return m_Patches[x + y * m_PatchCount]; }

    // Rectangles in detail samples. The distinct prototype indices of the touched patches,
    // ascending into out (when given); their count.
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const;
    // Copies the layer's bytes into out (width × height, row-major); untouched entries stay.
    void GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    // Writes clamped bytes, adds or drops the patches' local layer, tells the users (16) and
    // consumes the dirty flags.
    void SetLayer(int xBase, int yBase, int width, int height, int layer, const int* in);

    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    // Replaces the list, refreshes it and tells the users (8).
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    void RemoveDetailPrototype(int index);
    void RefreshPrototypes();
    void UpdateDetailPrototypesIfDirty();
    void SetDetailPrototypesDirty() { m_IsPrototypesDirty = true; }
    bool IsPrototypesDirty() const { return m_IsPrototypesDirty; }
    // Drops local layers naming no prototype, one error per index.
    void ValidateDetails();

    void AwakeFromLoadThreaded();
    void AwakeFromLoad();
    bool DidThreadedLoadCreateTextureAtlas() const;
    void MainThreadCleanup();
    Texture2D* GetAtlasTexture() const;
    void SetDirty() {}

    // The mesh of every instance of one patch and render mode at a density (0..1), in
    // terrain-local space; null when it would be empty. The caller destroys it.
    Mesh* BuildMesh(int x, int y, const Vector3f& size, int renderMode, float density);
    // Vertices and 16-bit indices of that mesh, at most 50,000 vertices.
    void ComputeVertexAndTriangleCount(const DetailPatch& patch, int renderMode, float density, size_t& vertexCount,
                                       size_t& indexCount) const;
    void GenerateMesh(Mesh& mesh, int x, int y, const Vector3f& size, int renderMode, float density,
                      size_t vertexCount, size_t indexCount);

    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    // Reseeded for every sample of a patch build.
    Rand m_Random;

  private:
    template <class Visit> bool ForEachPatch(int xBase, int yBase, int width, int height, Visit visit) const;
    // The geometry of one prototype and the texture it brings to the atlas; false empties it.
    bool RefreshPrototypesStep1(DetailPrototype& prototype, Texture2D*& texture);
    void GenerateTextureAtlasThreaded();
    void CheckPatches();
    void DestroyAtlas();

    bool m_IsPrototypesDirty = true;
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    // Owned; registered once the main thread has seen it (the loading thread's one has no id).
    Texture2D* m_AtlasTexture = nullptr;
    int m_AtlasTextureID = 0;
    std::vector<Rectf> m_PreloadAtlasRects;
};
