#pragma once

// The heightmap of one terrain drawn for one camera: a quadtree of 17 x 17 patches mirroring the
// heightmap's, a level chosen per region so that each patch's error stays within the allowed
// pixels (step 1), levels refined so that neighbours, across terrain borders too, differ by at most
// one (step 2), and one pooled node renderer per drawn patch and material queued for the camera
// (step 3). A drawn node owns a vertex buffer, recycled through a free list; the renderer shares
// one index buffer per edge mask among its nodes. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Camera;
class Heightmap;
class IndexBuffer;
class Mesh;
class MeshVertexFormat;
class TerrainData;
class VertexBuffer;
namespace Orvex
{
class Material;
}

enum QuadTreeNodeVisibility
{
    kNodeHidden = 0,
    kNodeSplit = 1,
    kNodeVisible = 2,
};

struct QuadTreeNode
{
    enum Flags
    {
        kUseSplatMaterials = 1,
        kVerticesDirty = 2,
        kIndicesDirty = 4,
    };

    IndexBuffer* indexBuffer = nullptr;
    VertexStreamSource vertexStream = {nullptr, 0};
    DrawBuffersRange drawRange = {kPrimitiveTriangles, 0, 0, 0, 0, 0};
    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int edgeMask = -1;
    float maxHeightError = 1.0f;
    int visibility = kNodeHidden;
    int lastVisibility = kNodeHidden;
    int x = 0, z = 0, level = 0;
    AABB worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    UInt8 flags = 0;

    bool UsesSplatMaterials() const { return (flags & kUseSplatMaterials) != 0; }
};

class TerrainRenderer
{
  public:
    // The data must resolve. The int is not used.
    TerrainRenderer(int unused, PPtr<TerrainData> data, const Vector3f& position);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    TerrainData* GetTerrainData() const;
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                      TerrainRenderer* bottom);

    void RenderStep1(Camera* camera, int maxLOD, float pixelError, float splatDistance);
    void RenderStep2();
    void RenderStep3(Camera* camera, int layer, bool castShadows, Orvex::Material** splatMaterials,
                     int splatMaterialCount, Orvex::Material* baseMaterial);

    void RebuildNodes();
    void ReloadAll();
    void ReloadPrecomputedError();
    void ReloadBounds();
    void CleanupMeshes();

    QuadTreeNode* GetNode(int x, int z, int level);
    QuadTreeNode* GetNodeAndRenderer(int x, int z, int level, TerrainRenderer*& owner);
    QuadTreeNode* FindNeighbor(QuadTreeNode& node, int direction);
    QuadTreeNode* FindNeighborAndRenderer(QuadTreeNode& node, int direction, TerrainRenderer*& owner);
    QuadTreeNode* FindChild(QuadTreeNode& node, int i);
    QuadTreeNode* FindParent(QuadTreeNode& node);
    int GetIndex(int x, int z, int level) const;
    int GetPatchCountX(int level) const { return 1 << (m_LevelCount - level); }
    int GetPatchCountY(int level) const { return 1 << (m_LevelCount - level); }
    int CalculateEdgeMask(QuadTreeNode& node);
    void RemoveMesh(QuadTreeNode& node);
    void RecursiveRemoveMeshes(QuadTreeNode& node);

    // Patch buffers and draws.
    VertexStreamSource GetPatchVertexStream(int x, int z, int level, unsigned* vertexCount);
    void ReclaimPatchVertexBuffer(VertexBuffer* buffer);
    IndexBuffer* GetPatchIndexBuffer(int mask, unsigned* indexCount);
    MeshVertexFormat* GetPatchMeshVertexFormat();
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice() {}
    static void BuildPatchMeshStreams(StreamInfo (&streams)[kMaxVertexStreams],
                                      ChannelInfo (&channels)[kShaderChannelCount]);
    // The finest patches as meshes, row by row; nothing in the player calls it.
    std::vector<Mesh*> GetMeshPatches();

    int GetLevelCount() const { return m_LevelCount; }
    int GetMaxLOD() const { return m_MaxLOD; }
    float GetDistanceScale() const { return m_DistanceScale; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }
    QuadTreeNode& GetRoot() { return m_Quadtree.back(); }
    dynamic_array<QuadTreeNode>& GetNodes() { return m_Quadtree; }
    size_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    // Patch vertex fills so far: draws refill only nodes that need it.
    int GetPatchFillCount() const { return m_PatchFillCount; }

    TerrainRenderer* m_TopRenderer = nullptr;    // +z
    TerrainRenderer* m_RightRenderer = nullptr;  // +x
    TerrainRenderer* m_BottomRenderer = nullptr; // -z
    TerrainRenderer* m_LeftRenderer = nullptr;   // -x

    // Written by the owning terrain when its lightmap settings change: static (0), dynamic (1).
    Vector4f m_LightmapST[2];
    UInt16 m_LightmapIndices[2];

  private:
    void RecursiveCalculateLod(QuadTreeNode& node);
    void SetChildrenVisibility(QuadTreeNode& node, int visibility);
    void EnforceLodTransitions(QuadTreeNode& node);
    void ForceSplitParent(QuadTreeNode& node);
    void RecursiveRenderMeshes(QuadTreeNode& node);
    void BuildRenderer(QuadTreeNode& node, bool refresh, int mask);
    void RenderNode(QuadTreeNode& node);
    void CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Orvex::Material* material);
    float SqrDistanceToCamera(const QuadTreeNode& node) const;
    void ReleaseNodeBuffers(bool markDirty);
    void ReleaseDeviceBuffers();

    dynamic_array<QuadTreeNode> m_Quadtree;
    int m_LevelCount;
    Vector3f m_TerrainPosition;
    bool m_CastsShadows = false;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    int m_MaxLOD = 0;
    float m_DistanceScale = 0.0f;
    float m_SqrSplatDistance = 0.0f;
    int m_Layer = 0;
    Camera* m_CurrentCamera = nullptr;
    Orvex::Material* m_BaseMaterial = nullptr;
    int m_SplatMaterialCount = 0;
    Orvex::Material** m_SplatMaterialArray = nullptr;
    PPtr<TerrainData> m_TerrainDataPtr;

    struct PatchIndexBuffer
    {
        UInt32 indexCount;
        IndexBuffer* buffer;
    };
    dynamic_array<VertexBuffer*> m_FreeVertexBuffers;
    PatchIndexBuffer m_IndexBuffers[16];
    ChannelInfo m_Channels[kShaderChannelCount];
    MeshVertexFormat* m_VertexFormat = nullptr;
    UInt8 m_VertexStride = 0;
    int m_PatchFillCount = 0;
};
