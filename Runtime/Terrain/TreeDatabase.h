#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>
#include <vector>

class BillboardRenderer;
class LODGroup;
class Mesh;
class TerrainData;
namespace Orvex
{
class Material;
}

// A tree kind: "prefab", "bendFactor".
struct TreePrototype
{
    PPtr<Orvex::GameObject> prefab;
    float bendFactor = 1;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// A placed tree: position normalised 0 to 1 over the terrain, scales, rotation, colours and the
// index of its prototype. 36 bytes, as stored; each tree renderer keeps its own per-camera
// distances beside the list rather than in it.
struct TreeInstance
{
    Vector3f position = Vector3f(0, 0, 0);
    float widthScale = 1;
    float heightScale = 1;
    float rotation = 0;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int index = 0;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", kMetaVectorNode);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

// The trees of a terrain data asset: the stored kinds and placed trees, and per kind a render
// record built from its prefab at run time. Main thread only: records resolve references and own
// material copies.
class TreeDatabase
{
  public:
    enum TreeType
    {
        kInvalidTree = 0,
        kLegacyTree = 1,
        kLODTree = 2,
    };

    // The render record of one tree kind. It owns the copies in materials and imposterMaterials;
    // copying a record copies the pointers, so exactly one copy may call MainThreadCleanup.
    class Prototype
    {
      public:
        Prototype();

        // Builds the record from a prefab asset; false (with the warning or error logged) leaves
        // the caller to reset it.
        bool Set(const PPtr<Orvex::GameObject>& prefab, float bendFactor, const TerrainData& terrainData);
        // Copies material i for drawing and again, on its "BillboardShader", for imposters; false
        // when the shader has no such dependency (the imposter copy keeps the source's shader).
        bool SetMaterial(int i, Orvex::Material* material);
        void GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& worldPosition,
                                   const TreeInstance& instance) const;
        // The meshes that stand for the tree, with their matrices relative to the prefab root.
        void GetRepresentation(dynamic_array<std::pair<Mesh*, Matrix4x4f>>& out) const;
        void MainThreadCleanup();

        PPtr<Orvex::GameObject> prefab;
        int treeType;
        PPtr<LODGroup> lodGroup;
        PPtr<BillboardRenderer> billboardRenderer;
        PPtr<Mesh> mesh;
        dynamic_array<float> halfOverCutoff;
        dynamic_array<Orvex::Material*> materials;
        dynamic_array<ColorRGBAf> materialColors;
        dynamic_array<Orvex::Material*> imposterMaterials;
        float treeHeight;
        float treeVisibleHeight;
        float treeWidth;
        float treeAspectRatio;
        AABB bounds;
        float bendFactor;

        // The four size values from bounds: heights, 1.9 × the largest horizontal reach, ratio.
        void SetSizesFromBounds();
    };

    explicit TreeDatabase(TerrainData& owner)
        : m_Owner(owner)
    {
    }
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    std::vector<Prototype>& GetPrototypes() { return m_Prototypes; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }
    TerrainData& GetOwner() { return m_Owner; }
    const TerrainData& GetOwner() const { return m_Owner; }

    // Rebuilds every record (a rejected kind keeps its index, invalid) and tells the users
    // (kChangedPrototypes). The old records' material copies go with them: intermediate renderers
    // reach materials by reference and skip a destroyed one.
    void RefreshPrototypes();
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    // Only the editor removes prototypes; refused here.
    void RemoveTreePrototype(int index);
    // Positions into [0, 1]; instances of a missing prototype dropped, each index logged once.
    void ValidateTrees();
    void RecalculateTreePositions();
    // After the instance list was replaced: validate, then tell the users (kChangedTreeInstances).
    void UpdateTreeInstances();
    bool AddTree(const TreeInstance& instance);
    // Within radius (its edge included) of the normalised point (x, z), of the prototype or of
    // any (-1); the number removed.
    int RemoveTrees(const Vector2f& point, float radius, int prototypeIndex);
    void MainThreadCleanup();

  private:
    // The heightmap's height under a normalised position, as a fraction of the height range.
    float HeightAt(const Vector3f& position) const;
    void DestroyRecords();

    TerrainData& m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_Instances;
    std::vector<Prototype> m_Prototypes;
};
