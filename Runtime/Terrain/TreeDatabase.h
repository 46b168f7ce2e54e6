#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/Heightmap.h"

#include <vector>

class TerrainData;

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
// index of its prototype.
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

// The trees of a terrain data asset; so far their stored prototypes and instances, which the
// detail database's record carries.
class TreeDatabase
{
  public:
    explicit TreeDatabase(TerrainData& owner)
        : m_Owner(owner)
    {
    }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    TerrainData& GetOwner() { return m_Owner; }
    // Tells the users the prototypes changed (kChangedPrototypes).
    void RefreshPrototypes();

  private:
    TerrainData& m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_Instances;
};
