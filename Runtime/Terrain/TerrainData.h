#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class TerrainCollider;
namespace Orvex
{
class GameObject;
}

struct TreePrototype
{
    PPtr<Orvex::GameObject> prefab;
    float bendFactor = 0;
};

// A placed tree: position normalised 0 to 1 over the terrain, scales, rotation, colours and the
// index of its prototype.
struct TreeInstance
{
    Vector3f position;
    float widthScale = 1;
    float heightScale = 1;
    float rotation = 0;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int index = 0;
};

// The terrain's heights: width × height 16-bit samples (0 to 32766), the size of one sample cell
// (x, z) and the terrain's height (y), and the physics height field built from them on first
// request through the physics module, rebuilt when heights change; the terrain colliders that
// use it are linked here and made again then.
class Heightmap
{
  public:
    Heightmap();
    ~Heightmap();
    void SetResolution(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    void SetScale(const Vector3f& scale) { m_Scale = scale; }
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float thickness) { m_Thickness = thickness; }
    SInt16 GetSample(int x, int z) const { return m_Heights[(size_t)z * m_Width + x]; }
    // Row after row of width samples; the height field and its colliders follow.
    void SetHeights(const std::vector<SInt16>& heights);
    const std::vector<SInt16>& GetHeights() const { return m_Heights; }
    // The full size: ((width − 1) × scale x, scale y, (height − 1) × scale z).
    Vector3f GetSize() const;
    // Null without the physics module or heights.
    void* GetPxHeightField();
    void ReleasePxHeightField();
    List<ListNode<TerrainCollider>>& GetTerrainColliders() { return m_TerrainColliders; }
    // Filled by the physics library: makes a linked collider again after a height change.
    static inline void (*s_RecreateCollider)(TerrainCollider& collider) = nullptr;

  private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<SInt16> m_Heights;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    float m_Thickness = 1;
    void* m_PxHeightField = nullptr;
    List<ListNode<TerrainCollider>> m_TerrainColliders;
};

// The terrain's data (class 156) as far as physics uses it: the heightmap, the tree prototypes
// and instances, and the game objects that use it, told of changes through kTerrainChanged.
// Its stored fields are not read yet: it loads as its named-object base.
class TerrainData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)
    TerrainData(MemLabelId label, ObjectCreationMode mode);
    ~TerrainData() override;

    void MainThreadCleanup() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    Heightmap& GetHeightmap() { return m_Heightmap; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetTreeInstances() { return m_TreeInstances; }
    void AddUser(Orvex::GameObject& user);
    void RemoveUser(Orvex::GameObject& user);
    // Sends kTerrainChanged with the flags to every user; 256 from the clean-up.
    void UpdateUsers(int flags);

  private:
    Heightmap m_Heightmap;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<PPtr<Orvex::GameObject>> m_Users;
};

void RegisterClass_TerrainData();
