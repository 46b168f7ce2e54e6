#pragma once

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <type_traits>

class TerrainCollider;
class TerrainData;
class TerrainRenderer;
class SafeBinaryRead;
namespace physx
{
struct PxHeightFieldDesc;
class PxHeightField;
} // namespace physx

// The height field of one terrain data asset: (16 << levels) + 1 samples a side of 16-bit heights
// (0 to 32766, sample (x, z) at element x × height + z), the spacing and height that make them a
// surface, and a quadtree of 17 × 17-vertex patches with each patch's largest level-of-detail error
// and its height range, level 0 (the finest) first. It owns the physics height field built from the
// samples and the list of terrain colliders that made a shape from it.
// Vector and float-colour nodes carry this meta flag in the type tree.
const int kMetaVectorNode = 0x200000;

class Heightmap
{
  public:
    enum
    {
        kMaxLevels = 8, // 4097 samples a side
    };
    static const int kMaxHeight = 32766;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;
    virtual void AwakeFromLoad(AwakeFromLoadMode /*mode*/) {}

    // "m_Heights" (aligned), "m_PrecomputedError", "m_MinMaxPatchHeights", "m_Width", "m_Height",
    // "m_Thickness", "m_Levels", "m_Scale".
    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Samples (coordinates are sample indices, x first).
    float GetHeight(int x, int z) const;
    void GetHeights(int xBase, int zBase, int width, int height, float* out) const;
    void SetHeights(int xBase, int zBase, int width, int height, const float* values, bool delay);
    void ExtractRawHeightData(dynamic_array<SInt16>& out, int xBase, int zBase, int width, int height) const;
    SInt16 GetRawHeight(int x, int z) const { return m_Heights[(size_t)x * m_Height + z]; }
    // Normalised coordinates, 0 to 1 across the grid. A point inside the grid (the common case, run
    // per ray, tree and detail) takes this straight path with no clamps; the last row and column,
    // far and non-finite coordinates and a heightmap without samples (0) go out of line.
    float GetInterpolatedHeight(float x, float z) const
    {
        const float fx = x * m_CellsX, fz = z * m_CellsZ;
        if (!(fx >= 0 && fx < m_CellsX && fz >= 0 && fz < m_CellsZ))
            return GetInterpolatedHeightAtEdge(x, z);
        const int ix = (int)fx, iz = (int)fz;
        const SInt16* cell = m_Heights.data() + (size_t)ix * m_Height + iz;
        return BlendCell(cell[0], cell[m_Height], cell[1], cell[m_Height + 1], fx - (float)ix, fz - (float)iz) *
               m_HeightMultiplier;
    }
    Vector3f GetInterpolatedNormal(float x, float z) const;
    float GetSteepness(float x, float z) const;
    Vector3f CalculateNormalSobel(int x, int z) const;
    Vector3f CalculateNormalSobelRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    float GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;

    // Size and resolution.
    Vector3f GetSize() const;
    void SetSize(const Vector3f& size);
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float thickness);
    // Refuses (with an error) a resolution of more than kMaxLevels levels.
    void SetResolution(int resolution);
    static int GetAdjustedSize(int resolution);
    AABB GetBounds() const;
    AABB GetBounds(int px, int pz, int level) const;
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }

    // The patch tables.
    int GetPatchIndex(int px, int pz, int level) const;
    void GetPatchRegion(int index, int& px, int& pz, int& size) const;
    float GetMaximumHeightError(int px, int pz, int level) const;
    void GetPatchData(int px, int pz, int level, float* out) const;
    static float InterpolatePatchHeight(const float* grid, float u, float v);
    static float Bilerp(const float* corners, float u, float v);
    // Element m × 17 + i of each stream (each its own byte stride); normals and uvs may be null.
    void FillPatchVertices(Vector3f* vertices, int vertexStride, Vector3f* normals, int normalStride, Vector2f* uvs,
                           int uvStride, int px, int pz, int level, const TerrainRenderer* renderer) const;
    void PrecomputeError(int xBase, int zBase, int width, int height, bool invalidateOnly);
    void RecomputeInvalidPatches(dynamic_array<int>& recomputed);
    float ComputeMaximumHeightError(int px, int pz, int level) const;
    void RecalculateMinMaxHeight(int px, int pz, int level);
    const dynamic_array<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    const dynamic_array<SInt16>& GetRawHeights() const { return m_Heights; }

    // The owner's wake-up: checks the stored tables, then makes the height field and the shapes.
    void AwakeFromLoad();

    // The physics height field.
    physx::PxHeightField* GetPxHeightField();
    void CreatePhysics();
    void UpdatePhysics();
    void CleanupPhysics();
    void RecreateShapes();
    // Rows, columns, stride, a new sample buffer (the caller frees it with delete[]), thickness
    // and edge threshold; format and flags are the caller's.
    void BuildDesc(physx::PxHeightFieldDesc& desc) const;
    List<ListNode<TerrainCollider>>& GetTerrainColliders() { return m_TerrainColliders; }
    // Filled by the physics library: makes a linked collider again with no rigid body.
    static inline void (*s_RecreateCollider)(TerrainCollider& collider) = nullptr;

  private:
    float GetInterpolatedHeightAtEdge(float x, float z) const;
    // The interpolated normal of a cell whose 4 × 4 block of samples lies inside the grid.
    Vector3f InsideInterpolatedNormal(int ix, int iz, float tx, float tz) const;
    // The cell's two triangles meet along (ix, iz)–(ix + 1, iz + 1), as the height field's do:
    // tx > tz gives h00 + tx (h10 − h00) + tz (h11 − h10), else h00 + tz (h01 − h00) + tx (h11 − h01).
    // Both are h00 + tx (h10 − h00) + tz (h01 − h00) + min(tx, tz) (h11 − h10 − h01 + h00), which
    // needs no branch on the side (as good as random); exact sample differences, in sample units.
    static float BlendCell(int h00, int h10, int h01, int h11, float tx, float tz)
    {
        const float twist = (float)(h11 - h10 - h01 + h00);
        return (float)h00 + tx * (float)(h10 - h00) + tz * (float)(h01 - h00) + (tz < tx ? tz : tx) * twist;
    }
    // Keeps the inline path's extents and multiplier in step with the size, resolution and samples.
    void UpdateCachedExtents();
    float LocalHeight(int x, int z) const
    {
        return (float)m_Heights[(size_t)x * m_Height + z] * HeightMultiplier();
    }
    // Local height of one sample unit.
    float HeightMultiplier() const { return m_Scale.y * (1.0f / (float)kMaxHeight); }
    float ClampedHeight(int x, int z) const;
    void CoarseGrid(int px, int pz, int level, float* grid) const;
    void Notify(int flags);
    void ChangedDimensions();
    bool HasValidTables() const;

    TerrainData* m_Owner;
    dynamic_array<SInt16> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    List<ListNode<TerrainCollider>> m_TerrainColliders;
    int m_Width = 0;
    int m_Height = 0;
    int m_Levels = 0;
    float m_Thickness = 1.0f;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    physx::PxHeightField* m_PhysicsHeightField = nullptr;
    // m_Width − 1 and m_Height − 1 as floats, 0 while the samples do not cover the grid (every call
    // then goes out of line), and HeightMultiplier().
    float m_CellsX = 0;
    float m_CellsZ = 0;
    float m_HeightMultiplier = 1.0f / (float)kMaxHeight;
};

template <class TransferFunction> void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale", kMetaVectorNode);
    UpdateCachedExtents();
}
