#pragma once

// Renderers submitted from code for one frame: pooled, self-contained renderers with their own
// matrix, bounds, material, layer and shadow modes, queued in the scene's list (every camera of
// the frame sees them) or in one camera's own list. Culling reads a list's nodes and bounds as two
// more renderer lists; clearing a list destroys its renderers.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/IntermediateUsers.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

class IntermediateRenderer : public BaseRenderer, public IntermediateUser
{
  public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // Material, layer (0 when outside 0..31), shadow modes, matrix and bounds; then visible.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Orvex::Material> material,
                    int layer, int castShadows, bool receiveShadows);

    // BaseRenderer.
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return m_Material; }
    // Matrix and bounds are fixed at creation.
    void UpdateTransformInfo() override {}

    virtual UInt32 GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual Mesh* GetMesh() const { return nullptr; }
    // The asset's bounds changing leaves the submitted bounds as they are.
    void OnAssetBoundsChanged() override {}
    virtual void UpdateAABB() {}

    // Copies the block into the renderer's own and points the custom properties at it.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

  protected:
    IntermediateUserNode m_UserNode; // in the drawn asset's list while it draws one
    PPtr<Orvex::Material> m_Material;
    MaterialPropertyBlock m_Properties;
    int m_Layer = 0;
};

// One submesh of a mesh; the mesh is not owned and forgotten when it goes away.
class MeshIntermediateRenderer : public IntermediateRenderer
{
  public:
    // The submesh index falls back to 0 outside the mesh's submeshes.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                    PPtr<Orvex::Material> material, int layer, int castShadows, bool receiveShadows,
                    int submeshIndex);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    Mesh* GetMeshForRendering() const override { return m_Mesh; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

  protected:
    void SetMesh(Mesh* mesh, int submeshIndex);

    Mesh* m_Mesh = nullptr;
    int m_SubMeshIndex = 0;
};

// As its base, sorted by its own distance sort priority.
class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
  public:
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, UInt16 sortingOrder, const AABB& localBounds,
                    PPtr<Orvex::Material> material, int layer, int castShadows, bool receiveShadows,
                    int submeshIndex);
    int GetDistanceSortPriority() const override { return m_SortingOrder; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

  private:
    UInt16 m_SortingOrder = 0;
};

class Sprite;

// A sprite's mesh, tinted; never casts or receives shadows. The sprite is not owned and is
// forgotten when it goes away.
class SpriteIntermediateRenderer : public IntermediateRenderer
{
  public:
    // The material falls back to the default sprite material when it does not resolve; the
    // sprite texture's properties become the renderer's own block.
    void Initialize(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                    PPtr<Orvex::Material> material, int layer, const ColorRGBA32& colour);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return false; }
    void OnAssetDeleted() override { m_Sprite = nullptr; }
    Sprite* GetSprite() const { return m_Sprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

  private:
    Sprite* m_Sprite = nullptr;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
};

class Camera;

// Each queues the new renderer in the camera's own list, or in the scene's when camera is null.
// Without bounds the mesh's are taken, or a zero box without a mesh.
BaseRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Orvex::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int submeshIndex, Camera* camera);
BaseRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                          PPtr<Orvex::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int submeshIndex, Camera* camera);
BaseRenderer* AddMeshIntermediateRendererWithDistanceSortOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                               UInt16 sortingOrder, const AABB& localBounds,
                                                               PPtr<Orvex::Material> material, int layer,
                                                               int castShadows, bool receiveShadows,
                                                               int submeshIndex, Camera* camera);
BaseRenderer* AddMeshIntermediateRendererWithDistanceSortOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                               UInt16 sortingOrder,
                                                               PPtr<Orvex::Material> material, int layer,
                                                               int castShadows, bool receiveShadows,
                                                               int submeshIndex, Camera* camera);
// Without bounds the sprite's are taken, or a zero box without a sprite.
BaseRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                                            PPtr<Orvex::Material> material, int layer, const ColorRGBA32& colour,
                                            Camera* camera);
BaseRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite,
                                            PPtr<Orvex::Material> material, int layer, const ColorRGBA32& colour,
                                            Camera* camera);
// Queues a renderer the caller built and initialised.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);

// One list of queued renderers: scene node i and bounding box i describe renderer i.
class IntermediateRenderers
{
  public:
    IntermediateRenderers();
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Through the base: the list's library lies below the renderer's own.
    void Add(BaseRenderer* renderer);
    // Destroys the renderers from first on, in order; the capacity stays.
    void Clear(int first = 0);

    Orvex::SceneNode* GetSceneNodes() { return m_Nodes.data(); }
    AABB* GetBoundingBoxes() { return m_Bounds.data(); }
    int GetRendererCount() const { return (int)m_Nodes.size(); }

  private:
    dynamic_array<Orvex::SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds; // parallel to m_Nodes
};
